/*
 * Serves the terminal table to clients in binary pages or as a filtered JSON list, and takes their
 * requests to add, edit and delete terminals. Rows pass through the schema's field list as value
 * vectors, and what a user sees is cut down to the terminals that user reaches. A change is
 * checked for rights, form, references and project before it is stored; then the asker is
 * answered, and after that the connections that reached the terminal before or reach it now are
 * told. The free functions at the top read rows for this device and for other code, and m_script
 * bends replies for tests.
 */
#include "StandinTrmTableDevice.h"

#include "AbstractTable.h"
#include "JsonHandler.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinLookups.h"
#include "StandinReferences.h"
#include "StandinRemoval.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTableDataDevice.h"
#include "StandinTerminalReach.h"
#include "StandinTreeDevices.h"

#include "StaticTableModel.h"
#include "TrmTable.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

constexpr quint8 TrmTableDev = 7;
// The three 32-bit numbers ahead of the rows in a list record: total, first and count. Readers of
// writeList output start behind them.
constexpr int RecordHeaderSize = 12;
// trmEdit in the terminal rights mask of a group.
constexpr quint64 TrmEditRight = 0x2;
// cfgEdit in the general rights mask: configuration editors may change
// terminals too.
constexpr quint64 CfgEditRight = 0x2;

enum Command : CommMsgHeader::MsgId {
    ReqAdd = 1,
    ResAdd = 2,
    ReqEdit = 3,
    ResEdit = 4,
    ReqDelete = 5,
    ResDelete = 6,
    ReqTable = 7,
    ResTable = 8,
    ReqList = 9,
    ResList = 10,
    PushChanged = 11
};

// The rows of a replicated table as values, read through its field list.
bool tableValues(const StandinData* data, const QByteArray& name, QVector<StandinSchema::Values>* rows)
{
    rows->clear();
    const StandinSchema::Table* schema = StandinSchema::find(name);
    const AbstractTable* table = data->table(name);
    if (!schema || !table)
        return false;
    // An empty table succeeds with no rows and without writing a record. On false, rows may still
    // hold those read before the failure, so callers must not use them.
    if (table->size() == 0)
        return true;
    MoxOStream out;
    if (!table->writeList(out, 0, -1, -1))
        return false;
    MoxIStream in(out.buffer(), RecordHeaderSize);
    rows->reserve(table->size());
    // Adds the whole table to the count of rows read; the lookups by id below add just the rows
    // they found.
    StandinLookups::countRowsRead(table->size());
    for (int i = 0; i < table->size(); ++i) {
        StandinSchema::Values values;
        if (!StandinSchema::readRow(*schema, in, &values))
            return false;
        rows->append(values);
    }
    return true;
}

// The row of a small dictionary with the id; empty when there is none.
StandinSchema::Values rowById(const StandinData* data, const QByteArray& name, int id)
{
    StandinSchema::Values found;
    standinRowValues(data, name, id, &found);
    return found;
}

QVariant field(const QByteArray& table, const StandinSchema::Values& row, const QString& key)
{
    const StandinSchema::Table* schema = StandinSchema::find(table);
    // An unknown table, an unknown key or an empty row all end in an invalid QVariant, which
    // converts to 0 or an empty string. mayEdit relies on this: a missing group grants nothing.
    return schema ? row.value(StandinSchema::fieldIndex(*schema, key)) : QVariant();
}

} // namespace

bool standinTableValues(const StandinData* data, const QByteArray& name, QVector<StandinSchema::Values>* rows)
{
    return tableValues(data, name, rows);
}

QHash<int, StandinSchema::Values> standinRowValues(const StandinData* data, const QByteArray& name,
                                                   const QSet<int>& ids)
{
    QHash<int, StandinSchema::Values> rows;
    const StandinSchema::Table* schema = StandinSchema::find(name);
    const AbstractTable* table = data->table(name);
    if (!schema || !table || ids.isEmpty())
        return rows;
    // From the end: of several rows with one id the last counts.
    QHash<int, int> indexOf;
    // The scan ends as soon as each asked id has a position, so ids near the end of the table are
    // cheap, while one id that is not there costs a pass over all positions. Only ids are compared
    // here; no row is encoded yet.
    for (int i = table->size() - 1; i >= 0 && indexOf.size() < ids.size(); --i) {
        const int id = table->idAt(i);
        if (ids.contains(id) && !indexOf.contains(id))
            indexOf.insert(id, i);
    }
    StandinLookups::countRowsRead(indexOf.size());
    for (auto it = indexOf.cbegin(); it != indexOf.cend(); ++it) {
        MoxOStream out;
        StandinSchema::Values values;
        // Encodes one row at a time, so the cost follows the number of ids asked for and not the
        // table's size. A row that cannot be written or read is left out, just like an id that
        // does not exist.
        if (!table->writeList(out, it.value(), 1, -1))
            continue;
        MoxIStream in(out.buffer(), RecordHeaderSize);
        if (StandinSchema::readRow(*schema, in, &values))
            rows.insert(it.key(), values);
    }
    return rows;
}

