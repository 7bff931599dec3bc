/*
 * Accepts sockets, records their messages, hands these to devices by number and owns the table
 * data that devices share. A message goes from a StandinConnection to dispatch, which applies the
 * login rule and calls the device. Row changes go through putRow, putRows and removeRow, which
 * change the data first, then signal what follows from a change of terminals, and last tell the
 * table-data device. The constructor registers the devices before it installs the callbacks of the
 * object trees, and those callbacks look their devices up at each call.
 */
#include "StandinServer.h"

#include "StandinAccountDevices.h"
#include "StandinBranchDevice.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinFileManagerDevice.h"
#include "StandinFileTransferDevice.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinObjectTrees.h"
#include "StandinReachCache.h"
#include "StandinSessionDevices.h"
#include "StandinSettlementsDevice.h"
#include "StandinTableDataDevice.h"
#include "StandinTaskDevice.h"
#include "StandinTerminalReach.h"
#include "StandinTreeDevices.h"
#include "StandinZipDevices.h"
#include "StandinTrmCmdDevice.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"
#include "StandinTrmUserDevice.h"

#include "StaticTableModel.h"
#include "TrmTable.h"

#include <QTcpServer>
#include <QtEndian>
#include <QTcpSocket>

#include <memory>
#include <optional>

// Order counts where one device is handed to another: the log device takes status, so status is
// registered first. The callbacks set at the end run later, when a tree is asked about its nodes.
StandinServer::StandinServer(QObject* parent)
    : QObject(parent)
    , m_tcpServer(new QTcpServer(this))
{
    connect(m_tcpServer, &QTcpServer::newConnection, this, &StandinServer::acceptConnections);
    // Whatever may change what a user reaches lets the kept reach go.
    connect(this, &StandinServer::reachMayHaveChanged, this, [] { StandinReachCache::inputsChanged(); });
    m_tableData = static_cast<StandinTableDataDevice*>(
        registerDevice(std::make_unique<StandinTableDataDevice>(&m_data)));
    m_system = static_cast<StandinSystemDevice*>(registerDevice(std::make_unique<StandinSystemDevice>()));
    m_auth = static_cast<StandinAuthDevice*>(registerDevice(std::make_unique<StandinAuthDevice>(&m_data)));
    m_update = static_cast<StandinUpdateDevice*>(registerDevice(std::make_unique<StandinUpdateDevice>()));
    registerStandinIssueDevices(this);
    auto* status = static_cast<StandinTrmStatusDevice*>(registerDevice(std::make_unique<StandinTrmStatusDevice>(&m_data)));
    auto* log = static_cast<StandinTrmLogDevice*>(registerDevice(std::make_unique<StandinTrmLogDevice>(&m_data, status)));
    registerDevice(std::make_unique<StandinTrmTableDevice>(&m_data));
    registerDevice(std::make_unique<StandinTrmCmdDevice>());
    registerDevice(std::make_unique<StandinTrmUserDevice>(&m_data));
    static_cast<StandinFileManagerDevice*>(registerDevice(std::make_unique<StandinFileManagerDevice>()))->seedDemoFiles();
    registerDevice(std::make_unique<StandinFileTransferDevice>());
    auto* tasks = static_cast<StandinTaskDevice*>(registerDevice(std::make_unique<StandinTaskDevice>(&m_data)));
    // What each of them keeps per terminal follows the terminals' rows.
    connect(this, &StandinServer::terminalAdded, status, &StandinTrmStatusDevice::terminalAdded);
    // Slots run in the order they were connected, so on a removal the status device lets go first,
    // then the log, then the requests.
    connect(this, &StandinServer::terminalRemoved, status, &StandinTrmStatusDevice::terminalRemoved);
    connect(this, &StandinServer::terminalRemoved, log, &StandinTrmLogDevice::terminalRemoved);
    connect(this, &StandinServer::terminalRemoved, this, [tasks](int trmId) { tasks->terminalRemoved(trmId); });
    registerStandinDictionaryDevices(this);
    registerStandinBranchDevice(this);
    registerStandinTreeDevices(this);
    registerStandinZipDevices(this);
    registerStandinAccountDevices(this);
    registerDevice(std::make_unique<StandinSettlementsDevice>());
    registerStandinPayViews(this);
    registerStandinTerminalRows(this);
    // The projects tree shows the issues of the issue store as its "task"
    // nodes, owned by their creators. Looked up per call: the store can be
    // regenerated with another size.
    standinObjectTrees(this)->setIssueSource([this](int projectId) {
        QList<StandinTreeIssue> issues;
        if (StandinIssueStore* store = standinIssueStore(this)) {
            const QList<StandinIssueStore::IssueSummary> summaries = store->issuesOfProject(projectId);
            issues.reserve(summaries.size());
            for (const StandinIssueStore::IssueSummary& summary : summaries) {
                StandinTreeIssue issue;
                issue.id = summary.id;
                issue.title = summary.subject;
                issue.ownerId = summary.creatorId;
                issues.append(issue);
            }
        }
        return issues;
    });
    // The "request" nodes of a project are the service requests of device
    // 11 in it, the newest first: every one, as the tree lists only those
    // its user reads, and a cap met before that filter would hide the older
    // ones a user reads behind newer ones he does not.
    standinObjectTrees(this)->setRequestSource([this](int projectId) {
        QList<StandinTreeIssue> result;
        // Looked up at each call, so a replaced device is picked up; the cast requires that one to
        // be a StandinTaskDevice too. ensureGenerated comes before requests, as the list may not
        // have been made yet.
        auto* tasks = static_cast<StandinTaskDevice*>(device(11));
        tasks->ensureGenerated();
        const QVector<StandinTaskDevice::Request>& all = tasks->requests();
        for (int i = all.size() - 1; i >= 0; --i) {
            const StandinTaskDevice::Request& r = all.at(i);
            if (r.projectId != projectId)
                continue;
            StandinTreeIssue node;
            node.id = r.id;
            // The title takes the first line of the description, at most 80 characters: id 7 with
            // "Printer jam" gives "Заявка 7: Printer jam", and an empty first line gives only
            // "Заявка 7". The id is filled in before the text, so a "%1" typed in the description
            // stays as it is.
            const QString text = r.description.section(QLatin1Char('\n'), 0, 0).left(80);
            node.title = text.isEmpty() ? QStringLiteral("Заявка %1").arg(r.id)
                                        : QStringLiteral("Заявка %1: %2").arg(r.id).arg(text);
            node.ownerId = r.creatorId;
            result.append(node);
        }
        return result;
    });
    // Finds the project a leaf belongs to; 0 stands for an unknown id, an unknown type or a table
    // that is not there.
    standinObjectTrees(this)->setLeafProjectSource([this](const QString& type, int id) {
        if (type == QLatin1String("request")) {
            auto* tasks = static_cast<StandinTaskDevice*>(device(11));
            tasks->ensureGenerated();
            const StandinTaskDevice::Request* r = tasks->request(id);
            return r ? r->projectId : 0;
        }
        if (type == QLatin1String("task")) {
            StandinIssueStore* store = standinIssueStore(this);
            const StandinIssueStore::Issue* issue = store ? store->issue(id) : nullptr;
            return issue ? int(issue->projectId) : 0;
        }
        if (type == QLatin1String("device")) {
            // Every terminal of a project, also those the tree does not list.
            const StaticTableModel* set = m_data.tableSet();
            const TrmTableRow* trm = set && set->trmTableModel ? set->trmTableModel->table()->rowById(id) : nullptr;
            return trm ? int(trm->project_id) : 0;
        }
        return 0;
    });
    // A project's issues, requests and terminals are listed to those who
    // may read them on their own devices (25/11, 11/11 and 7/8 give them),
    // whatever their rights on the project. What the user reaches is worked
    // out once per question, at its first terminal or request.
    standinObjectTrees(this)->setLeafReader([this](int userId) -> StandinObjectTrees::LeafFilter {
        // Shared because the filter may be copied: each copy then sees the reach that the first
        // terminal or request worked out. A question about "task" leaves alone does not pay for
        // it. A filter kept for later questions would go on answering from an old reach.
        auto reach = std::make_shared<std::optional<StandinTerminalReach>>();
        return [this, userId, reach](const StandinObjectTrees::Key& leaf) {
            const auto reachOf = [&]() -> StandinTerminalReach& {
                if (!*reach)
                    reach->emplace(this, userId);
                return **reach;
            };
            if (leaf.first == QLatin1String("request")) {
                auto* tasks = static_cast<StandinTaskDevice*>(device(11));
                tasks->ensureGenerated();
                return tasks->mayRead(leaf.second, reachOf());
            }
            if (leaf.first == QLatin1String("task")) {
                StandinIssueStore* store = standinIssueStore(this);
                const StandinIssueStore::Issue* issue = store ? store->issue(leaf.second) : nullptr;
                return issue && store->rightsOf(*issue, userId) != 0;
            }
            if (leaf.first == QLatin1String("device"))
                return reachOf().reaches(leaf.second);
            return true;
        };
    });
    standinObjectTrees(this)->setIssueMover([this](int issueId, int projectId, int userId) {
        // dynamic_cast gives null both for no device 25 and for one of another class, so either
        // ends in a refusal text.
        auto* issues = dynamic_cast<StandinIssueDevice*>(device(25));
        if (!issues)
            return QStringLiteral("Объект не найден");
        const qint32 code = issues->moveToProject(issueId, projectId, userId);
        // An empty text tells the caller that the issue was moved.
        return code == 0 ? QString() : StandinIssueDevice::refusalText(code);
    });
}

