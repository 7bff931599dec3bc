/*
 * Answers requests to add, change and delete rows of replicated tables, with one device object per
 * table and the differences between tables held in a Rules value. A request enters at handle,
 * where a script may answer in place of the work; otherwise add, change or remove parses the body,
 * asks for the session's right, checks the row and stores it, and the code goes back under the
 * request's number plus one. Parsing comes before the rights, so a malformed body gets Invalid
 * even from a user who may change nothing. StandinLiabilityDevice puts two requests about
 * terminals in front of this path and hands the rest to the base class.
 */
#include "StandinDictionaryDevices.h"

#include "AbstractTable.h"
#include "GroupTable.h"
#include "StandinAdministrators.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinReferences.h"
#include "StandinRemoval.h"
#include "StandinRequestLists.h"
#include "StandinData.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"
#include "StandinTreeDevices.h"
#include "StandinTrmTableDevice.h"

#include <QHash>
#include <QSet>

#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

// The same value as TrmEditBit, but mayChange tests it against another mask, so the two cannot be
// swapped in a Rules value.
constexpr quint64 CfgEditBit = 0x2;  // mask 0
constexpr quint64 TrmEditBit = 0x2;  // mask 2

QByteArray codeBody(qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    return bytesOf(out);
}

} // namespace

StandinDictionaryDevice::StandinDictionaryDevice(CommMsgHeader::DevId devId, StandinData* data, const Rules& rules)
    : StandinDevice(devId)
    , m_data(data)
    , m_rules(rules)
{
}

void StandinDictionaryDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // Other numbers get no answer, whatever the script says, because this test stands before the
    // switch.
    if (header.msgId != 1 && header.msgId != 3 && header.msgId != 5)
        return;
    const CommMsgHeader::MsgId answer = CommMsgHeader::MsgId(header.msgId + 1);
    switch (m_script.kind) {
    case Script::Silent:
        return;
    case Script::FixedCode:
        reply(connection, answer, codeBody(m_script.code));
        return;
    case Script::ShortBody:
        reply(connection, answer, QByteArray(2, '\0'));
        return;
    case Script::Normal:
        break;
    }

    qint32 code = Invalid;
    // Stays empty unless remove gets as far as the removal itself; it lives here so that it
    // outlasts that call.
    std::optional<StandinRemoval> removal;
    if (header.msgId == 1)
        code = add(connection, body);
    else if (header.msgId == 3)
        code = change(connection, body);
    else
        code = remove(connection, body, removal);
    // The answer is sent before the removal is finished. With a scripted delay it is merely queued
    // here, so finish then runs before the answer leaves.
    reply(connection, answer, codeBody(code));
    if (removal)
        removal->finish();
}

void StandinDictionaryDevice::reply(StandinConnection* connection, CommMsgHeader::MsgId msgId, const QByteArray& body)
{
    if (m_script.delayMs <= 0) {
        connection->send(devId(), msgId, body);
        return;
    }
    // The timer is bound to the connection and drops the call if that is destroyed first. The
    // lambda holds copies of the device number and the body, so it does not reach back into this
    // device.
    QPointer<StandinConnection> target(connection);
    const CommMsgHeader::DevId dev = devId();
    QTimer::singleShot(m_script.delayMs, connection, [target, dev, msgId, body] {
        if (target)
            target->send(dev, msgId, body);
    });
}

// Goes from the connection to a user id, from there to the account's group id and on to the row of
// the Group table. Nothing is remembered between calls, so a changed account or group counts from
// the next request on.
const GroupTableRow* standinSessionGroup(StandinServer* server, const StandinData& data,
                                         const StandinConnection* connection)
{
    const StandinAuthDevice* auth = server ? server->authDevice() : nullptr;
    if (!auth || !auth->isLoggedIn(connection))
        return nullptr;
    const int userId = auth->userId(connection);
    int groupId = -1;
    for (const StandinData::Account& account : data.accounts()) {
        if (account.userId == userId)
            groupId = account.groupId;
    }
    // The cast gives null both for a missing table and for one of another class, and either way
    // the caller sees no group.
    auto* groups = dynamic_cast<GroupTable*>(data.table(QByteArrayLiteral("Group")));
    return groups ? groups->rowById(groupId) : nullptr;
}