bool standinRowValues(const StandinData* data, const QByteArray& name, int id, StandinSchema::Values* row)
{
    *row = standinRowValues(data, name, QSet<int>{id}).value(id);
    // An empty vector stands for no row, so the caller's row is cleared when the id is not found.
    return !row->isEmpty();
}

QList<int> standinRowsNaming(const StandinData* data, const QByteArray& name, const QString& field,
                             const QSet<int>& values)
{
    QList<int> ids;
    const StandinSchema::Table* schema = StandinSchema::find(name);
    const AbstractTable* table = data->table(name);
    const int index = schema ? StandinSchema::fieldIndex(*schema, field) : -1;
    if (!table || index < 0 || values.isEmpty())
        return ids;
    // Page by page: never the whole-table record, which would be hashed.
    constexpr int PageRows = 1024;
    // With 2,500 rows the pages start at 0, 1024 and 2048, and the last one holds 452 rows. The
    // ids come back in table order. A failed read ends the search with those found so far, which a
    // caller cannot tell from a full result.
    for (int first = 0; first < table->size(); first += PageRows) {
        MoxOStream out;
        if (!table->writeList(out, first, PageRows, -1))
            return ids;
        MoxIStream in(out.buffer(), RecordHeaderSize);
        const int last = qMin(table->size(), first + PageRows);
        for (int i = first; i < last; ++i) {
            qint32 value = 0;
            if (!StandinSchema::readInt32Field(*schema, in, index, &value))
                return ids;
            if (values.contains(value))
                ids.append(table->idAt(i));
        }
    }
    return ids;
}

void registerStandinTerminalRows(StandinServer* server)
{
    StandinTableDataDevice* tables = server ? server->tableData() : nullptr;
    if (!tables)
        return;
    // Registers two functions: one gives all rows a connection may see, the other a single row by
    // its table position. Both keep the bare server pointer, so they must not be called once the
    // server is gone.
    tables->setSessionRows(QByteArrayLiteral("Trm"), [server](StandinConnection* connection) {
        QByteArrayList rows;
        const StandinSchema::Table* schema = StandinSchema::find(QByteArrayLiteral("Trm"));
        QVector<StandinSchema::Values> values;
        if (!schema || !tableValues(&server->data(), QByteArrayLiteral("Trm"), &values))
            return rows;
        const auto append = [&rows, schema](const StandinSchema::Values& row) {
            MoxOStream out;
            StandinSchema::writeRow(*schema, row, out);
            rows.append(bytesOf(out));
        };
        auto* terminals = dynamic_cast<StandinTrmTableDevice*>(server->device(TrmTableDev));
        if (!terminals) {
            // Without this device there is no cache of reaches, so each row's id, the first value
            // of the row, is tested on its own.
            StandinTerminalReach reach = StandinTerminalReach::of(server, connection);
            for (const StandinSchema::Values& row : qAsConst(values)) {
                if (reach.reaches(row.at(0).toInt()))
                    append(row);
            }
            return rows;
        }
        const StandinReachCache::Reach& reach = terminals->reachCache().of(server, connection);
        if (reach.all) {
            for (const StandinSchema::Values& row : qAsConst(values))
                append(row);
            return rows;
        }
        // The cached reach lists table positions, not ids, so they fit values only as long as both
        // follow the same row order. The bounds check covers a position beyond the rows just read.
        for (int index : reach.rows) {
            if (index < values.size())
                append(values.at(index));
        }
        return rows;
    }, [server](StandinConnection* connection, int index) -> std::optional<QByteArray> {
        // One terminal's reach and row: what a change of a terminal costs,
        // whatever the network's size.
        const AbstractTable* table = server->data().table(QByteArrayLiteral("Trm"));
        const StandinSchema::Table* schema = StandinSchema::find(QByteArrayLiteral("Trm"));
        if (!table || !schema || index < 0 || index >= table->size())
            return std::nullopt;
        const int id = table->idAt(index);
        StandinSchema::Values row;
        // The cheap test of reach comes first, and the row is read only if it passes. An unreached
        // terminal and one that cannot be read both give no row.
        if (!StandinTerminalReach::of(server, connection).reaches(id)
            || !standinRowValues(&server->data(), QByteArrayLiteral("Trm"), id, &row))
            return std::nullopt;
        MoxOStream out;
        StandinSchema::writeRow(*schema, row, out);
        return bytesOf(out);
    });
}


