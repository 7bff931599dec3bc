/*
 * Builds a tab with a tree on the left and two pages on the right, and turns mouse actions on the
 * tree into model requests, dialogs or a filter on the users page. Construction runs in a fixed
 * order: the form, then the model and its connections, then the pages, then a timer that starts
 * the first load. Tree data comes back through the model's signals, which expand nodes, show the
 * load state and renew the stored refusal for a top-level group. User names reach signal_loadUser
 * either from the users page or from the replicated table. Modal windows go through runDialog, so
 * their answers can be replaced.
 */
#include "TeamUserWidget.h"

#include "CurrentUser.h"

#include "DropTreeView.h"
#include "EnableObjectWidget.h"
#include "IssueProjectEditDialog.h"
#include "OrgTableCvdh.h"
#include "PermTableWidget.h"
#include "Permission.h"
#include "RootModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TeamTableModel.h"
#include "TipLabel.h"
#include "TreeErrorLine.h"
#include "TreeMoves.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QSpacerItem>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const TabCaption = "Пользователи/Группы";

bool has(const TreeItem::ItemInfo& info, int right)
{
    return Permission(info.permission).has(right);
}

// Builds a page of a kind into a place; the page, or null when the kind
// is not registered.
QWidget* buildPage(WindowKind kind, QWidget* place)
{
    // The opener's result only says whether it opened, so the page is found as the direct child
    // that was not there before the call.
    const QList<QWidget*> before = place->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!WindowOpeners::open(kind, place, 0, 0))
        return nullptr;
    for (QWidget* child : place->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (before.contains(child))
            continue;
        // An opener may already have put the page into the layout; adding it only when absent
        // avoids a second insertion. The place must therefore have a layout before buildPage is
        // called.
        if (place->layout()->indexOf(child) < 0)
            place->layout()->addWidget(child);
        return child;
    }
    // Null also stands for an opener that succeeded without leaving a new direct child in the
    // place.
    return nullptr;
}

// Calls a method on an object known here only as a QWidget, by looking it up in the meta-object at
// run time. The method must be a slot, signal or Q_INVOKABLE; a null target or an unmatched name
// does nothing.
void invokeByName(QObject* target, const char* name, QGenericArgument argument = QGenericArgument())
{
    if (!target)
        return;
    const QMetaObject* meta = target->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name)
            continue;
        // An argument made with Q_ARG has a type name and counts as one parameter, the default one
        // has none and counts as zero. So "clearFilter" matches only without parameters and
        // "setIdFilter" only with exactly one.
        if ((argument.name() ? 1 : 0) != method.parameterCount())
            continue;
        // A direct call finishes before returning, so the argument may refer to a local variable
        // of the caller.
        method.invoke(target, Qt::DirectConnection, argument);
        return;
    }
}

} // namespace