bool StandinDictionaryDevice::mayChange(StandinConnection* connection) const
{
    const GroupTableRow* group = standinSessionGroup(server(), *m_data, connection);
    if (!group)
        return false;
    // One matching bit in either mask is enough. With masks[0] = 0 and masks[2] = 0x2, a city may
    // be changed (0x2 & 0x2), but a job title may not, as its trmBits are 0.
    return (group->masks[0] & m_rules.generalBits) || (group->masks[2] & m_rules.trmBits);
}

const StandinSchema::Table* StandinDictionaryDevice::schema() const
{
    return StandinSchema::find(m_rules.table);
}

bool StandinDictionaryDevice::readRow(MoxIStream& body, StandinSchema::Values* row) const
{
    const StandinSchema::Table* table = schema();
    // add writes the new id into row[0] and change reads it from there, so the id has to be the
    // first field. This is also where a missing schema is caught: checkFields and putRow use the
    // schema without testing it, and so must run after readRow.
    if (!table || StandinSchema::fieldIndex(*table, QStringLiteral("id")) != 0)
        return false;
    if (!StandinSchema::readRow(*table, body, row))
        return false;
    // Exactly one row: trailing bytes mean the client and server disagree.
    return body.remaining() == 0;
}

// Returns Done, which is 0, when nothing is wrong; add and change rely on that when they test the
// code as a condition.
qint32 StandinDictionaryDevice::checkFields(const StandinSchema::Values& row) const
{
    const StandinSchema::Table* table = schema();
    for (const QString& key : m_rules.requiredTexts) {
        const int index = StandinSchema::fieldIndex(*table, key);
        // A text of three blanks trims to nothing and is refused. A required key that the schema
        // lacks makes each row of the table Invalid.
        if (index < 0 || row.at(index).toString().trimmed().isEmpty())
            return Invalid;
    }
    if (StandinReferences::dangling(*m_data, server() ? standinBuiltObjectTrees(server()) : nullptr, m_rules.table,
                                    row, server()))
        return Invalid;
    // An unset function tests false, so tables without a rule of their own end at Done.
    if (m_rules.check)
        return m_rules.check(*table, row);
    return Done;
}

qint32 StandinDictionaryDevice::putRow(const StandinSchema::Values& row)
{
    MoxOStream out;
    StandinSchema::writeRow(*schema(), row, out);
    std::optional<StandinReachChange> reachChange;
    // Created before the row is stored and told after it, so the order around the put must stay. A
    // put that fails returns in between, without the call to tell.
    if (m_rules.shapesReach)
        reachChange.emplace(server());
    if (!server()->putRow(m_rules.table, bytesOf(out)))
        return Invalid;
    if (reachChange)
        reachChange->tell();
    return Done;
}

qint32 StandinDictionaryDevice::add(StandinConnection* connection, MoxIStream& body)
{
    StandinSchema::Values row;
    if (!readRow(body, &row))
        return Invalid;
    if (!mayChange(connection))
        return Refused;
    if (const qint32 code = checkFields(row))
        return code;

    // Whatever id the client sent is overwritten. The id is taken after the checks, so a refused
    // row uses none up.
    row[0] = m_data->takeRowId(m_rules.table, m_rules.firstNewId);
    // No row is stored under 0, which elsewhere means no reference, as in a terminal's
    // liabilityId.
    if (row[0].toInt() == 0)
        return Invalid;
    return putRow(row);
}

qint32 StandinDictionaryDevice::change(StandinConnection* connection, MoxIStream& body)
{
    StandinSchema::Values row;
    if (!readRow(body, &row))
        return Invalid;
    if (!mayChange(connection))
        return Refused;
    const int id = row.at(0).toInt();
    // Existence is asked before the limit on system rows. With firstChangeableId 10, id 5 gets
    // Refused if the row exists and Invalid if it does not.
    if (m_data->indexOfId(m_rules.table, id) < 0)
        return Invalid;
    if (id < m_rules.firstChangeableId)
        return Refused;
    if (const qint32 code = checkFields(row))
        return code;
    // The body carried the complete row, so what is stored is the client's version of all fields,
    // not a merge with the old one.
    return putRow(row);
}