StandinTrmTableDevice::StandinTrmTableDevice(StandinData* data)
    : StandinDevice(TrmTableDev)
    , m_data(data)
    , m_schema(StandinSchema::find(QByteArrayLiteral("Trm")))
{
}

void StandinTrmTableDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // A silent device drops requests before looking at them: there is no reply, no log line and no
    // change to the data.
    if (m_script.silent)
        return;
    switch (header.msgId) {
    case ReqTable: sendTable(connection); break;
    case ReqList: sendList(connection, body); break;
    case ReqAdd: storeRow(connection, true, body); break;
    case ReqEdit: storeRow(connection, false, body); break;
    case ReqDelete: deleteRow(connection, body); break;
    default:
        if (server())
            server()->log(QStringLiteral("#%1: device 7 has no command %2").arg(connection->id()).arg(header.msgId));
        break;
    }
}

int StandinTrmTableDevice::userIdOf(const StandinConnection* connection) const
{
    StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    // Without an auth device the user is 0, and what that user may do then depends on whether an
    // account with id 0 exists.
    return auth ? auth->userId(connection) : 0;
}

quint64 StandinTrmTableDevice::permissionOf(int userId) const
{
    // The table and the list both take their permission from here, so the rights they show agree
    // with what storeRow and deleteRow allow.
    return mayEdit(userId) ? OwnerPermission : ReaderPermission;
}

bool StandinTrmTableDevice::mayEdit(int userId) const
{
    // The first account with the user's id decides, through its group. Either right is enough, and
    // a user without an account may not edit.
    for (const StandinData::Account& account : m_data->accounts()) {
        if (account.userId != userId)
            continue;
        const StandinSchema::Values group = rowById(m_data, QByteArrayLiteral("Group"), account.groupId);
        return (field(QByteArrayLiteral("Group"), group, QStringLiteral("mask2")).toULongLong() & TrmEditRight)
            || (field(QByteArrayLiteral("Group"), group, QStringLiteral("mask0")).toULongLong() & CfgEditRight);
    }
    return false;
}

bool StandinTrmTableDevice::mayPutInProject(int userId, int projectId) const
{
    StandinServer* srv = server();
    StandinObjectTrees* trees = srv ? standinObjectTrees(srv) : nullptr;
    // A device served on its own has no trees to ask.
    if (!trees)
        return true;
    // The trees are built at the first question, from the data as it is then.
    if (!trees->isBuilt())
        trees->build(srv->data());
    const StandinObjectTrees::Key project(QStringLiteral("project"), projectId);
    // Two conditions have to hold: the project is in the trees, and the user's effective rights on
    // it include Create. An unknown project is refused, whoever asks.
    return trees->contains(project)
        && StandinObjectTrees::grants(trees->effectiveWord(StandinObjectTrees::Key(QStringLiteral("user"), userId),
                                                           project, 0),
                                      StandinObjectTrees::Create);
}

void StandinTrmTableDevice::nameTreeProjects(const QVector<StandinSchema::Values>& page, int projectField,
                                             QHash<int, QString>& names) const
{
    // The issue projects are the table's; their sub-projects, and projects
    // made in the projects tree, exist in the tree alone. A terminal may be
    // put in any of them, and shows whichever it is in by name.
    StandinServer* srv = server();
    StandinObjectTrees* trees = srv ? standinBuiltObjectTrees(srv) : nullptr;
    if (!trees)
        return;
    for (const StandinSchema::Values& row : page) {
        const int projectId = row.at(projectField).toInt();
        // Project 0 means none. A name that is already known stays, so the table's name wins over
        // the tree's, and a project shared by several rows of the page is looked up once it is
        // known no more.
        if (projectId == 0 || names.contains(projectId))
            continue;
        const StandinObjectTrees::Object* node =
            trees->object(StandinObjectTrees::Key(QStringLiteral("project"), projectId));
        if (node)
            names.insert(projectId, node->title);
    }
}