TeamUserWidget::TeamUserWidget(QWidget* parent)
    : QWidget(parent)
    , m_dialogRunner([](QDialog* dialog) { return dialog->exec(); })
{
    // Queued connections can carry the map of signal_loadUser only if its type is registered under
    // this name.
    qRegisterMetaType<QMap<int, QString>>("QMap<int,QString>");
    buildForm();
    m_model = new TeamTableModel(this, 31);
    m_teamView->setModel(m_model);
    // The width is set after the model, because the header has no sections to resize until then.
    m_teamView->setColumnWidth(0, 200);

    // The load says its state over the tree, as the lists do; the red line
    // is for what this tree's own changes came to.
    connect(m_model, &TeamTableModel::loadStateChanged, this, [this] {
        TipLabel::showLoadState(m_teamView, m_tipLabel, m_model->loadState(), m_model->loadRefusal());
        slot_sayLoadState();
    });
    connect(m_model, &TeamTableModel::signal_changeError, this, &TeamUserWidget::slot_updateError);
    connect(m_model, &TeamTableModel::signal_listExpanded, this, &TeamUserWidget::slot_expand);
    // Slots connected directly run in the order of connection: the tree is expanded, the signal is
    // passed on, and then the refusal is renewed. A direct listener of this tab's signal_loadAll
    // thus still reads the previous topGroupRefusal().
    connect(m_model, &TeamTableModel::signal_loadAll, this, &TeamUserWidget::slot_firstLoad);
    connect(m_model, &TeamTableModel::signal_loadAll, this, &TeamUserWidget::signal_loadAll);
    // A group on empty space goes into "Все объекты".
    connect(m_model, &TeamTableModel::signal_loadAll, this,
            [this](const NodeInfoList& tree) { m_topGroupRefusal = TreeMoves::topCreateRefusal(tree); });
    connect(m_model, &TeamTableModel::signal_doubleClick, this, &TeamUserWidget::slot_doubleClick);
    connect(m_teamView, &QWidget::customContextMenuRequested, this, &TeamUserWidget::slot_contextMenuTeam);
    connect(m_teamView, &DropTreeView::signal_dragPoint, this, &TeamUserWidget::slot_dragPoint);
    connect(m_teamView, &DropTreeView::signal_dropPoint, this, &TeamUserWidget::slot_dropPoint);
    connect(m_teamView, &QAbstractItemView::doubleClicked, this, &TeamUserWidget::slot_doubleClick);
    connect(m_teamView, &QAbstractItemView::doubleClicked, this, &TeamUserWidget::slot_showTask);
    // Expanding a closed node from slot_expand also emits expanded, so the model hears of branches
    // opened at its own request as well as by the user.
    connect(m_teamView, &QTreeView::expanded, m_model, &TeamTableModel::slot_expanded);
    connect(m_teamView, &QTreeView::collapsed, m_model, &TeamTableModel::slot_collapsed);

    buildPages();

    // The timer is started last, when the view, the connections and the pages are ready for what
    // the load reports.
    m_firstLoadTimer = new QTimer(this);
    m_firstLoadTimer->setSingleShot(true);
    m_firstLoadTimer->setInterval(FirstLoadDelayMs);
    connect(m_firstLoadTimer, &QTimer::timeout, m_model, &TeamTableModel::reloadTree);
    m_firstLoadTimer->start();
}

TeamUserWidget::~TeamUserWidget()
{
    // Pairs with attach in buildPages. The pointer stays null when the users page itself reports
    // the users.
    detach(m_userTable);
}

void TeamUserWidget::buildForm()
{
    setObjectName(QStringLiteral("TeamUserWidget"));
    setWindowTitle(QString::fromUtf8(TabCaption));
    resize(682, 536);
    auto* layout = new QVBoxLayout(this);

    // Equal expanding spacers on both sides keep the error label centred.
    auto* errorRow = new QHBoxLayout;
    errorRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_labelError = new QLabel(this);
    m_labelError->setObjectName(QStringLiteral("labelError"));
    m_labelError->setTextFormat(Qt::RichText);
    m_labelError->hide();
    errorRow->addWidget(m_labelError);
    errorRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(errorRow);

    m_splitterHorisontal = new QSplitter(Qt::Horizontal, this);
    m_splitterHorisontal->setObjectName(QStringLiteral("splitterHorisontal"));
    m_splitterHorisontal->setOpaqueResize(true);
    m_splitterHorisontal->setAcceptDrops(true);
    layout->addWidget(m_splitterHorisontal);

    // A widget created with a splitter as parent becomes its next pane, so the order of creation
    // decides the place on screen and the indexes given to setStretchFactor below.
    m_teamView = new DropTreeView(m_splitterHorisontal);
    m_teamView->setObjectName(QStringLiteral("teamView"));
    m_teamView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_teamView->setDragEnabled(true);
    m_teamView->setDragDropMode(QAbstractItemView::DragDrop);
    m_teamView->setDefaultDropAction(Qt::CopyAction);
    m_teamView->setSortingEnabled(true);
    m_teamView->setAnimated(true);
    m_teamView->setWordWrap(true);
    // Double click sets the users filter, so it must not open or close the node too.
    m_teamView->setExpandsOnDoubleClick(false);
    m_teamView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_teamView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_splitterVertical = new QSplitter(Qt::Vertical, m_splitterHorisontal);
    m_splitterVertical->setObjectName(QStringLiteral("splitterVertical"));
    m_userPlace = new QWidget(m_splitterVertical);
    m_userPlace->setObjectName(QStringLiteral("userTable"));
    (new QVBoxLayout(m_userPlace))->setContentsMargins(0, 0, 0, 0);
    m_orgPlace = new QWidget(m_splitterVertical);
    m_orgPlace->setObjectName(QStringLiteral("orgTable"));
    m_orgPlace->setMinimumHeight(100);
    (new QVBoxLayout(m_orgPlace))->setContentsMargins(0, 0, 0, 0);

    m_splitterHorisontal->setStretchFactor(0, 1);
    m_splitterHorisontal->setStretchFactor(1, 3);
    m_splitterVertical->setStretchFactor(0, 2);
    m_splitterVertical->setStretchFactor(1, 1);
}

