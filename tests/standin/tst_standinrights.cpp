// What the stand-in refuses to users whose rights do not allow it, over
// loopback with the demo data: each refusal answers with the device's own
// code and leaves everything as it was. Also the demo data the refusals
// rest on (terminals in projects, registration outside the request log)
// and the replies a user gets only part of.
#include "StandinBranchDevice.h"
#include "StandinFileManagerDevice.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmStatusDevice.h"
#include "StandinZipDevices.h"

#include "BranchorgTable.h"
#include "IssueProjectTable.h"
#include "JsonHandler.h"
#include "OrgTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// Demo people.
const QString Demo = QStringLiteral("demo");               // administrator, user 10
const QString Dispatcher = QStringLiteral("asmirnova");    // user 11
const QString Engineer = QStringLiteral("ikuznetsov");     // user 12
const QString BankSpecialist = QStringLiteral("plebedev"); // user 15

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
};

FileInfo readFileInfo(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    FileInfo info;
    qint64 id = 0;
    qint32 created = 0, modified = 0;
    in.readString(info.remoteName);
    in.readString(info.sourcePath);
    in.readString(info.md5);
    in.readInt32(info.size);
    in.readInt32(info.projectId);
    in.readInt32(info.ownerId);
    in.readInt32(info.status);
    in.readInt64(id);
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
        QTest::newRow("9/5 delete organisation, administrator") << Demo << "delete org" << 0;
        QTest::newRow("5/1 set offline, no wdTrmCmd") << BankSpecialist << "set offline" << 3;
        QTest::newRow("5/1 set offline, engineer") << Engineer << "set offline" << 0;
        QTest::newRow("22/5 add vendor, no zipEdit") << BankSpecialist << "add vendor" << 3;
        QTest::newRow("22/5 add vendor, administrator") << Demo << "add vendor" << 0;
    }

    void refusals()
    {
        QFETCH(QString, login);
        QFETCH(QString, what);
        QFETCH(int, expected);
        RawClient& client = loggedIn(login);
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        m_trmId = status->terminalIds().value(0);
        QVERIFY(status->setState(m_trmId, quint64(1) << 28));   // online
        const Snapshot before = snapshot();
        int got = -1;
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
        } else if (what == QLatin1String("delete org")) {
            client.send(frame(9, 5, le32(1)));
            got = int32At(reply(client, 9, 6).body);
        } else if (what == QLatin1String("set offline")) {
            client.send(frame(5, 1, le32(8) + le32(m_trmId) + le32(20005)));
            const QByteArray body = reply(client, 5, 2).body;
            QCOMPARE(body.left(12), QByteArray(le32(12) + le32(m_trmId) + le32(20005)));
            got = int32At(body, 12);
        } else if (what == QLatin1String("add vendor")) {
            client.send(frame(22, 5, le32(0) + text(QStringLiteral("Новый производитель"))));
            got = int32At(reply(client, 22, 6).body);
        }
        QCOMPARE(got, expected);
        const Snapshot after = snapshot();
        const bool refused = expected != 0 && expected != 201;
        if (refused)
            QVERIFY(after == before);
        else
            QVERIFY(after != before || what.startsWith(QLatin1String("download")) || what.startsWith(QLatin1String("upload")));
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
        RawClient& client = loggedIn(login);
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
        RawClient& client = loggedIn(Demo);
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
        RawClient& client = loggedIn(Dispatcher);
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
        bool operator==(const Snapshot& o) const
        {
            return projects == o.projects && orgs == o.orgs && ownFile == o.ownFile && sharedFile == o.sharedFile
                && line == o.line && vendors == o.vendors;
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
        s.ownFile = m_files->file(0, 10, QStringLiteral("own"))->md5.toLatin1();
        s.sharedFile = m_files->file(1, 10, QStringLiteral("shared"))->md5.toLatin1();
        s.line = StandinTrmStatusDevice::of(m_server.get())->state(m_trmId) & LineField;
        auto* zip = static_cast<StandinZipDevice*>(m_server->device(22));
        s.vendors = zip->catalog().vendors.size();
        return s;
    }

    static StandinFileManagerDevice::StoredFile stored(const QString& path, const QByteArray& content)
    {
        StandinFileManagerDevice::StoredFile file;
        file.path = path;
        file.content = content;
        file.uploaderId = 10;
        return file;
    }

    RawClient& loggedIn(const QString& login)
    {
        m_clients.emplace_back(new RawClient);
        RawClient& client = *m_clients.back();
        if (!client.connectTo(m_server->serverPort()))
            qFatal("no connection");
        client.send(loginRequest(login));
        if (!client.waitFrames(1) || client.frames().at(0).cmd != 2)
            qFatal("no login");
        return client;
    }

    // The first frame of the device and command; an empty frame after the
    // time-out.
    static Frame reply(RawClient& client, quint8 dev, quint8 cmd)
    {
        Frame found;
        waitFor([&] {
            for (const Frame& f : client.frames()) {
                if (f.dev == dev && f.cmd == cmd) {
                    found = f;
                    return true;
                }
            }
            return false;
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
