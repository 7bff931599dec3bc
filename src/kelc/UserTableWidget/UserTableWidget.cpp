/*
 * Shows the server's users in a table and turns clicks, keys, menu choices and drags into dialogs
 * or drag data. UserViewModel holds the rows and asks for the list; this page passes filters on to
 * it and reads rows back through rowAt. Actions check the row's id and rights word, then run a
 * modal dialog whose nested event loop may rebuild the rows or destroy the page. For that reason
 * values are copied out before a dialog or menu runs, and QPointer guards what is touched
 * afterwards. In picker mode, ticks are copied back into a shared record.
 */
#include "UserTableWidget.h"

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DropTableView.h"
#include "EnableObjectWidget.h"
#include "KeyMatcher.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ObjectRemoveDialog.h"
#include "PermTableWidget.h"
#include "Permission.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "StaticTableModel.h"
#include "TipLabel.h"
#include "UserEditWidget.h"
#include "UserTrmWidget.h"
#include "UserViewModel.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include <utility>

const QString UserTableWidget::ObjectName = QStringLiteral("UserTableWidget");
const QString UserTableWidget::WindowTitle = QStringLiteral("Пользователи");
const QString UserTableWidget::ViewName = QStringLiteral("UserTableView");

namespace {

// Gives "UserTableView/headerState", the one key that both the constructor's restore and the
// destructor's save go through. Every page of this class uses it, so all of them share one saved
// header layout.
QString headerKey()
{
    return UserTableWidget::ViewName + QLatin1String("/headerState");
}

} // namespace

// Both runners start with real implementations that block until the dialog or drag ends. The drag
// offers copy and move, with move as the default when the drop target does not choose.
UserTableWidget::UserTableWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_dialogRunner([](QDialog* dialog) { return dialog->exec(); })
    , m_dragRunner([](QDrag* drag) { drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction); })
{
    // signal_loadUser carries this map type; a queued connection can deliver it only if the type
    // is registered under that name.
    qRegisterMetaType<QMap<int, QString>>("QMap<int,QString>");
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);
    setGeometry(centeredDesktopRect());

    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(1, 1, 1, 1);
    m_view = new DropTableView(this, ViewName);
    grid.addWidget(m_view);

    DictionaryPage::setUpRows(m_view, RowHeight);
    // The view stays drag-enabled, so that a press on a selected row keeps
    // the selection for the drag; the page starts the drag itself, and the
    // view's own finds no data to carry.

    connect(m_view, &QWidget::customContextMenuRequested, this, &UserTableWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &UserTableWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &UserTableWidget::tableViewKeyPress);

    m_model = new UserViewModel;
    // Setting the model gives the view a new selection model and the header its sections, so the
    // currentChanged connection, the sort indicator and the hidden column all have to come after
    // this line.
    m_view->setModel(m_model);
    TipLabel::followLoad(m_model->load(), this, m_view, m_tipLabel);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &UserTableWidget::tableViewItemCurrentChanged);
    // The header shows the order the model starts with (by name), so that
    // enabling sorting does not re-sort by the header's own default.
    m_view->horizontalHeader()->setSortIndicator(m_model->sortColumn(), Qt::SortOrder(m_model->sortOrder()));
    m_view->setSortingEnabled(true);

    m_view->setColumnHidden(UserViewModel::RateColumn, true);
    // Without saved widths the header takes, each column is as wide as
    // what it shows.
    if (!MoxUserSettings().restoreHeaderState(headerKey(), m_view->horizontalHeader()))
        ColumnFit::attach(m_view, m_view->horizontalHeader());
    ShownOnce::watch(m_view);

    connect(m_view, &TableView::mouseMove, this, &UserTableWidget::slot_mouseMoveView);
    connect(m_view, &TableView::mousePress, this, &UserTableWidget::slot_mousePressView);
    connect(m_view, &TableView::mousePress, this, &UserTableWidget::slot_mousePressViewModel);
    connect(m_model, &UserViewModel::signal_loadUser, this, &UserTableWidget::signal_loadUser);

    // The first request for the list goes out here, after every connection is made, so that
    // signal_loadUser already has its relay when the rows arrive.
    m_model->clearFilter();
}

