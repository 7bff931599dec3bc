#include <QtTest>

#include "LoopbackSession.h"
#include "MainWindow.h"
#include "StandinConnection.h"
#include "WireBytes.h"

#include <QApplication>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

// A session test whose session drops ends at once, saying so, instead of
// waiting out its time-outs or sitting in the login dialog the main window
// puts up after a drop. The dropping cases run in a child process of this
// suite, as the watch ends its process.
class TestSessionLossWatch : public QObject
{
    Q_OBJECT

    static constexpr const char* ChildVariable = "KELC_SESSION_LOSS_CHILD";

    static bool inChild() { return qEnvironmentVariableIsSet(ChildVariable); }

    // Logs in; with a main window shown, as in the on-screen suites.
    void logIn(bool withWindow)
    {
        LOOPBACK_START(m_session);
        m_session.login();
        QTRY_COMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
        if (withWindow) {
            m_window.reset(new MainWindow);
            m_window->show();
        }
    }

    // A frame that does not start with the frame's start byte: the client
    // drops the connection, which the server still holds.
    void sendUnreadable()
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        QVERIFY(connection->sendRaw(wire::hex("00 08 00 00 00 00 01 0B")));
    }

    // Runs one of the dropping cases in a child process: its output, and
    // whether it ended by itself before the parent gave up on it.
    static bool runChild(const QString& testCase, QByteArray& output, int& exitCode)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        // The child's abort is the verdict, not a fault to report.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_abort=0:detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {testCase});
        if (!child.waitForStarted(kelctest::stretched(10000)))
            return false;
        const bool ended = child.waitForFinished(kelctest::stretched(60000));
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        output = child.readAll();
        exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        return ended;
    }

private slots:
    void initTestCase() { m_session.initApp(); }

    void cleanup()
    {
        m_window.reset();
        m_session.stop();
    }

    // The client dropped its session under a test that goes on waiting:
    // the test ends with the drop named, long before its wait would give
    // up; with a main window, before the login dialog could hold it.
    void dropEndsTheTest_data()
    {
        QTest::addColumn<QString>("childCase");
        QTest::newRow("session alone") << QStringLiteral("clientDrops:session alone");
        QTest::newRow("with a main window") << QStringLiteral("clientDrops:with a main window");
    }

    void dropEndsTheTest()
    {
        if (inChild())
            QSKIP("the parent's case");
        QFETCH(QString, childCase);
        QByteArray output;
        int exitCode = 0;
        QVERIFY2(runChild(childCase, output, exitCode), output.constData());
        QVERIFY2(exitCode != 0, output.constData());
        QVERIFY2(output.contains("the client dropped its session to the stand-in"), output.constData());
        QVERIFY2(output.contains("clientDrops"), output.constData());
    }

    // Run by dropEndsTheTest in a child process: the client drops the
    // session (it cannot read what the server sent), and the test waits for
    // what can no longer come.
    void clientDrops_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::newRow("session alone") << false;
        QTest::newRow("with a main window") << true;
    }

    void clientDrops()
    {
        if (!inChild())
            QSKIP("run in a child process by dropEndsTheTest");
        QFETCH(bool, withWindow);
        logIn(withWindow);
        sendUnreadable();
        // A message the client never sends: only the watch ends this wait
        // early.
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(1, 99) > 0, 600000);
    }

    // A drop the test said it makes, or one the stand-in makes as the test
    // told it, does not end the test.
    void ownDropGoesOn_data()
    {
        QTest::addColumn<int>("drop");
        QTest::newRow("said first") << 0;
        QTest::newRow("connection closed by the stand-in") << 1;
        QTest::newRow("stand-in stopped") << 2;
    }

    void ownDropGoesOn()
    {
        QFETCH(int, drop);
        logIn(false);
        switch (drop) {
        case 0:
            m_session.expectLoss();
            sendUnreadable();
            break;
        case 1:
            m_session.openConnection()->close(QStringLiteral("test"));
            break;
        default:
            m_session.server.reset();
            break;
        }
        QTRY_COMPARE(appState(), int(APPSTATE_DISCONNECTED_FROM_SRV));
    }

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestSessionLossWatch)
#include "tst_sessionlosswatch.moc"
