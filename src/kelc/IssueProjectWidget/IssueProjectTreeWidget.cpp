/*
 * Shows the project tree with its tasks, requests and devices, and turns clicks, menu choices and
 * drags into dialogs or requests of the model. The model loads the tree and reports back through
 * signals: its load state goes to the tip over the view, errors of changes to the red label, and a
 * finished load to the rights of the create button. Cut and paste and drag and drop are two ways
 * to the same sendReqMoveNodes request, both checked beforehand by moveRefusalOf. User names come
 * from outside through slot_saveUserList and are offered as executors in the task windows.
 */
#include "IssueProjectTreeWidget.h"

#include "ColumnFit.h"
#include "DropTreeView.h"
#include "IssueProjectEditDialog.h"
#include "IssueProjectTreeModel.h"
#include "IssuePropWidget.h"
#include "NewIssueWidget.h"
#include "PermTableWidget.h"
#include "Permission.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "ShownText.h"
#include "TerminalProjects.h"
#include "TipLabel.h"
#include "TreeErrorLine.h"
#include "TreeMoves.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const TabCaption = "Проекты";

bool has(const TreeItem::ItemInfo& info, int right)
{
    return Permission(info.permission).has(right);
}

} // namespace

// The first load is started last, when the view and all the connections stand, so that no state,
// error or finished tree it reports is missed.
IssueProjectTreeWidget::IssueProjectTreeWidget(QWidget* parent)
    : QWidget(parent)
    , m_dialogRunner([](QDialog* dialog) { return dialog->exec(); })
{
    buildForm();
    m_model = new IssueProjectTreeModel(this);
    m_treeView->setModel(m_model);
    m_treeView->setColumnWidth(0, 200);
    // The names and their creators as wide as they are, the description
    // taking what is left.
    ColumnFit::attach(m_treeView, m_treeView->header(), {0, 1});

    // The load says its state over the tree, as the lists do; the red line
    // is for what this tree's own changes came to.
    connect(m_model, &TeamTableModel::loadStateChanged, this, [this] {
        TipLabel::showLoadState(m_treeView, m_tipLabel, m_model->loadState(), m_model->loadRefusal());
        slot_sayLoadState();
    });
    connect(m_model, &TeamTableModel::signal_changeError, this, &IssueProjectTreeWidget::slot_updateError);
    connect(m_model, &TeamTableModel::signal_listExpanded, this, &IssueProjectTreeWidget::slot_saveExpanded);
    connect(m_model, &TeamTableModel::signal_loadAll, this, &IssueProjectTreeWidget::signal_loadAll);
    connect(m_model, &TeamTableModel::signal_loadAll, this, &IssueProjectTreeWidget::followTopRights);
    connect(m_treeView, &QAbstractItemView::doubleClicked, this, &IssueProjectTreeWidget::slot_showTask);
    connect(m_treeView, &QWidget::customContextMenuRequested, this, &IssueProjectTreeWidget::slot_contextMenu);
    connect(m_treeView, &DropTreeView::signal_dragPoint, this, &IssueProjectTreeWidget::slot_dragPoint);
    connect(m_treeView, &DropTreeView::signal_dropPoint, this, &IssueProjectTreeWidget::slot_dropPoint);
    connect(m_checkAllTasks, &QCheckBox::clicked, this, &IssueProjectTreeWidget::slot_changeMode);
    connect(m_checkAllDevices, &QCheckBox::clicked, this, &IssueProjectTreeWidget::slot_changeMode);
    connect(m_buttonCreate, &QPushButton::clicked, this, &IssueProjectTreeWidget::slot_createProject);
    // The model is told what the user opens and closes; in the other direction signal_listExpanded
    // has slot_saveExpanded open the nodes the model names.
    connect(m_treeView, &QTreeView::expanded, m_model, &TeamTableModel::slot_expanded);
    connect(m_treeView, &QTreeView::collapsed, m_model, &TeamTableModel::slot_collapsed);

    m_errorLabel->hide();
    // The terminal editors offer the projects of this tree while it lives.
    TerminalProjects::current()->follow(m_model);
    m_model->reloadTree();
}

