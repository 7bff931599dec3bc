/*
 * Keeps the server's JSON list of users as a sortable, filterable table with optional check boxes.
 * A reply goes through takeList into m_received; reload(true) then copies the rows that pass the
 * filters into m_shown and sorts them, and views see only m_shown. Changing a filter asks for the
 * list again, and so does a change in the user, group or online tables. The id filter and the
 * terminal filter share m_filterIds, so switching one on has to be weighed against the other.
 */
#include "UserViewModel.h"

#include "ColumnHeader.h"
#include "CommMsg.h"
#include "DictionaryNames.h"
#include "DictionaryRows.h"
#include "GroupTable.h"
#include "Permission.h"
#include "RequestCoalescer.h"
#include "RootModel.h"
#include "ShownText.h"
#include "TableDataCvdh.h"
#include "TrmUserTableCvdh.h"
#include "UserTableCvdh.h"
#include "ViewModelSort.h"
#include "VirtualDevHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace {

// Null when the tables are not there or the city is unknown; label() then falls back to the bare
// name.
const CityTableRow* cityRow(int id)
{
    StaticTableModel* set = DictionaryRows::programTables();
    const CityTableModel* cities = set ? set->cityTableModel.typed() : nullptr;
    return cities ? cities->table()->rowById(id) : nullptr;
}

} // namespace

UserViewModel::UserViewModel()
    : JsonListModel(KelcDev::UserTable, UserTableCvdh::ResList, [] { return UserTableCvdh::sendReqList(); })
    , m_headers({tr("#"), tr("ФИО"), tr("eMail"), tr("Создатель"), tr("Логин"), tr("Должность"), tr("Город"),
                 tr("Тел"), tr("Координаты"), tr("Оплата в час")})
{
    // The group and online pushes ask for the same list.
    setPushKind(RequestCoalescer::pushKind(KelcDev::TableData, TableDataCvdh::PushChanged, "User"));
    m_boldFont.setWeight(75);
    if (StaticTableModel* set = DictionaryRows::programTables()) {
        m_users = set->userTableModel;
        m_groups = set->groupTableModel;
    }
    if (DataModel* data = dataModel())
        m_online = data->onlineUserListModelPtr;
    attach(m_users);
    attach(m_groups);
    attach(m_online);
}

UserViewModel::~UserViewModel()
{
    detach(m_online);
    detach(m_groups);
    detach(m_users);
}

int UserViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown.size();
}

int UserViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

// The pointer leads into m_shown and is good only until the rows are next rebuilt or sorted. A
// number outside the list gives null.
const UserTableRow* UserViewModel::rowAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}

// An index of another model, such as a proxy, is refused, since its row number would point at the
// wrong user here.
const UserTableRow* UserViewModel::rowAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.column() < 0)
        return nullptr;
    return rowAt(index.row());
}

// Gives the unshortened value, which sorting compares too; data() bounds the text only for
// showing. City and job names are looked up on each call, so they follow their tables without a
// new list.
QVariant UserViewModel::cellData(int row, int column) const
{
    const UserTableRow* user = rowAt(row);
    if (!user)
        return QVariant();
    const StaticTableModel* set = DictionaryRows::programTables();
    switch (column) {
    case IdColumn: return user->id;
    case NameColumn: return user->name;
    case EmailColumn: return user->email;
    case OwnerColumn: return user->owner_name;
    case LoginColumn: return user->login;
    case JobColumn: return set ? dictionaryName(set->jobTableModel, user->job_id) : QString();
    case CityColumn: return set ? dictionaryName(set->cityTableModel, user->city_id) : QString();
    case PhoneColumn: return user->phone;
    case CoordinatesColumn:
        // A user placed nowhere shows nothing rather than "0.0000, 0.0000",
        // and so does one whose coordinates are no numbers.
        if ((user->lat == 0 && user->lon == 0) || !std::isfinite(user->lat) || !std::isfinite(user->lon))
            return QString();
        // Latitude 55.75 and longitude 37.625 come out as "55.7500, 37.6250".
        return QStringLiteral("%1, %2").arg(double(user->lat), 0, 'f', 4).arg(double(user->lon), 0, 'f', 4);
    case RateColumn: return user->ratePerHour;
    default: return QVariant();
    }
}

QVariant UserViewModel::data(const QModelIndex& index, int role) const
{
    const UserTableRow* user = rowAt(index);
    if (!user)
        return QVariant();
    switch (role) {
    case Qt::FontRole: {
        const MoxIntListModel* online = m_online.typed();
        if (online && online->value().contains(user->id))
            return m_boldFont;
        return QVariant();
    }
    case Qt::CheckStateRole:
        // Outside picker mode no state is returned, and a view then draws no box, although flags()
        // marks the column as checkable.
        if (index.column() != IdColumn || m_checks.off)
            return QVariant();
        return m_checks.isChecked(user->id) ? Qt::Checked : Qt::Unchecked;
    case IdRole: return cellData(index.row(), IdColumn);
    case NameRole: return ShownText::bounded(cellData(index.row(), NameColumn));
    case PermissionRole: return QVariant::fromValue<quint64>(user->permission);
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ShownText::bounded(cellData(index.row(), index.column()));
    default:
        return QVariant();
    }
}

