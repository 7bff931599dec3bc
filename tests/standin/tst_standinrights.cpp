// What the stand-in refuses to users whose rights do not allow it, over
// loopback with the demo data: each refusal answers with the device's own
// code and leaves everything as it was. Also the demo data the refusals
// rest on (terminals in projects, registration outside the request log)
// and the replies a user gets only part of.
#include "StandinAdministrators.h"
#include "StandinBranchDevice.h"
#include "StandinFileManagerDevice.h"
#include "StandinIssueDevices.h"
#include "StandinLookups.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTaskDevice.h"
#include "StandinTerminalReach.h"
#include "StandinTreeDevices.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmUserDevice.h"
#include "StandinZipDevices.h"

#include "BranchorgTable.h"
#include "ContractTable.h"
#include "GroupTable.h"
#include "IssueProjectTable.h"
#include "JsonHandler.h"
#include "LiabilityTables.h"
#include "OrgTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include "FileNameCases.h"
#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <limits>
#include <memory>

using namespace wire;

namespace {

// Demo people.
const QString Demo = QStringLiteral("demo");               // administrator, user 10
const QString Dispatcher = QStringLiteral("asmirnova");    // user 11
const QString Engineer = QStringLiteral("ikuznetsov");     // user 12
const QString BankSpecialist = QStringLiteral("plebedev"); // user 15
const QString Engineer2 = QStringLiteral("dvolkov");       // user 13
const QString Observer = QStringLiteral("tnovikova");      // user 16
const QString BankSpecialist2 = QStringLiteral("mfedorova"); // user 18

QByteArray loginRequest(const QString& login)
{
    return frame(2, 1, hex("12 00") + text(login) + text(QStringLiteral("demo")));
}

// -1 when the body is too short (no reply came).
qint32 int32At(const QByteArray& body, int offset = 0)
{
    return body.size() >= offset + 4 ? qFromLittleEndian<qint32>(body.constData() + offset) : -1;
}

// Device 26's project row.
QByteArray projectRow(int id, const QString& name)
{
    return le32(id) + hex("00 00") + text(name) + text(QString());
}

// Device 29's file-info record with status 0 and no transfer yet.
QByteArray fileInfo(const QString& remoteName, const QString& sourcePath, const QString& md5, int size,
                    int projectId, int ownerId)
{
    return text(remoteName) + text(sourcePath) + text(md5) + le32(size) + le32(projectId) + le32(ownerId) + le32(0)
        + le64(0) + le32(0) + le32(0);
}

struct FileInfo
{
    QString remoteName, sourcePath, md5;
    qint32 size = 0, projectId = 0, ownerId = 0, status = 0;
    qint64 id = 0;
};

FileInfo readFileInfo(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    FileInfo info;
    qint32 created = 0, modified = 0;
    in.readString(info.remoteName);
    in.readString(info.sourcePath);
    in.readString(info.md5);
    in.readInt32(info.size);
    in.readInt32(info.projectId);
    in.readInt32(info.ownerId);
    in.readInt32(info.status);
    in.readInt64(info.id);
    in.readInt32(created);
    in.readInt32(modified);
    return info;
}

QJsonArray jsonData(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QString error;
    QJsonValue data;
    JsonHandler::parseReply(error, in, data);
    return data.toArray();
}

constexpr quint64 LineField = quint64(3) << 28;

using Key = StandinObjectTrees::Key;

// A tree request: the JSON text of one node.
QByteArray treeRequest(const QJsonObject& node)
{
    return bytes(QJsonDocument(node).toJson(QJsonDocument::Compact));
}

QJsonObject node(const QString& type, int id, quint64 permission = 0, const QJsonArray& children = QJsonArray())
{
    return QJsonObject{{"type", type}, {"id", id}, {"permission", double(permission)}, {"children", children}};
}

// The status of a tree reply ({"status", "data"}); -1 when none came.
int treeStatus(const QByteArray& body)
{
    if (body.size() < 4)
        return -1;
    const QJsonDocument document = QJsonDocument::fromJson(body.mid(4));
    return document.isObject() ? document.object().value("status").toInt(-1) : -1;
}

QJsonObject treeData(const QByteArray& body)
{
    return QJsonDocument::fromJson(body.mid(4)).object().value("data").toObject();
}

// Device 11's new request: type 2 on a terminal for an executor.
QByteArray newRequest(int trmId, int executorId)
{
    return le32(0) + le64(0) + le64(0) + le32(0) + le32(2) + le32(0) + le32(0) + le32(executorId) + le32(trmId)
        + text(QStringLiteral("Не выдаёт наличные")) + text(QString()) + text(QString());
}

// Device 25's issue row: an issue in a project, in a state, for an executor.
QByteArray issueRow(int id, int projectId, int state, int executorId)
{
    return le32(id) + le32(0) + le32(0) + le64(0) + le64(0) + le64(0) + le64(0) + le64(0) + le64(0) + le32(0)
        + le32(projectId) + hex("00") + le32(0) + le32(state) + le32(30) + le32(0) + le32(executorId) + hex("00")
        + text(QStringLiteral("Проверить кассеты")) + text(QString()) + text(QString()) + le64(0) + text(QString());
}

// Device 25's issue row of a new issue in a project.
QByteArray newIssue(int projectId)
{
    return issueRow(0, projectId, 101, 0);
}

// CRC-16/X-25 of an upload chunk, bit by bit.
quint16 chunkCrc(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

QString md5Of(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Device 29's upload chunk (3) of a transfer, or a download acknowledgement
// (9) asking for the chunk at the offset when the data is empty.
QByteArray chunkRecord(qint64 id, int size, int offset, const QByteArray& data = QByteArray())
{
    const quint16 crc = chunkCrc(data);
    return le64(id) + le32(201) + le32(size) + le32(offset) + QByteArray(1, char(crc & 0xFF))
        + QByteArray(1, char(crc >> 8)) + bytes(data);
}

// A chunk record's status, and the byte count of its data; -1 when none came.
qint32 chunkStatus(const QByteArray& body)
{
    return int32At(body, 8);
}

qint32 chunkDataSize(const QByteArray& body)
{
    return int32At(body, 22);
}

} // namespace

class tst_StandinRights : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
        m_files = static_cast<StandinFileManagerDevice*>(m_server->device(29));
        QVERIFY(m_files);
        m_files->putFile(0, 10, QStringLiteral("own"), stored(QStringLiteral("/home/demo/план.txt"), "demo's"));
        m_files->putFile(1, 10, QStringLiteral("shared"), stored(QStringLiteral("/home/demo/отчёт.txt"), "project"));
    }

    void cleanup()
    {
        m_clients.clear();
        m_server.reset();
    }

    // A change the user's rights do not allow gets the device's refusal and
    // changes nothing; the same message from a user with the right goes
    // through.
    void refusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("expected");   // reply code or transfer status

        QTest::newRow("26/3 rename, no rights") << BankSpecialist << "rename project" << 1;
        QTest::newRow("26/3 rename, read only") << Engineer << "rename project" << 1;
        QTest::newRow("26/3 rename, owner") << Demo << "rename project" << 0;
        QTest::newRow("26/5 delete, no rights") << BankSpecialist << "delete project" << 1;
        QTest::newRow("26/5 delete, create only") << Dispatcher << "delete project" << 1;
        QTest::newRow("26/5 delete, owner") << Demo << "delete project" << 0;
        QTest::newRow("29/7 another's own file") << Dispatcher << "download own" << 204;
        QTest::newRow("29/7 one's own file") << Demo << "download own" << 201;
        QTest::newRow("29/1 over another's own file") << Dispatcher << "upload own" << 204;
        QTest::newRow("29/1 over another's own file, no rights") << BankSpecialist << "upload own" << 204;
        QTest::newRow("29/1 over one's own file") << Demo << "upload own" << 201;
        QTest::newRow("29/7 project file, no rights") << BankSpecialist << "download shared" << 204;
        QTest::newRow("29/7 project file, reader") << Dispatcher << "download shared" << 201;
        QTest::newRow("29/1 project file, no write") << Dispatcher << "upload shared" << 204;
        QTest::newRow("29/1 project file, owner") << Demo << "upload shared" << 201;
        QTest::newRow("9/5 delete organisation, read and create") << Dispatcher << "delete org" << 3;
        QTest::newRow("9/5 delete organisation, no rights") << BankSpecialist << "delete org" << 3;
        QTest::newRow("9/5 delete organisation, administrator") << Demo << "delete org 4" << 0;
        QTest::newRow("5/1 set offline, no wdTrmCmd") << BankSpecialist << "set offline" << 3;
        QTest::newRow("5/1 set offline, engineer") << Engineer << "set offline" << 0;
        QTest::newRow("22/5 add vendor, no zipEdit") << BankSpecialist << "add vendor" << 3;
        QTest::newRow("22/5 add vendor, administrator") << Demo << "add vendor" << 0;

        // The administrators' team is the administrators': a dispatcher
        // cannot hand herself rights on it and on demo, commit them and set
        // demo's password (8/9 answers 3).
        QTest::newRow("32/11 take over the administrator") << Dispatcher << "take over demo" << 3;
        QTest::newRow("32/11 rights, write within what one holds") << Engineer << "grant on project 101" << 0;
        QTest::newRow("32/11 rights, write passing on ownership") << Engineer << "grant owner on project 101" << 3010;
        QTest::newRow("32/11 rights, owner") << Demo << "grant on project 1" << 0;
        // Leaving a team takes only oneself out.
        QTest::newRow("31/11 take another out of a team, create only") << Observer << "take demo out" << 3010;
        QTest::newRow("31/11 take another out of a team, dispatcher") << Dispatcher << "take demo out" << 3010;
        QTest::newRow("31/11 leave one's own team") << Observer << "leave team 7" << 0;
        QTest::newRow("31/11 take another out, administrator") << Demo << "take engineer out" << 0;
        // Projects are added with cfgEdit, as the projects window offers it.
        QTest::newRow("26/1 add project, engineer") << Engineer2 << "add project" << 1;
        QTest::newRow("26/1 add project, observer") << Observer << "add project" << 1;
        QTest::newRow("26/1 add project, bank specialist") << BankSpecialist << "add project" << 1;
        QTest::newRow("26/1 add project, administrator") << Demo << "add project" << 0;
        // A project added before anybody built the trees is its creator's.
        QTest::newRow("26/5 another's new project") << Dispatcher << "delete demo's new project" << 1;
        // Members take cfgEdit and the rights on the project's node.
        QTest::newRow("26/12 members, engineer") << Engineer2 << "remove demo from project 4" << 1;
        QTest::newRow("26/12 members, observer") << Observer << "remove demo from project 1" << 1;
        QTest::newRow("26/12 members, lock only") << Engineer << "add bank specialist to project 3" << 1;
        QTest::newRow("26/12 members, administrator") << Demo << "add bank specialist to project 3" << 0;
        QTest::newRow("26/10 private members, observer") << Observer << "members of project 3" << 1;
        QTest::newRow("26/10 private members, bank specialist") << BankSpecialist << "members of project 3" << 1;
        QTest::newRow("26/10 private members, administrator") << Demo << "members of project 3" << 0;
        // Registration takes the registration right, a terminal the user
        // sees and an executor who may receive requests.
        QTest::newRow("11/1 register, observer") << Observer << "register" << 3;
        QTest::newRow("11/1 register, engineer") << Engineer2 << "register" << 3;
        QTest::newRow("11/1 register, another bank's terminal") << BankSpecialist << "register elsewhere" << 3;
        QTest::newRow("11/1 register for an observer") << Dispatcher << "register for observer" << 3;
        QTest::newRow("11/1 register for an observer, engineer") << Engineer2 << "register for observer" << 3;
        QTest::newRow("11/1 register, dispatcher") << Dispatcher << "register" << 0;
        QTest::newRow("11/1 register, own bank's terminal") << BankSpecialist << "register" << 0;
        // A new issue takes create on the project's node.
        QTest::newRow("25/1 new issue, bank specialist") << BankSpecialist << "new issue in project 1" << 1;
        QTest::newRow("25/1 new issue, another bank specialist") << BankSpecialist2 << "new issue in project 1" << 1;
        QTest::newRow("25/1 new issue, observer") << Observer << "new issue in project 1" << 1;
        QTest::newRow("25/1 new issue, another team's project") << BankSpecialist << "new issue in project 101" << 1;
        QTest::newRow("25/1 new issue, engineer's own project") << Engineer << "new issue in project 101" << 0;
        QTest::newRow("25/1 new issue, private project, administrator") << Demo << "new issue in project 3" << 0;