qint32 StandinDictionaryDevice::remove(StandinConnection* connection, MoxIStream& body,
                                       std::optional<StandinRemoval>& removal)
{
    qint32 id = 0;
    // The body is exactly one int32; a byte more makes it Invalid.
    if (!body.readInt32(id) || body.remaining() != 0)
        return Invalid;
    if (!mayChange(connection))
        return Refused;
    if (m_data->indexOfId(m_rules.table, id) < 0)
        return Invalid;
    if (id < m_rules.firstChangeableId || StandinRemoval::inUse(server(), m_rules.table, id))
        return Refused;
    // A group takes its accounts' rights along.
    StandinAdministrators administrators(server());
    // Asked before the removal object is created, so a refusal here leaves removal empty and
    // handle has nothing to finish.
    administrators.removeRow(m_rules.table, id);
    if (!administrators.leavesOne())
        return Refused;
    // The object is created in the caller's optional first and then asked to remove the row, so
    // handle calls finish even when the answer is Invalid.
    return removal.emplace(server()).removeRow(m_rules.table, id) ? Done : Invalid;
}

void registerStandinDictionaryDevices(StandinServer* server)
{
    StandinDictionaryDevice::Rules cities;
    cities.table = QByteArrayLiteral("City");
    cities.generalBits = CfgEditBit;
    cities.trmBits = TrmEditBit;
    // The device keeps the pointer to the server's data, while the server takes ownership of the
    // device.
    server->registerDevice(std::make_unique<StandinDictionaryDevice>(24, &server->data(), cities));

    StandinDictionaryDevice::Rules jobs;
    jobs.table = QByteArrayLiteral("Job");
    // trmBits stays 0, so the right to edit terminals does not extend to job titles.
    jobs.generalBits = CfgEditBit;
    // The system's own titles keep ids below 10.
    jobs.firstNewId = 10;
    // Kept equal to firstNewId: were it higher, a freshly added row could be neither changed nor
    // deleted.
    jobs.firstChangeableId = 10;
    server->registerDevice(std::make_unique<StandinDictionaryDevice>(13, &server->data(), jobs));

    // Groups grant rights, so only configuration editors change them; the
    // administrators' group and the other system groups keep ids below 10.
    StandinDictionaryDevice::Rules groups;
    groups.table = QByteArrayLiteral("Group");
    groups.generalBits = CfgEditBit;
    groups.firstNewId = 10;
    groups.firstChangeableId = 10;
    // Looked at by putRow for added and changed groups; a deletion goes through StandinRemoval
    // instead.
    groups.shapesReach = true;
    server->registerDevice(std::make_unique<StandinDictionaryDevice>(12, &server->data(), groups));

    // Terminal event types: configuration or terminal editors change them.
    // The code is what the watchdog units send, so an event needs one; the
    // texts may stay empty.
    StandinDictionaryDevice::Rules events;
    events.table = QByteArrayLiteral("TrmEvent");
    events.generalBits = CfgEditBit;
    events.trmBits = TrmEditBit;
    events.requiredTexts = QStringList{QStringLiteral("code")};
    server->registerDevice(std::make_unique<StandinDictionaryDevice>(18, &server->data(), events));

    // Contracts have no name: a number of blanks is a number, only an empty
    // one is refused.
    StandinDictionaryDevice::Rules contracts;
    contracts.table = QByteArrayLiteral("Contract");
    contracts.generalBits = CfgEditBit;
    contracts.trmBits = TrmEditBit;
    // The default list asks for "name". Left in place, it would make checkFields refuse each
    // contract, as there is no such field to find.
    contracts.requiredTexts.clear();
    contracts.check = [](const StandinSchema::Table& table, const StandinSchema::Values& row) -> qint32 {
        const int number = StandinSchema::fieldIndex(table, QStringLiteral("number"));
        return number < 0 || row.at(number).toString().isEmpty() ? StandinDictionaryDevice::Invalid
                                                                 : StandinDictionaryDevice::Done;
    };
    server->registerDevice(std::make_unique<StandinDictionaryDevice>(15, &server->data(), contracts));

    // Terms: a contract and a type that exist, and the ranges the dialog
    // offers.
    StandinDictionaryDevice::Rules terms;
    terms.table = QByteArrayLiteral("Liability");
    terms.generalBits = CfgEditBit;
    terms.trmBits = TrmEditBit;
    terms.requiredTexts.clear();
    // References to other rows are looked up by checkFields before this runs, so the ranges are
    // what is left to test.
    terms.check = [](const StandinSchema::Table& table, const StandinSchema::Values& row) -> qint32 {
        auto value = [&](const char* key) { return row.at(StandinSchema::fieldIndex(table, QLatin1String(key))).toInt(); };
        const int hours = value("serviceHours");
        // serviceHours packs two numbers of 0 to 24 into one as first * 100 + second: 918 splits
        // into 9 and 18 and passes, while 925 gives 25 and is refused.
        const bool good = value("weekDays") >= 0 && value("weekDays") <= 7 && hours >= 0 && hours / 100 <= 24
            && hours % 100 <= 24 && value("reactionMinutes") >= 0 && value("reactionMinutes") <= 44640
            && value("completionHours") >= 0 && value("completionHours") <= 44640;
        return good ? StandinDictionaryDevice::Done : StandinDictionaryDevice::Invalid;
    };
    server->registerDevice(std::make_unique<StandinLiabilityDevice>(&server->data(), terms));
}

