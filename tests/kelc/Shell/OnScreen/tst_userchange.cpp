// "Сменить пользователя" in the real program on a screen without a window
// manager, as a person does it: by its shortcut and by its menu entry, with
// nothing held, with the replies of some kinds held in the server's relay
// (for ever, or let go just as the user changes, so that they arrive while
// the window closes), and after modal cards were opened and closed with
// Escape; several times over in one program. The shortcut comes both the
// way Qt hands a window system's key to a window and typed on the X
// server's keyboard (its test extension), so that the press and the late
// releases of Alt and F3 reach the program through the server as a
// person's do. The login dialog shows on its
// screen every time, and logs in again.

#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "VirtualDevHandler.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The X server's keyboard, typed on through its test extension: the keys go
// to the window that has the keyboard, as a person's keys do.
class ServerKeyboard
{
public:
    ServerKeyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_test_id);
        m_hasTestExtension = extension && extension->present;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_firstKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)), nullptr);
        if (mapping) {
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
            const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
            m_perKeycode = mapping->keysyms_per_keycode;
            m_symbols.assign(symbols, symbols + length);
            std::free(mapping);
        }
    }

    ~ServerKeyboard() { xcb_disconnect(m_connection); }

    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;

    bool isReady() const { return m_hasTestExtension && m_perKeycode > 0; }

    // Presses the keys in their order and lets them go in the reverse one,
    // a pause between each as a hand makes; false if a key has no keycode.
    bool type(const QList<xcb_keysym_t>& keys)
    {
        QList<xcb_keycode_t> codes;
        for (xcb_keysym_t key : keys) {
            const xcb_keycode_t code = keycode(key);
            if (code == 0)
                return false;
            codes << code;
        }
        for (xcb_keycode_t code : codes)
            fakeKey(XCB_KEY_PRESS, code);
        for (int i = codes.size() - 1; i >= 0; --i)
            fakeKey(XCB_KEY_RELEASE, codes.at(i));
        return true;
    }

private:
    xcb_keycode_t keycode(xcb_keysym_t key) const
    {
        for (size_t i = 0; m_perKeycode > 0 && i < m_symbols.size(); ++i) {
            if (m_symbols[i] == key)
                return xcb_keycode_t(m_firstKeycode + int(i) / m_perKeycode);
        }
        return 0;
    }

    void fakeKey(quint8 type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The server has taken the key before the next one, then a short
        // pause: the program reads its events in between.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        QTest::qWait(60);
    }

    xcb_connection_t* m_connection;
    bool m_hasTestExtension = false;
    int m_firstKeycode = 0;
    int m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_symbols;
};

// Key symbols of the keys typed here (X11/keysymdef.h).
constexpr xcb_keysym_t AltKey = 0xffe9;
constexpr xcb_keysym_t F3Key = 0xffc0;
constexpr xcb_keysym_t EscapeKey = 0xff1b;

enum class Before { Nothing, RepliesHeld, ModalCard, ModalCardRepliesHeld, ModalCardRepliesArriving };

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
    QList<int> m_connections;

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
            m_connections << id;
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
        const std::pair<const char*, QByteArray> doors[] = {
            {"shortcut", "key Alt+F3"},
            {"typed shortcut", "typed Alt+F3"},
            {"menu", "menu Пользователь/Сменить пользователя"},
        };
        const std::pair<const char*, Before> befores[] = {
            {"nothing held", Before::Nothing},
            {"replies held", Before::RepliesHeld},
            {"after a modal card", Before::ModalCard},
            {"after a modal card, replies held", Before::ModalCardRepliesHeld},
            {"after a modal card, held replies arriving", Before::ModalCardRepliesArriving},
        };
        for (const auto& door : doors) {
            for (const auto& before : befores)
                QTest::addRow("%s, %s", door.first, before.first) << door.second << before.second;
        }
    }

    void loginDialogAtEveryChange()
    {
        QFETCH(QByteArray, change);
        QFETCH(Before, before);
        m_hold = before != Before::Nothing && before != Before::ModalCard;
        const bool cards = before != Before::Nothing && before != Before::RepliesHeld;
        const bool typed = change.startsWith("typed ");
        ServerKeyboard keyboard;
        if (typed)
            QVERIFY2(keyboard.isReady(), "no X keyboard to type on");
        DrivenClient client(m_server->serverPort());
        QVERIFY(client.process().waitForStarted());
        QString last;
        QVERIFY2(waitShown(client, "login", last), qPrintable(last));

        // A person changes the user more than once in a program's life;
        // each new session is held as the first was.
        const int changes = 3;
        for (int round = 0; round < changes; ++round) {
            client.say("login demo demo");
            QVERIFY(client.reachesState(APPSTATE_LOGIN_SUCCESS));
            QVERIFY2(waitShown(client, "main", last), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(last)));

            if (cards) {
                // Twice, as a user looks at one terminal and then another.
                for (int terminal : {1001, 1002}) {
                    client.say("terminal-card " + QByteArray::number(terminal));
                    QVERIFY2(waitShown(client, "modal", last, true), qPrintable(last));
                    if (typed)
                        QVERIFY(keyboard.type({EscapeKey}));
                    else
                        client.say("key Escape");
                    QTRY_COMPARE_WITH_TIMEOUT(client.window("modal"), QByteArray("window modal none"), 20000);
                }
            }

            // The user clicks into the window, which takes the keyboard then,
            // and changes the user.
            client.say("activate main");
            QVERIFY2(waitShown(client, "main", last, true), qPrintable(last));
            if (before == Before::ModalCardRepliesArriving) {
                QVERIFY(!m_connections.isEmpty());
                if (StandinConnection* connection = m_server->connection(m_connections.last()))
                    connection->releaseHeld();
            }
            if (typed)
                QVERIFY(keyboard.type({AltKey, F3Key}));
            else
                client.say(change);
            QVERIFY(client.reachesState(APPSTATE_SELF_LOGOUT));
            QVERIFY2(waitShown(client, "login", last),
                     qPrintable(QStringLiteral("change %1: %2").arg(round + 1).arg(last)));
            QCOMPARE(client.window("main"), QByteArray("window main none"));
        }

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