void TeamUserWidget::buildPages()
{
    m_userPage = buildPage(WindowKind::UserPage, m_userPlace);
    m_orgPage = buildPage(WindowKind::OrgPage, m_orgPlace);
    // The page's class is unknown here, so the signal is checked by its normalised signature and
    // then connected by string. A page lacking it falls through to the replicated table, just as a
    // missing page does.
    if (m_userPage && m_userPage->metaObject()->indexOfSignal("signal_loadUser(QMap<int,QString>)") >= 0) {
        connect(m_userPage, SIGNAL(signal_loadUser(QMap<int, QString>)), this,
                SIGNAL(signal_loadUser(QMap<int, QString>)));
        return;
    }
    // Without a users page the replicated table tells who the users are:
    // now (once whoever links this tab has done so) and on every change.
    if (DataModel* data = dataModel()) {
        if (StaticTableModel* tables = data->staticTableModel.typed())
            m_userTable = tables->userTableModel;
    }
    // Attaching brings the table's changes to changeModelEvent, which compares the event's model
    // with m_userTable.
    attach(m_userTable);
    QTimer::singleShot(0, this, &TeamUserWidget::emitReplicatedUsers);
}

// Any missing link, from the data model down to the user table, gives an empty map, so callers
// cannot tell it from a table without rows.
QMap<int, QString> TeamUserWidget::replicatedUsers()
{
    QMap<int, QString> users;
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    UserTableModel* model = tables ? tables->userTableModel.typed() : nullptr;
    if (!model)
        return users;
    for (const UserTableRow* row : model->table()->rows())
        users.insert(row->id, row->name);
    return users;
}

// Without a runner the answer is 0, which equals QDialog::Rejected and differs from
// QMessageBox::Ok, so callers treat it as a refusal and change nothing.
int TeamUserWidget::runDialog(QDialog* dialog)
{
    return m_dialogRunner ? m_dialogRunner(dialog) : 0;
}

void TeamUserWidget::emitReplicatedUsers()
{
    emit signal_loadUser(replicatedUsers());
}

// Each event for the user table sends the whole map again, not just the changed row.
void TeamUserWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (m_userTable && event->model == m_userTable)
        emitReplicatedUsers();
}

QString TeamUserWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

void TeamUserWidget::slot_sayLoadState()
{
    emit signal_loadState(int(m_model->loadState()), m_model->loadRefusal());
}

void TeamUserWidget::slot_updateError(const QString& text)
{
    showTreeError(m_labelError, text);
}

void TeamUserWidget::slot_expand(const QList<QModelIndex>& indexes)
{
    for (const QModelIndex& index : indexes)
        m_teamView->expand(index);
}

// Opens the top level after the first load only, so later reloads do not reopen nodes the user has
// closed.
void TeamUserWidget::slot_firstLoad()
{
    if (!m_firstLoad)
        return;
    m_firstLoad = false;
    m_teamView->expandToDepth(0);
}

// The selection wins even if it does not contain the clicked index, which serves only when no row
// is selected. Rows are given by their column 0, one index per row.
QList<QModelIndex> TeamUserWidget::selectedOr(const QModelIndex& clicked) const
{
    QList<QModelIndex> indexes;
    if (QItemSelectionModel* selection = m_teamView->selectionModel())
        indexes = selection->selectedRows(0);
    if (indexes.isEmpty() && clicked.isValid())
        indexes.append(clicked);
    return indexes;
}