IssueProjectTreeWidget::~IssueProjectTreeWidget() = default;

void IssueProjectTreeWidget::buildForm()
{
    setObjectName(QStringLiteral("IssueProjectTreeWidget"));
    setWindowTitle(QString::fromUtf8(TabCaption));
    resize(617, 435);
    auto* layout = new QVBoxLayout(this);

    auto* row = new QHBoxLayout;
    m_checkAllTasks = new QCheckBox(tr("Показать задачи"), this);
    m_checkAllTasks->setObjectName(QStringLiteral("checkAllTasks"));
    m_checkAllDevices = new QCheckBox(tr("Показать оборудование"), this);
    m_checkAllDevices->setObjectName(QStringLiteral("checkAllDevices"));
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setTextFormat(Qt::RichText);
    m_buttonCreate = new QPushButton(tr("Создать проект"), this);
    m_buttonCreate->setObjectName(QStringLiteral("buttonCreate"));
    row->addWidget(m_checkAllTasks);
    row->addWidget(m_checkAllDevices);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_errorLabel);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_buttonCreate);
    layout->addLayout(row);

    m_treeView = new DropTreeView(this);
    m_treeView->setObjectName(QStringLiteral("tableView"));
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setWordWrap(true);
    m_treeView->setAlternatingRowColors(true);
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setDragEnabled(true);
    m_treeView->setDragDropMode(QAbstractItemView::DragDrop);
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click opens the node through slot_showTask and must not unfold its branch as well.
    m_treeView->setExpandsOnDoubleClick(false);
    layout->addWidget(m_treeView);
}

// All modal windows of this widget pass through here, the question before a removal included. With
// no runner set the result is 0, which is neither QDialog::Accepted nor QMessageBox::Yes, so
// callers go on as if the user had cancelled.
int IssueProjectTreeWidget::runDialog(QDialog* dialog)
{
    return m_dialogRunner ? m_dialogRunner(dialog) : 0;
}

QString IssueProjectTreeWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

// Reads the state from the model instead of taking it as an argument, so a call at any time
// repeats the present one.
void IssueProjectTreeWidget::slot_sayLoadState()
{
    emit signal_loadState(int(m_model->loadState()), m_model->loadRefusal());
}

void IssueProjectTreeWidget::slot_updateError(const QString& text)
{
    showTreeError(m_errorLabel, text);
}

void IssueProjectTreeWidget::slot_saveExpanded(const QList<QModelIndex>& indexes)
{
    for (const QModelIndex& index : indexes)
        m_treeView->expand(index);
}

// Builds the whole list from both boxes whichever was clicked. The tasks box stands for two modes:
// with both boxes set the model gets Tasks, Requests and Devices, with neither an empty list.
void IssueProjectTreeWidget::slot_changeMode()
{
    QList<int> modes;
    if (m_checkAllTasks->isChecked())
        modes << IssueProjectTreeModel::Tasks << IssueProjectTreeModel::Requests;
    if (m_checkAllDevices->isChecked())
        modes << IssueProjectTreeModel::Devices;
    m_model->setModes(modes);
}

// When creating, the record is the parent of the new project; when editing, the project itself.
// The dialog is accepted only after the server confirmed the change, so a cancelled or refused one
// costs no reload.
void IssueProjectTreeWidget::editNode(const TreeItem::ItemInfo& record, bool create)
{
    int result;
    if (create) {
        IssueProjectEditDialog dialog(record, QStringLiteral("project"), this, 30);
        result = runDialog(&dialog);
    } else {
        IssueProjectEditDialog dialog(record, this, 30);
        result = runDialog(&dialog);
    }
    if (result == QDialog::Accepted)
        m_model->reloadTree();
}

