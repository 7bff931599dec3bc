/*
 * Lists the users bound to one terminal, or all users when no terminal is set, optionally narrowed
 * to one organisation. The server's reply supplies only user ids and notification masks; names and
 * the other details come from the client's user table, and rebuild() joins the two. Changes of the
 * observed models arrive in changeModelEvent, which either parses a reply or refreshes the rows.
 * Sorting, display and tool tips draw on cellData, so the masks and m_users must be up to date
 * before the rows are sorted.
 */
#include "UserOfTrmTableModel.h"

#include "ColumnHeader.h"
#include "CommTcpSocket.h"
#include "DictionaryNames.h"
#include "DictionaryRows.h"
#include "RootModel.h"
#include "ShownText.h"
#include "TrmUserTableCvdh.h"
#include "ViewModelSort.h"

// The lambdas given to the load read m_trmId when they are called, so a later setTerminal() needs
// no new load. Nothing is requested here; the first request follows from setTerminal(), reload()
// or a new login.
UserOfTrmTableModel::UserOfTrmTableModel()
    : m_titles({QAbstractTableModel::tr("#"), QAbstractTableModel::tr("ФИО"), QAbstractTableModel::tr("Организация"),
                QAbstractTableModel::tr("Должность"), QAbstractTableModel::tr("Город"), QAbstractTableModel::tr("Тел"),
                QAbstractTableModel::tr("eMail"), QAbstractTableModel::tr("SMS Уведомление"),
                QAbstractTableModel::tr("eMail Уведомление")})
    , m_load(new ListLoad([this] { return TrmUserTableCvdh::sendReqUsersOfTrm(m_trmId); }, this))
    , m_newLogin([this] { emptyAndAskAgain(); })
{
    m_load->setReplyKind(KelcDev::TrmUserTable, TrmUserTableCvdh::ResUsersOfTrm, &AwaitedReply::codeThenRecord,
                         [this] { return m_trmId; });
    m_boldFont.setWeight(QFont::Bold);
    if (CommClientModel* comm = commClientModel()) {
        m_commClient = MoxTModelPtr<CommClientModel>(comm);
        m_rxBuf = comm->rxBuf;
    }
    if (StaticTableModel* set = DictionaryRows::programTables()) {
        m_userTable = set->userTableModel;
        m_groupTable = set->groupTableModel;
    }
    if (DataModel* data = dataModel())
        m_onlineUsers = data->onlineUserListModelPtr;
    // Observed all along: a reply that comes late, or one the server sends
    // anyway (after a reconnect), is still this terminal's.
    attach(m_rxBuf);
    attach(m_userTable);
    attach(m_groupTable);
    attach(m_onlineUsers);
}

UserOfTrmTableModel::~UserOfTrmTableModel()
{
    detach(m_onlineUsers);
    detach(m_groupTable);
    detach(m_userTable);
    detach(m_rxBuf);
}

// The same terminal again is no reason to ask the server; reload() is there to repeat the request.
void UserOfTrmTableModel::setTerminal(int trmId)
{
    if (trmId == m_trmId)
        return;
    m_trmId = trmId;
    m_load->start();
}

// With a terminal set, the cleared bindings leave the table empty until the reply comes. With
// none, rebuild() does not look at the bindings and the users stay.
void UserOfTrmTableModel::emptyAndAskAgain()
{
    // The bindings are the server's; all users (no terminal) are the
    // client's tables, which a login keeps.
    m_boundIds.clear();
    m_notifyMasks.clear();
    refresh();
    if (m_trmId > 0)
        m_load->start();
}

void UserOfTrmTableModel::reload()
{
    m_load->start();
}

// An id of 0 or below lets users of every organisation through. The bindings are kept, so no new
// request is needed.
void UserOfTrmTableModel::setOrgFilter(int orgId)
{
    if (orgId == m_orgFilter)
        return;
    m_orgFilter = orgId;
    refresh();
}

Tetmask UserOfTrmTableModel::smsMaskOf(int userId) const
{
    return m_notifyMasks.value(userId).first;
}

// The pointer leads into m_users and holds only until the next sort or rebuild. A row out of range
// gives null.
const UserTableRow* UserOfTrmTableModel::userAt(int row) const
{
    return row >= 0 && row < m_users.size() ? &m_users.at(row) : nullptr;
}

int UserOfTrmTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_users.size();
}

int UserOfTrmTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Gives the full values, which sortRows() compares; data() bounds them for display. The id is
// returned as a number and the dictionary columns as names, so those columns sort by what is shown
// and not by the ids behind them.
QVariant UserOfTrmTableModel::cellData(int row, int column) const
{
    const UserTableRow* user = userAt(row);
    if (!user)
        return QVariant();
    const StaticTableModel* set = DictionaryRows::programTables();
    switch (column) {
    case IdColumn: return user->id;
    case NameColumn: return user->name;
    case OrgColumn: return set ? dictionaryName(set->orgTableModel, user->orgId) : QString();
    case JobColumn: return set ? dictionaryName(set->jobTableModel, user->job_id) : QString();
    case CityColumn: return set ? dictionaryName(set->cityTableModel, user->city_id) : QString();
    case PhoneColumn: return user->phone;
    case EmailColumn: return user->email;
    case SmsColumn:
    case EmailMaskColumn: {
        // A user without a binding, as in the list of all users, has no masks and shows empty
        // text.
        const auto masks = m_notifyMasks.constFind(user->id);
        if (masks == m_notifyMasks.constEnd())
            return QString();
        return column == SmsColumn ? masks->first.toString() : masks->second.toString();
    }
    default: return QVariant();
    }
}

QVariant UserOfTrmTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || !userAt(index.row()))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ShownText::bounded(cellData(index.row(), index.column()));
    case Qt::ToolTipRole:
        // The lists of events a user is told of are longer than any card
        // is wide: the tip tells the whole list the cell elides.
        if (index.column() == SmsColumn || index.column() == EmailMaskColumn)
            return ShownText::toolTip(cellData(index.row(), index.column()).toString());
        return QVariant();
    case Qt::FontRole: {
        const MoxIntListModel* online = m_onlineUsers.typed();
        if (online && online->value().contains(m_users.at(index.row()).id))
            return m_boldFont;
        return QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant UserOfTrmTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columnHeader(m_titles, section, orientation, role);
}

// The id column is marked checkable, but data() answers nothing for the check state role, so no
// check state is held in this model.
Qt::ItemFlags UserOfTrmTableModel::flags(const QModelIndex& index) const
{
    if (index.column() == IdColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Column and order are kept because rebuild() applies them again to each new set of rows. A reset
// makes views drop their selection and persistent indexes.
void UserOfTrmTableModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = int(order);
    beginResetModel();
    sortRows();
    endResetModel();
}

void UserOfTrmTableModel::sortRows()
{
    sortRowsByCells(m_users, m_sortOrder, [this](int row) { return cellData(row, m_sortColumn); });
}

// Has to run between beginResetModel and endResetModel, as refresh() does it, because it replaces
// the rows. Without a user table the list is left empty.
void UserOfTrmTableModel::rebuild()
{
    m_users.clear();
    const UserTableModel* userTable = m_userTable.typed();
    if (!userTable)
        return;
    const QSet<int> bound(m_boundIds.begin(), m_boundIds.end());
    // With terminal 5, bound ids 3 and 7 and organisation filter 2, user 3 of organisation 2 is
    // kept, user 7 of organisation 4 is dropped, and so is an unbound user 9. A bound id missing
    // from the user table gets no row.
    for (const UserTableRow* user : userTable->table()->rows()) {
        if (m_orgFilter > 0 && user->orgId != m_orgFilter)
            continue;
        if (m_trmId > 0 && !bound.contains(user->id))
            continue;
        m_users.append(*user);
    }
    sortRows();
}

void UserOfTrmTableModel::refresh()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

// A change of the online users also rebuilds the rows, which makes views ask again for the bold
// font.
void UserOfTrmTableModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED)
        return;
    if (event->model == m_rxBuf) {
        parseUsersReply();
        return;
    }
    if (event->model == m_userTable || event->model == m_groupTable || event->model == m_onlineUsers)
        refresh();
}

// Errors are handled before the terminal ids are compared, since an error need not name a
// terminal.
void UserOfTrmTableModel::parseUsersReply()
{
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (!TrmUserTableCvdh::isUsersReply(msg))
        return;
    TrmUsersReply reply;
    const TrmUsersReply::Status status = TrmUserTableCvdh::readUsersReply(msg, &reply);
    if (status == TrmUsersReply::Short || status == TrmUsersReply::NoTrm || m_trmId <= 0)
        return;
    // An error leaves the table as it was. It is the list's whose request
    // it answers, by the terminal it names or else by order.
    if (status == TrmUsersReply::Error) {
        if (m_load->takesRefusal())
            m_load->refused(reply.error);
        return;
    }
    // Whose list it is shows by its terminal id. A record cut short is a
    // garbled answer: the load asks again in time.
    if (reply.trmId != m_trmId)
        return;
    if (status != TrmUsersReply::Whole)
        return;
    // Reported only now, when the reply is known to be whole and for this terminal; the replies
    // turned away above leave the load waiting.
    m_load->answered();
    m_boundIds.clear();
    m_notifyMasks.clear();
    for (const TrmUserBinding& user : qAsConst(reply.users)) {
        m_boundIds.append(user.userId);
        // Should a user come twice, the later masks replace the earlier ones, and the set in
        // rebuild() still gives a single row.
        m_notifyMasks.insert(user.userId, qMakePair(user.sms, user.email));
    }
    // Comes after the masks are filled, because sorting by a notification column reads them. A
    // whole reply without users empties the table.
    refresh();
}