StandinLiabilityDevice::StandinLiabilityDevice(StandinData* data, const Rules& rules)
    : StandinDictionaryDevice(17, data, rules)
{
}

void StandinLiabilityDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    if (header.msgId == ReqTrms) {
        sendTrms(connection, body);
        return;
    }
    if (header.msgId == ReqSetTrms) {
        // A silent script returns before setTrms, so the terminals stay as they were. An override
        // code likewise skips it, whereas a delay holds back just the answer, after the change has
        // been made.
        if (m_trmsScripts.value(ReqSetTrms).silent)
            return;
        const qint32 code = m_trmsScripts.value(ReqSetTrms).overrideCode ? m_trmsScripts.value(ReqSetTrms).code
                                                                          : setTrms(connection, body);
        answer(connection, ReqSetTrms, codeBody(code));
        return;
    }
    // The base class's script applies from here on; requests 7 and 9 obey m_trmsScripts alone.
    StandinDictionaryDevice::handle(connection, header, body);
}

void StandinLiabilityDevice::answer(StandinConnection* connection, CommMsgHeader::MsgId request, QByteArray body)
{
    const StandinReplyScript script = m_trmsScripts.value(request);
    if (script.silent)
        return;
    // Capped at 64 bytes, so a script asking for 100 appends 64. Override answers get them too.
    if (script.strayBytes > 0)
        body.append(QByteArray(qMin(script.strayBytes, 64), '\0'));
    const CommMsgHeader::MsgId reply = CommMsgHeader::MsgId(request + 1);
    if (script.delayMs <= 0) {
        connection->send(devId(), reply, body);
        return;
    }
    QPointer<StandinConnection> target(connection);
    const CommMsgHeader::DevId dev = devId();
    QTimer::singleShot(script.delayMs, connection, [target, dev, reply, body] {
        if (target)
            target->send(dev, reply, body);
    });
}

// Asks for no edit right; what limits the list is the user's reach. A malformed body is not
// dropped but answered Invalid, with whatever term id was read.
void StandinLiabilityDevice::sendTrms(StandinConnection* connection, MoxIStream& body)
{
    const StandinReplyScript script = m_trmsScripts.value(ReqTrms);
    qint32 termId = 0;
    const bool good = body.readInt32(termId) && body.remaining() == 0;
    MoxOStream out;
    if (script.overrideCode) {
        out.writeInt32(script.code);
        out.writeInt32(termId);
        answer(connection, ReqTrms, bytesOf(out));
        return;
    }
    const bool known = good && data()->indexOfId(QByteArrayLiteral("Liability"), termId) >= 0;
    out.writeInt32(known ? Done : Invalid);
    // A script can make the answer name another term: asked about 12, it says 13.
    out.writeInt32(script.foreignId ? termId + 1 : termId);
    if (known) {
        // The terminals the user reaches, no others.
        StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
        for (int id : standinRowsNaming(data(), QByteArrayLiteral("Trm"), QStringLiteral("liabilityId"), {termId})) {
            if (reach.reaches(id))
                out.writeInt32(id);
        }
    }
    answer(connection, ReqTrms, bytesOf(out));
}