QMenu* TeamUserWidget::createContextMenu(const QModelIndex& index)
{
    const TreeMoves::ClickedNode clicked = TreeMoves::clickedNode(m_model, index);
    const TreeItem::ItemInfo node = clicked.node;
    const TreeItem::ItemInfo parentNode = clicked.parent;
    // The tree may reload while the menu is open. A persistent index follows its node or becomes
    // invalid, where a plain one could go stale; the node records are captured by copy for the
    // same reason.
    const QPersistentModelIndex clickedIndex(clicked.index);
    auto* menu = new QMenu(this);

    menu->addAction(tr("Обновить"), m_model, &TeamTableModel::reloadTree);

    // What the user lacks the right for is greyed, its tip saying why.
    const bool allObjects = node.type == QLatin1String("all_objects");
    const bool user = node.type == QLatin1String("user");
    if (!allObjects && !user) {
        menu->addSeparator();
        QAction* add = menu->addAction(tr("Добавить группу"), this, [this, node] {
            TeamEditDialog dialog(node, QStringLiteral("team"), this);
            if (runDialog(&dialog) == QDialog::Accepted)
                m_model->reloadTree();
        });
        // Id 0 means empty space, where no node's rights can be checked, so the refusal worked out
        // at the last load decides. An empty text leaves the action enabled.
        if (node.id == 0)
            refuseAction(add, m_topGroupRefusal);
        else
            refuseAction(add, has(node, Permission::Create), TreeMoves::addRefusal(node));
    }
    // The entries below need a real node. Empty space ends with reload and add group,
    // "all_objects" with reload alone.
    if (node.id == 0 || allObjects)
        return menu;

    if (node.type == QLatin1String("team")) {
        QAction* edit = menu->addAction(tr("Редактировать группу"), this, [this, node] {
            TeamEditDialog dialog(node, this);
            if (runDialog(&dialog) == QDialog::Accepted)
                m_model->reloadTree();
        });
        refuseAction(edit, has(node, Permission::Write), TreeMoves::changeRefusal(node));
        QAction* remove = menu->addAction(tr("Удалить группу"), this, [this, clickedIndex] {
            removeGroups(clickedIndex);
        });
        refuseAction(remove, has(node, Permission::Write), TreeMoves::removeRefusal(node));
    } else if (node.type == QLatin1String("org")) {
        // The right asked for follows the two branches of removeOrg: Create where the organisation
        // itself is deleted, Write where it only leaves a group. Change both places together.
        const bool topLevel = parentNode.type == QLatin1String("all_objects");
        QAction* remove = menu->addAction(tr("Удалить организацию"), this, [this, node, parentNode, clickedIndex] {
            removeOrg(node, parentNode, clickedIndex);
        });
        refuseAction(remove, has(node, topLevel ? Permission::Create : Permission::Write),
                     TreeMoves::removeRefusal(node));
    } else if (user) {
        QAction* remove = menu->addAction(tr("Удалить пользователя"), this, [this, node, parentNode] {
            // The user leaves its group; the account stays.
            const MOVE_ITEM from = parentNode.id != 0 ? MOVE_ITEM{parentNode.type, parentNode.id}
                                                      : MOVE_ITEM{QStringLiteral("root"), 0};
            // An empty target takes the user out without putting it elsewhere. User 7 under team 3
            // is sent as {user, 7} from {team, 3}; with a parent id of 0 the source is {root, 0}.
            // Only the clicked user goes, whatever else is selected.
            m_model->sendReqMoveNodes({MoveItemPair(MOVE_ITEM{node.type, node.id}, from)}, MOVE_ITEM{QString(), 0});
        });
        // Leaving a group oneself takes create on it; taking another member
        // out takes write, or anybody who may add to a group could empty it.
        refuseAction(remove,
                     node.id == currentUserId() ? has(parentNode, Permission::Create)
                                                : has(parentNode, Permission::Write),
                     TreeMoves::leaveRefusal(parentNode));
    }
    menu->addSeparator();
    menu->addAction(tr("Права доступа"), this, [this, node] {
        PermTableWidget dialog(node.title, node.type, node.id, !has(node, Permission::Write), this);
        runDialog(&dialog);
    });
    // Unlike the greyed entries above, this one is left out altogether without the Owner right.
    if (user && has(node, Permission::Owner)) {
        menu->addAction(tr("Доступные объекты"), this, [this, node] {
            EnableObjectWidget dialog(node.title, node.id, this);
            runDialog(&dialog);
        });
    }
    return menu;
}