StandinServer::~StandinServer()
{
    // Done while the devices still exist, since dropConnection calls each of them.
    close();
}

bool StandinServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_tcpServer->listen(address, port)) {
        log(QStringLiteral("cannot listen on %1:%2: %3")
                .arg(address.toString())
                .arg(port)
                .arg(m_tcpServer->errorString()));
        return false;
    }
    return true;
}

// Stops new connections first, then drops the open ones. The loop runs over a copy because
// dropConnection takes entries out of m_connections. A second call finds nothing left to drop, so
// close may come before the destructor.
void StandinServer::close()
{
    m_tcpServer->close();
    const QList<StandinConnection*> connections = m_connections;
    for (StandinConnection* c : connections)
        dropConnection(c, QStringLiteral("server stopped"));
}

bool StandinServer::isListening() const
{
    return m_tcpServer->isListening();
}

quint16 StandinServer::serverPort() const
{
    return m_tcpServer->serverPort();
}

QHostAddress StandinServer::serverAddress() const
{
    return m_tcpServer->serverAddress();
}

QString StandinServer::errorString() const
{
    return m_tcpServer->errorString();
}

StandinDevice* StandinServer::registerDevice(std::unique_ptr<StandinDevice> device)
{
    if (!device)
        return nullptr;
    StandinDevice* raw = device.get();
    raw->m_server = this;
    const CommMsgHeader::DevId id = raw->devId();
    // The old device dies at the assignment below, so the plain pointer to the table-data device
    // must go first. Until it is set again, row changes are stored but not pushed.
    if (m_devices.count(id) && m_devices[id].get() == m_tableData)
        m_tableData = nullptr;
    m_devices[id] = std::move(device);
    // Another device may keep other bindings or trees.
    StandinReachCache::inputsChanged();
    return raw;
}