qint32 StandinLiabilityDevice::setTrms(StandinConnection* connection, MoxIStream& body)
{
    qint32 termId = 0;
    if (!body.readInt32(termId))
        return Invalid;
    // Each list ends with 0. Every terminal changed is a row rewritten and
    // sent to every session.
    auto readList = [&body](QSet<int>* ids) {
        QVector<int> read;
        // Both lists come from one stream, so each call continues where the last one stopped. The
        // set folds repeats: 5, 5, 8, 0 becomes {5, 8}.
        if (StandinRequestLists::zeroEndedIds(body, &read, StandinRequestLists::MaxRewrittenTerminals)
            != StandinRequestLists::Read::Done)
            return false;
        *ids = QSet<int>(read.cbegin(), read.cend());
        return true;
    };
    QSet<int> removed;
    QSet<int> added;
    if (!readList(&removed) || !readList(&added) || body.remaining() != 0)
        return Invalid;
    if (!mayChange(connection))
        return Refused;
    // Only the rows named are read: a request about a few terminals costs
    // a few, whatever the network's size.
    StandinSchema::Values term;
    const StandinSchema::Table* termSchema = StandinSchema::find(QByteArrayLiteral("Liability"));
    if (!termSchema || !standinRowValues(data(), QByteArrayLiteral("Liability"), termId, &term))
        return Invalid;
    const int contractId = term.at(StandinSchema::fieldIndex(*termSchema, QStringLiteral("contractId"))).toInt();
    StandinSchema::Values contract;
    const StandinSchema::Table* contractSchema = StandinSchema::find(QByteArrayLiteral("Contract"));
    // Without a contract row the organisation is -1, which no terminal of a real organisation
    // matches, so adding fails while removing still works.
    const int orgId = contractSchema && standinRowValues(data(), QByteArrayLiteral("Contract"), contractId, &contract)
        ? contract.at(StandinSchema::fieldIndex(*contractSchema, QStringLiteral("orgId"))).toInt()
        : -1;

    const StandinSchema::Table* trm = StandinSchema::find(QByteArrayLiteral("Trm"));
    if (!trm)
        return Invalid;
    const int liability = StandinSchema::fieldIndex(*trm, QStringLiteral("liabilityId"));
    const int org = StandinSchema::fieldIndex(*trm, QStringLiteral("orgId"));
    // Both lists are fetched in one lookup, and an id missing from the result counts as unknown
    // below.
    QHash<int, StandinSchema::Values> terminals =
        standinRowValues(data(), QByteArrayLiteral("Trm"), added + removed);
    // Everything is checked before anything changes.
    for (int id : qAsConst(added)) {
        if (!terminals.contains(id) || terminals.value(id).at(org).toInt() != orgId)
            return Invalid;
    }
    // Terminals to remove need only exist; their organisation is not compared, so one can be
    // released whichever it belongs to.
    for (int id : qAsConst(removed)) {
        if (!terminals.contains(id))
            return Invalid;
    }
    QList<int> changed;
    for (int id : qAsConst(removed)) {
        StandinSchema::Values& row = terminals[id];
        // A terminal bound to another term is left alone, and one named in both lists stays bound.
        // For term 4 with removed {7, 8} and added {8}, terminal 7 goes to 0 and terminal 8 keeps
        // or gets 4.
        if (row.at(liability).toInt() == termId && !added.contains(id)) {
            row[liability] = 0;
            changed.append(id);
        }
    }
    for (int id : qAsConst(added)) {
        StandinSchema::Values& row = terminals[id];
        // Terminals already on this term are skipped, so repeating a request rewrites no rows and
        // still answers Done. One on another term is moved without having to be removed first.
        if (row.at(liability).toInt() != termId) {
            row[liability] = termId;
            changed.append(id);
        }
    }
    // Put at once: one search of the table, one notice to its readers.
    QByteArrayList rows;
    for (int id : qAsConst(changed)) {
        MoxOStream out;
        StandinSchema::writeRow(*trm, terminals.value(id), out);
        rows.append(bytesOf(out));
    }
    if (!rows.isEmpty() && !server()->putRows(QByteArrayLiteral("Trm"), rows))
        return Invalid;
    if (!changed.isEmpty()) {
        // Announced after the rows are stored, so a failed put tells nobody. If device 7 is not
        // registered, the change stands without an announcement.
        if (auto* trmDevice = dynamic_cast<StandinTrmTableDevice*>(server()->device(7)))
            trmDevice->announceChange(changed);
    }
    return Done;
}