UserTableWidget::~UserTableWidget()
{
    // The header has to be saved while the model is still set, because without a model it has no
    // sections and no widths to save.
    if (ShownOnce::keepsWhatItShows(m_view))
        MoxUserSettings().saveHeaderState(headerKey(), m_view->horizontalHeader());
    // The model was created without a parent, so the page deletes it. The view is a child that
    // outlives this destructor body, and must let go of the model first.
    m_view->setModel(nullptr);
    delete m_model;
}

// Turns the page into a picker working on the given record. A null pointer only ends the writing
// back; the model keeps the check lists it has.
void UserTableWidget::setSharedChecks(const QSharedPointer<CheckIdLists>& checks)
{
    m_checks = checks;
    if (!m_checks)
        return;
    m_model->setCheckLists(*m_checks);
    // setCheckLists resets the model without emitting dataChanged, so the first copy back is made
    // by hand. Later ones follow each tick through the connection below, which UniqueConnection
    // keeps single when this method is called again.
    writeChecksBack();
    connect(m_model, &QAbstractItemModel::dataChanged, this, &UserTableWidget::writeChecksBack,
            Qt::UniqueConnection);
}

void UserTableWidget::writeChecksBack()
{
    if (m_checks)
        *m_checks = m_model->checkLists();
}

void UserTableWidget::setIdFilter(const QList<int>& ids)
{
    m_model->setIdFilter(ids);
}

void UserTableWidget::clearFilter()
{
    m_model->clearFilter();
}

void UserTableWidget::setOrgFilter(int orgId)
{
    m_model->setOrgFilter(orgId);
}

void UserTableWidget::setRateFilter(bool on)
{
    m_model->setRateFilter(on);
}

void UserTableWidget::refresh()
{
    m_model->reload(false);
}

QString UserTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

// A null row counts as not listed, so callers can pass the result of rowAt straight in, even for
// an invalid index.
bool UserTableWidget::isListed(const UserTableRow* row)
{
    return row && row->id >= FirstListedId;
}

bool UserTableWidget::mayWrite(const UserTableRow* row)
{
    return row && Permission(row->permission).has(Permission::Write);
}

// Without a runner the answer is Rejected, which callers treat as a cancelled dialog: removeUser,
// for one, then asks for no new list.
int UserTableWidget::runDialog(QDialog* dialog)
{
    return m_dialogRunner ? m_dialogRunner(dialog) : int(QDialog::Rejected);
}

// A true answer from the opener ends the work here; otherwise the page runs its own dialog. Adding
// always passes id 0, whatever id was given.
void UserTableWidget::openUserDialog(int id, int mode)
{
    if (WindowOpeners::open(WindowKind::UserCard, this, id, mode, Qt::ApplicationModal))
        return;
    // On the heap and watched, as the user card is: a page that goes while
    // the dialog runs takes the dialog with it.
    QPointer<UserEditWidget> dialog = new UserEditWidget(this, mode == UserEditWidget::AddMode ? 0 : id, mode);
    runDialog(dialog);
    delete dialog.data();
}

void UserTableWidget::viewRow(const QModelIndex& index)
{
    const UserTableRow* row = m_model->rowAt(index);
    if (isListed(row))
        openUserDialog(row->id, UserEditWidget::ViewMode);
}

// The row pointer leads into the model's list, which a reply can rebuild while the dialog runs.
// Only the id goes on, by value, and the row is not read again after the call.
void UserTableWidget::editRow(const QModelIndex& index)
{
    const UserTableRow* row = m_model->rowAt(index);
    if (isListed(row) && mayWrite(row))
        openUserDialog(row->id, UserEditWidget::EditMode);
}

void UserTableWidget::removeRow(const QModelIndex& index)
{
    const UserTableRow* row = m_model->rowAt(index);
    if (isListed(row) && mayWrite(row))
        removeUser(row->id, row->name);
}

// The name may refer to the model's own row, as it does when removeRow calls, so it must not be
// read once the dialog is running. The dialog is a child of the page: if the page goes, both
// guarded pointers become null, the delete does nothing and no refresh is tried.
void UserTableWidget::removeUser(int userId, const QString& name)
{
    // By id: two users of the same name are both offered as heirs.
    QPointer<UserTableWidget> self(this);
    QPointer<ObjectRemoveDialog> dialog =
        new ObjectRemoveDialog(m_model->writableUsers(), name, QStringLiteral("user"), userId, this);
    const int result = runDialog(dialog);
    delete dialog.data();
    // The filters of the embedding window stay: a page of one team asks
    // for that team's users again.
    if (self && result == QDialog::Accepted)
        refresh();
}

