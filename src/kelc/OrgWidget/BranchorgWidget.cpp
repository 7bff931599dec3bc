/*
 * Shows the branches in a table and turns menu picks and double clicks into dialogs and delete
 * requests. The view reads BranchorgViewModel, while actions work from a branch id that is looked
 * up again in the replicated table, because the table can change while a menu is open.
 * createContextMenu() stores that id on the menu, tableViewCustomContextMenuRequested() runs the
 * menu, and runMenuAction() carries out the pick. Rights are checked both when the menu is built
 * and when an action runs.
 */
#include "BranchorgWidget.h"

#include "BranchorgEditWidget.h"
#include "BranchorgTableCvdh.h"
#include "BranchorgViewModel.h"
#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "WindowOpeners.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include <utility>

const QString BranchorgWidget::ObjectName = QStringLiteral("BranchorgWidget");
const QString BranchorgWidget::WindowTitle = QStringLiteral("Подразделения");

namespace {

std::optional<BranchorgTableRow> branchById(int id)
{
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::branchorgTableModel), id);
}

} // namespace

BranchorgWidget::BranchorgWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);

    MoxWidgetCreator grid(this, 0, 1);
    m_view = grid.create<QTableView>();
    // Created without a parent, and a view does not take ownership of its model, so the destructor
    // has to delete it.
    m_model = new BranchorgViewModel;
    m_view->setModel(m_model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setColumnWidth(0, 60);
    m_view->setColumnWidth(1, 260);
    m_view->setColumnWidth(2, 200);

    connect(m_view, &QWidget::customContextMenuRequested, this,
            &BranchorgWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &BranchorgWidget::tableViewDoubleClicked);
}

BranchorgWidget::~BranchorgWidget()
{
    // The view is a child widget and outlives this destructor body, so it lets go of the model
    // before the model is deleted.
    m_view->setModel(nullptr);
    delete m_model;
}

std::optional<BranchorgTableRow> BranchorgWidget::branchAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    // The index only supplies an id; the row comes from the table as a copy, which stays valid
    // when the table is replaced.
    return branchById(DictionaryPage::idAt(index));
}

std::unique_ptr<QMenu> BranchorgWidget::createContextMenu(const QPoint& pos)
{
    // Every entry changes something on the server.
    if (!canEditCfgOrTrm())
        return nullptr;
    const auto branch = branchAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), AddAction);
    menu->addSeparator();
    QAction* edit = DictionaryPage::addAction(menu.get(), tr("Редактировать"), EditAction);
    QAction* remove = DictionaryPage::addAction(menu.get(), tr("Удалить"), DeleteAction);
    menu->addSeparator();
    QAction* terminals = DictionaryPage::addAction(menu.get(), tr("Оборудование"), TerminalsAction);
    QAction* users = DictionaryPage::addAction(menu.get(), tr("Пользователи"), UsersAction);

    const bool onBranch = branch.has_value();
    // Over empty space only "Добавить" remains visible, so a first branch can still be added.
    edit->setVisible(onBranch);
    remove->setVisible(onBranch);
    // A binding dialog whose picker is not part of the program is not offered.
    terminals->setVisible(onBranch && WindowOpeners::isRegistered(WindowKind::BranchTerminals));
    users->setVisible(onBranch && WindowOpeners::isRegistered(WindowKind::BranchUsers));
    // 0 stands for no branch, the same value that BranchorgEditWidget takes as a request to add.
    menu->setProperty("branchId", onBranch ? branch->id : 0);
    return menu;
}

void BranchorgWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    if (!menu)
        return;
    // Read before the menu is moved into execMenu(), after which this pointer is empty.
    const int branchId = menu->property("branchId").toInt();
    // 0 also when the page went while the menu ran.
    if (const int action = DictionaryPage::execMenu(std::move(menu), m_view, pos))
        runMenuAction(action, branchId);
}

void BranchorgWidget::runMenuAction(int action, int branchId)
{
    // The method is public and may run some time after the menu was built, so the rights are asked
    // for again.
    if (!canEditCfgOrTrm())
        return;
    switch (action) {
    case AddAction:
        runEditDialog(0, BranchorgEditWidget::AddMode);
        break;
    case EditAction:
        // The branch may have gone while the menu was open; then no dialog is opened.
        if (branchById(branchId))
            runEditDialog(branchId, BranchorgEditWidget::EditMode);
        break;
    case DeleteAction:
        deleteBranch(branchId);
        break;
    case TerminalsAction:
        if (branchById(branchId))
            WindowOpeners::open(WindowKind::BranchTerminals, this, branchId, 0, Qt::ApplicationModal);
        break;
    case UsersAction:
        if (branchById(branchId))
            WindowOpeners::open(WindowKind::BranchUsers, this, branchId, 0, Qt::ApplicationModal);
        break;
    default:
        break;
    }
}

void BranchorgWidget::runEditDialog(int branchId, int mode)
{
    DictionaryPage::runDialog<BranchorgEditWidget>(this, branchId, mode);
}

void BranchorgWidget::deleteBranch(int branchId)
{
    // The copy keeps the name for the question and the id for the request, whatever happens to the
    // table while the user decides.
    const auto branch = branchById(branchId);
    if (!branch)
        return;
    if (DictionaryPage::confirmDelete(this, branch->name))
        BranchorgTableCvdh::sendReqDelete(branch->id);
}

void BranchorgWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    if (!canEditCfgOrTrm())
        return;
    // A double click goes straight to editing, since this page has no view mode; a row whose
    // branch is gone does nothing.
    if (const auto branch = branchAt(index))
        runEditDialog(branch->id, BranchorgEditWidget::EditMode);
}

void BranchorgWidget::keyPressEvent(QKeyEvent* event)
{
    // The base handler is not called, and it is the one that ignores unhandled keys. Key events
    // that reach the page therefore stop here and do not travel on to the parent window.
    Q_UNUSED(event)
}

void BranchorgWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    // Nothing to do at page level: BranchorgViewModel attaches to the tables itself and resets the
    // view.
    Q_UNUSED(event)
}