bool StandinTrmTableDevice::readRows(QVector<StandinSchema::Values>* rows) const
{
    return tableValues(m_data, QByteArrayLiteral("Trm"), rows);
}

void StandinTrmTableDevice::sendTable(StandinConnection* connection)
{
    if (m_script.emptyTable) {
        // The scripted empty table is a message without a body, not a page with count 0, and it
        // counts as a table sent.
        connection->send(TrmTableDev, ResTable);
        ++m_tablesSent;
        return;
    }
    QVector<StandinSchema::Values> rows;
    if (!m_schema || !readRows(&rows))
        return;
    // The table holds the terminals the user reaches, no others.
    const StandinReachCache::Reach& reach = m_reach.of(server(), connection);
    // The positions in the reach point into the full table, so rows must still be complete and in
    // table order here; only afterwards are they swapped for the reached ones.
    if (!reach.all) {
        QVector<StandinSchema::Values> reached;
        reached.reserve(reach.rows.size());
        for (int index : reach.rows) {
            if (index < rows.size())
                reached.append(rows.at(index));
        }
        rows.swap(reached);
    }
    const int permissionField = StandinSchema::fieldIndex(*m_schema, QStringLiteral("permission"));
    // The permission is the asking user's, worked out once and written over the stored value in
    // each row sent.
    const QVariant permission = qulonglong(permissionOf(userIdOf(connection)));
    const qint32 total = qint32(rows.size() + m_script.totalExcess);

    QVector<QByteArray> pages;
    int first = 0;
    // The body runs at least once, so a user who reaches nothing still gets one page with first 0
    // and count 0. With 2,500 rows and pages of 1,000, first is 0, 1000 and 2000, and the counts
    // are 1000, 1000 and 500. m_tablePageRows has to be above 0, or first would not move on.
    do {
        const int count = qMin(m_tablePageRows, rows.size() - first);
        MoxOStream out;
        out.writeInt32(total);
        out.writeInt32(qint32(first));
        out.writeInt32(qint32(count));
        for (int i = first; i < first + count; ++i) {
            // When scripted, a later page opens with the last row of the page before it, in place
            // of its own first row. That row is then missing from the table, while the counts and
            // the total stay the same.
            const int source = m_script.repeatIdAcrossPages && first > 0 && i == first ? i - 1 : i;
            StandinSchema::Values values = rows.at(source);
            values[permissionField] = permission;
            StandinSchema::writeRow(*m_schema, values, out);
        }
        pages.append(bytesOf(out));
        first += count;
    } while (first < rows.size());

    // The pages are turned round after they are encoded, so each keeps its true first position and
    // a reader can still put them in order.
    if (m_script.pagesReversed)
        std::reverse(pages.begin(), pages.end());
    if (m_script.tablePageGapMs > 0) {
        const QPointer<StandinConnection> target(connection);
        // The pages are already encoded, so a delayed table shows the rows as they were at the
        // request. The connection is the timer's context object: if it is destroyed, the call does
        // not happen. The device itself has to outlive the wait.
        QTimer::singleShot(qMax(0, m_script.tableDelayMs), connection,
                           [this, target, pages] { sendPagesApart(target, pages, 0); });
        return;
    }
    if (m_script.tableDelayMs > 0) {
        // Every table waits alike, so they keep the order of their requests.
        const QPointer<StandinConnection> target(connection);
        QTimer::singleShot(m_script.tableDelayMs, connection, [this, target, pages] {
            if (!target)
                return;
            for (const QByteArray& page : pages)
                target->send(TrmTableDev, ResTable, page);
            ++m_tablesSent;
        });
        return;
    }
    for (const QByteArray& page : pages)
        connection->send(TrmTableDev, ResTable, page);
    ++m_tablesSent;
}

void StandinTrmTableDevice::sendPagesApart(const QPointer<StandinConnection>& target, const QVector<QByteArray>& pages,
                                           int index)
{
    if (!target || index >= pages.size())
        return;
    target->send(TrmTableDev, ResTable, pages.at(index));
    // The table counts as sent with its last page. If the connection goes away between two pages,
    // the chain ends and the table is not counted.
    if (index + 1 == pages.size()) {
        ++m_tablesSent;
        return;
    }
    // Each page starts the wait for the next one, reading the gap from the script anew. Two tables
    // asked for within a short time can therefore mix their pages.
    QTimer::singleShot(m_script.tablePageGapMs, target.data(),
                       [this, target, pages, index] { sendPagesApart(target, pages, index + 1); });
}

