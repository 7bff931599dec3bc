/*
 * Lists payment lines as JSON, filtered by whose pay the viewer may read, and lets administrators
 * add, confirm and remove them. A request enters handle, is answered from a script or carried out
 * on the server's table, and leaves through reply, which may cut or delay the body. Rows are
 * handled as values in schema order, with fields found by name. registerStandinPayViews puts the
 * same pay filter on table replication, so a session's copy of the table and its JSON list hold
 * the same lines.
 */
#include "StandinSettlementsDevice.h"

#include "AbstractTable.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinReferences.h"
#include "StandinRemoval.h"
#include "StandinData.h"
#include "StandinObjectTrees.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTableDataDevice.h"
#include "StandinTrmTableDevice.h"
#include "StandinUserCommands.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {

const QByteArray TableName = QByteArrayLiteral("settlements");
const QByteArray UserTableName = QByteArrayLiteral("User");
constexpr int AdministratorsGroup = 1;

enum Commands : CommMsgHeader::MsgId { ReqAdd = 1, ReqEdit = 3, ReqDelete = 5, ReqList = 7, ResList = 8 };

const StandinSchema::Table* schema()
{
    return StandinSchema::find(TableName);
}

QByteArray codeBody(qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    return bytesOf(out);
}

// Every line of the table, in table order, as values in field order.
QVector<StandinSchema::Values> allRows(const StandinData& data)
{
    QVector<StandinSchema::Values> rows;
    const AbstractTable* table = data.table(TableName);
    const StandinSchema::Table* fields = schema();
    if (!table || !fields)
        return rows;
    // The table writes itself in its wire form and the schema reads that back, so no row class is
    // needed here. The 12 bytes skipped below are three int32: total, first and count.
    MoxOStream all;
    if (!table->writeList(all, 0, -1, -1))
        return rows;
    // After the list record's header: the rows one after another.
    MoxIStream in(all.buffer(), 12);
    while (in.remaining() > 0) {
        StandinSchema::Values row;
        // A row that cannot be read ends the list, as there is no telling where the next one
        // starts; the rows before it are kept.
        if (!StandinSchema::readRow(*fields, in, &row))
            break;
        rows.append(row);
    }
    return rows;
}

QVariant valueOf(const StandinSchema::Values& row, const char* key)
{
    // The schema is dereferenced unchecked, so pass only rows from allRows or readOneRow, which
    // yield none without a schema. An unknown field gives an invalid QVariant, which toInt and
    // toFloat turn into 0 and toString into an empty text.
    const int index = StandinSchema::fieldIndex(*schema(), QLatin1String(key));
    return index >= 0 && index < row.size() ? row.at(index) : QVariant();
}

void setValue(StandinSchema::Values& row, const char* key, const QVariant& value)
{
    // An unknown field name leaves the row as it is, without a word to the caller.
    const int index = StandinSchema::fieldIndex(*schema(), QLatin1String(key));
    if (index >= 0 && index < row.size())
        row[index] = value;
}

bool readOneRow(MoxIStream& body, StandinSchema::Values* row)
{
    const StandinSchema::Table* fields = schema();
    // The body must be exactly one row: bytes left over after it make the request invalid too.
    return fields && StandinSchema::readRow(*fields, body, row) && body.remaining() == 0;
}

} // namespace