// The refusal is kept as well as applied to the button, because the menu over empty space offers
// the same action and is built later.
void IssueProjectTreeWidget::followTopRights(const NodeInfoList& tree)
{
    m_topProjectRefusal = TreeMoves::topCreateRefusal(tree);
    refuseButton(m_buttonCreate, m_topProjectRefusal);
}

void IssueProjectTreeWidget::slot_createProject()
{
    editNode(TreeItem::ItemInfo(), true);
}

void IssueProjectTreeWidget::slot_saveUserList(const QMap<int, QString>& users)
{
    m_userList.clear();
    // The map runs by ascending id, which the stable sort keeps for namesakes.
    for (auto it = users.constBegin(); it != users.constEnd(); ++it)
        m_userList.append(UserEntry{it.value(), it.key()});
    std::stable_sort(m_userList.begin(), m_userList.end(),
                     [](const UserEntry& a, const UserEntry& b) { return ShownText::keyLess(a.name, b.name); });
}

// Keeps the order of m_userList, which slot_saveUserList has sorted by name; before the first user
// list arrives there are no choices.
ExecutorChoices IssueProjectTreeWidget::executorChoices() const
{
    ExecutorChoices executors;
    for (const UserEntry& user : m_userList)
        executors.append(ExecutorChoice(user.name, user.id));
    return executors;
}

// What opens depends on the type. A project opens no window: it switches the tab and becomes the
// only entry of a new task filter. A task runs as a dialog inside this call, while devices and
// requests are left to WindowOpeners. Nodes with id 0, nodes without the Read right and unknown
// types do nothing.
void IssueProjectTreeWidget::slot_showTask(const QModelIndex& index)
{
    const TreeMoves::ClickedNode clicked = TreeMoves::clickedNode(m_model, index);
    const TreeItem::ItemInfo& node = clicked.node;
    const TreeItem::ItemInfo& parentNode = clicked.parent;
    if (node.id == 0 || !has(node, Permission::Read))
        return;
    if (node.type == QLatin1String("project")) {
        emit signal_switchTab(0);
        IssueTableVD::Filters filters;
        filters.projects.append(node.id);
        emit signal_setTaskFilter(filters);
    } else if (node.type == QLatin1String("task")) {
        IssuePropWidget window(this, node.id, parentNode.id, parentNode.title);
        // The window needs the projects and executors before it runs, since runDialog returns only
        // once it is closed.
        window.projectNodes = m_model->rootItems();
        window.executorCandidates = executorChoices();
        runDialog(&window);
    } else if (node.type == QLatin1String("device")) {
        WindowOpeners::open(WindowKind::TrmCard, this, node.id, 0, Qt::NonModal);
    } else if (node.type == QLatin1String("request")) {
        WindowOpeners::open(WindowKind::TaskCard, this, node.id, 0, Qt::ApplicationModal);
    }
}