void StandinTrmTableDevice::sendList(StandinConnection* connection, MoxIStream& body)
{
    qint32 projectId = 0;
    qint32 orgId = 0;
    quint8 status = 0;
    qint32 offset = 0;
    MoxOStream out;
    // The order of the fields in the request is project, organisation, status, offset. A body that
    // is too short is answered with a JSON status and not dropped.
    if (!body.readInt32(projectId) || !body.readInt32(orgId) || !body.readInt8(status) || !body.readInt32(offset)) {
        JsonHandler::writeStatus(out, 1, QStringLiteral("bad request"));
        connection->send(TrmTableDev, ResList, bytesOf(out));
        return;
    }
    const StaticTableModel* set = m_data->tableSet();
    if (!m_schema || !set || !set->trmTableModel)
        return;
    const QList<TrmTableRow*>& table = set->trmTableModel->table()->rows();
    const int projectField = StandinSchema::fieldIndex(*m_schema, QStringLiteral("project_id"));

    // A page costs its rows: the user's reach is kept between requests,
    // the filter reads the rows as they are, and only the page's rows are
    // turned into values.
    QVector<int> matches;
    const auto consider = [&](int index) {
        const TrmTableRow* row = table.at(index);
        // A project or organisation of 0 does not filter. For the status, 255 lets all rows pass,
        // 0 keeps the rows that are not blocked, and other values keep the blocked ones.
        if (projectId != 0 && row->project_id != projectId)
            return;
        if (orgId != 0 && row->orgId != orgId)
            return;
        if (status != 255 && row->blocked != (status != 0))
            return;
        // Keeps the position and not the row, in table order, so that a later page continues where
        // the one before it stopped.
        matches.append(index);
    };
    const StandinReachCache::Reach& reach = m_reach.of(server(), connection);
    if (reach.all) {
        for (int i = 0; i < table.size(); ++i)
            consider(i);
    } else {
        for (int index : reach.rows) {
            if (index < table.size())
                consider(index);
        }
    }

    const quint64 permission = permissionOf(userIdOf(connection));
    QHash<int, QString> projectNames;
    QVector<StandinSchema::Values> projects;
    tableValues(m_data, QByteArrayLiteral("IssueProject"), &projects);
    // Names from the table come first; nameTreeProjects then adds those missing for the rows of
    // this page. If the table cannot be read, the tree's names are all there is.
    for (const StandinSchema::Values& project : projects)
        projectNames.insert(project.value(0).toInt(),
                            field(QByteArrayLiteral("IssueProject"), project, QStringLiteral("name")).toString());
    // A negative offset reads as 0.
    int start = qMax(0, offset);
    // The page after the first starts again with the last row the asker holds.
    if (m_script.repeatIdAcrossListPages && start > 0)
        --start;
    // With 130 matches, pages of 50 and offset 100, end is 130 and the page has 30 rows. An offset
    // beyond the matches puts end below start: the loop does not run, the reserve is held at 0,
    // and the reply has an empty list with the true total.
    const int end = qMin(int(matches.size()), start + m_listPageRows);
    QVector<StandinSchema::Values> page;
    page.reserve(qMax(0, end - start));
    for (int k = start; k < end; ++k) {
        StandinSchema::Values values;
        if (!valuesOf(*table.at(matches.at(k)), &values))
            return;
        page.append(values);
    }
    nameTreeProjects(page, projectField, projectNames);
    QJsonArray devices;
    for (const StandinSchema::Values& values : qAsConst(page))
        devices.append(jsonOf(values, permission, projectNames));
    QJsonObject data;
    // The total counts all matches, not the rows of this page, so the asker can tell whether more
    // pages follow.
    data.insert(QStringLiteral("total"), matches.size() + m_script.totalExcess);
    data.insert(QStringLiteral("devices"), devices);
    JsonHandler::writeData(out, data);
    if (m_script.listDelayMs > 0) {
        // Every list reply waits alike, so they keep the order of their
        // requests, as one connection's replies do.
        const QByteArray bytes = bytesOf(out);
        const QPointer<StandinConnection> target(connection);
        // Once the reply is encoded nothing of the device is needed, so the function holds just
        // the bytes and a guarded pointer to the connection.
        QTimer::singleShot(m_script.listDelayMs, connection, [target, bytes] {
            if (target)
                target->send(TrmTableDev, ResList, bytes);
        });
        return;
    }
    connection->send(TrmTableDev, ResList, bytesOf(out));
}

