// The ids the stand-in gives new objects, over loopback with the demo data:
// every kind it numbers goes on above the mark the data file carries for
// it, gives the last id of the range once, and then refuses the add, with
// the code its command answers a refusal with, changing nothing.
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StandinZipDevices.h"

#include "AbstractTable.h"
#include "GroupTable.h"
#include "MoxStream.h"
#include "OrgTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include "StandinSessionFrames.h"
#include "StreamTestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>
#include <memory>

using namespace wire;

namespace {

// The last id an int can hold, 2147483647. A mark of Top - 1 therefore leaves exactly one id to
// give.
constexpr int Top = std::numeric_limits<int>::max();

// The request travels as compact JSON; the devices with numbers from 30 up take this form, the
// others binary fields.
QByteArray treeRequest(const QJsonObject& node)
{
    return bytes(QJsonDocument(node).toJson(QJsonDocument::Compact));
}

template<class Row>
QByteArray rowBytes(const Row& row)
{
    MoxOStream out;
    row.writeDataTo(out);
    return bytesOf(out);
}

} // namespace

// One test runs over a list of kinds. The kind's name selects the branch in add(), count() and
// exists(), so a new kind needs its row in the data and a matching case in the three helpers,
// except where it is a plain table that count() and exists() find by name.
class tst_StandinIds : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The client sessions go before the server they are connected to. This runs after each
        // data row, so each kind starts with a new server and untouched data.
        m_sessions.clear();
        m_server.reset();
    }

    // A row per kind: the add command, and the kind's mark in "issuedIds".
    void exhaustedRangeIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("7/1 terminal") << "Trm";
        QTest::newRow("8/3 user") << "User";
        QTest::newRow("9/1 organisation") << "org";
        QTest::newRow("12/1 group") << "Group";
        // Two commands create projects, this one and the tree's, and both draw on the one
        // "IssueProject" mark.
        QTest::newRow("26/1 project") << "IssueProject";
        QTest::newRow("30/6 project in the tree") << "IssueProject tree";
        QTest::newRow("31/6 team") << "team";
        QTest::newRow("11/1 service request") << "request";
        QTest::newRow("25/1 issue") << "issue";
        QTest::newRow("22/5 vendor") << "vendor";
    }

    void exhaustedRangeIsRefused()
    {
        QFETCH(QString, kind);
        // The mark is the part before the first space: "IssueProject tree" gives "IssueProject",
        // and "Trm" gives itself.
        const QString mark = kind.section(QLatin1Char(' '), 0, 0);
        QVERIFY(start(QJsonObject{{mark, Top - 1}}));
        RawClient* demo = logIn(QStringLiteral("demo"));
        QVERIFY(demo);
        // Taken before the first add. For service requests this call also generates them, so the
        // later counts differ only by what was added.
        const int before = count(kind);
        QCOMPARE(add(*demo, kind, 1), 0);
        QVERIFY2(exists(kind, Top), "the first add takes the last id of the range");
        // The mark is the last id already issued, not the next one to give, so Top - 1 itself must
        // stay unused.
        QVERIFY(!exists(kind, Top - 1));
        QCOMPARE(count(kind), before + 1);
        // Going on would overflow the int. The refusal code differs between commands, so only its
        // being other than 0 is checked.
        const int refused = add(*demo, kind, 2);
        QVERIFY2(refused != 0, "the second add is refused");
        QCOMPARE(count(kind), before + 1);
    }

