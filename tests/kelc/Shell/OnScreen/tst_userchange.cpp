// "Сменить пользователя" in the real program on a screen without a window
// manager, as a person does it: by its shortcut and by its menu entry, with
// nothing held, with the replies of some kinds held in the server's relay,
// and after a modal card was opened and closed with Escape. The login
// dialog shows on its screen every time, and logs in again.

#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "VirtualDevHandler.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QtTest>

#include <memory>

namespace {

enum class Before { Nothing, RepliesHeld, ModalCard, ModalCardRepliesHeld };

// The real program, driven on its standard input.
class DrivenClient
{
public:
    explicit DrivenClient(quint16 port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELC_TEST_DRIVER"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../kelc"),
                        {QStringLiteral("--host=127.0.0.1:%1").arg(port)});
    }

    ~DrivenClient()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }

    void say(const QByteArray& command) { m_process.write(command + '\n'); }

    // Waits, with the event loop running (the stand-in answers in this
    // process), for a line that starts with prefix; empty when none came.
    QByteArray line(const QByteArray& prefix, int timeout = 20000)
    {
        QByteArray found;
        (void)QTest::qWaitFor(
            [&] {
                m_seen += m_process.readAllStandardOutput();
                int start = 0;
                while (start < m_seen.size()) {
                    const int end = m_seen.indexOf('\n', start);
                    if (end < 0)
                        break;
                    const QByteArray text = m_seen.mid(start, end - start);
                    start = end + 1;
                    if (text.startsWith(prefix)) {
                        found = text;
                        break;
                    }
                }
                m_seen.remove(0, start);
                return !found.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            kelctest::testTimeout(timeout));
        return found;
    }

    bool reachesState(int state) { return !line("state " + QByteArray::number(state)).isEmpty(); }

    // How the window is shown; "none" when the program has none of it.
    QByteArray window(const QByteArray& which)
    {
        say("window " + which);
        return line("window " + which + ' ');
    }

private:
    QProcess m_process;
    QByteArray m_seen;
};

// "shown" when the window is visible, mapped and whole on its screen (and
// active, if asked); otherwise what the driver said of it.
QString shownOnScreen(const QByteArray& line, bool active = false)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 13)
        return QString::fromUtf8(line);
    QList<int> numbers;
    for (int i = 2; i < words.size(); ++i)
        numbers << words.at(i).toInt();
    const QRect frame(numbers.at(3), numbers.at(4), numbers.at(5), numbers.at(6));
    const QRect screen(numbers.at(7), numbers.at(8), numbers.at(9), numbers.at(10));
    if (numbers.at(0) != 1 || numbers.at(1) != 1 || (active && numbers.at(2) != 1) || frame.isEmpty()
        || !screen.contains(frame))
        return QString::fromUtf8(line);
    return QStringLiteral("shown");
}

} // namespace

Q_DECLARE_METATYPE(Before)

class TestUserChange : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinServer> m_server;
    bool m_hold = false;

    bool waitShown(DrivenClient& client, const QByteArray& which, QString& last, bool active = false)
    {
        return QTest::qWaitFor(
            [&] {
                last = shownOnScreen(client.window(which), active);
                return last == QStringLiteral("shown");
            },
            kelctest::testTimeout(20000));
    }

private slots:
    void initTestCase()
    {
        m_server.reset(new StandinServer);
        QString why;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &why), qPrintable(why));
        m_server->authDevice()->setKeepalive(LoopbackSession::TestKeepalive);
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        // Replies of the kinds the main window asks at once stay in the
        // relay from the connection's first message on, and never go out.
        connect(m_server.get(), &StandinServer::connectionOpened, this, [this](int id) {
            StandinConnection* connection = m_server->connection(id);
            if (!m_hold || !connection)
                return;
            // Every reply of the terminals' devices, the lists and the
            // cards' records; the session's own devices answer.
            const int forEver = 1000000;
            for (int device : {KelcDev::TrmStatus, KelcDev::TrmLog, KelcDev::TrmTable, KelcDev::UserTable,
                               KelcDev::OrgTable, KelcDev::TaskTable, KelcDev::TrmUserTable, KelcDev::IssueTable,
                               KelcDev::IssueProjectTable, KelcDev::ProjectTree, KelcDev::TeamTree,
                               KelcDev::SettlementsTable}) {
                for (int reply = 0; reply < 64; ++reply)
                    connection->holdReplies(quint8(device), quint8(reply), forEver);
            }
        });
    }

    void loginDialogAtEveryChange_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<Before>("before");
        const QByteArray shortcut("key Alt+F3");
        const QByteArray menu("menu Пользователь/Сменить пользователя");
        QTest::newRow("shortcut, nothing held") << shortcut << Before::Nothing;
        QTest::newRow("shortcut, replies held") << shortcut << Before::RepliesHeld;
        QTest::newRow("shortcut, after a modal card") << shortcut << Before::ModalCard;
        QTest::newRow("shortcut, after a modal card, replies held") << shortcut << Before::ModalCardRepliesHeld;
        QTest::newRow("menu, nothing held") << menu << Before::Nothing;
        QTest::newRow("menu, replies held") << menu << Before::RepliesHeld;
        QTest::newRow("menu, after a modal card") << menu << Before::ModalCard;
        QTest::newRow("menu, after a modal card, replies held") << menu << Before::ModalCardRepliesHeld;
    }

    void loginDialogAtEveryChange()
    {
        QFETCH(QByteArray, change);
        QFETCH(Before, before);
        m_hold = before == Before::RepliesHeld || before == Before::ModalCardRepliesHeld;
        DrivenClient client(m_server->serverPort());
        QVERIFY(client.process().waitForStarted());
        QString last;
        QVERIFY2(waitShown(client, "login", last), qPrintable(last));
        client.say("login demo demo");
        QVERIFY(client.reachesState(APPSTATE_LOGIN_SUCCESS));
        QVERIFY2(waitShown(client, "main", last), qPrintable(last));

        if (before == Before::ModalCard || before == Before::ModalCardRepliesHeld) {
            // Twice, as a user looks at one terminal and then another.
            for (int terminal : {1001, 1002}) {
                client.say("terminal-card " + QByteArray::number(terminal));
                QVERIFY2(waitShown(client, "modal", last, true), qPrintable(last));
                client.say("key Escape");
                QTRY_COMPARE_WITH_TIMEOUT(client.window("modal"), QByteArray("window modal none"), 20000);
            }
        }

        // The user clicks into the window, which takes the keyboard then,
        // and changes the user.
        client.say("activate main");
        QVERIFY2(waitShown(client, "main", last, true), qPrintable(last));
        client.say(change);
        QVERIFY(client.reachesState(APPSTATE_SELF_LOGOUT));
        QVERIFY2(waitShown(client, "login", last), qPrintable(last));
        QCOMPARE(client.window("main"), QByteArray("window main none"));

        // The dialog works: the next user logs in.
        client.say("login asmirnova demo");
        QVERIFY(client.reachesState(APPSTATE_LOGIN_SUCCESS));
        QVERIFY2(waitShown(client, "main", last), qPrintable(last));
        client.say("quit");
        QVERIFY(client.process().waitForFinished(kelctest::testTimeout(20000)));
        QCOMPARE(client.process().exitCode(), 0);
    }
};

QTEST_MAIN(TestUserChange)
#include "tst_userchange.moc"
