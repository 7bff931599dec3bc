#include "OrgDictionaryPage.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "TableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

namespace {

const char RowIdProperty[] = "rowId";

} // namespace

OrgDictionaryPage::OrgDictionaryPage(QWidget* parent, int orgId, const QString& objectName,
                                     const QString& title, const QString& viewName)
    : DictionaryTablePage(parent, Qt::WindowFlags(), objectName, title, viewName, 1)
    , m_orgId(orgId)
{
}

void OrgDictionaryPage::setUpModel(QAbstractItemModel* model, bool sortable)
{
    takeModel(model, RowHeight);
    view()->setColumnWidth(0, 60);
    for (int column = 1; column < model->columnCount(); ++column)
        view()->setColumnWidth(column, 160);
    if (sortable) {
        // The indicator the model starts from, so that turning sorting on
        // (which sorts at once) does not pick Qt's default, descending.
        view()->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        view()->setSortingEnabled(true);
    }
    DictionaryPage::restoreOrFitColumns(view(), headerKey());
}

void OrgDictionaryPage::editRow(const QModelIndex& index)
{
    editRowId(rowIdAt(index));
}

void OrgDictionaryPage::editRowId(int id)
{
    if (id && canEditCfgOrTrm())
        runEditDialog(id);
}

std::unique_ptr<QMenu> OrgDictionaryPage::createContextMenu(const QPoint& pos)
{
    const bool right = canEditCfgOrTrm();
    const int id = rowIdAt(view()->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(right);
    menu->addSeparator();
    DictionaryPage::addBoldAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction)->setVisible(right && id);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(right && id);
    addRowActions(menu.get(), right && id);
    if (id)
        menu->setProperty(RowIdProperty, id);
    return menu;
}

void OrgDictionaryPage::addRowActions(QMenu* menu, bool shown)
{
    Q_UNUSED(menu)
    Q_UNUSED(shown)
}

void OrgDictionaryPage::runRowAction(int action, int id)
{
    Q_UNUSED(action)
    Q_UNUSED(id)
}

void OrgDictionaryPage::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // The row is the one under the pointer when the menu opened: a table
    // change while the menu is open may move another row to its index.
    const int id = menu->property(RowIdProperty).toInt();
    switch (const int action = DictionaryPage::execMenu(std::move(menu), view(), pos)) {
    case 0:
        // Nothing chosen, or the page is gone.
        return;
    case DictionaryPage::AddAction:
        runEditDialog(0);
        break;
    case DictionaryPage::EditAction:
        editRowId(id);
        break;
    case DictionaryPage::DeleteAction:
        // The question names nothing: neither a contract nor a term has a name.
        if (DictionaryPage::confirmDelete(this, QString()))
            sendDelete(id);
        break;
    default:
        runRowAction(action, id);
        break;
    }
}

void OrgDictionaryPage::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void OrgDictionaryPage::tableViewKeyPress(QKeyEvent* event)
{
    if (DictionaryPage::pageKey(event) == DictionaryPage::Key::Open)
        editRow(view()->currentIndex());
}

void OrgDictionaryPage::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
