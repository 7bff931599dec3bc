/*
 * Serves three devices, for issues, their projects and the calendar of planned issues, all working
 * on one shared issue store. A device's handle() first lets store() fill the store, then passes
 * the request to a method by its message id. Most of these methods read the body, settle on a
 * result code, touch the store only when that code is 0, answer through reply() and then push a
 * bare notice to the logged-in clients. A script set for a request can force its code, or silence,
 * cut or delay its answer. Rights on an issue come from the store, rights on a project from its
 * node in the object trees.
 */
#include "StandinIssueDevices.h"

#include "StandinAdministrators.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinRemoval.h"
#include "StandinRequestLists.h"
#include "StandinData.h"
#include "StandinDictionaryDevices.h"
#include "GroupTable.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTreeDevices.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <initializer_list>

namespace {

// The numbers the devices are registered under. push() sends under the number of the device it is
// called on, so the issue device and the calendar look each other up by these when one has to
// announce a change in the other's name.
constexpr quint8 IssueDev = 25;
constexpr quint8 ProjectDev = 26;
constexpr quint8 CalendarDev = 33;

// The owner right holds every other right, as on the tree nodes.
bool grants(quint64 rights, quint64 needed)
{
    return StandinObjectTrees::grants(rights, needed);
}

// The key a project has in the object trees. Every rights check on a project in these devices goes
// through it, so the kind text has to match the one the trees file projects under.
StandinObjectTrees::Key projectNode(int projectId)
{
    return StandinObjectTrees::Key(QStringLiteral("project"), projectId);
}

// Whether the project may go for the administrators: their team may hang
// below it.
bool removalLeavesAdministrator(StandinServer* server, int projectId)
{
    // Tries the removal on the administrators alone and asks whether one would be left.
    // removeProject() asks this as its last check, before anything is really taken away, so a
    // refusal has nothing to undo.
    StandinAdministrators administrators(server);
    administrators.removeTreeObject(projectNode(projectId));
    return administrators.leavesOne();
}

// The client's project windows add projects and change their members only
// with cfgEdit (bit 1 of the general mask).
constexpr quint64 CfgEditBit = 0x2;

bool hasCfgEdit(StandinServer* server, const StandinConnection* connection)
{
    // A connection without a group holds nothing, and neither does a device without a server. With
    // a general mask of 0x6 the bit test gives 0x2 and passes; with 0x4 it gives 0 and the request
    // is refused.
    const GroupTableRow* group = server ? standinSessionGroup(server, server->data(), connection) : nullptr;
    return group && (group->masks[0] & CfgEditBit);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An id list of a request: ids until a 0 or the end of the body, each
// once; false past the cap.
bool readZeroEndedIds(MoxIStream& in, QList<int>* ids)
{
    // Only a list past the cap counts as a failure; one that simply runs into the end of the body
    // is taken as read. Callers read several lists in a row from one stream, so after a failure
    // they must not go on reading.
    return StandinRequestLists::zeroEndedIds(in, ids) != StandinRequestLists::Read::TooLong;
}

QSet<int> idSet(const QList<int>& ids)
{
    return QSet<int>(ids.cbegin(), ids.cend());
}

// The header block of a list reply: its size, then the words, cut or
// padded with zeros to the size the script asks for.
QByteArray listHeader(const StandinReplyScript& script, std::initializer_list<qint32> words)
{
    const int rightSize = int(words.size()) * 4;
    // Ten words make 40 bytes. With no size in the script the block is 40 bytes; a size of 48 adds
    // eight zero bytes at the end, and a size of 32 drops the last two words.
    const int blockSize = script.headerBlockSize > 0 ? script.headerBlockSize : rightSize;
    // Made as large as the bigger of the two sizes, so the loop below never writes past the end
    // even when the script asks for a shorter block. The cut comes only after all the words are
    // in.
    QByteArray head(qMax(blockSize, rightSize), '\0');
    int at = 0;
    for (qint32 word : words) {
        qToLittleEndian<qint32>(word, head.data() + at);
        at += 4;
    }
    head.truncate(blockSize);
    MoxOStream out;
    out.writeData(head.constData(), head.size());
    return bytesOf(out);
}

// A result code, then, when it is 0, the id asked about and its ids.
QByteArray idListReply(qint32 code, qint32 id, const QList<int>& ids)
{
    // A refusal is the four bytes of the code and nothing more. Code 0 with id 7 and the ids 2 and
    // 5 gives the words 0, 7, 2, 5: there is no count and no end mark, the list runs to the end of
    // the body.
    MoxOStream out;
    out.writeInt32(code);
    if (code == 0) {
        out.writeInt32(id);
        for (int each : ids)
            out.writeInt32(qint32(each));
    }
    return bytesOf(out);
}

// States of the filter groups.
QList<int> expandStates(const QList<int>& states)
{
    // One filter value can stand for several states: -1 and 1000 together become 101, 200, 300,
    // 401, 500, 800 and 900. Any other value goes through as it is. An empty list stays empty,
    // which list() takes as no filter on the state.
    QList<int> out;
    for (int state : states) {
        if (state == -1)
            out << 101 << 200 << 300 << 401 << 500;
        else if (state == -3)
            out << 401;
        else if (state == 1000)
            out << 800 << 900;
        else
            out << state;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

StandinScriptedDevice::StandinScriptedDevice(CommMsgHeader::DevId devId, std::shared_ptr<StandinIssueStore> store)
    : StandinDevice(devId)
    , m_store(std::move(store))
{
}

void StandinScriptedDevice::setScript(CommMsgHeader::MsgId request, const StandinReplyScript& script)
{
    // Kept by the id of the request, not of its reply; reply() and the handlers look the script up
    // by that same id. A second script for a request takes the place of the first.
    m_scripts.insert(request, script);
}

// Fills the store on first use, since the data it is generated from belongs to the server, which a
// device does not have while it is being made. Each handle() calls this before anything else, and
// that is why the methods behind it may use m_store directly. Without a server the store comes
// back as it stands.
StandinIssueStore& StandinScriptedDevice::store()
{
    if (!m_store->isGenerated() && server())
        m_store->generate(server()->data(), m_store->wantedCount, m_store->wantedSeed);
    return *m_store;
}

void StandinScriptedDevice::replyCode(StandinConnection* connection, CommMsgHeader::MsgId request,
                                      CommMsgHeader::MsgId replyId, qint32 code)
{
    // The body is the code alone. It goes through reply() like any other answer, so the script of
    // the request still applies to it.
    MoxOStream out;
    out.writeInt32(code);
    reply(connection, request, replyId, bytesOf(out));
}

// Gives 0 when there is no server or no device to ask for logins. The handlers take 0 as nobody:
// add(), for one, refuses it whatever the project's node says.
int StandinScriptedDevice::userOf(const StandinConnection* connection) const
{
    if (!server() || !server()->authDevice())
        return 0;
    return server()->authDevice()->userId(connection);
}

// The notice has no body, only its id, and goes out under this device's own number. The result
// counts the logged-in connections whose send succeeded; with no login device nobody counts as
// logged in, so nobody is reached.
int StandinScriptedDevice::push(CommMsgHeader::MsgId msgId)
{
    if (!server())
        return 0;
    int reached = 0;
    for (StandinConnection* c : server()->connections()) {
        if (server()->authDevice() && server()->authDevice()->isLoggedIn(c) && c->send(devId(), msgId))
            ++reached;
    }
    return reached;
}

void StandinScriptedDevice::reply(StandinConnection* connection, CommMsgHeader::MsgId request,
                                  CommMsgHeader::MsgId replyId, QByteArray body)
{
    // The script acts on the answer alone: by now the handler has made its change, and a silenced
    // or cut reply does not take it back. A cutAfter of 4 leaves the first 4 bytes of a 12 byte
    // body; a negative one, or one not below the size, leaves the body whole.
    const StandinReplyScript s = script(request);
    if (s.silent)
        return;
    if (s.cutAfter >= 0 && s.cutAfter < body.size())
        body.truncate(s.cutAfter);
    if (s.delayMs <= 0) {
        connection->send(devId(), replyId, body);
        return;
    }
    // The connection may go away before the time is up. As the context of the timer it takes the
    // pending call with it, and the guarded pointer is checked once more before the send. The
    // device number is copied so that the call does not reach back into this device.
    const QPointer<StandinConnection> target(connection);
    const quint8 dev = devId();
    QTimer::singleShot(s.delayMs, connection, [target, dev, replyId, body] {
        if (target)
            target->send(dev, replyId, body);
    });
}

// ---------------------------------------------------------------------------

StandinIssueDevice::StandinIssueDevice(std::shared_ptr<StandinIssueStore> store)
    : StandinScriptedDevice(IssueDev, std::move(store))
{
}

QString StandinIssueDevice::refusalText(qint32 code)
{
    // remove() sends this text beside the code. A code that a script made up has no text of its
    // own and falls to the last case, which shows its number.
    switch (code) {
    case 0:
        return QString();
    case NoRight:
        return QStringLiteral("Недостаточно прав");
    case NotFound:
        return QStringLiteral("Задача не найдена");
    case BadRequest:
        return QStringLiteral("Неверный запрос");
    default:
        return QStringLiteral("Ошибка %1").arg(code);
    }
}

void StandinIssueDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // Must come before the dispatch, as the methods below work on m_store without filling it.
    // Where two ids share a method, the id is passed on and decides what is done and which reply
    // id is used. An unknown command is logged and gets no answer.
    store();
    switch (header.msgId) {
    case 1:
        add(connection, body);
        break;
    case 3:
        remove(connection, body);
        break;
    case 5:
        edit(connection, body);
        break;
    case 7:
    case 22:
        step(connection, header.msgId, body);
        break;
    case 9:
        list(connection, body);
        break;
    case 11:
    case 13:
        get(connection, header.msgId, body);
        break;
    case 16:
        filterLists(connection);
        break;
    case 18:
        reorder(connection, body);
        break;
    case 24:
        deleteComment(connection, body);
        break;
    default:
        if (server())
            server()->log(QStringLiteral("#%1: issue device: unknown command %2").arg(connection->id()).arg(header.msgId));
        break;
    }
}

void StandinIssueDevice::pushPlanChanged()
{
    if (!server())
        return;
    // The cast gives null when no device, or one of another sort, is registered under the
    // calendar's number, and then no notice is sent. The message is the one the calendar sends
    // itself when a plan changes.
    if (auto* calendar = dynamic_cast<StandinScriptedDevice*>(server()->device(CalendarDev)))
        calendar->push(5);
}

// Finds an issue and settles the code for changing it. A user with no right at all on it gets
// NotFound, the same as for an issue that does not exist, so the answer does not give it away;
// holding only right 2 where 16 is needed gives NoRight. The pointer can be set even when the code
// is a refusal, so callers go by the code.
StandinIssueStore::Issue* StandinIssueDevice::issueToChange(int id, int user, quint64 needed, qint32& code)
{
    StandinIssueStore::Issue* issue = m_store->issue(id);
    const quint64 rights = issue ? m_store->rightsOf(*issue, user) : 0;
    code = rights == 0 ? NotFound : grants(rights, needed) ? 0 : NoRight;
    return issue;
}

void StandinIssueDevice::add(StandinConnection* c, MoxIStream& body)
{
    // The checks stop at the first that fails: a row that can't be read or has a blank subject is
    // a BadRequest before any right is looked at. Whether ids are left is asked last but still
    // before the store is touched, so that a refused issue does not leave a newly learned project
    // behind.
    const StandinReplyScript s = script(1);
    StandinIssueStore::ClientRow row;
    const int user = userOf(c);
    qint32 code = 0;
    if (s.overrideCode)
        code = s.code;
    else if (!row.readFrom(body) || row.subject.trimmed().isEmpty()
             || (!m_store->hasProject(row.projectId) && treeProjectTitle(row.projectId).isNull())
             || !mayExecute(row.executorId))
        code = BadRequest;
    // The rule the new-issue dialog offers projects by: create on the
    // project's node (the owner creates too).
    else if (user == 0 || !standinUserHolds(server(), c, projectNode(row.projectId), StandinObjectTrees::Create))
        code = NoRight;
    else if (!m_store->hasIdsLeft())
        code = BadRequest;
    if (code == 0) {
        // A project made in the projects tree takes issues as well; the
        // store learns its name with the first.
        if (!m_store->hasProject(row.projectId))
            m_store->addProject(row.projectId, treeProjectTitle(row.projectId));
        StandinIssueStore::Issue issue;
        issue.created = issue.updated = nowMs();
        issue.start = row.start;
        issue.deadline = row.deadline;
        issue.estimate = row.estimate;
        issue.projectId = row.projectId;
        issue.access = row.access ? 1 : 0;
        // An issue that arrives with an executor starts in state 200, one without starts in 101.
        // The state in the client's row is not used here.
        issue.state = row.executorId ? 200 : 101;
        issue.priority = row.priority;
        issue.creatorId = user;
        issue.executorId = row.executorId;
        issue.notify = row.notify;
        issue.subject = row.subject;
        issue.description = row.description;
        // The creator has read what he wrote; without this the issue would count among his unread
        // ones in list() if he is also its executor.
        issue.markReadBy(user);
        m_store->addIssue(issue);
    }
    replyCode(c, 1, 2, code);
    if (code == 0)
        push(15);
}

QString StandinIssueDevice::treeProjectTitle(int projectId)
{
    // Null means that the project has no node, or that there are no trees to look in. add() relies
    // on this to tell an unknown project from one that exists in the tree but not yet in the
    // store.
    StandinObjectTrees* trees = server() ? standinBuiltObjectTrees(server()) : nullptr;
    const StandinObjectTrees::Object* node = trees ? trees->object(projectNode(projectId)) : nullptr;
    // A node's title is never empty; a missing node gives a null text.
    return node ? node->title : QString();
}

void StandinIssueDevice::remove(StandinConnection* c, MoxIStream& body)
{
    const StandinReplyScript s = script(3);
    qint32 id = 0;
    qint32 code = 0;
    // Read before the script is looked at, because the reply repeats the id even when the code is
    // forced. It stays 0 when the body is too short.
    const bool read = body.readInt32(id);
    const StandinIssueStore::Issue* issue = read ? m_store->issue(id) : nullptr;
    if (s.overrideCode)
        code = s.code;
    else if (!read)
        code = BadRequest;
    else if (!issue || m_store->rightsOf(*issue, userOf(c)) == 0)
        code = NotFound;
    else if (!(m_store->rightsOf(*issue, userOf(c)) & 32))
        code = NoRight;
    // Noted before the removal, since the issue must not be looked at once removeIssue() has run.
    // The calendar hears of the removal only if the issue had a plan there.
    const bool wasPlanned = code == 0 && issue->plan.planned;
    if (code == 0)
        m_store->removeIssue(id);
    MoxOStream out;
    out.writeInt32(id);
    out.writeInt32(code);
    out.writeString(refusalText(code));
    reply(c, 3, 4, bytesOf(out));
    if (code == 0)
        push(15);
    if (wasPlanned)
        pushPlanChanged();
}

void StandinIssueDevice::edit(StandinConnection* c, MoxIStream& body)
{
    // Here the target project must already be in the store, while add() also accepts one known
    // only to the tree. The state is not changed by an edit, whatever the row says; that is the
    // work of step().
    const StandinReplyScript s = script(5);
    StandinIssueStore::ClientRow row;
    const int user = userOf(c);
    qint32 code = 0;
    StandinIssueStore::Issue* issue = nullptr;
    if (s.overrideCode) {
        code = s.code;
    } else if (!row.readFrom(body) || row.subject.trimmed().isEmpty() || !m_store->hasProject(row.projectId)
               || !mayExecute(row.executorId)) {
        code = BadRequest;
    } else {
        issue = issueToChange(row.id, user, 16, code);
        // Moving it to another project adds an issue there: the same create
        // right on the project's node as a new issue or a move in the
        // projects tree.
        if (code == 0 && row.projectId != issue->projectId
            && !standinUserHolds(server(), c, projectNode(row.projectId), StandinObjectTrees::Create))
            code = NoRight;
        // The change is written down as a step.
        if (code == 0 && !m_store->hasIdsLeft())
            code = BadRequest;
    }
    bool executorChanged = false;
    if (code == 0) {
        // Compared before the fields are overwritten, since afterwards the old executor is gone.
        // The calendar lists plans under their executor, so for a planned issue this change moves
        // an entry there.
        executorChanged = issue->executorId != row.executorId;
        issue->subject = row.subject;
        issue->description = row.description;
        issue->projectId = row.projectId;
        issue->start = row.start;
        issue->deadline = row.deadline;
        issue->estimate = row.estimate;
        issue->access = row.access ? 1 : 0;
        issue->priority = row.priority;
        issue->executorId = row.executorId;
        issue->notify = row.notify;
        issue->updated = nowMs();
        // The step takes its time from the issue's new updated mark, so the two agree. It is this
        // step that needs an id, which is why the check above asks for one though the issue itself
        // is not new.
        StandinIssueStore::Step change;
        change.time = issue->updated;
        change.code = 3;
        change.authorId = user;
        change.text = QStringLiteral("Задача изменена");
        m_store->addStep(*issue, change);
    }
    replyCode(c, 5, 6, code);
    if (code == 0) {
        push(15);
        if (executorChanged && issue->plan.planned)
            pushPlanChanged();
    }
}

void StandinIssueDevice::step(StandinConnection* c, quint8 msgId, MoxIStream& body)
{
    // Message 7 adds a step and is answered by 8; message 22 changes the text of an existing
    // comment and is answered by 23. Both carry the same row, in which a state of 2 means a
    // comment.
    const StandinReplyScript s = script(msgId);
    const quint8 replyId = msgId == 7 ? 8 : 23;
    const int user = userOf(c);
    quint64 flags = 0;
    StandinIssueStore::ClientRow row;
    qint32 code = 0;
    StandinIssueStore::Issue* issue = nullptr;
    if (s.overrideCode) {
        code = s.code;
    } else if (!body.readInt64(flags) || !row.readFrom(body) || row.state == 0
               || (row.state != 2 && !mayExecute(row.executorId))) {
        code = BadRequest;
    } else {
        // A comment needs right 2, a change of state right 16. Only message 7 needs a free id, as
        // a changed comment keeps the one it has.
        issue = issueToChange(row.id, user, row.state == 2 ? 2 : 16, code);
        if (code == 0 && msgId == 7 && !m_store->hasIdsLeft())
            code = BadRequest;
    }
    StandinIssueStore::Step changed;
    bool planMoved = false;
    if (code == 0 && msgId == 22) {
        // A comment edited by its author.
        auto it = std::find_if(issue->steps.begin(), issue->steps.end(),
                               [&row](const StandinIssueStore::Step& st) { return st.id == row.commentId; });
        if (it == issue->steps.end())
            code = NotFound;
        else if (it->authorId != user)
            code = NoRight;
        else {
            it->text = row.description;
            changed = *it;
        }
    } else if (code == 0) {
        StandinIssueStore::Step st;
        st.time = nowMs();
        st.code = row.state;
        st.authorId = user;
        st.text = row.description;
        // A comment leaves state, executor and done as they were and moves only the updated mark.
        // Any other step sets the state: 600 also stamps done with the time of the step. An
        // executor of 0 in the row means no change, not that the issue loses the one it has.
        if (row.state != 2) {
            issue->state = row.state;
            if (row.executorId != 0 && row.executorId != issue->executorId) {
                planMoved = issue->plan.planned;
                issue->executorId = row.executorId;
            }
            if (row.state == 600 || row.state == 800)
                issue->done = st.time;
        }
        issue->updated = st.time;
        m_store->addStep(*issue, st);
    }
    MoxOStream out;
    out.writeInt32(code);
    if (code == 0 && msgId == 22)
        StandinIssueStore::writeStep(out, changed);
    reply(c, msgId, replyId, bytesOf(out));
    if (code == 0)
        push(15);
    if (planMoved)
        pushPlanChanged();
}

void StandinIssueDevice::list(StandinConnection* c, MoxIStream& body)
{
    const StandinReplyScript s = script(9);
    const int user = userOf(c);

    // The fixed start of the request: cookie at byte 0, offset at 4, page size at 8 and the two
    // sort keys at 12. Without it there is no cookie to answer with, so a shorter body is logged
    // and gets no reply.
    char block[16];
    if (!body.readData(block, 16)) {
        if (server())
            server()->log(QStringLiteral("#%1: issue list: bad request header").arg(c->id()));
        return;
    }
    const qint32 cookie = qFromLittleEndian<qint32>(block);
    const qint32 offset = qFromLittleEndian<qint32>(block + 4);
    const qint32 pageSize = qFromLittleEndian<qint32>(block + 8);
    const quint16 sort = qFromLittleEndian<quint16>(block + 12);

    // Looked up for every issue: by sets, whatever the lists' length.
    QList<int> lists[4];
    // Once a list fails, the ones after it are not read: the stream no longer stands at the start
    // of the next list, and its bytes would be taken for something else.
    bool listsRead = true;
    for (QList<int>& list : lists)
        listsRead = listsRead && readZeroEndedIds(body, &list);
    const QSet<int> projects = idSet(lists[0]);
    const QSet<int> states = idSet(expandStates(lists[1]));
    const QSet<int> creators = idSet(lists[2]);
    const QSet<int> executors = idSet(lists[3]);
    quint8 inComments = 0;
    QString text;
    qint32 error = 0;
    if (!listsRead || !body.readInt8(inComments) || !body.readString(text))
        error = BadRequest;
    // A forced code replaces whatever the reading of the body gave. The loop below runs even with
    // an error, because the counters in the reply header do not depend on the filters.
    if (s.overrideCode)
        error = s.code;
    text = text.trimmed();

    const StandinIssueStore& st = *m_store;
    QVector<const StandinIssueStore::Issue*> matches;
    // These count all open issues the user may see, before any filter. With three open issues of
    // his own and a filter that matches none of them, the user still gets mine = 3 beside an empty
    // page.
    qint32 mine = 0, toMe = 0, toMeUnread = 0;
    for (int id : st.issueIds()) {
        const StandinIssueStore::Issue* issue = st.issue(id);
        if (st.rightsOf(*issue, user) == 0)
            continue;
        if (issue->isOpen()) {
            if (issue->creatorId == user)
                ++mine;
            if (issue->executorId == user) {
                ++toMe;
                if (!issue->isReadBy(user))
                    ++toMeUnread;
            }
        }
        if (error)
            continue;
        if (!projects.isEmpty() && !projects.contains(issue->projectId))
            continue;
        if (!states.isEmpty() && !states.contains(issue->state))
            continue;
        if (!creators.isEmpty() && !creators.contains(issue->creatorId))
            continue;
        // Executor -1 (nobody) matches no issue.
        if (!executors.isEmpty() && !executors.contains(issue->executorId))
            continue;
        if (!text.isEmpty()) {
            bool found = issue->subject.contains(text, Qt::CaseInsensitive)
                || issue->description.contains(text, Qt::CaseInsensitive);
            // Comments are searched only on request and only when subject and description did not
            // match. Of the steps just those with code 2 count, so the text of a recorded change
            // is never found.
            if (!found && inComments) {
                for (const StandinIssueStore::Step& step : issue->steps) {
                    if (step.code == 2 && step.text.contains(text, Qt::CaseInsensitive)) {
                        found = true;
                        break;
                    }
                }
            }
            if (!found)
                continue;
        }
        matches.append(issue);
    }

    // Text columns compare by the rank of their text among the distinct
    // texts: far fewer collations than a sort of 100,000 issues would make.
    const auto textOf = [&st](int column, const StandinIssueStore::Issue* issue) -> QString {
        switch (column) {
        case 8: return st.projectName(issue->projectId);
        case 12: return st.userName(issue->creatorId);
        case 13: return st.userName(issue->executorId);
        default: return issue->subject;
        }
    };
    // Each byte of the sort word is a key: the low one is primary, the high one secondary. The low
    // six bits name the column, 0x80 means descending, and a key with neither 0x40 nor 0x80 is
    // off. So 0x8A4E sorts by column 14 (subject) ascending, then by column 10 (state) descending.
    QHash<int, QHash<QString, int>> ranks;
    for (quint8 key : {quint8(sort & 0xFF), quint8(sort >> 8)}) {
        const int column = key & 0x3F;
        if (!(key & 0xC0) || ranks.contains(column) || !(column == 8 || column == 12 || column == 13 || column == 14))
            continue;
        QSet<QString> distinct;
        for (const StandinIssueStore::Issue* issue : matches)
            distinct.insert(textOf(column, issue));
        QStringList texts = distinct.values();
        // The costly comparison by locale runs over the distinct texts only. After it each text is
        // known by its place, 0 for the first, and the sort of the issues compares plain numbers.
        std::sort(texts.begin(), texts.end(),
                  [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        QHash<QString, int>& rank = ranks[column];
        for (int i = 0; i < texts.size(); ++i)
            rank.insert(texts.at(i), i);
    }

    const auto compareBy = [&](quint8 key, const StandinIssueStore::Issue* a, const StandinIssueStore::Issue* b) {
        const auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
        const int column = key & 0x3F;
        switch (column) {
        case 0: return cmp(a->id, b->id);
        case 1: return cmp(a->order, b->order);
        case 2: return cmp(a->created, b->created);
        case 3: return cmp(a->updated, b->updated);
        case 4: return cmp(a->start, b->start);
        case 5: return cmp(a->estimate, b->estimate);
        case 6: return cmp(a->deadline, b->deadline);
        case 7: return cmp(a->done, b->done);
        case 9: return cmp(a->access, b->access);
        case 10: return cmp(a->state, b->state);
        case 11: return cmp(a->priority, b->priority);
        case 8:
        case 12:
        case 13:
        case 14: {
            // Read without a check that the column is there. That holds because the ranks were
            // made for the same two keys and the sort skips keys that are off. A further text
            // column has to be added to textOf, to the condition of the rank loop and to these
            // cases.
            const QHash<QString, int>& rank = *ranks.constFind(column);
            return cmp(rank.value(textOf(column, a)), rank.value(textOf(column, b)));
        }
        default: return 0;
        }
    };
    const quint8 primary = quint8(sort & 0xFF);
    const quint8 secondary = quint8(sort >> 8);
    // The first key that tells two issues apart decides; a descending key just turns the sign. The
    // id settles what is left, so the order does not depend on the order of the store and pages
    // asked for one after another fit together.
    std::stable_sort(matches.begin(), matches.end(), [&](const auto* a, const auto* b) {
        for (quint8 key : {primary, secondary}) {
            if (!(key & 0xC0))
                continue;
            int r = compareBy(key, a, b);
            if (key & 0x80)
                r = -r;
            if (r != 0)
                return r < 0;
        }
        return a->id < b->id;
    });

    // An offset past the end becomes the number of matches and a negative one 0, so the page is
    // empty or starts at the front and no index leaves the list.
    const int first = qBound(0, offset, matches.size());
    // With 2500 matches, an offset of 1000 and a page size of 5000, 1500 rows are left and all are
    // sent; from offset 0 the limit of 2000 holds. A negative page size gives no rows.
    const int rows = error ? 0 : qBound(0, pageSize, qMin(2000, matches.size() - first));

    MoxOStream page;
    for (int i = first; i < first + rows; ++i)
        st.writeIssue(page, *matches.at(i), user);

    // The script can make the header disagree with the page on purpose: a strange cookie, a
    // shifted offset, a count beyond the rows that follow. The rows themselves are not affected.
    // On an error the total is 0, but the user's counters are still filled in.
    const QByteArray head = listHeader(s, {error,
                              qint32(error ? 0 : matches.size()),
                              0,
                              mine,
                              toMeUnread,
                              toMe,
                              s.foreignCookie ? cookie + 1 : cookie,
                              first + s.offsetShift,
                              rows + s.extraCount,
                              0});
    reply(c, 9, 10, head + bytesOf(page));
}

void StandinIssueDevice::get(StandinConnection* c, quint8 msgId, MoxIStream& body)
{
    const StandinReplyScript s = script(msgId);
    const int user = userOf(c);
    qint32 id = 0;
    qint32 code = 0;
    StandinIssueStore::Issue* issue = nullptr;
    if (s.overrideCode)
        code = s.code;
    else if (!body.readInt32(id))
        code = BadRequest;
    else {
        issue = m_store->issue(id);
        if (!issue || m_store->rightsOf(*issue, user) == 0)
            code = NotFound;
    }
    MoxOStream out;
    out.writeInt32(code);
    if (code == 0) {
        // Only message 13 counts as reading the issue, and only it appends the steps; 11 gives the
        // bare row. The mark is set first, so the row is written from the state after it.
        if (msgId == 13)
            issue->markReadBy(user);
        m_store->writeIssue(out, *issue, user);
        if (msgId == 13) {
            for (const StandinIssueStore::Step& step : issue->steps)
                StandinIssueStore::writeStep(out, step);
        }
    }
    reply(c, msgId, msgId + 1, bytesOf(out));
}

void StandinIssueDevice::filterLists(StandinConnection* c)
{
    const int user = userOf(c);
    // Collected only from issues the user may see, so the filter offers no project or person he
    // could find nothing under.
    QSet<int> projects, creators, executors;
    for (int id : m_store->issueIds()) {
        const StandinIssueStore::Issue* issue = m_store->issue(id);
        if (m_store->rightsOf(*issue, user) == 0)
            continue;
        projects.insert(issue->projectId);
        creators.insert(issue->creatorId);
        executors.insert(issue->executorId);
    }
    MoxOStream out;
    for (const QSet<int>* set : {&projects, &creators, &executors}) {
        QList<int> ids = set->values();
        // A set gives its ids in no fixed order, so they are sorted to make the reply the same
        // each time. Projects 3 and 7, creator 5 and executors 0 and 5 are written as 3, 7, -1, 5,
        // -1, 0, 5, -1. An issue without an executor adds a 0, so 0 could not serve as the end
        // mark.
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            out.writeInt32(qint32(id));
        out.writeInt32(qint32(-1));
    }
    reply(c, 16, 17, bytesOf(out));
}

void StandinIssueDevice::reorder(StandinConnection* c, MoxIStream& body)
{
    // This command has no reply: a row that can't be read, an unknown issue or a missing right
    // just ends it. Only the order changes, while the updated mark stays, and the notice tells the
    // clients.
    StandinIssueStore::ClientRow row;
    if (!row.readFrom(body))
        return;
    StandinIssueStore::Issue* issue = m_store->issue(row.id);
    if (!issue || !grants(m_store->rightsOf(*issue, userOf(c)), 16))
        return;
    issue->order = row.order;
    push(15);
}

// Called with a user id instead of a connection, and returns its code to the caller instead of
// sending a reply. A move to the project the issue is already in succeeds without a new updated
// mark or a notice.
qint32 StandinIssueDevice::moveToProject(int issueId, int projectId, int userId)
{
    qint32 code = 0;
    StandinIssueStore::Issue* issue = issueToChange(issueId, userId, 16, code);
    if (code != 0)
        return code;
    if (!m_store->hasProject(projectId))
        return NotFound;
    if (issue->projectId == projectId)
        return 0;
    issue->projectId = projectId;
    issue->updated = nowMs();
    push(15);
    // The calendar lists the plans of the filter's projects.
    if (issue->plan.planned)
        pushPlanChanged();
    return 0;
}

void StandinIssueDevice::deleteComment(StandinConnection* c, MoxIStream& body)
{
    const StandinReplyScript s = script(24);
    const int user = userOf(c);
    qint32 commentId = 0;
    // The answer that stands when the search below comes to its end without finding the comment.
    qint32 code = NotFound;
    bool found = false;
    if (s.overrideCode) {
        code = s.code;
    } else if (!body.readInt32(commentId)) {
        code = BadRequest;
    } else {
        // The request names only the comment, not its issue, so the issues are gone through until
        // one holds it. Steps other than comments are passed over even when the id fits, so the
        // record of changes can't be deleted this way.
        for (int id : m_store->issueIds()) {
            StandinIssueStore::Issue* issue = m_store->issue(id);
            for (int i = 0; i < issue->steps.size(); ++i) {
                if (issue->steps.at(i).id != commentId || issue->steps.at(i).code != 2)
                    continue;
                // Only a reader learns that the comment is there; deleting
                // takes the comment right and authorship.
                const quint64 rights = m_store->rightsOf(*issue, user);
                if (rights == 0) {
                    code = NotFound;
                } else if (!grants(rights, 2) || issue->steps.at(i).authorId != user) {
                    code = NoRight;
                } else {
                    // Removing shifts the steps behind it, which does no harm only because the
                    // loops end right after.
                    issue->steps.remove(i);
                    code = 0;
                }
                found = true;
                break;
            }
            if (found)
                break;
        }
    }
    MoxOStream out;
    out.writeInt32(code);
    out.writeInt32(commentId);
    reply(c, 24, 25, bytesOf(out));
    if (code == 0)
        push(15);
}

// ---------------------------------------------------------------------------

StandinIssueProjectDevice::StandinIssueProjectDevice(std::shared_ptr<StandinIssueStore> store)
    : StandinScriptedDevice(ProjectDev, std::move(store))
{
}

void StandinIssueProjectDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // Fills the shared store if no other device has done so yet. In this device every answered
    // request gets the reply id one above its own.
    store();
    switch (header.msgId) {
    case 1:
    case 3:
        putProject(connection, header.msgId, body);
        break;
    case 5:
        removeProject(connection, body);
        break;
    case 10:
        members(connection, body);
        break;
    case 12:
        setMembers(connection, body);
        break;
    case 14:
        projectsOfUser(connection, body);
        break;
    default:
        // 16 has no meaning for the server either.
        if (server())
            server()->log(QStringLiteral("#%1: issue project device: command %2 ignored")
                              .arg(connection->id())
                              .arg(header.msgId));
        break;
    }
}

void StandinIssueProjectDevice::putProject(StandinConnection* c, quint8 msgId, MoxIStream& body)
{
    // The two messages ask for different rights: a new project has no node yet, so 1 goes by
    // cfgEdit, while 3 takes write on the node the project already has. The id in the row counts
    // only for 3; for 1 it is replaced below.
    const StandinReplyScript s = script(msgId);
    // The project row: id i32, inactive u8, private u8, name str, description str.
    qint32 id = 0;
    quint8 inactive = 0, isPrivate = 0;
    QString name, description;
    qint32 code = 0;
    if (s.overrideCode)
        code = s.code;
    else if (!body.readInt32(id) || !body.readInt8(inactive) || !body.readInt8(isPrivate) || !body.readString(name)
             || !body.readString(description) || name.trimmed().isEmpty())
        code = StandinIssueDevice::BadRequest;
    else if (msgId == 1 && !hasCfgEdit(server(), c))
        code = StandinIssueDevice::NoRight;
    else if (msgId == 3 && !m_store->hasProject(id))
        code = StandinIssueDevice::NotFound;
    else if (msgId == 3 && !standinUserHolds(server(), c, projectNode(id), StandinObjectTrees::Write))
        code = StandinIssueDevice::NoRight;
    StandinObjectTrees* trees = server() ? standinBuiltObjectTrees(server()) : nullptr;
    if (code == 0 && msgId == 1) {
        // A new id: none that the store or the projects tree ever gave,
        // the tree's own projects and removed ones included.
        id = server()->data().takeRowId(QByteArrayLiteral("IssueProject"), qMax(m_store->nextProjectId(), 1));
        // No id was left to give, and the request is refused before any row is written.
        if (id == 0)
            code = StandinIssueDevice::BadRequest;
    }
    if (code == 0) {
        QJsonObject row{{QStringLiteral("id"), id},
                        {QStringLiteral("inactive"), inactive ? 1 : 0},
                        {QStringLiteral("private"), isPrivate ? 1 : 0},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("description"), description}};
        // The data takes the row first. If it refuses, neither the store nor the trees have
        // changed, so the three do not drift apart.
        if (!server() || !server()->putRow(QByteArrayLiteral("IssueProject"), row))
            code = StandinIssueDevice::BadRequest;
        else {
            m_store->addProject(id, name, isPrivate);
            // Only a new project gets its creator as sole member and a node of its own. Changing a
            // project leaves its members and its place in the tree alone.
            if (msgId == 1) {
                m_store->setMembers(id, {userOf(c)});
                addProjectNode(trees, id, name, description, userOf(c));
            }
        }
    }
    replyCode(c, msgId, msgId + 1, code);
}

void StandinIssueProjectDevice::removeProject(StandinConnection* c, MoxIStream& body)
{
    // The project must be known twice: to the store and as a row of the table. One that the store
    // learned from the tree with its first issue, and that has no row, gives NotFound here.
    const StandinReplyScript s = script(5);
    qint32 id = 0;
    qint32 code = 0;
    if (s.overrideCode)
        code = s.code;
    else if (!body.readInt32(id))
        code = StandinIssueDevice::BadRequest;
    else if (!m_store->hasProject(id))
        code = StandinIssueDevice::NotFound;
    else if (!standinUserHolds(server(), c, projectNode(id), StandinObjectTrees::Write))
        code = StandinIssueDevice::NoRight;
    else if (!server() || server()->data().indexOfId(QByteArrayLiteral("IssueProject"), id) < 0)
        code = StandinIssueDevice::NotFound;
    else if (!removalLeavesAdministrator(server(), id))
        code = StandinIssueDevice::NoRight;
    // Its node goes with it, with what hangs only below it and the rights
    // on them, and its terminals are left in no project.
    std::optional<StandinRemoval> removal;
    // Made only when the removal is allowed. The work is in two parts around the reply: the
    // project is removed first, then the code is answered, and finish() comes last.
    if (code == 0)
        removal.emplace(server()).removeProject(id);
    replyCode(c, 5, 6, code);
    if (removal)
        removal->finish();
}

void StandinIssueProjectDevice::addProjectNode(StandinObjectTrees* trees, int id, const QString& name,
                                               const QString& description, int ownerId)
{
    // The creator owns the project in these trees and in any built later
    // from the table; without its node nobody would hold rights on it.
    if (!trees)
        return;
    // The creator is recorded even when the node is already there; the node itself is added only
    // once, straight below the root of all objects.
    trees->setProjectCreator(id, ownerId);
    if (!trees->contains(projectNode(id)))
        trees->addObject(projectNode(id), name, trees->allObjects(), ownerId, description);
}

void StandinIssueProjectDevice::members(StandinConnection* c, MoxIStream& body)
{
    const StandinReplyScript s = script(10);
    qint32 id = 0;
    qint32 code = 0;
    if (s.overrideCode)
        code = s.code;
    else if (!body.readInt32(id))
        code = StandinIssueDevice::BadRequest;
    else if (!m_store->hasProject(id))
        code = StandinIssueDevice::NotFound;
    // The members window opens only with cfgEdit, and the members are the
    // project's own: read on its node.
    else if (!hasCfgEdit(server(), c) || !standinUserHolds(server(), c, projectNode(id), StandinObjectTrees::Read))
        code = StandinIssueDevice::NoRight;
    reply(c, 10, 11, idListReply(code, id, code == 0 ? m_store->members(id) : QList<int>()));
}

void StandinIssueProjectDevice::setMembers(StandinConnection* c, MoxIStream& body)
{
    // Both lists are read in full before the members are touched, so a second list past the cap
    // leaves them as they were. They are read only after the rights are settled.
    const StandinReplyScript s = script(12);
    qint32 id = 0;
    qint32 code = 0;
    if (s.overrideCode)
        code = s.code;
    else if (!body.readInt32(id))
        code = StandinIssueDevice::BadRequest;
    else if (!m_store->hasProject(id))
        code = StandinIssueDevice::NotFound;
    // Members decide who reaches a private project's issues: a change takes
    // cfgEdit, as the members window, and write on the project's node.
    else if (!hasCfgEdit(server(), c) || !standinUserHolds(server(), c, projectNode(id), StandinObjectTrees::Write))
        code = StandinIssueDevice::NoRight;
    QList<int> removed;
    QList<int> added;
    if (code == 0 && (!readZeroEndedIds(body, &removed) || !readZeroEndedIds(body, &added)))
        code = StandinIssueDevice::BadRequest;
    if (code == 0) {
        // By a set: each id of the lists costs one look-up.
        const QList<int> current = m_store->members(id);
        QSet<int> members(current.cbegin(), current.cend());
        // Removals come first, so an id in both lists ends up a member. From members 1, 2 and 3,
        // removing 2 and 3 and adding 3 and 9 leaves 1 and 3 when 9 is no known user: an id
        // without a name is passed over and the request still succeeds.
        for (int r : removed)
            members.remove(r);
        for (int a : added) {
            if (!m_store->userName(a).isEmpty())
                members.insert(a);
        }
        m_store->setMembers(id, QList<int>(members.cbegin(), members.cend()));
    }
    replyCode(c, 12, 13, code);
}

void StandinIssueProjectDevice::projectsOfUser(StandinConnection* c, MoxIStream& body)
{
    // The id in the request has to be the asker's own. Any other gets the bare NoRight code, with
    // neither the id nor a list behind it.
    const StandinReplyScript s = script(14);
    const int user = userOf(c);
    qint32 id = 0;
    qint32 code = 0;
    if (s.overrideCode)
        code = s.code;
    else if (!body.readInt32(id))
        code = StandinIssueDevice::BadRequest;
    else if (id != user) // one's own projects only
        code = StandinIssueDevice::NoRight;
    reply(c, 14, 15, idListReply(code, id, code == 0 ? m_store->projectsOf(id) : QList<int>()));
}

// ---------------------------------------------------------------------------

StandinCalendarDevice::StandinCalendarDevice(std::shared_ptr<StandinIssueStore> store)
    : StandinScriptedDevice(CalendarDev, std::move(store))
{
}

void StandinCalendarDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // Of the commands below only the list is answered. The three that change a plan show their
    // effect through the pushed notices alone, so a refused one is silent.
    store();
    switch (header.msgId) {
    case 1:
        list(connection, body);
        break;
    case 3:
        move(connection, body);
        break;
    case 6:
        setEnd(connection, body);
        break;
    case 8:
        unschedule(connection, body);
        break;
    default:
        if (server())
            server()->log(QStringLiteral("#%1: calendar device: unknown command %2").arg(connection->id()).arg(header.msgId));
        break;
    }
}

void StandinCalendarDevice::planChanged(bool issuesChanged)
{
    // Two notices from two devices: 5 under the calendar's number for the plan, and 15 under the
    // issue device's number when the issue itself changed too. The second has to go through that
    // device, as push() always sends under its own.
    push(5);
    if (issuesChanged && server()) {
        if (auto* issues = dynamic_cast<StandinScriptedDevice*>(server()->device(IssueDev)))
            issues->push(15);
    }
}

void StandinCalendarDevice::list(StandinConnection* c, MoxIStream& body)
{
    const StandinReplyScript s = script(1);
    const int user = userOf(c);
    char block[12];
    QList<int> projects, executors;
    using StandinRequestLists::Read;
    // Starts as Short so that a missing header and a list that breaks off take the same way out.
    // The second list is read only when the first was complete, so a first list that is too long
    // keeps its result.
    Read read = Read::Short;
    if (body.readData(block, 12)) {
        read = StandinRequestLists::countedIds(body, &projects);
        if (read == Read::Done)
            read = StandinRequestLists::countedIds(body, &executors);
    }
    if (read == Read::Short) {
        if (server())
            server()->log(QStringLiteral("#%1: calendar list: bad request").arg(c->id()));
        return;
    }
    // The block is sure to be filled here: the reading can only end in Done or TooLong after the
    // header was read. That is also why a list past the cap can be answered with its cookie, while
    // a short request can't.
    const qint32 cookie = qFromLittleEndian<qint32>(block);
    const qint32 offset = qFromLittleEndian<qint32>(block + 4);
    const qint32 pageSize = qFromLittleEndian<qint32>(block + 8);
    if (read == Read::TooLong) {
        reply(c, 1, 2, listHeader(script(1), {StandinIssueDevice::BadRequest, 0, cookie, offset, 0}));
        return;
    }

    const StandinIssueStore& st = *m_store;
    const QSet<int> projectSet = idSet(projects);
    // No executors in the request means all users. Ids without a name are dropped before the total
    // and the page are worked out, so both count known people only.
    QList<int> people = executors.isEmpty() ? st.userIds() : executors;
    people.erase(std::remove_if(people.begin(), people.end(), [&st](int id) { return st.userName(id).isEmpty(); }),
                 people.end());
    const qint32 error = s.overrideCode ? s.code : 0;
    // Pages are counted in people, not in plans: with 30 people, an offset of 25 and a page size
    // of 10, five rows follow, each with all the plans of its person that pass the project filter.
    const int first = qBound(0, offset, people.size());
    const int rows = error ? 0 : qBound(0, pageSize, people.size() - first);

    // Plan row: executor i32, name str, flag u8, count i32, then per issue:
    // id i32, title str, start dt, end dt, end limit dt, project i32,
    // visible u8, editable u8, state i32.
    MoxOStream page;
    for (int i = first; i < first + rows; ++i) {
        const int executor = people.at(i);
        QVector<const StandinIssueStore::Issue*> planned;
        for (int id : st.issueIds()) {
            const StandinIssueStore::Issue* issue = st.issue(id);
            if (issue->plan.planned && issue->executorId == executor
                && (projectSet.isEmpty() || projectSet.contains(issue->projectId)))
                planned.append(issue);
        }
        std::sort(planned.begin(), planned.end(),
                  [](const auto* a, const auto* b) { return a->plan.start < b->plan.start; });
        page.writeInt32(qint32(executor));
        page.writeString(st.userName(executor));
        page.writeInt8(quint8(0));
        page.writeInt32(qint32(planned.size()));
        for (const StandinIssueStore::Issue* issue : planned) {
            // An issue the user has no right on is already in the count written above, so its
            // entry must be written all the same. It goes out with an empty title and with visible
            // and editable at 0, and its planned times still show in the person's row.
            const quint64 rights = st.rightsOf(*issue, user);
            page.writeInt32(issue->id);
            // What the user may not see is not sent.
            page.writeString(rights ? issue->subject : QString());
            page.writeInt64(issue->plan.start);
            page.writeInt64(issue->plan.end);
            page.writeInt64(issue->plan.endLimit);
            page.writeInt32(issue->projectId);
            page.writeInt8(quint8(rights ? 1 : 0));
            page.writeInt8(quint8(rights & 16 && issue->plan.editable ? 1 : 0));
            page.writeInt32(issue->state);
        }
    }
    const QByteArray head = listHeader(s, {error, qint32(people.size()), s.foreignCookie ? cookie + 1 : cookie,
                                           first + s.offsetShift, rows + s.extraCount});
    reply(c, 1, 2, head + bytesOf(page));
}

// Gives the issue only if it is planned, its plan may be changed and the user holds right 16,
// otherwise null without saying why. move() does not use it, since it must also accept an issue
// that has no plan yet.
StandinIssueStore::Issue* StandinCalendarDevice::editablePlan(const StandinConnection* c, qint32 issueId)
{
    StandinIssueStore::Issue* issue = m_store->issue(issueId);
    if (!issue || !issue->plan.planned || !issue->plan.editable || !grants(m_store->rightsOf(*issue, userOf(c)), 16))
        return nullptr;
    return issue;
}

void StandinCalendarDevice::move(StandinConnection* c, MoxIStream& body)
{
    qint32 issueId = 0, executorId = 0;
    qint64 start = 0;
    if (!body.readInt32(issueId) || !body.readInt32(executorId) || !body.readInt64(start) || start <= 0)
        return;
    StandinIssueStore::Issue* issue = m_store->issue(issueId);
    // No answer either way: a refused move changes nothing.
    if (!issue || !grants(m_store->rightsOf(*issue, userOf(c)), 16) || !m_store->isPerson(executorId))
        return;
    if (issue->plan.planned && !issue->plan.editable)
        return;
    // A planned issue keeps its length: 10:00 to 12:30 moved to 14:00 ends at 16:30. A new plan
    // takes the estimate, in seconds, but at least an hour: 1800 gives one hour, 7200 gives two.
    // The estimate is widened before it is multiplied, so a large one does not overflow.
    const qint64 length = issue->plan.planned ? issue->plan.end - issue->plan.start
                                              : qMax<qint64>(3600000, qint64(issue->estimate) * 1000);
    issue->plan.planned = true;
    issue->plan.start = start;
    issue->plan.end = start + length;
    // A limit that the moved plan passes is dropped, 0 meaning none. If it stayed, setEnd() would
    // keep pulling the end back to a time before the one just set.
    if (issue->plan.endLimit && issue->plan.endLimit < issue->plan.end)
        issue->plan.endLimit = 0;
    // Compared before the new executor is written. Only a new executor changes the issue itself,
    // so only then do its updated mark and the issue notice follow; a mere shift in time concerns
    // the calendar alone.
    const bool executorChanged = issue->executorId != executorId;
    issue->executorId = executorId;
    if (executorChanged)
        issue->updated = nowMs();
    planChanged(executorChanged);
}

void StandinCalendarDevice::setEnd(StandinConnection* c, MoxIStream& body)
{
    qint32 issueId = 0;
    qint64 end = 0;
    if (!body.readInt32(issueId) || !body.readInt64(end))
        return;
    StandinIssueStore::Issue* issue = editablePlan(c, issueId);
    if (!issue)
        return;
    // The limit is applied before the check against the start. With a start of 100 and a limit of
    // 500, an end of 900 becomes 500, while 80 is refused because a plan must end after it starts.
    if (issue->plan.endLimit)
        end = qMin(end, issue->plan.endLimit);
    if (end <= issue->plan.start)
        return;
    issue->plan.end = end;
    planChanged(false);
}

void StandinCalendarDevice::unschedule(StandinConnection* c, MoxIStream& body)
{
    qint32 issueId = 0;
    if (!body.readInt32(issueId))
        return;
    StandinIssueStore::Issue* issue = editablePlan(c, issueId);
    if (!issue)
        return;
    // The whole plan goes back to its defaults, its limit included, so a later move() plans the
    // issue afresh by its estimate. Executor and state stay as they are.
    issue->plan = StandinIssueStore::Plan();
    planChanged(false);
}

// ---------------------------------------------------------------------------

void registerStandinIssueDevices(StandinServer* server)
{
    // One store for all three devices, so a change made through one is seen by the others at once;
    // it lives as long as the last of them. Nothing is generated yet: that waits for the first
    // use, which leaves time to set the wanted count.
    auto store = std::make_shared<StandinIssueStore>();
    server->registerDevice(std::make_unique<StandinIssueDevice>(store));
    server->registerDevice(std::make_unique<StandinIssueProjectDevice>(store));
    server->registerDevice(std::make_unique<StandinCalendarDevice>(store));
}

StandinIssueStore* standinIssueStore(StandinServer* server)
{
    // Goes through store(), so the caller gets a filled store even before the first request. Null
    // means no server, or no issue device on it. The store stays the devices' own.
    auto* device = dynamic_cast<StandinIssueDevice*>(server ? server->device(IssueDev) : nullptr);
    return device ? &device->store() : nullptr;
}

void setStandinIssueCount(StandinServer* server, int count, quint32 seed)
{
    auto* device = dynamic_cast<StandinIssueDevice*>(server ? server->device(IssueDev) : nullptr);
    if (!device)
        return;
    StandinIssueStore& store = *device->sharedStore();
    // The wanted values are set first and then generated from at once, even if the store was
    // filled before, unlike store(), which generates only when that has not been done. A negative
    // count is taken as 0.
    store.wantedCount = qMax(0, count);
    store.wantedSeed = seed;
    store.generate(server->data(), store.wantedCount, seed);
}
