/*
 * Holds the server's list of organisations and serves it to a view, one row per organisation in
 * the order received. Changes of the replicated table and of the login state only trigger a new
 * request; the rows themselves come from the JSON answer through takeList and rowFromJson. The
 * message templates are not read from that answer, so a row here is no full copy of an
 * organisation.
 */
#include "OrgViewModel.h"

#include "AppState.h"
#include "ColumnHeader.h"
#include "DictionaryRows.h"
#include "JsonNumbers.h"
#include "OrgTableCvdh.h"
#include "RequestCoalescer.h"
#include "RootModel.h"
#include "ShownText.h"
#include "TableDataCvdh.h"
#include "VirtualDevHandler.h"

#include <QJsonArray>
#include <QJsonObject>

OrgViewModel::OrgViewModel()
    : JsonListModel(KelcDev::OrgTable, OrgTableCvdh::ResList, [] { return OrgTableCvdh::sendReqList(); })
    , m_headers({tr("#"), tr("Название организации"), tr("Создатель"), tr("Тел"), tr("e-Mail"), tr("www")})
{
    // Names the table-changed push for "org" as the one that concerns this list.
    setPushKind(RequestCoalescer::pushKind(KelcDev::TableData, TableDataCvdh::PushChanged, "org"));
    m_replicated = DictionaryRows::tableModel(&StaticTableModel::orgTableModel);
    if (DataModel* data = dataModel())
        m_appState = data->appStateModel;
    // Both models are attached before the first request, so a change that comes while the answer
    // is under way is not missed.
    attach(m_replicated);
    attach(m_appState);
    refresh();
}

// Undoes the two attachments of the constructor, so that neither model goes on notifying an object
// that is gone.
OrgViewModel::~OrgViewModel()
{
    detach(m_appState);
    detach(m_replicated);
}

int OrgViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.size();
}

int OrgViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant OrgViewModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current list; a column out of range is caught by the inner
    // switch.
    if (!index.isValid() || index.row() >= m_list.size())
        return QVariant();
    const OrgTableRow* org = m_list.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return org->id;
        case 1: return ShownText::bounded(QString(org->name));
        case 2: return ShownText::bounded(QString(org->ownerName));
        case 3: return ShownText::bounded(QString(org->phone));
        case 4: return ShownText::bounded(QString(org->email));
        case 5: return ShownText::bounded(QString(org->site));
        default: return QVariant();
        }
    // Answers the same for every column, so a caller can use whichever cell was clicked.
    case IdRole:
        return org->id;
    case PermissionRole:
        // The signed word becomes unsigned bit for bit: -1 turns into 64 set bits, and the low 32
        // bits stay as the server sent them.
        return QVariant::fromValue<qulonglong>(qulonglong(org->permission));
    default:
        return QVariant();
    }
}

QVariant OrgViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columnHeader(m_headers, section, orientation, role);
}

Qt::ItemFlags OrgViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Deliberately empty, so a sort request from the view leaves the rows alone.
void OrgViewModel::sort(int column, Qt::SortOrder order)
{
    Q_UNUSED(column)
    Q_UNUSED(order)
}

// Tells the senders apart by model pointer; what is neither the table nor the login state goes on
// to the base class. Events other than a change are dropped before that.
void OrgViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED)
        return;
    if (event->model == m_replicated) {
        // Who may do what may have changed with the table: ask again.
        pushed();
        return;
    }
    if (event->model == m_appState) {
        // Other states, such as those passed through on the way to a login, ask for nothing.
        if (appState() == APPSTATE_LOGIN_SUCCESS)
            refresh();
        return;
    }
    JsonListModel::changeModelEvent(event);
}

// A full reset, which drops the view's selection and makes persistent indexes invalid, even when
// the new list equals the old. Elements that are not objects are skipped: an array of two objects
// and a number gives two rows.
void OrgViewModel::takeList(const QJsonArray& list)
{
    beginResetModel();
    m_list.clear();
    for (const QJsonValue& element : list) {
        if (element.isObject())
            m_list.append(rowFromJson(element.toObject()));
    }
    endResetModel();
}

// A text under the wrong JSON type also gives an empty string, as toString does not convert
// numbers.
OrgTableRow OrgViewModel::rowFromJson(const QJsonObject& object)
{
    OrgTableRow row;
    row.id = jsonWholeInt32(object.value(QLatin1String("id")));
    row.name = object.value(QLatin1String("name")).toString();
    row.phone = object.value(QLatin1String("phone")).toString();
    row.email = object.value(QLatin1String("email")).toString();
    // A 32-bit word widened with its sign, as the server's int is.
    row.permission = qint64(jsonWholeInt32(object.value(QLatin1String("permission"))));
    row.ownerName = object.value(QLatin1String("owner_name")).toString();
    row.ownerId = jsonWholeInt32(object.value(QLatin1String("owner_id")));
    row.site = object.value(QLatin1String("site")).toString();
    return row;
}