StandinDevice* StandinServer::device(CommMsgHeader::DevId devId) const
{
    // Uses find because operator[] would add an empty entry to the map, and dropConnection calls
    // through each entry.
    auto it = m_devices.find(devId);
    return it == m_devices.end() ? nullptr : it->second.get();
}

void StandinServer::setRequireLogin(bool on)
{
    // Open connections get the new limit at once; otherwise one that has not logged in would keep
    // the small limit after the rule is switched off.
    m_requireLogin = on;
    for (StandinConnection* c : qAsConst(m_connections))
        updateFrameLimit(c);
}

void StandinServer::updateFrameLimit(StandinConnection* connection) const
{
    const bool known = !m_requireLogin || (m_auth && m_auth->isLoggedIn(connection));
    connection->setFrameLimit(known ? CommMsgHeader::MaxMsgSize : StandinConnection::PreLoginFrameLimit);
}

QList<StandinConnection*> StandinServer::connections() const
{
    return m_connections;
}

StandinConnection* StandinServer::connection(int id) const
{
    for (StandinConnection* c : m_connections) {
        if (c->id() == id)
            return c;
    }
    return nullptr;
}

int StandinServer::receivedCount(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId) const
{
    // Counts only what the record still holds, without entries that were trimmed or cleared.
    int n = 0;
    for (const Received& r : m_received) {
        if (r.devId == devId && r.msgId == msgId)
            ++n;
    }
    return n;
}