bool UserViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != IdColumn)
        return true;
    const UserTableRow* user = rowAt(index.row());
    if (!user)
        return false;
    // Only a full check ticks the user; any other value, a partial check included, unticks. The
    // dataChanged that follows is what makes the page copy the ticks into its shared record.
    m_checks.setChecked(user->id, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant UserViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columnHeader(m_headers, section, orientation, role);
}

Qt::ItemFlags UserViewModel::flags(const QModelIndex& index) const
{
    // Draggable, so that a press on a selected row keeps the selection for
    // the page's drag of users; with no MIME types the view starts no drag
    // of its own.
    if (index.column() == IdColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList UserViewModel::mimeTypes() const
{
    return QStringList();
}

// The whole model is reset, so views drop their selection and current row on each sort. The column
// and order are stored because every rebuilt list is sorted by them again.
void UserViewModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = int(order);
    beginResetModel();
    sortRows();
    endResetModel();
}

void UserViewModel::sortRows()
{
    // Rows are compared by what their cells hold, so the city column sorts by the city's name and
    // not by its id.
    sortRowsByCells(m_shown, m_sortOrder, [this](int row) { return cellData(row, m_sortColumn); });
}

// A user "admin" in the city "Omsk" becomes "admin (Omsk)".
QString UserViewModel::label(const UserTableRow& row) const
{
    const CityTableRow* city = cityRow(row.city_id);
    return city ? row.name + QStringLiteral(" (") + city->name + QLatin1Char(')') : QString(row.name);
}

// All filters that are on must let the row through. The rate filter can thus narrow an
// organisation's users further.
bool UserViewModel::passes(const UserTableRow& row) const
{
    // A picker never offers the system's own accounts: the server refuses
    // to bind them.
    if (!m_checks.off && !isPersonUserId(row.id))
        return false;
    if (m_idFilter && !m_filterIds.contains(row.id))
        return false;
    if (m_orgFilter > 0 && row.orgId != m_orgFilter)
        return false;
    if (m_trmFilter > 0 && !m_filterIds.contains(row.id))
        return false;
    // A rate that is not a number compares unequal to 0 and passes.
    if (m_rateFilter && row.ratePerHour == 0)
        return false;
    return true;
}

// With false it only asks the server. With true it rebuilds m_shown from the rows already
// received, without a request and without telling the views, so the caller must wrap it in a model
// reset.
void UserViewModel::reload(bool rebuild)
{
    if (!rebuild) {
        refresh();
        return;
    }
    m_shown.clear();
    QMap<int, QString> labels;
    for (const UserTableRow& row : qAsConst(m_received)) {
        // Labels are collected before the filters are applied: signal_loadUser names every
        // received user, shown or not.
        labels.insert(row.id, label(row));
        if (passes(row))
            m_shown.append(row);
    }
    sortRows();
    emit signal_loadUser(labels);
}

// The rows are not filtered again here. A new filter shows its effect when the answer reaches
// takeList.
void UserViewModel::askAgain()
{
    beginResetModel();
    reload(false);
    endResetModel();
}

void UserViewModel::setIdFilter(const QList<int>& ids)
{
    m_filterIds = ids;
    // The flag is kept apart from the ids so that an empty list means nobody, not everybody.
    m_idFilter = true;
    m_orgFilter = 0;
    m_trmFilter = 0;
    askAgain();
}

void UserViewModel::setOrgFilter(int orgId)
{
    // Zero or a negative id switches the organisation filter off, as passes() tests for a positive
    // one.
    m_orgFilter = orgId;
    m_idFilter = false;
    m_trmFilter = 0;
    askAgain();
}

// Drops the other filters, while setIdFilter, setOrgFilter and clearFilter leave this one as it
// is. To combine them, set the rate filter first.
void UserViewModel::setRateFilter(bool on)
{
    m_rateFilter = on;
    m_idFilter = false;
    m_orgFilter = 0;
    m_trmFilter = 0;
    askAgain();
}

void UserViewModel::clearFilter()
{
    m_idFilter = false;
    m_orgFilter = 0;
    m_trmFilter = 0;
    askAgain();
}

// Takes two round trips: the terminal's users come first, through readTrmUsers, which then asks
// for the list itself. The same id again sends nothing; reloadTrmFilter repeats the request.
void UserViewModel::setTrmFilter(int trmId)
{
    if (trmId == m_trmFilter)
        return;
    m_trmFilter = trmId;
    TrmUserTableCvdh::sendReqUsersOfTrm(trmId);
}

// Unlike askAgain, this removes the old rows at once, and the table stays empty until an answer
// comes.
void UserViewModel::emptyAndAskAgain()
{
    beginResetModel();
    m_received.clear();
    m_shown.clear();
    endResetModel();
    // The list as this model last asked for it: a terminal's users, or all.
    if (m_trmFilter != 0)
        reloadTrmFilter();
    else
        refresh();
}

void UserViewModel::reloadTrmFilter()
{
    TrmUserTableCvdh::sendReqUsersOfTrm(m_trmFilter);
}

void UserViewModel::setCheckLists(const CheckIdLists& lists)
{
    // Picker mode has to be on before the rebuild below, because passes() leaves out the system's
    // accounts only in that mode.
    m_checks.off = false;
    m_checks.ids = lists.ids;
    m_checks.added = lists.added;
    m_checks.removed = lists.removed;
    beginResetModel();
    // Rows already shown may hold accounts a picker does not offer.
    reload(true);
    endResetModel();
}

void UserViewModel::setRowsChecked(const QList<int>& rows, bool checked)
{
    for (int row : rows) {
        if (const UserTableRow* user = rowAt(row))
            m_checks.setChecked(user->id, checked);
    }
}

// Keyed by name, so of two shown users with the same name the later row's id is kept.
// writableUsers, keyed by id, keeps both.
QMap<QString, int> UserViewModel::writableUsersByName() const
{
    QMap<QString, int> users;
    for (const UserTableRow& row : m_shown) {
        if (Permission(row.permission).has(Permission::Write))
            users.insert(row.name, row.id);
    }
    return users;
}

// Looks only at rows that pass the current filters, so the heirs offered on a removal come from
// the list as it is shown.
QMap<int, QString> UserViewModel::writableUsers() const
{
    QMap<int, QString> users;
    for (const UserTableRow& row : m_shown) {
        if (Permission(row.permission).has(Permission::Write))
            users.insert(row.id, row.name);
    }
    return users;
}

// A field that is missing or of another type reads as 0 or as an empty string, so an incomplete
// object still gives a row.
UserTableRow UserViewModel::rowFromJson(const QJsonObject& object)
{
    UserTableRow row;
    row.id = object.value(QLatin1String("id")).toInt();
    row.city_id = object.value(QLatin1String("city_id")).toInt();
    row.job_id = object.value(QLatin1String("job_id")).toInt();
    row.lat = float(object.value(QLatin1String("lat")).toDouble());
    row.lon = float(object.value(QLatin1String("lon")).toDouble());
    row.ratePerHour = float(object.value(QLatin1String("ratePerHour")).toDouble());
    row.name = object.value(QLatin1String("name")).toString();
    row.phone = object.value(QLatin1String("phone")).toString();
    row.email = object.value(QLatin1String("email")).toString();
    row.login = object.value(QLatin1String("login")).toString();
    row.owner_name = object.value(QLatin1String("owner_name")).toString();
    // A 32-bit word widened with its sign, as the server's int is.
    row.permission = quint64(qint64(qint32(object.value(QLatin1String("permission")).toInt())));
    // The organisation is taken from the replicated table and not from the JSON. A user that table
    // does not hold keeps the row's initial orgId, which is what the organisation filter then
    // compares.
    StaticTableModel* set = DictionaryRows::programTables();
    const UserTableModel* replicated = set ? set->userTableModel.typed() : nullptr;
    if (const UserTableRow* known = replicated ? replicated->table()->rowById(row.id) : nullptr)
        row.orgId = known->orgId;
    return row;
}

void UserViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    // The rows stay as they are until the list comes.
    if (event->type == MOX_MODEL_CHANGED
        && (event->model == m_users || event->model == m_groups || event->model == m_online)) {
        pushed();
        return;
    }
    JsonListModel::changeModelEvent(event);
}