// The entries follow the clicked node: empty space offers only a reload and a new top-level
// project, a project adds editing, removal and new tasks, and cut and paste need the Create right
// on the node. The caller owns showing and deleting the menu.
QMenu* IssueProjectTreeWidget::createContextMenu(const QModelIndex& index)
{
    const TreeMoves::ClickedNode clicked = TreeMoves::clickedNode(m_model, index);
    // A copy, not a reference: the actions capture it and run after this function has returned.
    const TreeItem::ItemInfo node = clicked.node;
    // The tree may change while the menu is open. A persistent index follows its row and turns
    // invalid when the row goes, where a plain one would point at something else.
    const QPersistentModelIndex clickedIndex(clicked.index);
    auto* menu = new QMenu(this);

    menu->addAction(tr("Обновить"), m_model, &TeamTableModel::reloadTree);
    menu->addSeparator();
    QAction* add = menu->addAction(tr("Добавить проект"), this, [this, node] { editNode(node, true); });
    // What the user lacks the right for is greyed, its tip saying why.
    if (node.id == 0) {
        refuseAction(add, m_topProjectRefusal);
        return menu;
    }
    refuseAction(add, has(node, Permission::Create), TreeMoves::addRefusal(node));

    const bool project = node.type == QLatin1String("project");
    if (project) {
        QAction* edit = menu->addAction(tr("Редактировать проект"), this, [this, node] { editNode(node, false); });
        refuseAction(edit, has(node, Permission::Owner), TreeMoves::changeRefusal(node));
        QAction* remove = menu->addAction(tr("Удалить проект"), this, [this, clickedIndex] {
            // The selection decides, not the click: with three rows selected all three go, and the
            // clicked node counts only when no row is selected.
            QList<QModelIndex> indexes = m_treeView->selectionModel()->selectedRows(0);
            if (indexes.isEmpty() && clickedIndex.isValid())
                indexes.append(clickedIndex);
            QStringList titles;
            for (const QModelIndex& i : indexes) {
                const TreeItem::ItemInfo info = m_model->itemInfo(i);
                if (info.id != 0)
                    titles.append(info.title);
            }
            // No node with an id is left to remove, so nothing is asked or sent.
            if (titles.isEmpty())
                return;
            // The question names every project that goes.
            QMessageBox box(QMessageBox::Question, tr("Удаление"),
                            tr("Проект будет удален вместе со всеми задачи. Вы уверены?") + QStringLiteral("\n\n")
                                + ShownText::wrappable(titles.join(QLatin1Char('\n'))),
                            QMessageBox::Yes | QMessageBox::No, this);
            // Titles are typed by users; as plain text, markup in one is shown and not
            // interpreted, and the line breaks between the titles hold.
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::NoButton);
            if (runDialog(&box) == QMessageBox::Yes)
                m_model->removeNodes(indexes);
        });
        refuseAction(remove, has(node, Permission::Owner), TreeMoves::removeRefusal(node));
    }
    menu->addAction(tr("Права доступа"), this, [this, node] {
        PermTableWidget dialog(node.title, node.type, node.id, !has(node, Permission::Write), this);
        runDialog(&dialog);
    });
    if (has(node, Permission::Create)) {
        if (project) {
            menu->addAction(tr("Добавить задачу"), this, [this, node] {
                NewIssueWidget dialog(this, m_model->rootItems(), node.id, executorChoices(), 0);
                runDialog(&dialog);
            });
        }
        menu->addSeparator();
        QAction* cutAction = menu->addAction(tr("Вырезать"), this, [this, clickedIndex] { cut(clickedIndex); });
        // The move that a paste sends is refused whole for one node the
        // user may not write.
        const QString refusal = moveRefusalOf(cutIndexes(clickedIndex));
        refuseAction(cutAction, refusal);
        QAction* pasteAction = menu->addAction(tr("Вставить"), this, [this, clickedIndex] { paste(clickedIndex); });
        // Only projects take pasted nodes. That rule is kept here: paste() itself checks nothing
        // but an empty cut list.
        pasteAction->setEnabled(!m_cutList.isEmpty() && project);
    }
    return menu;
}

// The result holds cells, not rows: a row selected over three columns comes three times, and once
// more when it is the clicked one. Callers therefore go to column 0 of each index, and cut() drops
// the repeats.
QList<QModelIndex> IssueProjectTreeWidget::cutIndexes(const QModelIndex& clicked) const
{
    QList<QModelIndex> indexes = m_treeView->selectionModel()->selectedIndexes();
    if (clicked.isValid())
        indexes.append(clicked);
    return indexes;
}

