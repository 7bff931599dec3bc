// What a change of users' reach costs the server, counted instead of timed:
// a change that names one terminal, or a user nobody is logged in as, works
// out that much for each session, not every terminal of the network again.
// How long the other sessions wait meanwhile is measured by
// bench_standinfairness.
#include "StandinBranchDevice.h"
#include "StandinTerminalReach.h"

#include "MoxStream.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include "StandinDemoClients.h"
#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace wire;

namespace {

const QString Demo = QStringLiteral("demo");  // administrator: every terminal
// Each reaches some terminals: those of the own organisation and what
// bindings and rights add.
const QStringList Narrow{QStringLiteral("ikuznetsov"), QStringLiteral("plebedev"), QStringLiteral("mfedorova")};
// A person nobody is logged in as.
constexpr int Absent = 13;
constexpr int FirstTerminal = 1001;
// A project with some of the terminals (the banks').
constexpr int SomeBanksProject = 4;

QByteArray treeFrame(quint8 dev, const QJsonObject& node)
{
    return frame(dev, 11, bytes(QJsonDocument(node).toJson(QJsonDocument::Compact)));
}

QJsonObject treeNode(const QString& type, int id, quint64 word, const QJsonArray& children = {})
{
    return QJsonObject{{"type", type}, {"id", id}, {"permission", double(word)}, {"children", children}};
}

} // namespace