void UserViewModel::readOtherMessage(RxCommMsg& message)
{
    if (TrmUserTableCvdh::isUsersReply(message))
        readTrmUsers(message);
}

// Replaces the received rows, skipping elements that are not objects. m_received may change before
// the reset begins because views read only m_shown.
void UserViewModel::takeList(const QJsonArray& list)
{
    m_received.clear();
    m_received.reserve(list.size());
    for (const QJsonValue& element : list) {
        if (element.isObject())
            m_received.append(rowFromJson(element.toObject()));
    }
    beginResetModel();
    reload(true);
    endResetModel();
}

// The reply must be for the terminal still chosen: if 7 was asked for and then 9, a late answer
// for 7 is dropped. Accepted ids replace m_filterIds, and the list is asked for again to apply
// them.
void UserViewModel::readTrmUsers(MoxIStream& body)
{
    TrmUsersReply reply;
    const TrmUsersReply::Status status = TrmUserTableCvdh::readUsersReply(body, &reply);
    // A record torn short leaves the filter as it was: half a list of a
    // terminal's users would show the wrong people as its users.
    if (status != TrmUsersReply::Whole || m_trmFilter <= 0 || reply.trmId != m_trmFilter)
        return;
    m_filterIds = reply.userIds();
    askAgain();
}