void registerStandinPayViews(StandinServer* server)
{
    // The functions registered below keep the bare server pointer, so the server has to outlive
    // them.
    StandinTableDataDevice* tables = server ? server->tableData() : nullptr;
    if (!tables)
        return;
    // A session's lines: those 7 lists to it.
    tables->setSessionRows(TableName, [server](StandinConnection* connection) {
        StandinPayReader pay = StandinPayReader::of(server, connection);
        QByteArrayList rows;
        for (const StandinSchema::Values& row : allRows(server->data())) {
            if (!pay.reads(valueOf(row, "userId").toInt()))
                continue;
            MoxOStream out;
            StandinSchema::writeRow(*schema(), row, out);
            rows.append(bytesOf(out));
        }
        return rows;
    });
    // Every user, with the rate per hour only of those whose pay the
    // session may know.
    tables->setSessionRows(UserTableName, [server](StandinConnection* connection) {
        StandinPayReader pay = StandinPayReader::of(server, connection);
        QByteArrayList rows;
        const StandinSchema::Table* users = StandinSchema::find(UserTableName);
        QVector<StandinSchema::Values> values;
        if (!users || !standinTableValues(&server->data(), UserTableName, &values))
            return rows;
        const int id = StandinSchema::fieldIndex(*users, QStringLiteral("id"));
        const int rate = StandinSchema::fieldIndex(*users, QStringLiteral("ratePerHour"));
        for (StandinSchema::Values& row : values) {
            // The row's id is the user the reader is asked about. The hidden rate becomes 0 and is
            // not left out, because a row has to keep all its fields to be written by the schema.
            if (!pay.reads(row.value(id).toInt()) && rate >= 0 && rate < row.size())
                row[rate] = 0.0f;
            MoxOStream out;
            StandinSchema::writeRow(*users, row, out);
            rows.append(bytesOf(out));
        }
        return rows;
    });
}

StandinSettlementsDevice* standinSettlementsDevice(StandinServer* server)
{
    // Null without a server, and also when the device under this number is of another type.
    return server ? dynamic_cast<StandinSettlementsDevice*>(server->device(StandinSettlementsDevice::Device))
                  : nullptr;
}

void StandinSettlementsDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // A command without a script gets a default-made one.
    const StandinReplyScript script = m_scripts.value(header.msgId);
    if (script.silent)
        return;
    switch (header.msgId) {
    case ReqList:
        reply(connection, header.msgId, listBody(script.overrideCode ? script.code : 0, connection));
        return;
    case ReqAdd:
    case ReqEdit:
    case ReqDelete:
        break;
    default:
        return;
    }
    // A scripted code replaces the work altogether: the body is not read and the table stays as it
    // was.
    qint32 code = Invalid;
    if (script.overrideCode)
        code = script.code;
    else if (header.msgId == ReqAdd)
        code = add(connection, body);
    else if (header.msgId == ReqEdit)
        code = confirm(connection, body);
    else
        code = remove(connection, body);
    reply(connection, header.msgId, codeBody(code));
}

void StandinSettlementsDevice::reply(StandinConnection* connection, CommMsgHeader::MsgId request, QByteArray body)
{
    const StandinReplyScript script = m_scripts.value(request);
    // A negative cutAfter leaves the body whole, 0 sends an empty one, and a value beyond the
    // body's size changes nothing.
    if (script.cutAfter >= 0)
        body.truncate(script.cutAfter);
    // Each answer is the command after its request: 1 is answered with 2, 7 with 8.
    const CommMsgHeader::MsgId answer = CommMsgHeader::MsgId(request + 1);
    if (script.delayMs <= 0) {
        connection->send(Device, answer, body);
        return;
    }
    // The connection may be gone before the delay is over. It is the timer's context, so its
    // destruction cancels the call, and the guarded pointer is checked once more before the send.
    QPointer<StandinConnection> target(connection);
    QTimer::singleShot(script.delayMs, connection, [target, answer, body] {
        if (target)
            target->send(Device, answer, body);
    });
}