class tst_StandinReachWork : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QString error;
        QVERIFY2(m_demo.start(&error), qPrintable(error));
    }

    void cleanup() { m_demo.stop(); }

    // Each change is sent by the administrator; the reach work it causes is
    // counted, exactly. Old and new reach of each narrow session are worked
    // out for what the change names (one terminal: two visits a session; a
    // removed project's terminals) and nothing more; a change that binds
    // what is bound already, or concerns a user nobody is logged in as,
    // visits none (against every terminal of the network twice over when
    // each change worked out every reach whole). The administrator reaches
    // everything and is never asked terminal by terminal.
    void changeWorksOutWhatItNames_data()
    {
        QTest::addColumn<QString>("how");
        // In terminals per narrow session; -1: the terminals a removed
        // project held, before and after.
        QTest::addColumn<int>("visitsPerSession");
        QTest::newRow("users of one terminal (20/7)") << "20/7" << 2;
        QTest::newRow("one terminal of a user (20/3)") << "20/3" << 2;
        QTest::newRow("one terminal to a branch (10/9)") << "10/9" << 2;
        QTest::newRow("a terminal bound to its branch again (10/9)") << "10/9 again" << 0;
        QTest::newRow("an absent user to a branch (10/13)") << "10/13" << 0;
        QTest::newRow("an absent user's organisation (8/5)") << "8/5" << 0;
        QTest::newRow("rights of an absent user, committed (32/11)") << "32/11" << 0;
        QTest::newRow("an absent user into a team (31/11)") << "31/11" << 0;
        QTest::newRow("a team removed (31/8)") << "31/8" << 0;
        QTest::newRow("a project removed, its terminals left in none (30/8)") << "30/8" << -1;
    }

    void changeWorksOutWhatItNames()
    {
        QFETCH(QString, how);
        QFETCH(int, visitsPerSession);
        RawClient* demo = m_demo.loggedIn(Demo);
        QVERIFY(demo);
        for (const QString& login : Narrow)
            QVERIFY(m_demo.loggedIn(login));
        const int terminals = m_demo.server()->data().tableSet()->trmTableModel->table()->size();
        QVERIFY(terminals >= 300);

        // The branch the terminal and the user are not bound to yet.
        StandinBranchDevice* branches = StandinBranchDevice::of(m_demo.server());
        QVERIFY(branches);
        int branch = 0;
        for (int id = 1; id <= 20 && !branch; ++id) {
            if (!branches->terminalsOf(id).contains(FirstTerminal) && !branches->usersOf(id).contains(Absent))
                branch = id;
        }
        QVERIFY(branch);

        QList<QByteArray> requests;
        quint8 dev = 0;
        quint8 answer = 0;
        if (how == QLatin1String("20/7")) {
            requests << frame(20, 7, le32(FirstTerminal) + le32(0) + le32(Absent) + le32(0));
            dev = 20;
            answer = 8;
        } else if (how == QLatin1String("20/3")) {
            requests << frame(20, 3, le32(Absent) + le32(0) + le32(FirstTerminal) + le32(0));
            dev = 20;
            answer = 4;
        } else if (how == QLatin1String("10/9")) {
            requests << frame(10, 9, le32(branch) + le32(0) + le32(FirstTerminal));
            dev = 10;
            answer = 10;
        } else if (how == QLatin1String("10/9 again")) {
            // Bound before the count starts; then the same binding again.
            demo->send(frame(10, 9, le32(branch) + le32(0) + le32(FirstTerminal)));
            QTRY_COMPARE(StandinDemoClients::replies(*demo, 10, 10), 1);
            demo->frames().clear();
            requests << frame(10, 9, le32(branch) + le32(0) + le32(FirstTerminal));
            dev = 10;
            answer = 10;
        } else if (how == QLatin1String("8/5")) {
            UserTableRow absent = *m_demo.server()->data().tableSet()->userTableModel->table()->rowById(Absent);
            absent.orgId = absent.orgId == 2 ? 3 : 2;
            MoxOStream out;
            absent.writeDataTo(out);
            requests << frame(8, 5, QByteArray(out.buffer()->constData(), out.buffer()->len));
            dev = 8;
            answer = 6;
        } else if (how == QLatin1String("10/13")) {
            requests << frame(10, 13, le32(branch) + le32(0) + le32(Absent));
            dev = 10;
            answer = 14;
        } else if (how == QLatin1String("32/11")) {
            const QJsonArray absent{treeNode("user", Absent, 2)};
            requests << treeFrame(32, treeNode("project", 4, 0, absent)) << treeFrame(32, treeNode(QString(), 0, 16));
            dev = 32;
            answer = 12;
        } else if (how == QLatin1String("31/11")) {
            requests << treeFrame(31, treeNode(QString(), 0, 0,
                                               {treeNode("team", 2, 0), treeNode("user", Absent, 0),
                                                treeNode(QString(), 0, 0)}));
            dev = 31;
            answer = 12;
        } else if (how == QLatin1String("31/8")) {
            requests << frame(31, 8, bytes(QByteArray("{\"type\":\"\",\"id\":0,\"children\":[{\"type\":\"team\",\"id\":5}]}")));
            dev = 31;
            answer = 9;
        } else if (how == QLatin1String("30/8")) {
            requests << frame(30, 8, bytes(QByteArray("{\"type\":\"\",\"id\":0,\"children\":[{\"type\":\"project\",\"id\":" + QByteArray::number(SomeBanksProject) + "}]}")));
            dev = 30;
            answer = 9;
        }
        QVERIFY(dev);

        // A removed project's terminals, each before and after.
        if (visitsPerSession < 0) {
            int named = 0;
            for (const TrmTableRow* row : m_demo.server()->data().tableSet()->trmTableModel->table()->rows())
                named += row->project_id == SomeBanksProject;
            QVERIFY(named > 0 && named < terminals / 2);
            visitsPerSession = 2 * named;
        }

        const quint64 before = StandinReachChange::terminalsVisited();
        for (const QByteArray& request : qAsConst(requests))
            demo->send(request);
        QTRY_COMPARE(StandinDemoClients::replies(*demo, dev, answer), requests.size());
        for (const Frame& f : demo->frames()) {
            if (f.dev == dev && f.cmd == answer) {
                const int code = dev >= 30 ? QJsonDocument::fromJson(f.body.mid(4)).object().value("status").toInt(-1)
                                           : qFromLittleEndian<qint32>(f.body.constData());
                QCOMPARE(code, 0);
            }
        }
        const quint64 visited = StandinReachChange::terminalsVisited() - before;

        QCOMPARE(visited, quint64(visitsPerSession * Narrow.size()));
    }

private:
    StandinDemoClients m_demo;
};

QTEST_GUILESS_MAIN(tst_StandinReachWork)
#include "tst_standinreachwork.moc"