        // Moving an issue by editing it takes create in the new project, as
        // a move in the projects tree does (the engineer's word on project 3
        // is a lock).
        QTest::newRow("25/5 own issue into a locked project") << Engineer << "move own issue to project 3" << 1;
        QTest::newRow("25/5 own issue into another bank's project") << Dispatcher << "move own issue to project 3" << 1;
        QTest::newRow("25/5 own issue into a project one creates in") << Dispatcher << "move own issue to project 1"
                                                                       << 0;
        // Executors are people: not the system accounts, not unknown ids.
        QTest::newRow("25/1 new issue for the system") << Demo << "new issue for 1" << 3;
        QTest::newRow("25/1 new issue for an unknown executor") << Demo << "new issue for 99999" << 3;
        QTest::newRow("25/1 new issue for a person") << Demo << "new issue for 13" << 0;
        QTest::newRow("25/7 step to a system account") << Demo << "step to 5" << 3;
        QTest::newRow("25/7 step to an unknown executor") << Demo << "step to 99999" << 3;
        QTest::newRow("25/7 step to a person") << Demo << "step to 13" << 0;
        QTest::newRow("25/5 edit for a system account") << Demo << "edit for 1" << 3;
        QTest::newRow("25/5 edit for a person") << Demo << "edit for 13" << 0;
        // 33/3 has no answer: -1 is nothing stored, nothing pushed.
        QTest::newRow("33/3 plan for a system account") << Demo << "plan for 2" << -1;
        QTest::newRow("33/3 plan for a person") << Demo << "plan for 13" << 0;
        // Comments are deleted only where one reads the issue.
        QTest::newRow("25/24 own comment, unreadable issue") << BankSpecialist << "delete own comment, unreadable" << 2;
        QTest::newRow("25/24 own comment, readable issue") << Demo << "delete own comment, readable" << 0;
        // Reading the rights takes read; a lock reads nothing.
        QTest::newRow("32/1 rights, lock only") << Engineer << "rights of project 3" << 3010;
        QTest::newRow("32/1 rights, reader") << Engineer << "rights of project 1" << 0;
        // The administrators' group is never refused, locked or not: the
        // dispatcher locks demo out of her project 4 and commits it.
        QTest::newRow("26/3 rename, administrator locked out") << Demo << "locked out: rename project 4" << 0;
        QTest::newRow("25/1 new issue, administrator locked out") << Demo << "locked out: new issue in project 4" << 0;
        QTest::newRow("32/11 lift one's own lock, administrator") << Demo << "locked out: lift the lock" << 0;
        // A file's owner is its sender, and its source names a file.
        QTest::newRow("29/1 project file for another owner") << Engineer << "upload into project 101 as 10" << 204;
        QTest::newRow("29/1 project file as oneself") << Engineer << "upload into project 101 as 12" << 201;
        QTest::newRow("29/1 project file of nobody in particular") << Engineer << "upload into project 101 as 0" << 201;
        QTest::newRow("29/1 source \"..\"") << Demo << "upload from .." << 204;
        QTest::newRow("29/1 source \".\"") << Demo << "upload from ." << 204;
        QTest::newRow("29/1 source ending in \"..\"") << Demo << "upload from C:\\docs\\.." << 204;
        QTest::newRow("29/1 source ending in a separator") << Demo << "upload from h.txt/" << 204;
        QTest::newRow("29/1 source a drive alone") << Demo << "upload from C:" << 204;
        QTest::newRow("29/1 source empty") << Demo << "upload from " << 204;
        QTest::newRow("29/1 source drive-relative") << Demo << "upload from C:dir" << 201;
        // Rights are handed out only with write on the node, even a right
        // one holds, and a lock.
        QTest::newRow("32/11 rights, reader handing on read") << Observer << "hand 2 on project 1" << 3010;
        QTest::newRow("32/11 rights, reader locking") << Observer << "hand 1 on project 1" << 3010;
        QTest::newRow("32/11 rights, writer locking") << Engineer << "hand 1 on project 101" << 0;
        // Leaving takes a member out of a team he is in.
        QTest::newRow("31/11 leave a team one is not in") << Observer << "leave team 1" << 3004;
        // Members change with cfgEdit and write, not read and create alone.
        QTest::newRow("26/12 members, cfgEdit, read and create") << Dispatcher << "cfgEdit: remove demo from project 1"
                                                                  << 1;
        QTest::newRow("26/12 members, cfgEdit and write") << Dispatcher << "cfgEdit: remove demo from project 4" << 0;
        // Rights changes count the committed rights of whoever commits: a
        // change one has set and not committed grants nothing, a right lost
        // before the commit stops what was set with it, and a new login on
        // the connection finds nothing set (its commit changes nothing).
        QTest::newRow("32/11 rights through one's own uncommitted change")
            << Dispatcher << "grant through an uncommitted change" << 3010;
        QTest::newRow("32/11 commit after the right was taken") << Engineer2 << "commit after losing write" << 3010;
        QTest::newRow("32/11 commit after a refused login") << Demo << "commit after a refused login" << 0;
        QTest::newRow("32/11 commit after a login as another user") << Demo << "commit as another user" << 0;
        // A step takes a request its sender sees; handing a new request to
        // another executor takes the assign right.
        QTest::newRow("11/5 take a request one does not see") << Engineer2 << "take unseen request" << 1;
        QTest::newRow("11/5 take a request one sees") << Engineer2 << "take seen request" << 0;
        QTest::newRow("11/1 register for an engineer, no assign") << BankSpecialist << "register for engineer" << 3;
        QTest::newRow("11/1 register for an engineer, dispatcher") << Dispatcher << "register for engineer" << 0;
    }

    void refusals()
    {
        QFETCH(QString, login);
        QFETCH(QString, what);
        QFETCH(int, expected);
        int newProject = 0;
        if (what == QLatin1String("delete demo's new project")) {
            // Before anything builds the trees.
            QVERIFY(!standinObjectTrees(m_server.get())->isBuilt());
            RawClient* demo = loggedIn(Demo);
            QVERIFY(demo);
            demo->send(frame(26, 1, projectRow(0, QStringLiteral("Проект демо"))));
            QCOMPARE(int32At(reply(*demo, 26, 2).body), 0);
            newProject = m_server->data().tableSet()->issueProjectTableModel->table()->rows().last()->id;
        }
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        StandinIssueStore* store = standinIssueStore(m_server.get());
        if (what.startsWith(QLatin1String("locked out:"))) {
            // The dispatcher may write her project 4, so she may lock.
            RawClient* dispatcher = loggedIn(Dispatcher);
            QVERIFY(dispatcher);
            dispatcher->send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 10, 1)}))));
            dispatcher->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(*dispatcher, 32, 12) == 2; }, 20000));
            QCOMPARE(treeStatus(frameAt(*dispatcher, 32, 12, 0).body), 0);
            QCOMPARE(trees->directWord(Key("user", 10), Key("project", 4)), quint64(1));
        } else if (what.startsWith(QLatin1String("cfgEdit:"))) {
            // The dispatchers given cfgEdit, as an administrator may on
            // the groups device.
            auto* groups = m_server->data().tableSet()->groupTableModel->table();
            GroupTableRow* dispatchers = groups->rowById(10);
            QVERIFY(dispatchers);
            dispatchers->masks[0] |= 0x2;
        }
        RawClient* signedIn = loggedIn(login);
        QVERIFY(signedIn);
        RawClient& client = *signedIn;
        const int userId = m_server->data().account(login)->userId;
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        m_trmId = status->terminalIds().value(0);
        QVERIFY(status->setState(m_trmId, quint64(1) << 28));   // online
        const Snapshot before = snapshot();
        int got = -1;
        // Accepted, yet nothing may change; or what changed is checked in place.
        bool changesNothing = false;
        bool checkedInPlace = false;
        if (what == QLatin1String("rename project")) {
            client.send(frame(26, 3, projectRow(1, QStringLiteral("Переименован"))));
            got = int32At(reply(client, 26, 4).body);
        } else if (what == QLatin1String("delete project")) {
            client.send(frame(26, 5, le32(5)));
            got = int32At(reply(client, 26, 6).body);
        } else if (what == QLatin1String("download own") || what == QLatin1String("download shared")) {
            const bool own = what == QLatin1String("download own");
            client.send(frame(29, 7, fileInfo(own ? "own" : "shared", QString(), QString(), 0, own ? 0 : 1, 10)));
            const FileInfo answer = readFileInfo(reply(client, 29, 8).body);
            got = answer.status;
            // Where demo kept the file is demo's alone.
            if (login != Demo)
                QVERIFY2(!answer.sourcePath.contains(QLatin1String("/home/demo")), qPrintable(answer.sourcePath));
        } else if (what == QLatin1String("upload own") || what == QLatin1String("upload shared")) {
            const bool own = what == QLatin1String("upload own");
            const QByteArray content("overwritten");
            const QString md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
            client.send(frame(29, 1, fileInfo(own ? "own" : "shared", "/tmp/x.txt", md5, content.size(),
                                              own ? 0 : 1, 10)));
            got = readFileInfo(reply(client, 29, 2).body).status;
        } else if (what.startsWith(QLatin1String("delete org"))) {
            // Organisation 1 holds the administrators' team, which stays.
            client.send(frame(9, 5, le32(what == QLatin1String("delete org 4") ? 4 : 1)));
            got = int32At(reply(client, 9, 6).body);
        } else if (what == QLatin1String("set offline")) {
            client.send(frame(5, 1, le32(8) + le32(m_trmId) + le32(20005)));
            const QByteArray body = reply(client, 5, 2).body;
            QCOMPARE(body.left(12), QByteArray(le32(12) + le32(m_trmId) + le32(20005)));
            got = int32At(body, 12);
        } else if (what == QLatin1String("add vendor")) {
            client.send(frame(22, 5, le32(0) + text(QStringLiteral("Новый производитель"))));
            got = int32At(reply(client, 22, 6).body);
        } else if (what == QLatin1String("take over demo")) {
            const QJsonArray self{node("user", 11, 32)};
            client.send(frame(32, 11, treeRequest(node("team", 1, 0, self))));
            client.send(frame(32, 11, treeRequest(node("user", 10, 0, self))));
            client.send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            client.send(frame(8, 9, le32(10) + text(QString()) + text(QStringLiteral("взлом"))));
            got = int32At(reply(client, 8, 10).body);
            QCOMPARE(replies(client, 32, 12), 3);
        } else if (what.startsWith(QLatin1String("grant on project"))
                   || what.startsWith(QLatin1String("grant owner on project"))) {
            const int project = what.section(QLatin1Char(' '), -1).toInt();
            const quint64 word = what.startsWith(QLatin1String("grant owner")) ? 32 : 2 | 4;
            client.send(frame(32, 11, treeRequest(node("project", project, 0, {node("user", 15, word)}))));
            client.send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 2; }, 20000));
            got = treeStatus(frameAt(client, 32, 12, 0).body);
        } else if (what == QLatin1String("take demo out") || what == QLatin1String("leave team 7")
                   || what == QLatin1String("take engineer out")) {
            const Key leaving = what == QLatin1String("take demo out") ? Key("user", 10)
                : what == QLatin1String("leave team 7")                 ? Key("user", 16)
                                                                        : Key("user", 12);
            const Key team = what == QLatin1String("take demo out") ? Key("team", 1)
                : what == QLatin1String("leave team 7")              ? Key("team", 7)
                                                                     : Key("team", 4);
            const QJsonArray items{node(QString(), 0), node(leaving.first, leaving.second),
                                   node(team.first, team.second)};
            client.send(frame(31, 11, treeRequest(node(QString(), 0, 0, items))));
            got = treeStatus(reply(client, 31, 12).body);
        } else if (what == QLatin1String("add project")) {
            client.send(frame(26, 1, projectRow(0, QStringLiteral("Свой проект"))));
            got = int32At(reply(client, 26, 2).body);
        } else if (what == QLatin1String("delete demo's new project")) {
            client.send(frame(26, 5, le32(newProject)));
            got = int32At(reply(client, 26, 6).body);
        } else if (what.startsWith(QLatin1String("remove demo from project"))) {
            const int project = what.section(QLatin1Char(' '), -1).toInt();
            QVERIFY(standinIssueStore(m_server.get())->isMember(project, 10));
            client.send(frame(26, 12, le32(project) + le32(10) + le32(0) + le32(0)));
            got = int32At(reply(client, 26, 13).body);
        } else if (what == QLatin1String("add bank specialist to project 3")) {
            // One of the bank specialists the project does not have yet.
            StandinIssueStore* store = standinIssueStore(m_server.get());
            int added = 0;
            for (int id : {15, 18, 29, 30, 31}) {
                if (!added && !store->isMember(3, id))
                    added = id;
            }
            QVERIFY(added != 0);
            client.send(frame(26, 12, le32(3) + le32(0) + le32(added) + le32(0)));
            got = int32At(reply(client, 26, 13).body);
        } else if (what == QLatin1String("members of project 3")) {
            client.send(frame(26, 10, le32(3)));
            const QByteArray body = reply(client, 26, 11).body;
            got = int32At(body);
            if (got != 0)
                QCOMPARE(body.size(), 4);
        } else if (what.startsWith(QLatin1String("register"))) {
            // A terminal of the user's own bank for bank specialists, of
            // another bank when asked.
            const int org = m_server->data().tableSet()->userTableModel->table()->rowById(15)->orgId;
            int trmId = 0;
            for (const TrmTableRow* trm : m_server->data().tableSet()->trmTableModel->table()->rows()) {
                if ((trm->orgId == org) != (what == QLatin1String("register elsewhere"))) {
                    trmId = trm->id;
                    break;
                }
            }
            QVERIFY(trmId != 0);
            const int executor = what == QLatin1String("register for observer") ? 16
                : what == QLatin1String("register for engineer")                 ? 13
                                                                                 : 1;
            client.send(frame(11, 1, newRequest(trmId, executor)));
            got = int32At(reply(client, 11, 2).body);
        } else if (what.startsWith(QLatin1String("new issue in project"))) {
            client.send(frame(25, 1, newIssue(what.section(QLatin1Char(' '), -1).toInt())));
            got = int32At(reply(client, 25, 2).body);
        } else if (what.startsWith(QLatin1String("move own issue to project"))) {
            const int project = what.section(QLatin1Char(' '), -1).toInt();
            const StandinIssueStore::Issue* issue = firstIssue([&](const StandinIssueStore::Issue& i) {
                return i.creatorId == userId && i.projectId != project;
            });
            QVERIFY(issue);
            if (expected != 0) {
                // The projects tree refuses the same move.
                const QJsonArray items{node("project", project), node("task", issue->id),
                                       node("project", issue->projectId)};
                client.send(frame(30, 11, treeRequest(node(QString(), 0, 0, items))));
                QCOMPARE(treeStatus(reply(client, 30, 12).body), 3010);
            }
            client.send(frame(25, 5, issueRow(issue->id, project, issue->state, issue->executorId)));
            got = int32At(reply(client, 25, 6).body);
        } else if (what.startsWith(QLatin1String("new issue for"))) {
            client.send(frame(25, 1, issueRow(0, 1, 101, what.section(QLatin1Char(' '), -1).toInt())));
            got = int32At(reply(client, 25, 2).body);
        } else if (what.startsWith(QLatin1String("step to")) || what.startsWith(QLatin1String("edit for"))
                   || what.startsWith(QLatin1String("plan for"))) {
            const int executor = what.section(QLatin1Char(' '), -1).toInt();
            const StandinIssueStore::Issue* issue = firstIssue([&](const StandinIssueStore::Issue& i) {
                return i.creatorId == userId && i.executorId != executor && (!i.plan.planned || i.plan.editable);
            });
            QVERIFY(issue);
            const int id = issue->id;
            if (what.startsWith(QLatin1String("step to"))) {
                client.send(frame(25, 7, le64(0) + issueRow(id, issue->projectId, 300, executor)));
                got = int32At(reply(client, 25, 8).body);
            } else if (what.startsWith(QLatin1String("edit for"))) {
                client.send(frame(25, 5, issueRow(id, issue->projectId, issue->state, executor)));
                got = int32At(reply(client, 25, 6).body);
            } else {
                // No answer: the issue read after it tells the move was
                // handled; a move done pushes the plan's change first.
                client.send(frame(33, 3, le32(id) + le32(executor) + le64(QDateTime::currentMSecsSinceEpoch())));
                client.send(frame(25, 11, le32(id)));
                QCOMPARE(int32At(reply(client, 25, 12).body), 0);
                got = replies(client, 33, 5) > 0 ? 0 : -1;
            }
        } else if (what.startsWith(QLatin1String("delete own comment"))) {
            const bool readable = what.endsWith(QLatin1String(", readable"));
            int commentId = 0;
            firstIssue([&](const StandinIssueStore::Issue& i) {
                if ((store->rightsOf(i, userId) != 0) != readable)
                    return false;
                for (const StandinIssueStore::Step& step : i.steps) {
                    if (step.code == 2 && step.authorId == userId)
                        commentId = step.id;
                }
                return commentId != 0;
            });
            QVERIFY(commentId != 0);
            client.send(frame(25, 24, le32(commentId)));
            got = int32At(reply(client, 25, 25).body);
        } else if (what.startsWith(QLatin1String("rights of project"))) {
            const int project = what.section(QLatin1Char(' '), -1).toInt();
            QJsonObject request = node(QString(), 0);
            request.insert("owner_id", project);
            request.insert("owner_name", "project");
            client.send(frame(32, 1, treeRequest(request)));
            got = treeStatus(reply(client, 32, 2).body);
        } else if (what.startsWith(QLatin1String("locked out:"))) {
            if (what.endsWith(QLatin1String("rename project 4"))) {
                client.send(frame(26, 3, projectRow(4, QStringLiteral("Переименован"))));
                got = int32At(reply(client, 26, 4).body);
            } else if (what.endsWith(QLatin1String("new issue in project 4"))) {
                client.send(frame(25, 1, newIssue(4)));
                got = int32At(reply(client, 25, 2).body);
            } else {
                client.send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 10, 0)}))));
                client.send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
                QVERIFY(waitFor([&] { return replies(client, 32, 12) == 2; }, 20000));
                got = treeStatus(frameAt(client, 32, 12, 0).body);
                QCOMPARE(trees->directWord(Key("user", 10), Key("project", 4)), quint64(got == 0 ? 0 : 1));
            }
        } else if (what.startsWith(QLatin1String("upload into project")) || what.startsWith(QLatin1String("upload from"))) {
            const bool into = what.startsWith(QLatin1String("upload into project"));
            const QByteArray content("Акт");
            const QString md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
            const QString source = into ? QStringLiteral("/tmp/акт.txt") : what.mid(QStringLiteral("upload from ").size());
            client.send(frame(29, 1, fileInfo(into ? "акт" : "shared", source, md5, content.size(), into ? 101 : 1,
                                              into ? what.section(QLatin1Char(' '), -1).toInt() : 10)));
            got = readFileInfo(reply(client, 29, 2).body).status;
        } else if (what.startsWith(QLatin1String("hand"))) {
            const quint64 word = what.section(QLatin1Char(' '), 1, 1).toULongLong();
            const int project = what.section(QLatin1Char(' '), -1).toInt();
            client.send(frame(32, 11, treeRequest(node("project", project, 0, {node("user", 15, word)}))));
            client.send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 2; }, 20000));
            got = treeStatus(frameAt(client, 32, 12, 0).body);
        } else if (what == QLatin1String("leave team 1")) {
            QVERIFY(!trees->object(Key("user", userId))->parents.contains(Key("team", 1)));
            const QJsonArray items{node(QString(), 0), node("user", userId), node("team", 1)};
            client.send(frame(31, 11, treeRequest(node(QString(), 0, 0, items))));
            got = treeStatus(reply(client, 31, 12).body);
        } else if (what.startsWith(QLatin1String("cfgEdit: remove demo from project"))) {
            const int project = what.section(QLatin1Char(' '), -1).toInt();
            QVERIFY(store->isMember(project, 10));
            client.send(frame(26, 12, le32(project) + le32(10) + le32(0) + le32(0)));
            got = int32At(reply(client, 26, 13).body);
        } else if (what == QLatin1String("grant through an uncommitted change")) {
            // She owns project 2; its sub-project 103 is demo's, where her
            // team only reads. Her team's ownership of project 2, set and
            // not committed, would give her write there.
            client.send(frame(32, 11, treeRequest(node("project", 2, 0, {node("team", 2, 32)}))));
            client.send(frame(32, 11, treeRequest(node("project", 103, 0, {node("user", 15, 2)}))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 2; }, 20000));
            QCOMPARE(treeStatus(frameAt(client, 32, 12, 0).body), 0);
            got = treeStatus(frameAt(client, 32, 12, 1).body);
        } else if (what == QLatin1String("commit after losing write")) {
            // The dispatcher, owner of project 4, gives the engineer write on
            // it; he sets read there for another engineer; she takes his
            // write back before he commits.
            RawClient* owner = loggedIn(Dispatcher);
            QVERIFY(owner);
            owner->send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 13, 2 | 16)}))));
            owner->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(*owner, 32, 12) == 2; }, 20000));
            QCOMPARE(treeStatus(frameAt(*owner, 32, 12, 1).body), 0);
            client.send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 12, 2)}))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 1; }, 20000));
            QCOMPARE(treeStatus(frameAt(client, 32, 12, 0).body), 0);
            owner->send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 13, 0)}))));
            owner->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(*owner, 32, 12) == 4; }, 20000));
            QCOMPARE(treeStatus(frameAt(*owner, 32, 12, 3).body), 0);
            client.send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 2; }, 20000));
            got = treeStatus(frameAt(client, 32, 12, 1).body);
        } else if (what == QLatin1String("commit after a refused login") || what == QLatin1String("commit as another user")) {
            // Demo sets read on project 1 for the bank specialist, then the
            // connection logs in again before the commit.
            client.send(frame(32, 11, treeRequest(node("project", 1, 0, {node("user", 15, 2)}))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 1; }, 20000));
            QCOMPARE(treeStatus(frameAt(client, 32, 12, 0).body), 0);
            if (what == QLatin1String("commit after a refused login")) {
                client.send(frame(2, 1, hex("12 00") + text(Demo) + text(QStringLiteral("неверный"))));
                QVERIFY(waitFor([&] { return replies(client, 2, 3) == 1; }, 20000));
                client.send(loginRequest(Demo));
            } else {
                client.send(loginRequest(BankSpecialist));
            }
            QVERIFY(waitFor([&] { return replies(client, 2, 2) == 2; }, 20000));
            client.send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(client, 32, 12) == 2; }, 20000));
            got = treeStatus(frameAt(client, 32, 12, 1).body);
            changesNothing = true;
        } else if (what == QLatin1String("take unseen request") || what == QLatin1String("take seen request")) {
            // A registered request nobody has yet, on a terminal the engineer
            // reaches or not; he assigns it to himself.
            auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
            tasks->ensureGenerated();
            StandinTerminalReach reach(m_server.get(), 13);
            const bool seen = what == QLatin1String("take seen request");
            int requestId = 0;
            for (const StandinTaskDevice::Request& r : tasks->requests()) {
                if (!requestId && r.state == 100 && r.creatorId != 13 && r.executorId != 13
                    && reach.reaches(r.trmId) == seen)
                    requestId = r.id;
            }
            QVERIFY(requestId != 0);
            const StandinTaskDevice::Request old = *tasks->request(requestId);
            client.send(frame(11, 5, le32(13) + le32(0) + le64(0) + le64(0) + le64(0) + le32(requestId) + le32(200)
                                         + le32(13) + text(QStringLiteral("Беру")) + text(QString()) + text(QString())));
            got = int32At(reply(client, 11, 6).body);
            const StandinTaskDevice::Request* now = tasks->request(requestId);
            QCOMPARE(now->executorId, seen ? 13 : old.executorId);
            QCOMPARE(now->state, seen ? 200 : old.state);
            QCOMPARE(now->log.size(), old.log.size() + (seen ? 1 : 0));
            checkedInPlace = true;
        }
        QCOMPARE(got, expected);
        const Snapshot after = snapshot();
        const bool refused = expected != 0 && expected != 201;
        const bool readOnly = what.startsWith(QLatin1String("download")) || what.startsWith(QLatin1String("upload"))
            || what.startsWith(QLatin1String("members of")) || what.startsWith(QLatin1String("rights of"))
            // The administrator's word is the same with the lock and without.
            || what == QLatin1String("locked out: lift the lock");
        if (refused || changesNothing)
            QVERIFY(after == before);
        else
            QVERIFY(after != before || readOnly || checkedInPlace);
        QCOMPARE(m_server->data().account(Demo)->password.matches(QStringLiteral("demo")), true);
    }

    // The commit weighs every right of a change against what its sender
    // may hand out then: a right he lost since he set it stops the change,
    // though he may still hand out others. The dispatcher, owner of
    // project 4, gives the engineer read, create and write there; he sets a
    // word for another engineer; she takes his create back; he commits.
    void commitWeighsEveryRight_data()
    {
        QTest::addColumn<quint64>("word");
        QTest::addColumn<int>("status");
        QTest::newRow("read, still his to hand out") << quint64(StandinObjectTrees::Read) << 0;
        QTest::newRow("create, lost before the commit")
            << quint64(StandinObjectTrees::Read | StandinObjectTrees::Create) << StandinTreeDevice::StatusRefused;
    }

    void commitWeighsEveryRight()
    {
        QFETCH(quint64, word);
        QFETCH(int, status);
        RawClient* owner = loggedIn(Dispatcher);
        RawClient* engineer = loggedIn(Engineer2);
        QVERIFY(owner && engineer);
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        const Key project("project", 4);
        const quint64 before = trees->directWord(Key("user", 12), project);
        const quint64 writer = StandinObjectTrees::Read | StandinObjectTrees::Write;
        owner->send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 13, writer | StandinObjectTrees::Create)}))));
        owner->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
        QVERIFY(waitFor([&] { return replies(*owner, 32, 12) == 2; }, 20000));
        QCOMPARE(treeStatus(frameAt(*owner, 32, 12, 1).body), 0);
        engineer->send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 12, word)}))));
        QVERIFY(waitFor([&] { return replies(*engineer, 32, 12) == 1; }, 20000));
        QCOMPARE(treeStatus(frameAt(*engineer, 32, 12, 0).body), 0);
        owner->send(frame(32, 11, treeRequest(node("project", 4, 0, {node("user", 13, writer)}))));
        owner->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
        QVERIFY(waitFor([&] { return replies(*owner, 32, 12) == 4; }, 20000));
        QCOMPARE(treeStatus(frameAt(*owner, 32, 12, 3).body), 0);
        // He still writes the project, and creates in it no more.
        const quint64 held = trees->effectiveWord(Key("user", 13), project, 0);
        QVERIFY(held & StandinObjectTrees::Write);
        QVERIFY(!(held & StandinObjectTrees::Create));

        engineer->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
        QVERIFY(waitFor([&] { return replies(*engineer, 32, 12) == 2; }, 20000));
        QCOMPARE(treeStatus(frameAt(*engineer, 32, 12, 1).body), status);
        QCOMPARE(trees->directWord(Key("user", 12), project), status == 0 ? word : before);
    }

    // What a refused rights change set aside counts for nothing, also on
    // the connection that set it; once committed it counts.
    void pendingRightsGrantNothing_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("pending") << false;
        QTest::newRow("committed") << true;
    }

    void pendingRightsGrantNothing()
    {
        QFETCH(bool, commit);
        // The dispatcher owns project 2; its sub-project 103 is demo's.
        RawClient* client = loggedIn(Dispatcher);
        QVERIFY(client);
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        QCOMPARE(trees->object(Key("project", 2))->ownerId, 11);
        QCOMPARE(trees->object(Key("project", 103))->ownerId, 10);
        client->send(frame(32, 11, treeRequest(node("project", 2, 0, {node("team", 2, 32)}))));
        if (commit)
            client->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
        QVERIFY(waitFor([&] { return replies(*client, 32, 12) == (commit ? 2 : 1); }, 20000));
        QCOMPARE(treeStatus(frameAt(*client, 32, 12, 0).body), 0);
        QCOMPARE(trees->hasPending(quintptr(connectionOf(11))), !commit);

        // Write on the sub-project, through her team's word on project 2.
        QCOMPARE(standinUserHolds(m_server.get(), connectionOf(11), Key("project", 103), StandinObjectTrees::Write),
                 commit);
        client->send(frame(30, 3, treeRequest(QJsonObject{{"type", "project"}, {"id", 103},
                                                          {"title", QStringLiteral("Новое имя")}, {"desc", ""}})));
        QCOMPARE(treeStatus(reply(*client, 30, 4).body), commit ? 0 : 3010);
        QCOMPARE(trees->object(Key("project", 103))->title == QStringLiteral("Новое имя"), commit);
        // The words the projects tree shows her are the ones checked.
        client->send(frame(30, 1, treeRequest(node("project", 2))));
        const QJsonArray kids = treeData(reply(*client, 30, 2).body).value("children").toArray();
        QCOMPARE(kids.size(), 1);
        QCOMPARE(StandinObjectTrees::grants(quint64(kids.at(0).toObject().value("permission").toDouble()),
                                            StandinObjectTrees::Write),
                 commit);
    }

    // The projects a projects-device user adds hang in the projects tree,
    // their creator's, whether the trees were built before or after; a
    // deleted project takes its node along, and its id is not given again.
    void addedProjectsHaveTheirNodes_data()
    {
        QTest::addColumn<bool>("builtFirst");
        QTest::newRow("trees built first") << true;
        QTest::newRow("trees built later") << false;
    }

    void addedProjectsHaveTheirNodes()
    {
        QFETCH(bool, builtFirst);
        StandinObjectTrees* trees = standinObjectTrees(m_server.get());
        if (builtFirst)
            trees->build(m_server->data());
        RawClient* client = loggedIn(Demo);
        QVERIFY(client);
        client->send(frame(26, 1, projectRow(0, QStringLiteral("Первый новый"))));
        QCOMPARE(int32At(reply(*client, 26, 2).body), 0);
        const int first = m_server->data().tableSet()->issueProjectTableModel->table()->rows().last()->id;
        // Above every project there ever was, the tree's own sub-projects
        // (up to 105) included.
        QCOMPARE(first, 106);
        if (!builtFirst)
            trees->build(m_server->data());
        const StandinObjectTrees::Object* added = trees->object(Key("project", first));
        QVERIFY(added);
        QCOMPARE(added->ownerId, 10);
        QCOMPARE(added->title, QStringLiteral("Первый новый"));
        // Built again from the table, the project stays its creator's.
        trees->build(m_server->data());
        QVERIFY(trees->contains(Key("project", first)));
        QCOMPARE(trees->object(Key("project", first))->ownerId, 10);

        client->send(frame(32, 11, treeRequest(node("project", first, 0, {node("user", 11, 32)}))));
        client->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
        QVERIFY(waitFor([&] { return replies(*client, 32, 12) == 2; }, 20000));
        QCOMPARE(trees->directWord(Key("user", 11), Key("project", first)), quint64(32));
        client->send(frame(26, 5, le32(first)));
        QCOMPARE(int32At(reply(*client, 26, 6).body), 0);
        QVERIFY(!trees->contains(Key("project", first)));

        client->send(frame(26, 1, projectRow(0, QStringLiteral("Второй новый"))));
        QVERIFY(waitFor([&] { return replies(*client, 26, 2) == 2; }, 20000));
        const int second = m_server->data().tableSet()->issueProjectTableModel->table()->rows().last()->id;
        QCOMPARE(second, first + 1);
        QVERIFY(!trees->contains(Key("project", first)));
        QVERIFY(trees->contains(Key("project", second)));
        QCOMPARE(trees->object(Key("project", second))->ownerId, 10);
        // Nothing of the deleted project's rights carries over.
        QCOMPARE(trees->effectiveWord(Key("user", 11), Key("project", second), 0), quint64(0));
    }

    // A project added on the projects device never takes the id of a
    // project made in the projects tree: here the tree's next id and the
    // table's meet, once an issue in a tree project took that project into
    // the issue store.
    void addedProjectsMissTreeProjects()
    {
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        RawClient* client = loggedIn(Demo);
        QVERIFY(client);
        // The n-th project made in the tree, at the top.
        const auto create = [&](int n) {
            QJsonObject request = node("project", 0);
            request.insert("title", QStringLiteral("Проект дерева %1").arg(n));
            client->send(frame(30, 6, treeRequest(request)));
            return waitFor([&] { return replies(*client, 30, 7) == n; }, 20000)
                && treeStatus(frameAt(*client, 30, 7, n - 1).body) == 0;
        };
        QVERIFY(create(1));
        const int first = trees->keysOfType(QStringLiteral("project")).last().second;
        QCOMPARE(trees->object(Key("project", first))->title, QStringLiteral("Проект дерева 1"));
        client->send(frame(25, 1, newIssue(first)));
        QCOMPARE(int32At(reply(*client, 25, 2).body), 0);
        QVERIFY(create(2));
        const int second = trees->keysOfType(QStringLiteral("project")).last().second;
        QCOMPARE(second, first + 1);

        client->send(frame(26, 1, projectRow(0, QStringLiteral("Проект таблицы"))));
        QCOMPARE(int32At(reply(*client, 26, 2).body), 0);
        const int added = m_server->data().tableSet()->issueProjectTableModel->table()->rows().last()->id;
        QVERIFY2(added != first && added != second, qPrintable(QString::number(added)));
        QCOMPARE(trees->object(Key("project", added))->title, QStringLiteral("Проект таблицы"));
        QCOMPARE(trees->object(Key("project", second))->title, QStringLiteral("Проект дерева 2"));
    }

    // A project's issues and requests are listed in the projects tree only
    // to users who may read them, as 25/11 and 11/11 answer.
    void leavesOnlyToReaders_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("project");
        QTest::newRow("observer, private project") << Observer << 16 << 3;
        QTest::newRow("observer, public project") << Observer << 16 << 1;
        QTest::newRow("bank specialist") << BankSpecialist << 15 << 1;
        QTest::newRow("bank specialist, own bank's project") << BankSpecialist << 15 << 3;
        QTest::newRow("administrator") << Demo << 10 << 3;
    }

    void leavesOnlyToReaders()
    {
        QFETCH(QString, login);
        QFETCH(int, userId);
        QFETCH(int, project);
        RawClient* client = loggedIn(login);
        QVERIFY(client);
        StandinIssueStore* store = standinIssueStore(m_server.get());
        int readable = 0;
        for (const StandinIssueStore::IssueSummary& issue : store->issuesOfProject(project))
            readable += store->rightsOf(*store->issue(issue.id), userId) != 0;
        client->send(frame(30, 1, treeRequest(QJsonObject{{"type", "project"}, {"id", project},
                                                          {"desc", "task,request"}})));
        const QJsonArray kids = treeData(reply(*client, 30, 2).body).value("children").toArray();
        QList<int> tasks, requests;
        for (const QJsonValue& kid : kids) {
            const QString type = kid.toObject().value("type").toString();
            if (type == QLatin1String("task"))
                tasks.append(kid.toObject().value("id").toInt());
            else if (type == QLatin1String("request"))
                requests.append(kid.toObject().value("id").toInt());
        }
        QCOMPARE(tasks.size(), readable);
        // Each listed leaf its own device gives the user.
        for (int id : tasks)
            client->send(frame(25, 11, le32(id)));
        for (int id : requests)
            client->send(frame(11, 11, le32(id)));
        QVERIFY(waitFor([&] { return replies(*client, 25, 12) == tasks.size() && replies(*client, 11, 12) == requests.size(); },
                        20000));
        for (const Frame& f : client->frames()) {
            if ((f.dev == 25 && f.cmd == 12) || (f.dev == 11 && f.cmd == 12))
                QCOMPARE(int32At(f.body), 0);
        }
    }

    // A real upload over the wire records who uploaded: the one user who
    // is shown where the file came from.
    void uploadRecordsItsUploader()
    {
        // The engineer writes in project 101 through his team.
        RawClient* client = loggedIn(Engineer);
        QVERIFY(client);
        const QByteArray content("Акт проверки диспенсера");
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
        const QString source = QStringLiteral("/home/ikuznetsov/акт.txt");
        client->send(frame(29, 1, fileInfo(QStringLiteral("акт.txt"), source, md5, content.size(), 101, 12)));
        const QByteArray accepted = reply(*client, 29, 2).body;
        QCOMPARE(readFileInfo(accepted).status, 201);
        MoxFixedBuf buf = bufferOf(accepted);
        MoxIStream in(&buf, 0);
        QString text;
        qint32 word = 0;
        qint64 id = 0;
        for (int i = 0; i < 3; ++i)
            in.readString(text);
        for (int i = 0; i < 4; ++i)
            in.readInt32(word);
        QVERIFY(in.readInt64(id));
        client->send(frame(29, 3, le64(id) + le32(201) + le32(content.size()) + le32(0)
                                      + QByteArray(1, char(chunkCrc(content) & 0xFF))
                                      + QByteArray(1, char(chunkCrc(content) >> 8)) + bytes(content)));
        QCOMPARE(int32At(reply(*client, 29, 4).body, 8), 201);
        QTRY_VERIFY_WITH_TIMEOUT(m_files->file(101, 12, QStringLiteral("акт.txt")), 10000);
        const StandinFileManagerDevice::StoredFile* stored = m_files->file(101, 12, QStringLiteral("акт.txt"));
        QCOMPARE(stored->content, content);
        QCOMPARE(stored->uploaderId, 12);
        QCOMPARE(stored->path, source);

        // Downloads show the path to the uploader alone.
        for (const QString& login : {Engineer, Demo}) {
            RawClient* reader = loggedIn(login);
            QVERIFY(reader);
            reader->send(frame(29, 7, fileInfo(QStringLiteral("акт.txt"), QString(), QString(), 0, 101, 12)));
            const FileInfo answer = readFileInfo(reply(*reader, 29, 8).body);
            QCOMPARE(answer.status, 201);
            QCOMPARE(answer.sourcePath.contains(QLatin1String("/home/ikuznetsov")), login == Engineer);
        }
    }

    // The engineer's upload from a path keeps the name the path ends in,
    // and the administrator's download gets that name; a path that ends in
    // no name both systems take is refused and nothing is stored (the same
    // table runs against the client's local names).
    void uploadedNames_data() { addFileNameCases(); }

    void uploadedNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        RawClient* engineer = loggedIn(Engineer);
        QVERIFY(engineer);
        QVERIFY(uploads(*engineer, QStringLiteral("акт"), path) == !name.isEmpty());
        if (name.isEmpty()) {
            QVERIFY(!m_files->file(101, 12, QStringLiteral("акт")));
            return;
        }
        RawClient* demo = loggedIn(Demo);
        QVERIFY(demo);
        demo->send(frame(29, 7, fileInfo(QStringLiteral("акт"), QString(), QString(), 0, 101, 12)));
        const FileInfo shown = readFileInfo(reply(*demo, 29, 8).body);
        QCOMPARE(shown.status, 201);
        QCOMPARE(shown.sourcePath, name);
    }

    // A request that names an object again and again does what naming it
    // once does, every list of every request that takes one: each object
    // counts once, and is looked up once (what a request costs the other
    // sessions is measured by bench_standinfairness).
    void repeatedObjectsCountOnce_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("20/7 users of a terminal") << "20/7";
        QTest::newRow("20/3 terminals of a user") << "20/3";
        QTest::newRow("10/13 users of a branch") << "10/13";
        QTest::newRow("26/12 members of a project") << "26/12";
        QTest::newRow("33/1 the calendar of an executor") << "33/1";
        QTest::newRow("30/8 a project removed") << "30/8";
        QTest::newRow("31/11 a member taken out of a team") << "31/11";
        QTest::newRow("30/11 a project moved") << "30/11";
        QTest::newRow("32/11 a right set") << "32/11";
    }

    void repeatedObjectsCountOnce()
    {
        QFETCH(QString, what);
        using Key = StandinObjectTrees::Key;
        constexpr int Times = 1000;
        const auto times = [](const QByteArray& item) {
            QByteArray all;
            for (int i = 0; i < Times; ++i)
                all += item;
            return all;
        };
        // After the first item (a target), the others again and again.
        const auto repeated = [](const QJsonArray& items, const QJsonArray& first = {}) {
            QJsonArray all = first;
            for (int i = 0; i < Times; ++i) {
                for (const QJsonValue& item : items)
                    all.append(item);
            }
            return all;
        };
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        RawClient* demo = loggedIn(Demo);
        QVERIFY(demo);
        const int trmId = m_server->data().tableSet()->trmTableModel->table()->rows().first()->id;
        // Whatever else the request does, a look-up for each repeat would
        // pass the number of repeats. (Only the administrator is logged in:
        // the reach of the others, worked out anew after a change, looks
        // up every terminal's project.)
        const quint64 lookupsBefore = StandinLookups::total();
        if (what == QLatin1String("20/7") || what == QLatin1String("20/3")) {
            if (what == QLatin1String("20/7"))
                demo->send(frame(20, 7, le32(trmId) + le32(0) + times(le32(15)) + le32(0)));
            else
                demo->send(frame(20, 3, le32(15) + le32(0) + times(le32(trmId)) + le32(0)));
            QCOMPARE(int32At(reply(*demo, 20, what == QLatin1String("20/7") ? 8 : 4).body), 0);
            int bound = 0;
            for (const StandinTrmUserDevice::Binding& b : StandinTrmUserDevice::of(m_server.get())->bindings(trmId))
                bound += b.userId == 15;
            QCOMPARE(bound, 1);
        } else if (what == QLatin1String("10/13")) {
            StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
            const int branchId = m_server->data().tableSet()->branchorgTableModel->table()->rows().first()->id;
            demo->send(frame(10, 13, le32(branchId) + le32(0) + times(le32(15))));
            QCOMPARE(int32At(reply(*demo, 10, 14).body), 0);
            QCOMPARE(branches->usersOf(branchId).count(15), 1);
        } else if (what == QLatin1String("26/12")) {
            // A bank specialist the project does not have yet.
            StandinIssueStore* store = standinIssueStore(m_server.get());
            int added = 0;
            for (int id : {15, 18, 29, 30, 31}) {
                if (!added && !store->isMember(3, id))
                    added = id;
            }
            QVERIFY(added);
            const int before = store->members(3).size();
            demo->send(frame(26, 12, le32(3) + le32(0) + times(le32(added)) + le32(0)));
            QCOMPARE(int32At(reply(*demo, 26, 13).body), 0);
            QCOMPARE(store->members(3).count(added), 1);
            QCOMPARE(store->members(3).size(), before + 1);
        } else if (what == QLatin1String("33/1")) {
            // One row for the executor: total 1 in the list header.
            demo->send(frame(33, 1, le32(12) + le32(77) + le32(0) + le32(1024) + le32(0) + le32(Times)
                                        + times(le32(13))));
            QCOMPARE(int32At(reply(*demo, 33, 2).body, 8), 1);
        } else if (what == QLatin1String("30/8")) {
            demo->send(frame(30, 8, treeRequest(node(QString(), 0, 0, repeated({node("project", 101)})))));
            QCOMPARE(treeStatus(reply(*demo, 30, 9).body), 0);
            QVERIFY(!trees->contains(Key("project", 101)));
        } else if (what == QLatin1String("31/11")) {
            const Key engineer("user", 12);
            QVERIFY(trees->object(engineer)->parents.contains(Key("team", 4)));
            demo->send(frame(31, 11, treeRequest(node(QString(), 0, 0,
                                                      repeated({node("user", 12), node("team", 4)},
                                                               {node(QString(), 0)})))));
            QCOMPARE(treeStatus(reply(*demo, 31, 12).body), 0);
            QVERIFY(!trees->object(engineer)->parents.contains(Key("team", 4)));
        } else if (what == QLatin1String("30/11")) {
            demo->send(frame(30, 11, treeRequest(node(QString(), 0, 0,
                                                      repeated({node("project", 101), node("project", 1)},
                                                               {node("project", 2)})))));
            QCOMPARE(treeStatus(reply(*demo, 30, 12).body), 0);
            QCOMPARE(trees->object(Key("project", 101))->parents, QList<Key>{Key("project", 2)});
            QVERIFY(!trees->object(Key("project", 1))->children.contains(Key("project", 101)));
            QCOMPARE(trees->object(Key("project", 2))->children.count(Key("project", 101)), 1);
        } else if (what == QLatin1String("32/11")) {
            demo->send(frame(32, 11, treeRequest(node("project", 3, 0, repeated({node("user", 15, 2)})))));
            demo->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
            QVERIFY(waitFor([&] { return replies(*demo, 32, 12) == 2; }, 20000));
            QCOMPARE(treeStatus(frameAt(*demo, 32, 12, 1).body), 0);
            QCOMPARE(trees->directWord(Key("user", 15), Key("project", 3)), quint64(2));
        }
        const quint64 lookups = StandinLookups::total() - lookupsBefore;
        QVERIFY2(lookups < quint64(Times / 10), qPrintable(QStringLiteral("%1 look-ups").arg(lookups)));
    }

    // A request about a few terminals reads those terminals' rows, not the
    // whole table: what it costs the other sessions does not grow with the
    // network (measured by bench_standinfairness).
    void namedRowsReadAlone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("17/9 a terminal put on a term") << "17/9";
        QTest::newRow("17/9 a terminal taken off its term") << "17/9 off";
        QTest::newRow("7/3 a terminal edited") << "7/3";
        QTest::newRow("17/7 the terminals on a term") << "17/7";
        QTest::newRow("30/8 a project its terminals name removed") << "30/8";
    }

    void namedRowsReadAlone()
    {
        QFETCH(QString, what);
        const StaticTableModel* set = m_server->data().tableSet();
        const QList<TrmTableRow*>& terminals = set->trmTableModel->table()->rows();
        QVERIFY(terminals.size() > 100);
        RawClient* demo = loggedIn(Demo);
        QVERIFY(demo);
        // A terminal in the organisation of a term's contract, on another
        // term (or on none).
        int termId = 0;
        TrmTableRow terminal;
        for (const LiabilityTableRow* term : set->liabilityTableModel->table()->rows()) {
            const ContractTableRow* contract = set->contractTableModel->table()->rowById(term->contractId);
            for (const TrmTableRow* row : terminals) {
                if (!termId && contract && row->orgId == contract->orgId && row->liabilityId != 0
                    && row->liabilityId != term->id) {
                    termId = term->id;
                    terminal = *row;
                }
            }
        }
        QVERIFY(termId);
        // The project most terminals name.
        QHash<int, int> named;
        for (const TrmTableRow* row : terminals)
            ++named[row->project_id];
        named.remove(0);
        int projectId = 0;
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            if (!projectId || it.value() > named.value(projectId))
                projectId = it.key();
        }
        const quint64 readBefore = StandinLookups::rowsRead();
        // Beside the rows named, those a request reads whole.
        int rewritten = 0;
        if (what == QLatin1String("17/7")) {
            demo->send(frame(17, 7, le32(terminal.liabilityId)));
            const QByteArray body = reply(*demo, 17, 8).body;
            QCOMPARE(int32At(body), 0);
            QVERIFY(body.size() > 12);
        } else if (what == QLatin1String("30/8")) {
            QVERIFY(projectId);
            rewritten = named.value(projectId);
            demo->send(frame(30, 8, treeRequest(node(QString(), 0, 0, {node("project", projectId)}))));
            QCOMPARE(treeStatus(reply(*demo, 30, 9).body), 0);
            for (const TrmTableRow* row : terminals)
                QVERIFY(row->project_id != projectId);
        } else if (what.startsWith(QLatin1String("17/9"))) {
            if (what == QLatin1String("17/9 off"))
                termId = terminal.liabilityId;
            const QByteArray named = le32(terminal.id) + le32(0);
            demo->send(frame(17, 9, le32(termId) + (what == QLatin1String("17/9 off") ? named + le32(0) : le32(0) + named)));
            QCOMPARE(int32At(reply(*demo, 17, 10).body), 0);
            QCOMPARE(set->trmTableModel->table()->rowById(terminal.id)->liabilityId,
                     what == QLatin1String("17/9 off") ? 0 : termId);
        } else {
            terminal.srnum = QStringLiteral("SN-EDITED");
            MoxOStream out;
            terminal.writeDataTo(out);
            demo->send(frame(7, 3, QByteArray(out.buffer()->constData(), out.buffer()->len)));
            QCOMPARE(int32At(reply(*demo, 7, 4).body), 0);
            QCOMPARE(set->trmTableModel->table()->rowById(terminal.id)->srnum, QStringLiteral("SN-EDITED"));
        }
        const quint64 read = StandinLookups::rowsRead() - readBefore;
        QVERIFY2(read < quint64(10 + rewritten),
                 qPrintable(QStringLiteral("%1 rows read of %2 (%3 rewritten)").arg(read).arg(terminals.size()).arg(rewritten)));
    }

    // Somebody is always left who can hand out rights: an account of the
    // administrators' group that logs in, and a member of the
    // administrators' team (directly or in a team below it). Every request
    // that removes or moves users, groups, nodes, projects or organisations
    // is weighed by what it would leave once everything it takes along has
    // gone: a user's node with what hangs only below it, the objects of a
    // user removed without an heir, a node with what hangs only below it.
    // A refusal (the device's own code) changes nothing. "steps" go through
    // first, each with 0: "8/3 admin2" adds a second account of the group,
    // outside the team; the moves put the team or its members elsewhere.
    void lastAdministratorStays_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("expected");

        const QStringList none;
        const QStringList outside{"8/3 admin2"};
        const QStringList second{"8/3 admin2", "31/11 admin2 from nowhere to team 1"};
        // The direct ways, with demo the last administrator.
        for (const char* what : {"8/5 demo out of group 1", "8/7 remove demo", "8/15 remove demo",
                                 "8/15 remove demo, heir user 11", "9/5 organisation 1", "12/5 group 1",
                                 "12/3 group 1"})
            QTest::addRow("%s, the last", what) << none << what << 3;
        for (const char* what : {"31/11 demo from team 1 to nowhere", "31/11 demo from team 1 to team 2",
                                 "31/8 team 1", "30/8 team 1", "31/8 organisation 1", "30/8 organisation 1"})
            QTest::addRow("%s, the last", what) << none << what << 3010;

        // A second account of the group outside the team keeps the group,
        // not the team.
        QTest::newRow("8/15 remove demo, second outside the team") << outside << "8/15 remove demo" << 3;
        QTest::newRow("8/7 remove demo, second outside the team") << outside << "8/7 remove demo" << 3;
        QTest::newRow("31/11 demo leaves team 1, second outside the team")
            << outside << "31/11 demo from team 1 to nowhere" << 3010;
        QTest::newRow("8/5 demo out of group 1, second outside the team")
            << outside << "8/5 demo out of group 1" << 0;

        // A second administrator in both.
        for (const char* what : {"8/5 demo out of group 1", "8/7 remove demo", "8/15 remove demo, heir admin2",
                                 "31/11 demo from team 1 to nowhere", "31/11 demo from team 1 to team 2"})
            QTest::addRow("%s, second administrator", what) << second << what << 0;
        QTest::newRow("31/8 team 1, second administrator") << second << "31/8 team 1" << 3010;
        QTest::newRow("9/5 organisation 1, second administrator") << second << "9/5 organisation 1" << 3;
        // Demo owns team 1: without an heir it goes with him, whoever else
        // is in it.
        QTest::newRow("8/15 remove demo without heir, second administrator") << second << "8/15 remove demo" << 3;

        // Team 1 moved below another node goes with that node, whichever
        // request removes it.
        const QStringList underProject2{"31/11 team 1 from organisation 1 to project 2"};
        QTest::newRow("8/15 owner of the project holding team 1, no heir")
            << underProject2 << "8/15 remove user 11" << 3;
        QTest::newRow("8/15 owner of the project holding team 1, heir")
            << underProject2 << "8/15 remove user 11, heir demo" << 0;
        const QStringList underProject5{"31/11 team 1 from organisation 1 to project 5"};
        QTest::newRow("30/8 project holding team 1") << underProject5 << "30/8 project 5" << 3010;
        QTest::newRow("31/8 project holding team 1") << underProject5 << "31/8 project 5" << 3010;
        QTest::newRow("26/5 project holding team 1") << underProject5 << "26/5 project 5" << 1;
        QTest::newRow("8/7 user holding team 1")
            << QStringList{"31/11 team 1 from organisation 1 to user 15"} << "8/7 remove user 15" << 3;
        const QStringList underUser16{"31/11 team 1 from organisation 1 to user 16"};
        QTest::newRow("8/15 user holding team 1, no heir") << underUser16 << "8/15 remove user 16" << 3;
        QTest::newRow("8/15 user holding team 1, heir") << underUser16 << "8/15 remove user 16, heir demo" << 3;
        const QStringList underOrg2{"31/11 team 1 from organisation 1 to organisation 2"};
        QTest::newRow("9/5 organisation holding team 1") << underOrg2 << "9/5 organisation 2" << 3;
        QTest::newRow("30/8 organisation holding team 1") << underOrg2 << "30/8 organisation 2" << 3010;
        QTest::newRow("30/8 organisation team 1 left") << none << "30/8 organisation 2" << 0;

        // A member of a team below team 1 is a member of team 1.
        const QStringList subTeam{"31/6 sub-team", "31/11 user 11 from nowhere to sub-team"};
        QTest::newRow("31/11 demo leaves team 1, a member in a team below") << subTeam
                                                                            << "31/11 demo from team 1 to nowhere" << 0;
        QTest::newRow("31/11 demo moves into the team below") << QStringList{"31/6 sub-team"}
                                                              << "31/11 demo from team 1 to sub-team" << 0;
        const QStringList onlyBelow = subTeam + QStringList{"31/11 demo from team 1 to nowhere"};
        QTest::newRow("31/8 the team below holding the last member") << onlyBelow << "31/8 sub-team" << 3010;
        QTest::newRow("31/11 the last member leaves the team below")
            << onlyBelow << "31/11 user 11 from sub-team to nowhere" << 3010;
        QTest::newRow("31/11 the team below moved out of team 1")
            << onlyBelow << "31/11 sub-team from team 1 to team 2" << 3010;
        QTest::newRow("8/15 the last member, in the team below") << onlyBelow << "8/15 remove user 11, heir demo"
                                                                 << 3;
    }

    void lastAdministratorStays()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, what);
        QFETCH(int, expected);
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        const Key team("team", 1);
        QCOMPARE(trees->object(team)->children, QList<Key>{Key("user", 10)});
        RawClient* demo = loggedIn(Demo);
        QVERIFY(demo);
        RawClient* admin2 = nullptr;
        int subTeam = 0;
        const auto keyOf = [&](const QString& name) {
            if (name == QLatin1String("demo"))
                return Key("user", 10);
            if (name == QLatin1String("admin2"))
                return Key("user", m_server->data().account(QStringLiteral("admin2"))->userId);
            if (name == QLatin1String("sub-team"))
                return Key("team", subTeam);
            if (name == QLatin1String("nowhere"))
                return Key(QString(), 0);
            const QString type = name.section(QLatin1Char(' '), 0, 0);
            return Key(type == QLatin1String("organisation") ? QStringLiteral("org") : type,
                       name.section(QLatin1Char(' '), 1).toInt());
        };
        // Users are changed by admin2 once there is one; without him demo
        // is removed by the dispatcher, made his owner (nobody removes
        // himself); everything else is demo's.
        const auto actorOf = [&](const QString& request) -> RawClient* {
            if (!request.startsWith(QLatin1String("8/")) || request.startsWith(QLatin1String("8/3")))
                return demo;
            if (admin2)
                return admin2;
            if (request.startsWith(QLatin1String("8/7 remove demo"))
                || request.startsWith(QLatin1String("8/15 remove demo"))) {
                trees->addObject(Key("user", 10), trees->object(Key("user", 10))->title, Key(), 11);
                return loggedIn(Dispatcher);
            }
            return demo;
        };
        const auto run = [&](const QString& request, RawClient* actor) {
            if (!actor)
                return -1;
            const QString command = request.section(QLatin1Char(' '), 0, 0);
            const QString rest = request.section(QLatin1Char(' '), 1);
            const quint8 dev = quint8(command.section(QLatin1Char('/'), 0, 0).toInt());
            const quint8 cmd = quint8(command.section(QLatin1Char('/'), 1).toInt());
            const int before = replies(*actor, dev, cmd + 1);
            const auto answer = [&](const QByteArray& body) {
                actor->send(frame(dev, cmd, body));
                waitFor([&] { return replies(*actor, dev, cmd + 1) > before; }, 20000);
                return frameAt(*actor, dev, cmd + 1, before).body;
            };
            const auto tree = [&](const QJsonObject& body) { return treeStatus(answer(treeRequest(body))); };
            const UserTable* users = m_server->data().tableSet()->userTableModel->table();
            if (command == QLatin1String("8/3")) {
                UserTableRow row = *users->rowById(10);
                row.id = 0;
                row.login = rest;
                MoxOStream out;
                row.writeDataTo(out);
                const int code = int32At(answer(bytesOf(out) + text(QStringLiteral("demo"))));
                admin2 = loggedIn(rest);
                return admin2 ? code : -1;
            }
            if (command == QLatin1String("8/5")) {
                UserTableRow row = *users->rowById(10);
                row.extraInt = 13;
                MoxOStream out;
                row.writeDataTo(out);
                return int32At(answer(bytesOf(out)));
            }
            if (command == QLatin1String("8/7"))
                return int32At(answer(le32(keyOf(rest.section(QLatin1Char(' '), 1)).second)));
            if (command == QLatin1String("8/15")) {
                const Key removed = keyOf(rest.section(QLatin1String(", "), 0, 0).section(QLatin1Char(' '), 1));
                const QString heir = rest.section(QLatin1String(", heir "), 1);
                return int32At(answer(text(QStringLiteral("user")) + le32(removed.second)
                                      + le32(heir.isEmpty() ? 0 : keyOf(heir).second)));
            }
            if (command == QLatin1String("9/5") || command == QLatin1String("26/5") || command == QLatin1String("12/5"))
                return int32At(answer(le32(keyOf(rest).second)));
            if (command == QLatin1String("12/3")) {
                // The administrators' group with its rights as they are.
                const GroupTableRow* group = m_server->data().tableSet()->groupTableModel->table()->rowById(1);
                MoxOStream out;
                group->writeDataTo(out);
                return int32At(answer(bytesOf(out)));
            }
            if (command == QLatin1String("31/6")) {
                const QByteArray body = answer(treeRequest(
                    node("team", 1, 0, {QJsonObject{{"type", "team"}, {"id", 0}, {"title", "Дежурная смена"}}})));
                subTeam = treeData(body).value("id").toInt();
                return treeStatus(body);
            }
            if (cmd == 8)
                return tree(node(QString(), 0, 0, {node(keyOf(rest).first, keyOf(rest).second)}));
            // "<moved> from <old parent> to <new parent>"
            const Key moved = keyOf(rest.section(QLatin1String(" from "), 0, 0));
            const Key from = keyOf(rest.section(QLatin1String(" from "), 1).section(QLatin1String(" to "), 0, 0));
            const Key to = keyOf(rest.section(QLatin1String(" to "), 1));
            return tree(node(QString(), 0, 0, {node(to.first, to.second), node(moved.first, moved.second),
                                              node(from.first, from.second)}));
        };
        for (const QString& step : steps)
            QVERIFY2(run(step, actorOf(step)) == 0, qPrintable(step));
        RawClient* actor = actorOf(what);

        const Snapshot before = snapshot();
        const auto groups = [this] {
            QMap<int, int> groupOf;
            for (const StandinData::Account& account : m_server->data().accounts())
                groupOf.insert(account.userId, account.groupId);
            return groupOf;
        };
        const QMap<int, int> groupsBefore = groups();
        QCOMPARE(run(what, actor), expected);
        if (expected != 0) {
            QVERIFY(snapshot() == before);
            QCOMPARE(groups(), groupsBefore);
        }
        // Whatever went through, an administrator is left: one who logs
        // in, and a member of the team.
        QVERIFY(trees->contains(team));
        QVERIFY(holdsMember(*trees, team));
        bool loggedInAdministrator = false;
        for (const StandinData::Account& account : m_server->data().accounts()) {
            if (!loggedInAdministrator && account.groupId == 1) {
                RawClient* administrator = loggedIn(account.login);
                loggedInAdministrator = administrator && int32At(administrator->frames().at(0).body) == account.userId;
            }
        }
        QVERIFY(loggedInAdministrator);
    }

    // A row removed through a dictionary device is weighed as its removal
    // goes: a group leaves its accounts without one, a user goes with the
    // objects he owns, an organisation or a project with what hangs below.
    void administratorsWeighRows_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("leavesOne");
        QTest::newRow("the administrators' group") << QByteArray("Group") << 1 << false;
        QTest::newRow("another group") << QByteArray("Group") << 10 << true;
        QTest::newRow("the last administrator") << QByteArray("User") << 10 << false;
        QTest::newRow("another user") << QByteArray("User") << 11 << true;
        QTest::newRow("the organisation of team 1") << QByteArray("org") << 1 << false;
        QTest::newRow("another organisation") << QByteArray("org") << 2 << true;
        QTest::newRow("a project") << QByteArray("IssueProject") << 5 << true;
        QTest::newRow("a contract") << QByteArray("Contract") << 1 << true;
    }

    void administratorsWeighRows()
    {
        QFETCH(QByteArray, table);
        QFETCH(int, id);
        QFETCH(bool, leavesOne);
        StandinAdministrators administrators(m_server.get());
        administrators.removeRow(table, id);
        QCOMPARE(administrators.leavesOne(), leavesOne);
    }

    // The key of an upload goes to others in the links of comments: the
    // same rule, whole, since a key is no path. A name the rule keeps as it
    // is may be a key; anything else (a path, a name the rule refuses) is
    // refused with 204 and nothing is stored.
    void uploadedRemoteNames_data() { addFileNameCases(); }

    void uploadedRemoteNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        RawClient* engineer = loggedIn(Engineer);
        QVERIFY(engineer);
        const int before = m_files->fileCount();
        const bool taken = !name.isEmpty() && name == path;
        QVERIFY(uploads(*engineer, path, QStringLiteral("акт.txt")) == taken);
        if (!taken)
            QCOMPARE(m_files->fileCount(), before);
    }

    // A file request that cannot be read whole (a text of an odd number of
    // bytes is no UTF-16; a body cut short) is answered as refused, with
    // the fields read before it, and nothing is stored or sent.
    void unreadableFileRequestsAreRefused_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("remoteName");   // as the answer names it
        QTest::addColumn<int>("projectId");

        const QByteArray md5 = text(md5Of(QByteArray("Акт")));
        const QByteArray oddText = le32(5) + QByteArray("akt.t");
        const QByteArray rest = le32(6) + le32(101) + le32(12) + le32(0) + le64(0) + le32(0) + le32(0);
        const QString name = QStringLiteral("акт");
        QTest::newRow("upload, path of odd length")
            << 1 << text(name) + oddText + md5 + rest << name << 101;
        QTest::newRow("upload, remote name of odd length")
            << 1 << oddText + text(QStringLiteral("/home/ik/акт.txt")) + md5 + rest << QString() << 101;
        QTest::newRow("upload, checksum of odd length")
            << 1 << text(name) + text(QStringLiteral("/home/ik/акт.txt")) + oddText + rest << name << 101;
        QTest::newRow("upload, cut short") << 1 << text(name) + text(QStringLiteral("акт.txt")) + le32(6) << name << 0;
        QTest::newRow("download, remote name of odd length")
            << 7 << oddText + text(QString()) + text(QString()) + rest << QString() << 101;
        QTest::newRow("download, path of odd length") << 7 << text(name) + oddText + text(QString()) + rest << name << 101;
    }

    void unreadableFileRequestsAreRefused()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, body);
        QFETCH(QString, remoteName);
        QFETCH(int, projectId);
        RawClient* engineer = loggedIn(Engineer);
        QVERIFY(engineer);
        const int files = m_files->fileCount();
        engineer->send(frame(29, quint8(request), body));
        const FileInfo answer = readFileInfo(reply(*engineer, 29, quint8(request + 1)).body);
        QCOMPARE(answer.status, 204);
        QCOMPARE(answer.remoteName, remoteName);
        QCOMPARE(answer.projectId, projectId);
        QCOMPARE(answer.id, qint64(0));
        QCOMPARE(m_files->fileCount(), files);
        // The session goes on.
        engineer->send(frame(1, 10));
        QVERIFY(waitFor([&] { return replies(*engineer, 1, 11) == 1; }, 20000));
        QCOMPARE(replies(*engineer, 29, 10), 0);
    }

    // An upload's announced size is the client's word: open uploads that
    // each announce 2 GB hold about what has arrived of them, not the
    // announced size nor any share of it.
    void uploadsHoldWhatArrived()
    {
        RawClient* engineer = loggedIn(Engineer);
        QVERIFY(engineer);
        constexpr int Uploads = 4;
        const QByteArray chunk(10000, 'a');
        const int announced = std::numeric_limits<qint32>::max();
        for (int i = 0; i < Uploads; ++i) {
            engineer->send(frame(29, 1, fileInfo(QStringLiteral("акт%1").arg(i), QStringLiteral("/home/ik/акт.txt"),
                                                 md5Of(chunk), announced, 101, 12)));
        }
        QVERIFY(waitFor([&] { return replies(*engineer, 29, 2) == Uploads; }, 20000));
        for (int i = 0; i < Uploads; ++i) {
            const FileInfo opened = readFileInfo(frameAt(*engineer, 29, 2, i).body);
            QCOMPARE(opened.status, 201);
            engineer->send(frame(29, 3, chunkRecord(opened.id, announced, 0, chunk)));
        }
        QVERIFY(waitFor([&] { return replies(*engineer, 29, 4) == Uploads; }, 20000));
        for (int i = 0; i < Uploads; ++i)
            QCOMPARE(chunkStatus(frameAt(*engineer, 29, 4, i).body), 201);
        // Growing by doubling holds at most twice what arrived.
        const qint64 arrived = qint64(Uploads) * chunk.size();
        QVERIFY2(m_files->uploadHeldBytes() <= 2 * arrived,
                 qPrintable(QStringLiteral("%1 bytes held for %2 arrived").arg(m_files->uploadHeldBytes()).arg(arrived)));
    }

    // Every chunk of an upload needs what its opening needed: the engineer
    // writes in project 101 through his team until the administrator, in
    // another session, locks him out of it between two chunks.
    void uploadEndsWhenWriteIsWithdrawn()
    {
        RawClient* engineer = loggedIn(Engineer);
        QVERIFY(engineer);
        const QByteArray content(20000, 'a');
        engineer->send(frame(29, 1, fileInfo(QStringLiteral("акт"), QStringLiteral("/home/ik/акт.txt"),
                                             md5Of(content), content.size(), 101, 12)));
        const FileInfo opened = readFileInfo(reply(*engineer, 29, 2).body);
        QCOMPARE(opened.status, 201);
        engineer->send(frame(29, 3, chunkRecord(opened.id, content.size(), 0, content.left(10000))));
        QVERIFY(waitFor([&] { return replies(*engineer, 29, 4) == 1; }, 20000));
        QCOMPARE(chunkStatus(frameAt(*engineer, 29, 4, 0).body), 201);

        QVERIFY(lockOut(12, Key("project", 101)));
        engineer->send(frame(29, 3, chunkRecord(opened.id, content.size(), 10000, content.mid(10000))));
        QVERIFY(waitFor([&] { return replies(*engineer, 29, 4) == 2; }, 20000));
        QCOMPARE(chunkStatus(frameAt(*engineer, 29, 4, 1).body), 204);
        QVERIFY(!m_files->file(101, 12, QStringLiteral("акт")));
        // The transfer is gone: a chunk sent again is not its.
        engineer->send(frame(29, 3, chunkRecord(opened.id, content.size(), 10000, content.mid(10000))));
        engineer->send(frame(1, 10));
        QVERIFY(waitFor([&] { return replies(*engineer, 1, 11) == 1; }, 20000));
        QCOMPARE(replies(*engineer, 29, 4), 2);
        QVERIFY(!m_files->file(101, 12, QStringLiteral("акт")));
    }

    // Every chunk of a download needs the read right its opening needed.
    void downloadEndsWhenReadIsWithdrawn()
    {
        const QByteArray content(25000, 'r');
        m_files->putFile(101, 0, QStringLiteral("схема"), stored(QStringLiteral("/home/demo/схема.pdf"), content));
        RawClient* engineer = loggedIn(Engineer);
        QVERIFY(engineer);
        engineer->send(frame(29, 7, fileInfo(QStringLiteral("схема"), QString(), QString(), 0, 101, 0)));
        const FileInfo opened = readFileInfo(reply(*engineer, 29, 8).body);
        QCOMPARE(opened.status, 201);
        QCOMPARE(opened.size, content.size());
        engineer->send(frame(29, 9, chunkRecord(opened.id, opened.size, 0)));
        QVERIFY(waitFor([&] { return replies(*engineer, 29, 10) == 1; }, 20000));
        QCOMPARE(chunkStatus(frameAt(*engineer, 29, 10, 0).body), 201);
        QCOMPARE(chunkDataSize(frameAt(*engineer, 29, 10, 0).body), StandinFileManagerDevice::DefaultChunkSize);

        QVERIFY(lockOut(12, Key("project", 101)));
        const int sent = m_files->chunksSent();
        engineer->send(frame(29, 9, chunkRecord(opened.id, opened.size, StandinFileManagerDevice::DefaultChunkSize)));
        QVERIFY(waitFor([&] { return replies(*engineer, 29, 10) == 2; }, 20000));
        QCOMPARE(chunkStatus(frameAt(*engineer, 29, 10, 1).body), 204);
        QCOMPARE(chunkDataSize(frameAt(*engineer, 29, 10, 1).body), 0);
        QCOMPARE(m_files->chunksSent(), sent);
        // The transfer is gone: asking again gets nothing.
        engineer->send(frame(29, 9, chunkRecord(opened.id, opened.size, StandinFileManagerDevice::DefaultChunkSize)));
        engineer->send(frame(1, 10));
        QVERIFY(waitFor([&] { return replies(*engineer, 1, 11) == 1; }, 20000));
        QCOMPARE(replies(*engineer, 29, 10), 2);
    }

    // A login that does not get through fails the case it is in, not the
    // whole run.
    void failedLoginFailsOnlyItsCase()
    {
        // Nobody logs in as the system's own account.
        QVERIFY(!loggedIn(QStringLiteral("system")));
        QVERIFY(loggedIn(Demo));
    }

    // The settlement lines a user gets: one's own always, another's when
    // the user's word on device 8 reads that user.
    void settlementLines_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QList<int>>("users");   // whose lines, empty: every line

        QTest::newRow("administrator") << Demo << QList<int>();
        QTest::newRow("dispatcher") << Dispatcher << QList<int>();
        QTest::newRow("engineer") << Engineer << QList<int>{12};
        QTest::newRow("bank specialist") << BankSpecialist << QList<int>{};
    }

    void settlementLines()
    {
        QFETCH(QString, login);
        QFETCH(QList<int>, users);
        RawClient* signedIn = loggedIn(login);
        QVERIFY(signedIn);
        RawClient& client = *signedIn;
        client.send(frame(34, 7));
        const QJsonArray lines = jsonData(reply(client, 34, 8).body);
        QSet<int> owners;
        for (const QJsonValue& line : lines)
            owners.insert(line.toObject().value(QLatin1String("userId")).toInt());
        if (QTest::currentDataTag() == QByteArray("bank specialist")) {
            QVERIFY(lines.isEmpty());
        } else if (users.isEmpty()) {
            QCOMPARE(lines.size(), 40);
        } else {
            QCOMPARE(owners, QSet<int>(users.cbegin(), users.cend()));
            QCOMPARE(lines.size(), 4);
        }
    }

    // A branch added before anybody asked for bindings starts without any.
    void branchAddedFirstStartsEmpty()
    {
        RawClient* signedIn = loggedIn(Demo);
        QVERIFY(signedIn);
        RawClient& client = *signedIn;
        client.send(frame(10, 1, le32(0) + text(QStringLiteral("Омский филиал")) + le32(2)));
        QCOMPARE(int32At(reply(client, 10, 2).body), 0);
        const BranchorgTableRow* added = m_server->data().tableSet()->branchorgTableModel->table()->rows().last();
        QCOMPARE(added->name, QStringLiteral("Омский филиал"));
        StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
        QVERIFY(branches->terminalsOf(added->id).isEmpty());
        QVERIFY(branches->usersOf(added->id).isEmpty());
    }

    // The record tells of the registration: the log of a request, new or
    // seeded, holds only what came after it.
    void registrationIsNotLogged()
    {
        auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
        tasks->ensureGenerated();
        for (const StandinTaskDevice::Request& r : tasks->requests()) {
            for (const StandinTaskDevice::LogEntry& e : r.log)
                QVERIFY2(e.step != 100, qPrintable(QString::number(r.id)));
        }
        RawClient* signedIn = loggedIn(Dispatcher);
        QVERIFY(signedIn);
        RawClient& client = *signedIn;
        const int trmId = m_server->data().tableSet()->trmTableModel->table()->rows().first()->id;
        const QString description = QStringLiteral("Не выдаёт наличные");
        client.send(frame(11, 1, le32(0) + le64(0) + le64(0) + le32(0) + le32(1) + le32(0) + le32(0) + le32(0)
                                     + le32(trmId) + text(description) + text(QString()) + text(QString())));
        QCOMPARE(int32At(reply(client, 11, 2).body), 0);
        const StandinTaskDevice::Request& added = tasks->requests().last();
        QCOMPARE(added.description, description);
        QCOMPARE(added.state, 100);
        QCOMPARE(added.creatorId, 11);
        QVERIFY(added.log.isEmpty());
    }

    // Demo terminals serve the running projects, a few of them none; the
    // projects tree shows a project's own terminals.
    void demoTerminalsInProjects()
    {
        const StaticTableModel* set = m_server->data().tableSet();
        QSet<int> active;
        for (const IssueProjectTableRow* p : set->issueProjectTableModel->table()->rows()) {
            if (!p->inactive)
                active.insert(p->id);
        }
        QHash<int, QSet<int>> terminalsOf;
        int without = 0;
        for (const TrmTableRow* trm : set->trmTableModel->table()->rows()) {
            if (trm->project_id == 0) {
                ++without;
                continue;
            }
            QVERIFY(active.contains(trm->project_id));
            terminalsOf[trm->project_id].insert(trm->id);
        }
        QVERIFY(without > 0);
        QCOMPARE(QSet<int>(terminalsOf.keyBegin(), terminalsOf.keyEnd()), active);

        StandinObjectTrees* trees = standinObjectTrees(m_server.get());
        trees->build(m_server->data());
        for (int project : active) {
            const auto leaves = trees->leavesOfProject(project, QStringLiteral("device"));
            QVERIFY(!leaves.isEmpty());
            for (const StandinObjectTrees::Object& leaf : leaves)
                QVERIFY(terminalsOf.value(project).contains(leaf.key.second));
        }
    }