void UserTableWidget::hideColumns(const QList<int>& list)
{
    for (int column = 0; column < list.size(); ++column)
        m_view->setColumnHidden(column, true);
}

// The id is read from the row's id cell, whichever column the index is in. It must be at least 10
// and present in the replicated table, so id 3, or a user that table does not hold, gives -1.
int UserTableWidget::userIdAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const int id = index.sibling(index.row(), UserViewModel::IdColumn).data(Qt::DisplayRole).toInt();
    if (id < FirstListedId)
        return -1;
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    const UserTableModel* users = tables ? tables->userTableModel.typed() : nullptr;
    return users && users->table()->rowById(id) ? id : -1;
}

// Over empty space there is no row, and the menu ends after the refresh and add entries. The
// properties stay unset then and read back as id 0, an empty name and no rights.
std::unique_ptr<QMenu> UserTableWidget::createContextMenu(const QPoint& pos)
{
    const UserTableRow* row = m_model->rowAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Обновить"), RefreshAction);
    if (row)
        DictionaryPage::addBoldAction(menu.get(), tr("Свойства"), PropertiesAction);
    menu->addSeparator();
    refuseAction(DictionaryPage::addAction(menu.get(), tr("Добавить"), AddAction),
                 canAddUsers() ? QString() : tr("Нет прав на добавление пользователей"));
    menu->addSeparator();
    if (!row)
        return menu;

    // Only the id, name and rights word are kept across the menu's run: the
    // row itself may be rebuilt meanwhile.
    menu->setProperty("userId", row->id);
    menu->setProperty("userName", row->name);
    menu->setProperty("permission", QVariant::fromValue<quint64>(row->permission));
    const Permission permission(row->permission);
    // System accounts keep the password entry but have the edit and delete entries hidden. A
    // writable row with id 3 therefore shows only the password change of these three.
    if (mayWrite(row)) {
        const bool listed = isListed(row);
        DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), EditAction)->setVisible(listed);
        DictionaryPage::addAction(menu.get(), tr("Изменить пароль"), PasswordAction);
        DictionaryPage::addAction(menu.get(), tr("Удалить\tDel"), DeleteAction)->setVisible(listed);
    }
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Права доступа"), RightsAction);
    // Binding terminals edits the user and the terminals alike.
    if (isListed(row) && mayWrite(row) && canEditCfgOrTrm())
        DictionaryPage::addAction(menu.get(), tr("Оборудование"), TerminalsAction);
    if (permission.has(Permission::Owner))
        DictionaryPage::addAction(menu.get(), tr("Доступные объекты"), ObjectsAction);
    return menu;
}

void UserTableWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // The properties must be read before the menu is moved into execMenu, since the local pointer
    // is null afterwards.
    const int userId = menu->property("userId").toInt();
    const QString name = menu->property("userName").toString();
    const quint64 permission = menu->property("permission").value<quint64>();
    // 0 also when the page went while the menu ran.
    if (const int action = DictionaryPage::execMenu(std::move(menu), m_view, pos))
        runMenuChoice(action, userId, name, permission);
}