// Gives the reason of the first node that may not be moved, as one such node stops the whole move.
// An empty text means that no node objects, which also holds for an empty list.
QString IssueProjectTreeWidget::moveRefusalOf(const QList<QModelIndex>& indexes) const
{
    for (const QModelIndex& index : indexes) {
        const QString refusal = TreeMoves::moveRefusal(m_model->itemInfo(index.sibling(index.row(), 0)));
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

// Nothing moves yet: the nodes are only noted, after those of earlier cuts, until paste() clears
// the list. The selection is read afresh here, so its rights are checked again although the menu
// has already done so.
void IssueProjectTreeWidget::cut(const QModelIndex& clicked)
{
    const QList<QModelIndex> indexes = cutIndexes(clicked);
    if (!moveRefusalOf(indexes).isEmpty())
        return;
    QSet<QString> keys;
    for (const QModelIndex& index : indexes) {
        const QModelIndex first = index.sibling(index.row(), 0);
        const TreeItem::ItemInfo info = m_model->itemInfo(first);
        if (info.id == 0)
            continue;
        // The type belongs to the key because ids of different types may be equal: project 5 and
        // task 5 give "project5" and "task5" and are both kept.
        const QString key = info.type + QString::number(info.id);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        // Types and ids are stored instead of indexes, so the entry stays usable when the tree is
        // reloaded between cut and paste. A node without a parent in the tree counts as a child of
        // "root" with id 0.
        CutEntry entry{info.type, info.id, QStringLiteral("root"), 0};
        const QModelIndex parent = first.parent();
        if (parent.isValid()) {
            entry.parentType = parent.data(TeamTableModel::TypeRole).toString();
            entry.parentId = parent.data(TeamTableModel::IdRole).toInt();
        }
        m_cutList.append(entry);
    }
}

void IssueProjectTreeWidget::paste(const QModelIndex& clicked)
{
    if (m_cutList.isEmpty())
        return;
    const MOVE_ITEM target{clicked.data(TeamTableModel::TypeRole).toString(),
                           clicked.data(TeamTableModel::IdRole).toInt()};
    MoveItemList moves;
    // Each pair names the node and the parent it had when it was cut; the new parent is the one
    // target shared by all pairs.
    for (const CutEntry& entry : m_cutList)
        moves.append(MoveItemPair(MOVE_ITEM{entry.type, entry.id}, MOVE_ITEM{entry.parentType, entry.parentId}));
    m_model->sendReqMoveNodes(moves, target);
    // Emptied once the request is handed over, without waiting for the answer: after a refusal the
    // nodes have to be cut again.
    m_cutList.clear();
}

void IssueProjectTreeWidget::slot_contextMenu(const QPoint& point)
{
    QMenu* menu = createContextMenu(m_treeView->indexAt(point));
    // popup() returns at once, so the menu cannot be deleted here; it goes when it closes. The
    // point is in viewport coordinates, as Qt reports it for scroll areas, hence the viewport's
    // mapping.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_treeView->viewport()->mapToGlobal(point));
}

void IssueProjectTreeWidget::slot_dragPoint(const QList<QModelIndex>& indexes)
{
    // A drop would be refused whole: the drag does not start, and says why.
    const QString refusal = moveRefusalOf(indexes);
    if (!refusal.isEmpty()) {
        slot_updateError(refusal);
        return;
    }
    // The drag carries the moves themselves, not indexes, so slot_dropPoint can work without the
    // dragged rows. With nothing movable among the indexes no drag starts.
    const MoveItemList moves = TreeMoves::dragMoves(indexes);
    if (!moves.isEmpty())
        m_treeView->startMoveDrag(moves);
}

void IssueProjectTreeWidget::slot_dropPoint(const QModelIndex& index, const MoveItemList& moves)
{
    // Users belong to the teams tree: dragged in here they move nothing.
    const MoveItemList pairs = TreeMoves::droppedMoves(moves, false);
    // A drop that leaves no pairs sends no request.
    if (!pairs.isEmpty())
        m_model->sendReqMoveNodes(pairs, TreeMoves::dropTarget(index));
}
