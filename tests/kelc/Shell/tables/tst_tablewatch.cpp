// What a window that shows rows of the replicated tables says of them,
// against the stand-in: after a drop the same user logs in again while the
// server holds the tables' hash list back. The rows kept from the last
// session count as come while the new session's load is out; a table
// without rows says "Не отвечает" once that load went unanswered, even
// beside a table that came.

#include "AbstractTable.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "TableDataCvdh.h"
#include "TableModel.h"
#include "TableWatch.h"
#include "TipLabel.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace {

constexpr quint8 TableDataDev = 4;
constexpr quint8 HashListReply = 2;
constexpr int ShortReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;

} // namespace

class TestTableWatch : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;

    StaticTableModel* clientTables() { return m_session.data()->staticTableModel.typed(); }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
    }

    void cleanupTestCase() { m_session.stop(); }

    void saysWhatTheLoadDoes()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        ListLoad* round = TableDataCvdh::sessionRound();
        QVERIFY(round);
        QTRY_COMPARE_WITH_TIMEOUT(round->state(), ListLoad::Loaded, 30000);
        QVERIFY(clientTables()->findTable("org")->size() > 0);
        QVERIFY(clientTables()->findTable("City")->size() > 0);

        // The session drops; the next connection's hash list is held.
        QPointer<StandinConnection> held;
        QObject hook;
        StandinServer* server = m_session.server.data();
        connect(server, &StandinServer::connectionOpened, &hook, [&held, server](int id) {
            if (StandinConnection* connection = server->connection(id)) {
                connection->holdReplies(TableDataDev, HashListReply, 1000);
                held = connection;
            }
        });
        StandinConnection* first = m_session.openConnection();
        QVERIFY(first);
        first->close(QStringLiteral("test drop"));
        QTRY_VERIFY_WITH_TIMEOUT(appState() != APPSTATE_LOGIN_SUCCESS, 10000);
        m_session.comm()->isEnable->setValue(false, nullptr);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(held && held->heldReplies() > 0, 10000);
        QCOMPARE(round->state(), ListLoad::Loading);

        // Rows there, the load out: come.
        QWidget place;
        place.resize(300, 200);
        place.show();
        TableWatch watch({QByteArrayLiteral("org"), QByteArrayLiteral("City")}, [] {}, nullptr);
        watch.sayOn(&place);
        QCOMPARE(watch.state(), TableWatch::Loaded);
        QCOMPARE(watch.waitText(), QString());

        // The load goes unanswered; the organisations' rows go (as at a
        // login as another user): the window says so, the cities' rows
        // notwithstanding.
        round->setReplyTimeout(ShortReplyTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(round->state(), ListLoad::NoAnswer, 20000);
        QCOMPARE(watch.state(), TableWatch::Loaded);
        StaticTableModel spare(nullptr, QStringLiteral("spare"));
        TableModel* orgs = clientTables()->findTableModel("org").typed();
        QVERIFY(spare.findTableModel("org").typed()->table()->takeRows(*orgs->table()));
        orgs->emitChanged(nullptr);
        QCOMPARE(watch.state(), TableWatch::NoAnswer);
        QCOMPARE(watch.waitText(), QStringLiteral("Не отвечает"));
        QTRY_COMPARE(watch.shownTip(), QStringLiteral("Не отвечает"));

        // The server answers: the rows come, the window says nothing.
        held->holdReplies(TableDataDev, HashListReply, 0);
        held->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(round->state(), ListLoad::Loaded, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(watch.state(), TableWatch::Loaded, 10000);
        QVERIFY(orgs->table()->size() > 0);
        QCOMPARE(watch.waitText(), QString());
    }
};

QTEST_MAIN(TestTableWatch)
#include "tst_tablewatch.moc"