private:
    bool start(const QJsonObject& marks)
    {
        m_server.reset(new StandinServer);
        QFile file(StandinData::demoPath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
        // Replaces the file's whole "issuedIds" object, so only the mark under test is set and the
        // other kinds have none.
        top.insert(QStringLiteral("issuedIds"), marks);
        QString error;
        if (!m_server->data().loadJson(QJsonDocument(top).toJson(), &error)) {
            qWarning() << error;
            return false;
        }
        return m_server->listen();
    }

    RawClient* logIn(const QString& login)
    {
        // m_sessions keeps the client, so the caller uses the pointer without deleting it.
        return m_sessions.logIn(m_server->serverPort(), login);
    }

    // The answer's code (the status of a tree's answer), -1 when none came.
    static int answer(RawClient& client, quint8 dev, quint8 cmd)
    {
        const QByteArray body = awaitFrame(client, dev, cmd).body;
        // A tree's answer is JSON behind four leading bytes, and a missing status reads as -1. The
        // other devices put the code in the first four bytes.
        if (dev >= 30)
            return QJsonDocument::fromJson(body.mid(4)).object().value("status").toInt(-1);
        return int32At(body);
    }

    const StaticTableModel* tables() const { return m_server->data().tableSet(); }

    // Sends the kind's add, the n-th of the test, and returns its answer.
    int add(RawClient& demo, const QString& kind, int n)
    {
        // The number makes the second name differ from the first, so the second add cannot be
        // refused as a duplicate.
        const QString name = QStringLiteral("Новый %1").arg(n);
        if (kind == QLatin1String("Trm")) {
            // Copying an existing row keeps its references to other tables valid. Setting the id
            // to 0 marks it as new.
            TrmTableRow row = *tables()->trmTableModel->table()->rows().first();
            row.id = 0;
            demo.send(frame(7, 1, rowBytes(row)));
            return answer(demo, 7, 2);
        }
        if (kind == QLatin1String("User")) {
            UserTableRow row = *tables()->userTableModel->table()->rowById(12);
            row.id = 0;
            row.login = QStringLiteral("newcomer%1").arg(n);
            // The user's password follows the row as a separate text. The login also carries n,
            // because logins must be unique.
            demo.send(frame(8, 3, rowBytes(row) + text(QStringLiteral("demo"))));
            return answer(demo, 8, 4);
        }
        if (kind == QLatin1String("org")) {
            OrgTableRow row = *tables()->orgTableModel->table()->rows().first();
            row.id = 0;
            row.name = name;
            demo.send(frame(9, 1, rowBytes(row)));
            return answer(demo, 9, 2);
        }
        if (kind == QLatin1String("Group")) {
            GroupTableRow row = *tables()->groupTableModel->table()->rowById(12);
            row.id = 0;
            row.name = name;
            demo.send(frame(12, 1, rowBytes(row)));
            return answer(demo, 12, 2);
        }
        if (kind == QLatin1String("IssueProject")) {
            demo.send(frame(26, 1, le32(0) + hex("00 00") + text(name) + text(QString())));
            return answer(demo, 26, 2);
        }
        if (kind == QLatin1String("IssueProject tree") || kind == QLatin1String("team")) {
            const bool team = kind == QLatin1String("team");
            const QJsonObject created{{"type", team ? "team" : "project"}, {"id", 0}, {"title", name}};
            // The new node, with id 0, is sent as a child of an existing parent: organisation 1
            // for a team, project 101 for a project.
            const QJsonObject parent{{"type", team ? "org" : "project"}, {"id", team ? 1 : 101},
                                     {"children", QJsonArray{created}}};
            demo.send(frame(team ? 31 : 30, 6, treeRequest(parent)));
            return answer(demo, team ? 31 : 30, 7);
        }
        if (kind == QLatin1String("request")) {
            // The request names a terminal, so an id that exists in the loaded data is taken.
            const int trmId = tables()->trmTableModel->table()->rows().first()->id;
            demo.send(frame(11, 1, le32(0) + le64(0) + le64(0) + le32(0) + le32(2) + le32(0) + le32(0) + le32(1)
                                       + le32(trmId) + text(name) + text(QString()) + text(QString())));
            return answer(demo, 11, 2);
        }
        if (kind == QLatin1String("issue")) {
            // The fields have no names on the wire, so order and widths must hold: 90 bytes of
            // numbers, three texts, eight bytes and a last text, the same widths parseList() in
            // tst_standinissues.cpp steps over.
            demo.send(frame(25, 1, le32(0) + le32(0) + le32(0) + le64(0) + le64(0) + le64(0) + le64(0) + le64(0)
                                       + le64(0) + le32(0) + le32(1) + hex("00") + le32(0) + le32(101) + le32(30)
                                       + le32(0) + le32(0) + hex("00") + text(name) + text(QString())
                                       + text(QString()) + le64(0) + text(QString())));
            return answer(demo, 25, 2);
        }
        if (kind == QLatin1String("vendor")) {
            demo.send(frame(22, 5, le32(0) + text(name)));
            return answer(demo, 22, 6);
        }
        return -1;
    }

    // How many objects of the kind there are.
    int count(const QString& kind) const
    {
        if (kind == QLatin1String("request")) {
            auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
            // Requests are made on demand. Counting before that would give a first number too low
            // to compare with the one after the add.
            tasks->ensureGenerated();
            return tasks->requests().size();
        }
        if (kind == QLatin1String("issue"))
            return standinIssueStore(m_server.get())->size();
        if (kind == QLatin1String("vendor"))
            return static_cast<StandinZipDevice*>(m_server->device(22))->catalog().vendors.size();
        // This counts the whole tree and not one type, which is enough here because each add puts
        // in a single object.
        if (kind == QLatin1String("team") || kind == QLatin1String("IssueProject tree"))
            return standinBuiltObjectTrees(m_server.get())->objectCount();
        const AbstractTable* table = m_server->data().table(kind.toLatin1());
        return table ? table->size() : -1;
    }

    bool exists(const QString& kind, int id) const
    {
        if (kind == QLatin1String("request"))
            return static_cast<StandinTaskDevice*>(m_server->device(11))->request(id);
        if (kind == QLatin1String("issue"))
            return standinIssueStore(m_server.get())->issue(id);
        if (kind == QLatin1String("vendor"))
            return static_cast<StandinZipDevice*>(m_server->device(22))->catalog().vendor(id);
        // The key joins type and id, since a team and a project may have the same number.
        if (kind == QLatin1String("team") || kind == QLatin1String("IssueProject tree"))
            return standinObjectTrees(m_server.get())
                ->contains(StandinObjectTrees::Key(kind == QLatin1String("team") ? "team" : "project", id));
        return m_server->data().indexOfId(kind.toLatin1(), id) >= 0;
    }

    std::unique_ptr<StandinServer> m_server;
    // Declared after m_server and so destroyed before it, the same order cleanup() keeps.
    StandinSessions m_sessions;
};

QTEST_GUILESS_MAIN(tst_StandinIds)
#include "tst_standinids.moc"