bool StandinTrmTableDevice::valuesOf(const TrmTableRow& row, StandinSchema::Values* values) const
{
    MoxOStream out;
    // Writes the row in its binary form and reads it back through the field list, which gives
    // values in the same order as tableValues does. The stream starts at 0 because a single row
    // has no record header.
    row.writeDataTo(out);
    MoxIStream in(out.buffer(), 0);
    return StandinSchema::readRow(*m_schema, in, values);
}

QJsonObject StandinTrmTableDevice::jsonOf(const StandinSchema::Values& values, quint64 permission,
                                          const QHash<int, QString>& projectNames) const
{
    QJsonObject object;
    for (int i = 0; i < m_schema->fields.size(); ++i) {
        const StandinSchema::Field& f = m_schema->fields.at(i);
        const QVariant& v = values.at(i);
        if (f.key == QLatin1String("kmxParams"))
            continue; // the list carries no unit parameters
        // A UInt8 becomes a JSON boolean, so values above 1 are not told apart. JSON numbers are
        // doubles here, exact for whole numbers up to 2 to the power of 53; times in milliseconds
        // stay far below that.
        switch (f.type) {
        case StandinSchema::Type::Int32: object.insert(f.key, v.toInt()); break;
        case StandinSchema::Type::UInt8: object.insert(f.key, v.toUInt() != 0); break;
        case StandinSchema::Type::UInt64: object.insert(f.key, double(v.toULongLong())); break;
        case StandinSchema::Type::Float32: object.insert(f.key, double(v.toFloat())); break;
        case StandinSchema::Type::String: object.insert(f.key, v.toString()); break;
        case StandinSchema::Type::DateTime: object.insert(f.key, double(v.toLongLong())); break;
        }
    }
    // Inserted after the loop so that the user's permission replaces the one from the row. A
    // project without a known name gives an empty project_name.
    object.insert(QStringLiteral("permission"), double(permission));
    object.insert(QStringLiteral("project_name"),
                  projectNames.value(object.value(QStringLiteral("project_id")).toInt()));
    return object;
}

void StandinTrmTableDevice::answer(StandinConnection* connection, CommMsgHeader::MsgId msgId, qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    connection->send(TrmTableDev, msgId, bytesOf(out));
}

bool StandinTrmTableDevice::putValues(const StandinSchema::Values& values)
{
    MoxOStream out;
    StandinSchema::writeRow(*m_schema, values, out);
    const QByteArray bytes = bytesOf(out);
    // Stores through the server if the device is registered with one, otherwise straight into the
    // data. The result says whether the row was taken; telling the clients is left to the caller.
    return server() ? server()->putRow(QByteArrayLiteral("Trm"), bytes)
                    : m_data->putRow(QByteArrayLiteral("Trm"), bytes);
}

bool StandinTrmTableDevice::completeNewRow(StandinSchema::Values& values, int ownerId) const
{
    // The id is taken before the checks of references and project, which can still turn the row
    // down. An id of 0 means there is none to give, and the values are then left untouched.
    const int id = m_data->takeRowId(QByteArrayLiteral("Trm"));
    if (id == 0)
        return false;
    const StandinSchema::Values owner = rowById(m_data, QByteArrayLiteral("User"), ownerId);
    // The index is not checked, so the keys set below have to exist in the schema.
    auto set = [&](const char* key, const QVariant& value) {
        values[StandinSchema::fieldIndex(*m_schema, QLatin1String(key))] = value;
    };
    set("id", id);
    set("cts", QDateTime::currentMSecsSinceEpoch());
    set("crtUserId", ownerId);
    set("owner_id", ownerId);
    set("owner_name", field(QByteArrayLiteral("User"), owner, QStringLiteral("name")).toString());
    set("intnum", QStringLiteral("ATM%1").arg(id, 5, 10, QLatin1Char('0')));
    return true;
}