QByteArray StandinSettlementsDevice::listBody(qint32 status, StandinConnection* viewer) const
{
    QJsonArray lines;
    // With any other status the list still has its data key, holding an empty array.
    if (status == 0 && server()) {
        StandinPayReader pay = viewer ? StandinPayReader::of(server(), viewer) : StandinPayReader::everything(server());
        for (const StandinSchema::Values& row : allRows(server()->data())) {
            const int userId = valueOf(row, "userId").toInt();
            if (!pay.reads(userId))
                continue;
            QJsonObject line;
            line.insert(QStringLiteral("id"), valueOf(row, "id").toInt());
            line.insert(QStringLiteral("userId"), userId);
            line.insert(QStringLiteral("userName"), valueOf(row, "userName").toString());
            line.insert(QStringLiteral("taskId"), valueOf(row, "taskId").toInt());
            const int hours = valueOf(row, "hours").toInt();
            // With this form 3 hours go out as 3.5.
            if (m_form.fractionalHours)
                line.insert(QStringLiteral("hours"), hours + 0.5);
            else
                line.insert(QStringLiteral("hours"), hours);
            // JSON numbers are doubles, so the rounding of the stored float becomes visible: 0.1
            // goes out as 0.10000000149011612.
            line.insert(QStringLiteral("ratePerHour"), double(valueOf(row, "ratePerHour").toFloat()));
            line.insert(QStringLiteral("paidAmount"), double(valueOf(row, "paidAmount").toFloat()));
            // Milliseconds since the epoch, written as local time without a zone. For 0 the key is
            // left out altogether.
            const qint64 msecs = valueOf(row, "createDate").toLongLong();
            if (msecs != 0) {
                const QString format = m_form.dashedDates ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                          : QStringLiteral("yyyy.MM.dd hh:mm:ss");
                line.insert(QStringLiteral("createDate"), QDateTime::fromMSecsSinceEpoch(msecs).toString(format));
            }
            const bool paid = valueOf(row, "paidUp").toUInt() != 0;
            if (m_form.numericPaidUp)
                line.insert(QStringLiteral("paidUp"), paid ? 1 : 0);
            else
                line.insert(QStringLiteral("paidUp"), paid);
            lines.append(line);
        }
    }
    QJsonObject envelope;
    envelope.insert(QStringLiteral("status"), int(status));
    envelope.insert(QStringLiteral("data"), lines);
    MoxOStream out;
    out.writeByteArray(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    return bytesOf(out);
}

bool StandinSettlementsDevice::isAdministrator(StandinConnection* connection) const
{
    // The group is looked up at each call, not kept from the login, so a change of the account's
    // group counts from the next request on.
    const StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    if (!auth || !auth->isLoggedIn(connection))
        return false;
    const int userId = auth->userId(connection);
    for (const StandinData::Account& account : server()->data().accounts()) {
        if (account.userId == userId)
            return account.groupId == AdministratorsGroup;
    }
    return false;
}

qint32 StandinSettlementsDevice::add(StandinConnection* connection, MoxIStream& body)
{
    StandinSchema::Values row;
    // The body is checked before the rights: a malformed request gets 5 even from a user who would
    // be refused with 3. confirm and remove keep the same order.
    if (!readOneRow(body, &row))
        return Invalid;
    if (!isAdministrator(connection))
        return Refused;
    // A line pays a user who is there, for a request that is there (0:
    // none); it keeps them afterwards, as the record of the payment.
    if (StandinReferences::dangling(server(), TableName, row))
        return Invalid;
    // Taken only after all checks, so a refused line uses up no id. It replaces whatever id the
    // client sent, and 0 means there was none to give.
    const int id = server()->data().takeRowId(TableName);
    if (id == 0)
        return Invalid;
    setValue(row, "id", id);
    MoxOStream out;
    StandinSchema::writeRow(*schema(), row, out);
    return server()->putRow(TableName, bytesOf(out)) ? Done : Invalid;
}

qint32 StandinSettlementsDevice::confirm(StandinConnection* connection, MoxIStream& body)
{
    StandinSchema::Values sent;
    if (!readOneRow(body, &sent))
        return Invalid;
    if (!isAdministrator(connection))
        return Refused;
    const int id = valueOf(sent, "id").toInt();
    // The row is a copy: the table does not change until putRow takes the whole row back.
    for (StandinSchema::Values row : allRows(server()->data())) {
        if (valueOf(row, "id").toInt() != id)
            continue;
        // The line is the server's: a confirmation changes its flag alone.
        setValue(row, "paidUp", valueOf(sent, "paidUp").toUInt() ? 1u : 0u);
        MoxOStream out;
        StandinSchema::writeRow(*schema(), row, out);
        return server()->putRow(TableName, bytesOf(out)) ? Done : Invalid;
    }
    // No line has that id. A confirmation does not add one.
    return Invalid;
}

qint32 StandinSettlementsDevice::remove(StandinConnection* connection, MoxIStream& body)
{
    // The body is the bare id and nothing after it. A removal that fails is answered with 5, like
    // an unreadable body.
    qint32 id = 0;
    if (!body.readInt32(id) || body.remaining() != 0)
        return Invalid;
    if (!isAdministrator(connection))
        return Refused;
    return StandinRemoval(server()).removeRow(TableName, id) ? Done : Invalid;
}