private:
    // What the refused messages could change.
    struct Snapshot
    {
        QStringList projects;
        QStringList orgs;
        QByteArray ownFile, sharedFile;
        quint64 line = 0;
        int vendors = 0;
        // The trees: nodes with their owners and parents, and the committed
        // words of every person on the teams, people and projects.
        QStringList nodes;
        QList<quint64> words;
        QStringList members;
        int issues = 0;
        int requests = 0;
        // Each issue's project, executor, state, steps and plan.
        QStringList issueRows;
        bool operator==(const Snapshot& o) const
        {
            return projects == o.projects && orgs == o.orgs && ownFile == o.ownFile && sharedFile == o.sharedFile
                && line == o.line && vendors == o.vendors && nodes == o.nodes && words == o.words
                && members == o.members && issues == o.issues && requests == o.requests && issueRows == o.issueRows;
        }
        bool operator!=(const Snapshot& o) const { return !(*this == o); }
    };

    Snapshot snapshot()
    {
        Snapshot s;
        const StaticTableModel* set = m_server->data().tableSet();
        for (const IssueProjectTableRow* p : set->issueProjectTableModel->table()->rows())
            s.projects.append(p->name);
        for (const OrgTableRow* o : set->orgTableModel->table()->rows())
            s.orgs.append(o->name);
        // A removal may take a file along (a project's with the project).
        const auto md5Of = [this](int project, const QString& name) {
            const StandinFileManagerDevice::StoredFile* f = m_files->file(project, 10, name);
            return f ? f->md5.toLatin1() : QByteArray();
        };
        s.ownFile = md5Of(0, QStringLiteral("own"));
        s.sharedFile = md5Of(1, QStringLiteral("shared"));
        s.line = StandinTrmStatusDevice::of(m_server.get())->state(m_trmId) & LineField;
        auto* zip = static_cast<StandinZipDevice*>(m_server->device(22));
        s.vendors = zip->catalog().vendors.size();
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        QList<Key> objects;
        for (const char* type : {"team", "user", "project"})
            objects += trees->keysOfType(QString::fromLatin1(type));
        for (const Key& k : objects) {
            const StandinObjectTrees::Object* o = trees->object(k);
            QStringList parents;
            for (const Key& p : o->parents)
                parents.append(p.first + QString::number(p.second));
            parents.sort();
            s.nodes.append(QStringLiteral("%1%2 %3 %4 %5").arg(k.first).arg(k.second).arg(o->ownerId)
                               .arg(parents.join(QLatin1Char(','))).arg(o->title));
        }
        for (const Key& subject : trees->keysOfType(QStringLiteral("user"))) {
            if (subject.second < 10)
                continue;
            for (const Key& k : objects)
                s.words.append(trees->effectiveWord(subject, k, 0));
        }
        StandinIssueStore* store = standinIssueStore(m_server.get());
        for (int project : store->projectIds()) {
            QStringList ids;
            for (int member : store->members(project))
                ids.append(QString::number(member));
            s.members.append(QString::number(project) + QLatin1Char(':') + ids.join(QLatin1Char(',')));
        }
        s.issues = store->size();
        for (int id : store->issueIds()) {
            const StandinIssueStore::Issue* i = store->issue(id);
            s.issueRows.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                   .arg(id).arg(i->projectId).arg(i->executorId).arg(i->state).arg(i->steps.size())
                                   .arg(i->plan.planned).arg(i->plan.start));
        }
        auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
        tasks->ensureGenerated();
        s.requests = tasks->requests().size();
        return s;
    }

    // Whether a team, or a team below it, has a user in it.
    static bool holdsMember(const StandinObjectTrees& trees, const Key& team)
    {
        const StandinObjectTrees::Object* object = trees.object(team);
        if (!object)
            return false;
        for (const Key& child : object->children) {
            if (child.first == QLatin1String("user")
                || (child.first == QLatin1String("team") && holdsMember(trees, child)))
                return true;
        }
        return false;
    }

    // The connection of a logged-in user on the server's side.
    StandinConnection* connectionOf(int userId) const
    {
        for (StandinConnection* c : m_server->connections()) {
            if (m_server->authDevice()->userId(c) == userId)
                return c;
        }
        return nullptr;
    }

    // The administrator, in a session of his own, locks the user out of the
    // object and commits it.
    bool lockOut(int userId, const Key& object)
    {
        RawClient* demo = loggedIn(Demo);
        if (!demo)
            return false;
        demo->send(frame(32, 11, treeRequest(node(object.first, object.second, 0, {node("user", userId, 1)}))));
        demo->send(frame(32, 11, treeRequest(node(QString(), 0, 16))));
        return waitFor([&] { return replies(*demo, 32, 12) == 2; }, 20000)
            && treeStatus(frameAt(*demo, 32, 12, 0).body) == 0 && treeStatus(frameAt(*demo, 32, 12, 1).body) == 0;
    }

    // The index-th frame of the device and command; an empty one when none.
    static Frame frameAt(RawClient& client, quint8 dev, quint8 cmd, int index)
    {
        for (const Frame& f : client.frames()) {
            if (f.dev == dev && f.cmd == cmd && index-- == 0)
                return f;
        }
        return Frame();
    }

    // The first issue of the store that the test accepts; null when none.
    template<typename Test>
    const StandinIssueStore::Issue* firstIssue(Test test)
    {
        StandinIssueStore* store = standinIssueStore(m_server.get());
        for (int id : store->issueIds()) {
            if (test(*store->issue(id)))
                return store->issue(id);
        }
        return nullptr;
    }

    static int replies(RawClient& client, quint8 dev, quint8 cmd)
    {
        int n = 0;
        for (const Frame& f : client.frames())
            n += f.dev == dev && f.cmd == cmd;
        return n;
    }

    static StandinFileManagerDevice::StoredFile stored(const QString& path, const QByteArray& content)
    {
        StandinFileManagerDevice::StoredFile file;
        file.path = path;
        file.content = content;
        file.uploaderId = 10;
        return file;
    }

    // A client logged in as the user; null, for the case to fail, when the
    // connection or the login does not get through.
    RawClient* loggedIn(const QString& login)
    {
        m_clients.emplace_back(new RawClient);
        RawClient& client = *m_clients.back();
        if (!client.connectTo(m_server->serverPort()))
            return nullptr;
        client.send(loginRequest(login));
        if (!client.waitFrames(1) || client.frames().at(0).dev != 2 || client.frames().at(0).cmd != 2)
            return nullptr;
        return &client;
    }

    // The last frame of the device and command; an empty frame after the
    // time-out.
    // Uploads a short file into project 101 as the engineer's: true when
    // it was taken (201) and stored, false when refused with 204.
    bool uploads(RawClient& client, const QString& remoteName, const QString& sourcePath)
    {
        const QByteArray content("Акт проверки");
        client.send(frame(29, 1, fileInfo(remoteName, sourcePath, md5Of(content), content.size(), 101, 12)));
        const FileInfo opened = readFileInfo(reply(client, 29, 2).body);
        if (opened.status != 201) {
            [&] { QCOMPARE(opened.status, 204); }();
            return false;
        }
        client.send(frame(29, 3, chunkRecord(opened.id, content.size(), 0, content)));
        [&] { QCOMPARE(chunkStatus(reply(client, 29, 4).body), 201); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_files->file(101, 12, remoteName), 10000); }();
        return !QTest::currentTestFailed();
    }

    static Frame reply(RawClient& client, quint8 dev, quint8 cmd)
    {
        Frame found;
        waitFor([&] {
            for (const Frame& f : client.frames()) {
                if (f.dev == dev && f.cmd == cmd)
                    found = f;
            }
            return found.dev == dev;
        }, 20000);
        return found;
    }

    std::unique_ptr<StandinServer> m_server;
    StandinFileManagerDevice* m_files = nullptr;
    int m_trmId = 0;
    std::vector<std::unique_ptr<RawClient>> m_clients;
};

QTEST_GUILESS_MAIN(tst_StandinRights)
#include "tst_standinrights.moc"