void StandinTrmTableDevice::storeRow(StandinConnection* connection, bool add, MoxIStream& body)
{
    const CommMsgHeader::MsgId reply = add ? ResAdd : ResEdit;
    // A scripted code is answered before rights or body are looked at, and nothing is stored.
    if (m_script.resultCode != Done) {
        answer(connection, reply, m_script.resultCode);
        return;
    }
    const int userId = userIdOf(connection);
    if (!mayEdit(userId)) {
        answer(connection, reply, Denied);
        return;
    }
    StandinSchema::Values values;
    // Bytes left over after the row count as a bad request too, so a row written with a longer
    // field list is refused and not cut.
    if (!m_schema || !StandinSchema::readRow(*m_schema, body, &values) || body.remaining() != 0) {
        answer(connection, reply, BadRequest);
        return;
    }
    QSet<StandinConnection*> before;
    const int projectField = StandinSchema::fieldIndex(*m_schema, QStringLiteral("project_id"));
    int storedProject = 0;
    if (add) {
        if (!completeNewRow(values, userId)) {
            answer(connection, reply, BadRequest);
            return;
        }
    } else {
        const int id = values.at(0).toInt();
        // An unknown terminal and one the user does not reach get the same answer.
        if (m_data->indexOfId(QByteArrayLiteral("Trm"), id) < 0
            || !StandinTerminalReach::of(server(), connection).reaches(id)) {
            answer(connection, reply, NotFound);
            return;
        }
        // Taken before the row is stored, because an edit can move the terminal to another
        // project; those who lose it could not be found afterwards.
        before = reachersOf({id});
        // The creation time, the creator and the owner belong to the server.
        const StandinSchema::Values stored = rowById(m_data, QByteArrayLiteral("Trm"), id);
        // Copies the stored values over whatever the client sent, so a difference in these four
        // fields is ignored and not refused.
        for (const char* key : {"cts", "crtUserId", "owner_id", "owner_name"}) {
            const int f = StandinSchema::fieldIndex(*m_schema, QLatin1String(key));
            values[f] = stored.at(f);
        }
        storedProject = stored.value(projectField).toInt();
    }
    // Every row it names is there (0 names none).
    if (danglingReference(values)) {
        answer(connection, reply, NotFound);
        return;
    }
    // A terminal takes the rights of its project: it goes only into a
    // project its editor may create in. One left where it was stays.
    const int project = values.value(projectField).toInt();
    // With 7 stored, sending 7 passes unasked, sending 9 needs the right to create in 9, and
    // sending 0 takes the terminal out of its project without a check. For a new row storedProject
    // is 0, so a project it names is checked.
    if (project != 0 && project != storedProject && !mayPutInProject(userId, project)) {
        answer(connection, reply, Denied);
        return;
    }
    if (!putValues(values)) {
        answer(connection, reply, BadRequest);
        return;
    }
    // The reply goes out ahead of the change notice, so an editor who also gets the notice has the
    // result first. For a new row, before is empty and only those who reach it now are told.
    answer(connection, reply, Done);
    announceChange({values.at(0).toInt()}, before);
}

void StandinTrmTableDevice::deleteRow(StandinConnection* connection, MoxIStream& body)
{
    qint32 id = 0;
    if (m_script.resultCode != Done) {
        answer(connection, ResDelete, m_script.resultCode);
        return;
    }
    // Rights are checked before the id is read, so a user who may not edit gets Denied even for a
    // malformed body.
    if (!mayEdit(userIdOf(connection))) {
        answer(connection, ResDelete, Denied);
        return;
    }
    if (!body.readInt32(id)) {
        answer(connection, ResDelete, BadRequest);
        return;
    }
    if (!StandinTerminalReach::of(server(), connection).reaches(id)
        || m_data->indexOfId(QByteArrayLiteral("Trm"), id) < 0) {
        answer(connection, ResDelete, NotFound);
        return;
    }
    // With a server, the removal tells the terminal's readers and whoever's
    // reach it changed, once.
    if (!server()) {
        // Without a server there are no connections to find or to tell, so just the row goes and
        // the reply is sent.
        const QSet<StandinConnection*> before = reachersOf({id});
        removeRow(id);
        answer(connection, ResDelete, Done);
        announceChange({}, before);
        return;
    }
    StandinRemoval removal(server());
    removal.removeTerminal(id);
    // Sent between the removal and finish, so the asker has the result before the removal's
    // notices go out.
    answer(connection, ResDelete, Done);
    removal.finish();
}