StandinServer::Received StandinServer::lastReceived(CommMsgHeader::DevId devId,
                                                    CommMsgHeader::MsgId msgId) const
{
    for (auto it = m_received.crbegin(); it != m_received.crend(); ++it) {
        if (it->devId == devId && it->msgId == msgId)
            return *it;
    }
    return {};
}

void StandinServer::log(const QString& text)
{
    emit logLine(text);
}

void StandinServer::acceptConnections()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = m_tcpServer->nextPendingConnection()) {
        auto* connection = new StandinConnection(socket, this);
        m_connections.append(connection);
        updateFrameLimit(connection);
        connect(connection, &StandinConnection::messageReceived, this, &StandinServer::dispatch);
        connect(connection, &StandinConnection::closed, this, &StandinServer::dropConnection);
        log(QStringLiteral("#%1: connected from %2:%3")
                .arg(connection->id())
                .arg(connection->peerAddress().toString())
                .arg(connection->peerPort()));
        emit connectionOpened(connection->id());
    }
}

// Keeps the start of the body and adds its size to m_receivedBytes. That sum must match the bodies
// kept, so each entry trimmed below is subtracted again.
void StandinServer::record(StandinConnection* connection, const CommMsgHeader& header, const MoxFixedBuf& msg)
{
    Received r;
    r.connectionId = connection->id();
    r.devId = header.devId;
    r.msgId = header.msgId;
    const int bodySize = qMax(0, msg.len - CommMsgHeader::Size);
    r.body = QByteArray(msg.constData() + CommMsgHeader::Size, qMin(bodySize, MaxLoggedBody));
    m_receivedBytes += r.body.size();
    m_received.append(r);
    // Trimmed in halves, so that a long-running server pays rarely.
    if (m_received.size() > 2 * m_receivedLimit || m_receivedBytes > MaxRecordedBytes) {
        // With the default limit of 100000 the trim starts at 200001 entries, drops 100001 and
        // keeps the newest 100000. When only the bytes are over, the difference can be negative,
        // hence qMax.
        int drop = qMax(0, m_received.size() - m_receivedLimit);
        for (int i = 0; i < drop; ++i)
            m_receivedBytes -= m_received.at(i).body.size();
        // Goes on until at most 8 MiB of bodies are left, but spares the newest entry. With full
        // bodies of 4096 bytes the 4097th passes 16 MiB; 2049 are dropped and 2048 stay.
        while (m_receivedBytes > MaxRecordedBytes / 2 && drop < m_received.size() - 1) {
            m_receivedBytes -= m_received.at(drop).body.size();
            ++drop;
        }
        m_received.remove(0, drop);
    }
}

void StandinServer::dispatch(StandinConnection* connection, const MoxFixedBuf& msg)
{
    CommMsgHeader header;
    if (!CommMsgHeader::read(msg.constData(), msg.len, header))
        return;
    // Recorded and signalled before the checks below, so received() also shows messages that had
    // no device or were refused before login.
    record(connection, header, msg);
    emit messageReceived(connection->id(), header.devId, header.msgId);
    StandinDevice* device = this->device(header.devId);
    if (!device) {
        log(QStringLiteral("#%1: no device %2 (command %3)").arg(connection->id()).arg(header.devId).arg(header.msgId));
        return;
    }
    // These three must answer before a login, or a client could not log in at all.
    const bool sessionDevice = device == m_system || device == m_auth || device == m_update;
    if (m_requireLogin && !sessionDevice && !(m_auth && m_auth->isLoggedIn(connection))) {
        log(QStringLiteral("#%1: device %2 refused before login").arg(connection->id()).arg(header.devId));
        return;
    }
    // The stream starts after the header, so a device sees the body alone. It takes a non-const
    // pointer, but the message is const and devices should only read it.
    MoxIStream body(const_cast<MoxFixedBuf*>(&msg), CommMsgHeader::Size);
    device->handle(connection, header, body);
}

