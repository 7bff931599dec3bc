/*
 * Runs the city page: a sortable table from which cities are viewed, added, edited and deleted.
 * Menu, double click and keys all start from a view index, which rowAt() turns into a copy of the
 * replicated row; from there only the city's id goes on to CityEditWidget or the delete request.
 * The page also keeps its geometry between runs when it is a window of its own, loading it in the
 * constructor and saving it in the destructor.
 */
#include "CityTableWidget.h"

#include "CityEditWidget.h"
#include "CityTableCvdh.h"
#include "CityTableViewModel.h"
#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "MoxSettings.h"
#include "ShellHelpers.h"
#include "TableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

const QString CityTableWidget::ObjectName = QStringLiteral("CityTableWidget");
const QString CityTableWidget::WindowTitle = QStringLiteral("Населенные пункты");
const QString CityTableWidget::ViewName = QStringLiteral("CityTableView");

namespace {

bool mayEditCities()
{
    // Either right is enough. With general rights 0x6 the test 0x6 & 0x2 gives 2 and passes; with
    // 0x5 it gives 0 and canEditCfgOrTrm() decides.
    return (generalRights() & 0x2) || canEditCfgOrTrm();
}

} // namespace

CityTableWidget::CityTableWidget(QWidget* parent, Qt::WindowFlags flags)
    : DictionaryTablePage(parent, flags, ObjectName, WindowTitle, ViewName, 3)
    , m_model(new CityTableViewModel)
{
    // The model goes in before the header is set up, since widths can only be given to columns the
    // view already has.
    takeModel(m_model, RowHeight);
    // Set before sorting is switched on, because Qt sorts at once by the current indicator; this
    // way the list starts by name, ascending.
    view()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    view()->setSortingEnabled(true);

    view()->setColumnWidth(0, 60);
    view()->setColumnWidth(1, 255);
    view()->setColumnWidth(2, 255);
    // Comes after the default widths, which would otherwise overwrite what it sets.
    DictionaryPage::restoreOrFitColumns(view(), headerKey());

    if (isWindowPage()) {
        const QRect desktop = desktopRect();
        const int w = desktop.width();
        const int h = desktop.height();
        // The rectangle is the middle half of the desktop: for 1920 by 1080 it starts at 480, 270
        // and measures 960 by 540.
        MoxUserSettings().restoreWidgetGeometry(this, QRect(w / 4, h / 4, w / 2, h / 2));
    }
}

CityTableWidget::~CityTableWidget()
{
    // An embedded page is sized by its parent, so its geometry is not worth saving.
    if (isWindowPage())
        MoxUserSettings().saveWidgetGeometry(this);
}

bool CityTableWidget::isWindowPage() const
{
    return windowFlags() & Qt::Window;
}

std::optional<CityTableRow> CityTableWidget::rowAt(const QModelIndex& index) const
{
    // Goes by id and not by row number, because sorting gives the view an order of its own.
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::cityTableModel),
                                    DictionaryPage::idAt(index));
}

void CityTableWidget::runEditDialog(int cityId, int mode)
{
    DictionaryPage::runDialog<CityEditWidget>(this, cityId, mode);
}

void CityTableWidget::viewRow(const QModelIndex& index)
{
    const auto city = rowAt(index);
    if (city && city->id > 0)
        runEditDialog(city->id, CityEditWidget::ViewMode);
}

void CityTableWidget::editRow(const QModelIndex& index)
{
    if (!mayEditCities())
        return;
    const auto city = rowAt(index);
    if (city && city->id > 0)
        runEditDialog(city->id, CityEditWidget::EditMode);
}

std::unique_ptr<QMenu> CityTableWidget::createContextMenu(const QPoint& pos)
{
    const auto city = rowAt(view()->indexAt(pos));
    const bool overCity = city && city->id > 0;
    const bool mayEdit = mayEditCities();
    // A user without edit rights still gets a menu over a city, for its properties; over empty
    // space nothing would be left to show.
    if (!overCity && !mayEdit)
        return nullptr;

    std::unique_ptr<QMenu> menu(new QMenu(this));
    QAction* add = DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction);
    add->setVisible(mayEdit);
    if (overCity) {
        // Set only over a city; elsewhere the property is missing and reads back as 0 through
        // toInt().
        menu->setProperty("cityId", city->id);
        menu->addSeparator();
        DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), DictionaryPage::EditAction)->setVisible(mayEdit);
        DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(mayEdit);
        menu->addSeparator();
        DictionaryPage::addPropertiesAction(menu.get());
    }
    return menu;
}

void CityTableWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    if (!menu)
        return;
    // Only the id is kept across the menu's run; the row is looked up again.
    const int cityId = menu->property("cityId").toInt();
    // 0 also when the page went while the menu ran.
    switch (DictionaryPage::execMenu(std::move(menu), view(), pos)) {
    case DictionaryPage::AddAction:
        runEditDialog(0, CityEditWidget::AddMode);
        break;
    case DictionaryPage::EditAction:
        // EditMode is what the page asks for; CityEditWidget lowers it to ViewMode when
        // canEditCfgOrTrm() is false.
        runEditDialog(cityId, CityEditWidget::EditMode);
        break;
    case DictionaryPage::DeleteAction:
        deleteCity(cityId);
        break;
    case DictionaryPage::PropertiesAction:
        runEditDialog(cityId, CityEditWidget::ViewMode);
        break;
    default:
        break;
    }
}

void CityTableWidget::deleteCity(int cityId)
{
    // The city may have been deleted while the menu was open, in which case no question is asked.
    // The copy keeps its name readable while the confirmation is up.
    const auto city = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::cityTableModel), cityId);
    if (!city)
        return;
    if (DictionaryPage::confirmDelete(this, city->name))
        CityTableCvdh::sendReqDelete(cityId);
}

void CityTableWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    viewRow(index);
}

void CityTableWidget::tableViewKeyPress(QKeyEvent* event)
{
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        // Opens the same view dialog as a double click, for the current row instead of the clicked
        // one.
        viewRow(view()->currentIndex());
        break;
    case DictionaryPage::Key::Edit:
        // The current row is looked up in the replicated table first, so a city already gone opens
        // no dialog.
        if (const auto city = rowAt(view()->currentIndex()))
            runEditDialog(city->id, CityEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}