void TeamUserWidget::removeGroups(const QModelIndex& clicked)
{
    const QList<QModelIndex> indexes = selectedOr(clicked);
    QStringList titles;
    for (const QModelIndex& index : indexes) {
        const TreeItem::ItemInfo info = m_model->itemInfo(index);
        if (info.id != 0)
            titles.append(info.title);
    }
    // With no node that has an id there is nothing to name in the question, so nothing is asked or
    // removed.
    if (titles.isEmpty())
        return;
    // The question names everything that goes, not only the clicked node.
    QMessageBox box(QMessageBox::Information, tr("Внимание"),
                    ShownText::wrappable(
                        tr("Группа %1 будет удалена. Уверены?").arg(titles.join(QStringLiteral(", ")))),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // Titles are entered by people; plain text keeps any markup in them from being interpreted.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    if (runDialog(&box) == QMessageBox::Ok)
        m_model->removeNodes(indexes);
}

void TeamUserWidget::removeOrg(const TreeItem::ItemInfo& org, const TreeItem::ItemInfo& parent,
                               const QModelIndex& clicked)
{
    // The parent's type decides what removal means. This branch takes the whole selection and asks
    // nothing here, while the one below asks first and deletes just the given organisation.
    if (parent.type != QLatin1String("all_objects")) {
        // Inside a group the organisation only leaves the group.
        m_model->removeNodes(selectedOr(clicked));
        return;
    }
    QMessageBox box(QMessageBox::Question, tr("Предупреждение"),
                    ShownText::wrappable(tr("Вы хотите удалить организацию %1?\n").arg(org.title)),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    if (runDialog(&box) != QMessageBox::Ok)
        return;
    // The organisation itself goes; its node with it, so the tree is read
    // again a little later rather than waiting for the reply.
    OrgTableCvdh::sendReqDelete(org.id);
    QTimer::singleShot(OrgReloadDelayMs, m_model, &TeamTableModel::reloadTree);
}

void TeamUserWidget::slot_contextMenuTeam(const QPoint& point)
{
    QMenu* menu = createContextMenu(m_teamView->indexAt(point));
    // popup returns at once, so the menu must delete itself on closing; otherwise each one would
    // live as long as the tab, its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The view reports the point in viewport coordinates, so the viewport has to map it, not the
    // view with its header.
    menu->popup(m_teamView->viewport()->mapToGlobal(point));
}

void TeamUserWidget::slot_dragPoint(const QList<QModelIndex>& indexes)
{
    // An empty list means nothing in the selection can be moved, and no drag is started.
    const MoveItemList moves = TreeMoves::dragMoves(indexes);
    if (!moves.isEmpty())
        m_teamView->startMoveDrag(moves);
}

void TeamUserWidget::slot_dropPoint(const QModelIndex& index, const MoveItemList& moves)
{
    const MoveItemList pairs = TreeMoves::droppedMoves(moves, true);
    if (!pairs.isEmpty())
        m_model->sendReqMoveNodes(pairs, TreeMoves::dropTarget(index));
}

// Filters the users page by the users collected for the node. Records of team 3, user 7, user 9
// and user 7 again give the ids 7 and 9.
void TeamUserWidget::slot_doubleClick(const QModelIndex& index)
{
    QList<TreeItem::ItemInfo> records;
    // When nothing can be collected, the present filter stays as it is.
    if (!m_model->collectNodes(index, records))
        return;
    QList<int> ids;
    for (const TreeItem::ItemInfo& record : records) {
        // This record anywhere in the list drops the ids gathered so far and clears the filter
        // instead.
        if (record.type == QLatin1String("all_objects")) {
            invokeByName(m_userPage, "clearFilter");
            return;
        }
        if (record.type == QLatin1String("user") && !ids.contains(record.id))
            ids.append(record.id);
    }
    // A node without users still sends its empty list, which is a different call from clearing the
    // filter.
    invokeByName(m_userPage, "setIdFilter", Q_ARG(QList<int>, ids));
}

void TeamUserWidget::slot_showTask(const QModelIndex& index)
{
    Q_UNUSED(index)
}
