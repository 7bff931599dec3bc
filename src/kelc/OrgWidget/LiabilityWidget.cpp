#include "LiabilityWidget.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "LiabilityCvdh.h"
#include "LiabilityEditWidget.h"
#include "LiabilityTrmWidget.h"
#include "LiabilityViewModel.h"
#include "MoxSettings.h"
#include "TableView.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

const QString LiabilityWidget::ObjectName = QStringLiteral("LiabilityWidget");
const QString LiabilityWidget::WindowTitle = QStringLiteral("Условия выполнения работ");
const QString LiabilityWidget::ViewName = QStringLiteral("LiabilityTableView");

namespace {

QString headerKey()
{
    return LiabilityWidget::ViewName + QLatin1String("/headerState");
}

void runDialog(QWidget* parent, int liabilityId, int orgId)
{
    // On the heap and watched: a page that goes while the dialog runs takes
    // the dialog with it.
    QPointer<LiabilityEditWidget> dialog = new LiabilityEditWidget(parent, liabilityId, orgId);
    dialog->exec();
    delete dialog.data();
}

void runTerminalsDialog(QWidget* parent, int liabilityId)
{
    QPointer<LiabilityTrmWidget> dialog = new LiabilityTrmWidget(parent, liabilityId);
    dialog->exec();
    delete dialog.data();
}

} // namespace

LiabilityWidget::LiabilityWidget(QWidget* parent, int orgId)
    : QWidget(parent)
    , m_orgId(orgId)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_view = new TableView(this, ViewName);
    layout->addWidget(m_view, 0, 0);
    m_model = new LiabilityViewModel(orgId);
    m_view->setModel(m_model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setColumnWidth(0, 60);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, 160);
    // The indicator the model starts from, so that turning sorting on
    // (which sorts at once) does not pick Qt's default, descending.
    m_view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    connect(m_view, &QWidget::customContextMenuRequested, this,
            &LiabilityWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &LiabilityWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &LiabilityWidget::tableViewKeyPress);

    MoxUserSettings().restoreHeaderState(headerKey(), m_view->horizontalHeader());
}

LiabilityWidget::~LiabilityWidget()
{
    MoxUserSettings().saveHeaderState(headerKey(), m_view->horizontalHeader());
    m_view->setModel(nullptr);
    delete m_model;
}

std::optional<LiabilityTableRow> LiabilityWidget::rowAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel),
                                    DictionaryPage::idAt(index));
}

void LiabilityWidget::editRow(const QModelIndex& index)
{
    if (!canEditCfgOrTrm())
        return;
    if (const auto term = rowAt(index))
        runDialog(this, term->id, m_orgId);
}

std::unique_ptr<QMenu> LiabilityWidget::createContextMenu(const QPoint& pos)
{
    const bool right = canEditCfgOrTrm();
    const auto term = rowAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(right);
    menu->addSeparator();
    QAction* edit = DictionaryPage::addAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction);
    QFont bold = edit->font();
    bold.setWeight(QFont::Bold);
    edit->setFont(bold);
    edit->setVisible(right && term);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(right && term);
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Выбор оборудования"), DictionaryPage::TrmsAction)
        ->setVisible(right && term);
    if (term)
        menu->setProperty("liabilityId", term->id);
    return menu;
}

void LiabilityWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    const int liabilityId = menu->property("liabilityId").toInt();
    const QModelIndex index = m_view->indexAt(pos);
    QPointer<LiabilityWidget> self(this);
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (!self) {
        // The menu went with the page, its parent.
        (void)menu.release();
        return;
    }
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case DictionaryPage::AddAction:
        runDialog(this, 0, m_orgId);
        break;
    case DictionaryPage::EditAction:
        editRow(index);
        break;
    case DictionaryPage::DeleteAction:
        // The question names nothing: a term has no name.
        if (DictionaryPage::confirmDelete(this, QString()))
            LiabilityCvdh::sendReqDelete(liabilityId);
        break;
    case DictionaryPage::TrmsAction:
        runTerminalsDialog(this, liabilityId);
        break;
    default:
        break;
    }
}

void LiabilityWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void LiabilityWidget::tableViewKeyPress(QKeyEvent* event)
{
    if (DictionaryPage::pageKey(event) == DictionaryPage::Key::Open)
        editRow(m_view->currentIndex());
}

void LiabilityWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}

void LiabilityWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