// Works only from values saved when the menu was built, never from a row. The id and write tests
// are repeated here, so that a choice with id 0 or without the write right opens no edit, password
// or removal dialog.
void UserTableWidget::runMenuChoice(int action, int userId, const QString& name, quint64 permission)
{
    const bool write = Permission(permission).has(Permission::Write);
    switch (action) {
    case RefreshAction:
        refresh();
        break;
    case PropertiesAction:
        if (userId >= FirstListedId)
            openUserDialog(userId, UserEditWidget::ViewMode);
        break;
    case AddAction:
        openUserDialog(0, UserEditWidget::AddMode);
        break;
    case EditAction:
        if (userId >= FirstListedId && write)
            openUserDialog(userId, UserEditWidget::EditMode);
        break;
    case PasswordAction:
        // The limit is 0 and not FirstListedId: the password of a system account, say id 3, may be
        // changed although the account itself can be neither edited nor removed here.
        if (userId > 0 && write)
            openUserDialog(userId, UserEditWidget::PasswordMode);
        break;
    case DeleteAction:
        if (userId >= FirstListedId && write)
            removeUser(userId, name);
        break;
    case RightsAction: {
        QPointer<PermTableWidget> dialog = new PermTableWidget(name, QStringLiteral("user"), userId, !write, this);
        runDialog(dialog);
        delete dialog.data();
        break;
    }
    case TerminalsAction: {
        // Rights may have changed while the menu ran.
        if (userId < FirstListedId || !write || !canEditCfgOrTrm())
            break;
        QPointer<UserTrmWidget> dialog = new UserTrmWidget(this, userId);
        runDialog(dialog);
        delete dialog.data();
        break;
    }
    case ObjectsAction: {
        QPointer<EnableObjectWidget> dialog = new EnableObjectWidget(name, userId, this);
        runDialog(dialog);
        delete dialog.data();
        break;
    }
    default:
        break;
    }
}

void UserTableWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    viewRow(index);
}

// Acts on the current row only, even when several rows are selected. With no current row the index
// is invalid, rowAt gives null and the key does nothing.
void UserTableWidget::tableViewKeyPress(QKeyEvent* event)
{
    const QModelIndex current = m_view->currentIndex();
    if (isReturnKeyEvent(event))
        viewRow(current);
    else if (isAltEKeyEvent(event))
        editRow(current);
    else if (event && event->key() == Qt::Key_Delete)
        removeRow(current);
}

void UserTableWidget::tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

// Records where the press began and arms one new drag. Both press slots are connected to the same
// signal, and this one runs first because it was connected first.
void UserTableWidget::slot_mousePressView(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressX = event->pos().x();
    m_pressY = event->pos().y();
    m_dragDone = false;
}

// Reports the press to the embedding window, where a press on empty space is still reported, with
// an invalid index and id 0.
void UserTableWidget::slot_mousePressViewModel(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressX = event->pos().x();
    m_pressY = event->pos().y();
    const QModelIndex index = m_view->indexAt(event->pos());
    const UserTableRow* row = m_model->rowAt(index);
    emit signal_tableClickMouse(index, row ? row->id : 0);
}

// A selection has one index per cell, so a user's id comes up once for each selected column. Users
// 12 and 15 selected over three columns give six indexes but two items.
MoveItemList UserTableWidget::dragItems(const QModelIndexList& indexes)
{
    MoveItemList items;
    QList<int> taken;
    for (const QModelIndex& index : indexes) {
        const int id = index.data(UserViewModel::IdRole).toInt();
        // Id 0 is what an index without a row yields, since its missing value converts to 0.
        if (id == 0 || taken.contains(id))
            continue;
        taken.append(id);
        MOVE_ITEM user;
        user.type = QStringLiteral("user");
        user.id = id;
        items.append(MoveItemPair(user, MOVE_ITEM()));
    }
    return items;
}

void UserTableWidget::slot_mouseMoveView(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_dragDone)
        return;
    // The drag starts once the horizontal and vertical distances together reach the platform's
    // threshold. A press at (10, 10) and a move to (16, 15) make 6 + 5 = 11, enough for a
    // threshold of 10.
    const QPoint distance = event->pos() - QPoint(m_pressX, m_pressY);
    if (distance.manhattanLength() < QApplication::startDragDistance())
        return;
    // With nothing to carry, m_dragDone stays false, so a later move of the same press tries
    // again.
    const MoveItemList items = dragItems(m_view->selectionModel()->selectedIndexes());
    if (items.isEmpty())
        return;
    // One drag per press.
    m_dragDone = true;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(MoveItems::MimeType), MoveItems::encode(items));
    // The drag owns the mime data once it is set. The drag itself may be gone when the runner
    // returns, together with the page or deleted by Qt, hence the guarded pointer.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    if (m_dragRunner)
        m_dragRunner(drag);
    delete drag.data();
}

// A key event arrives already accepted, and the base class would ignore it and so let it travel to
// the parent. Not calling the base is what stops the key here.
void UserTableWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}

// The model listens to the replicated tables itself and asks for the list again, so the page has
// nothing to do on a change.
void UserTableWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