// Ends a connection, whether it closed by itself or the server stops. Taking it out of the list
// doubles as the guard: a second call for the same connection returns at once.
void StandinServer::dropConnection(StandinConnection* connection, const QString& reason)
{
    if (!m_connections.removeOne(connection))
        return;
    // Unhooked before close, so that a closed signal sent by it does not come back here.
    connection->disconnect(this);
    connection->close(reason);
    // Devices are told while the object still exists, so they can clear what they keep under this
    // pointer.
    for (auto& entry : m_devices)
        entry.second->connectionClosed(connection);
    log(QStringLiteral("#%1: closed (%2)").arg(connection->id()).arg(reason));
    emit connectionClosed(connection->id(), reason);
    // Deleted later because this can run inside a signal of the connection itself.
    connection->deleteLater();
}

bool StandinServer::putRow(const QByteArray& table, const QByteArray& rowBytes)
{
    int index = -1;
    // The id is the first field of each table, a little-endian Int32, so the bytes 05 00 00 00
    // give 5. Whether it is new must be asked before m_data.putRow, after which the id is present
    // either way.
    const int id = rowBytes.size() >= 4 ? qFromLittleEndian<qint32>(rowBytes.constData()) : 0;
    const bool newTerminal = table == "Trm" && m_data.indexOfId(table, id) < 0;
    if (!m_data.putRow(table, rowBytes, &index))
        return false;
    // Kept reaches go first, then the devices take in the new terminal, and the push comes last,
    // so clients hear of a row that the devices already know.
    if (table == "Trm")
        emit reachMayHaveChanged();
    if (newTerminal)
        emit terminalAdded(id);
    if (m_tableData)
        m_tableData->tableChanged(table, index);
    return true;
}

bool StandinServer::putRow(const QByteArray& table, const QJsonObject& row, QString* error)
{
    QByteArray bytes;
    // A row that does not encode leaves the table as it was, with the reason in error.
    if (!m_data.encodeRow(table, row, &bytes, error))
        return false;
    return putRow(table, bytes);
}

bool StandinServer::putRows(const QByteArray& table, const QByteArrayList& rows)
{
    // New rows go to the end, so an index at or above the old size marks a new terminal: with 5
    // rows before, index 2 is a change and index 5 an addition. This spares a search by id for
    // each row.
    const int sizeBefore = m_data.table(table) ? m_data.table(table)->size() : 0;
    QVector<int> indexes;
    const bool put = m_data.putRows(table, rows, &indexes);
    // Rows that did go in are announced even when put is false, and the false is still returned at
    // the end.
    if (indexes.isEmpty())
        return put;
    if (table == "Trm") {
        emit reachMayHaveChanged();
        for (int i = 0; i < indexes.size(); ++i) {
            if (indexes.at(i) >= sizeBefore)
                emit terminalAdded(qFromLittleEndian<qint32>(rows.at(i).constData()));
        }
    }
    if (m_tableData)
        m_tableData->rowsChanged(table, indexes);
    return put;
}

bool StandinServer::removeRow(const QByteArray& table, int id)
{
    int index = -1;
    if (!m_data.removeRow(table, id, &index))
        return false;
    // The data has changed by now, so listeners find the terminal already gone from it.
    if (table == "Trm") {
        emit terminalRemoved(id);
        emit reachMayHaveChanged();
    }
    // The row can no longer be looked up, so the device gets its former index, the removal flag
    // and the id.
    if (m_tableData)
        m_tableData->tableChanged(table, index, true, id);
    return true;
}