int StandinTrmTableDevice::addTerminal(const QJsonObject& row, int ownerId, QString* error)
{
    if (!m_schema)
        return 0;
    MoxOStream out;
    // Turns the JSON into a binary row and reads it back, so that the checks below work on the
    // same kind of values as a client's request. Unlike storeRow, this path asks neither for
    // editing rights nor for rights on the project.
    if (!StandinSchema::encode(*m_schema, row, out, error))
        return 0;
    MoxIStream in(out.buffer(), 0);
    StandinSchema::Values values;
    if (!StandinSchema::readRow(*m_schema, in, &values))
        return 0;
    if (!completeNewRow(values, ownerId))
        return 0;
    // The message names the field, the table it points to and the missing id. Of the failures
    // after encoding, this is the one that sets an error text; the others just return 0, so
    // callers have to test the result.
    if (const StandinReferences::Reference* reference = danglingReference(values)) {
        if (error)
            *error = QStringLiteral("field \"%1\": no %2 %3")
                         .arg(QLatin1String(reference->field), QLatin1String(reference->target))
                         .arg(values.at(StandinSchema::fieldIndex(*m_schema, QLatin1String(reference->field))).toInt());
        return 0;
    }
    if (!putValues(values))
        return 0;
    announceChange({values.at(0).toInt()});
    return values.at(0).toInt();
}

const StandinReferences::Reference* StandinTrmTableDevice::danglingReference(const StandinSchema::Values& values) const
{
    // Returns the reference that points to a missing row, or null when there is none. On its own,
    // the device has the check made against its data alone.
    return server() ? StandinReferences::dangling(server(), QByteArrayLiteral("Trm"), values)
                    : StandinReferences::dangling(*m_data, nullptr, QByteArrayLiteral("Trm"), values);
}

bool StandinTrmTableDevice::removeRow(int id)
{
    return server() ? server()->removeRow(QByteArrayLiteral("Trm"), id)
                    : m_data->removeRow(QByteArrayLiteral("Trm"), id);
}

bool StandinTrmTableDevice::removeTerminal(int id)
{
    if (m_data->indexOfId(QByteArrayLiteral("Trm"), id) < 0)
        return false;
    if (server()) {
        StandinRemoval(server()).removeTerminal(id);
        return true;
    }
    const QSet<StandinConnection*> before = reachersOf({id});
    removeRow(id);
    announceChange({}, before);
    return true;
}

int StandinTrmTableDevice::announceChange()
{
    StandinServer* srv = server();
    StandinAuthDevice* auth = srv ? srv->authDevice() : nullptr;
    if (!auth)
        return 0;
    int sent = 0;
    for (StandinConnection* connection : srv->connections()) {
        // This form tells every logged-in connection, whatever its user reaches. The push has no
        // body, so it does not say what changed.
        if (auth->isLoggedIn(connection) && connection->send(TrmTableDev, PushChanged))
            ++sent;
    }
    return sent;
}

QSet<StandinConnection*> StandinTrmTableDevice::reachersOf(const QList<int>& trmIds) const
{
    QSet<StandinConnection*> reached;
    StandinServer* srv = server();
    StandinAuthDevice* auth = srv ? srv->authDevice() : nullptr;
    if (!auth)
        return reached;
    for (StandinConnection* connection : srv->connections()) {
        if (!auth->isLoggedIn(connection))
            continue;
        StandinTerminalReach reach = StandinTerminalReach::of(srv, connection);
        // One reached terminal is enough, and the search stops there. The reach is worked out
        // afresh from the current data, so the result depends on whether this runs before or after
        // a change.
        if (std::any_of(trmIds.cbegin(), trmIds.cend(), [&reach](int id) { return reach.reaches(id); }))
            reached.insert(connection);
    }
    return reached;
}

int StandinTrmTableDevice::announceChange(const QList<int>& trmIds, const QSet<StandinConnection*>& before)
{
    StandinServer* srv = server();
    if (!srv)
        return 0;
    // Worked out after the change and joined with before, so both those who lost a terminal and
    // those who gained it are told, and a connection in both sets is told once.
    const QSet<StandinConnection*> after = reachersOf(trmIds);
    int sent = 0;
    // In the server's order, so that every client hears of it alike.
    for (StandinConnection* connection : srv->connections()) {
        // The pointers in before are only compared with the server's present connections, so one
        // that has closed in the meantime is never followed.
        if ((after.contains(connection) || before.contains(connection)) && connection->send(TrmTableDev, PushChanged))
            ++sent;
    }
    return sent;
}
