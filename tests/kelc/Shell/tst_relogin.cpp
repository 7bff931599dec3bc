// The session lost and logged in again through the login dialog that the
// main window opens, against the stand-in server: whatever way the
// connection was lost, the new session must be exactly a first one.

#include "AuthDialog.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "ShownRuns.h"
#include "RootModel.h"
#include "ShellRegistry.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StreamTestUtil.h"
#include "WidgetSessionUi.h"
#include "WireBytes.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {

enum class Drop {
    ServerSilent,      // keepalives go unanswered past the deadline
    ServerRestarted,   // killed and started again on the same port
    ReplyCut,          // a frame cut short, then the peer closes
    PeerCloses,
    BadStartByte,
    OversizedLength,
    BadCompressedBody,
};

// Logs in again whenever the login dialog is up: the dialog runs its own
// modal loop, so it is driven from a timer inside that loop.
class DialogDriver : public QObject
{
public:
    explicit DialogDriver(const QString& password, const QString& login = QString())
        : m_login(login)
        , m_password(password)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { drive(); });
        m_timer.start();
    }

    int logins = 0;

private:
    void drive()
    {
        AuthDialog* dialog = AuthDialog::currentInstance();
        if (!dialog || !dialog->isVisible() || dialog == m_driven)
            return;
        if (!m_login.isEmpty())
            dialog->loginEdit()->setText(m_login);
        dialog->passwordEdit()->setText(m_password);
        if (!dialog->loginButton()->isEnabled())
            return;
        m_driven = dialog;
        dialog->loginButton()->click();
        ++logins;
    }

    QString m_login;
    QString m_password;
    QTimer m_timer;
    QPointer<AuthDialog> m_driven;
};

} // namespace

Q_DECLARE_METATYPE(Drop)

class TestRelogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp(nullptr);
        m_ui.reset(new WidgetSessionUi);
        SessionUi::setInstance(m_ui.data());
        // Every page and tool the window may offer, so that only the
        // user's rights decide what it shows.
        for (int page = 0; page < ShellPageCount; ++page)
            ShellRegistry::setPageFactory(ShellPage(page), [](QWidget* parent) { return new QWidget(parent); });
        ShellRegistry::setMonitoringFactory([](QWidget* parent) { return new QWidget(parent); });
        ShellRegistry::setToolOpener(ShellTool::FileManager, [](MainWindow*) {});
    }

    void cleanupTestCase()
    {
        ShellRegistry::clear();
        SessionUi::setInstance(nullptr);
        m_ui.reset();
    }

    void init()
    {
        startServer(0);
        m_session.createModels();
        m_session.createHandler();
        m_windowsBuilt = 0;
        if (RootModel* root = rootModelPtr.typed())
            root->mainWindowModel->isVisibleIssueListWidget->setValue(true, nullptr);
    }

    void cleanup()
    {
        m_window.reset();
        AuthDialog::destroyInstance();
        m_session.stop();
    }

    void reloginAfterDrop_data()
    {
        QTest::addColumn<Drop>("drop");
        QTest::newRow("server silent past the deadline") << Drop::ServerSilent;
        QTest::newRow("server killed and restarted") << Drop::ServerRestarted;
        QTest::newRow("reply cut mid-frame") << Drop::ReplyCut;
        QTest::newRow("peer closes") << Drop::PeerCloses;
        QTest::newRow("bad start byte") << Drop::BadStartByte;
        QTest::newRow("oversized length") << Drop::OversizedLength;
        QTest::newRow("bad compressed body") << Drop::BadCompressedBody;
    }

    void reloginAfterDrop()
    {
        QFETCH(Drop, drop);
        firstLogin();
        const int firstConnection = m_session.openConnection()->id();

        const QPointer<MainWindow> window = m_window.get();
        DialogDriver driver(QStringLiteral("demo"));
        loseSession(drop);

        // The main window brings the dialog up; the driver logs in again.
        QTRY_COMPARE_WITH_TIMEOUT(driver.logins, 1, 40000);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 15000);
        QTRY_VERIFY(!AuthDialog::currentInstance());

        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        QVERIFY(drop == Drop::ServerRestarted || connection->id() != firstConnection);
        assertSessionEstablished(connection->id());
        // The same user with the same rights keeps the window as it was.
        QCOMPARE(m_window.get(), window.data());
        QCOMPARE(m_windowsBuilt, 1);
    }

    // Whoever logs in again through the dialog gets the menus and pages of
    // their own rights, built afresh; the previous user's window goes.
    void otherUserAfterDropGetsTheirOwnWindow_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("missingTabs");
        // Dispatchers lack only the file manager; bank specialists also
        // the issue list.
        QTest::newRow("dispatcher") << QStringLiteral("asmirnova") << QStringList();
        QTest::newRow("bank specialist") << QStringLiteral("plebedev") << QStringList{QStringLiteral("Задачи Список")};
    }

    void otherUserAfterDropGetsTheirOwnWindow()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, missingTabs);
        firstLogin();
        const QStringList demoTabs = tabTexts();
        QVERIFY(demoTabs.contains(QStringLiteral("Задачи Список")));
        QVERIFY(hasMenuEntry(QStringLiteral("&Менеджер файлов")));

        {
            const QPointer<MainWindow> demoWindow = m_window.get();
            DialogDriver driver(QStringLiteral("demo"), login);
            loseSession(Drop::PeerCloses);
            QTRY_COMPARE_WITH_TIMEOUT(driver.logins, 1, 40000);
            QTRY_COMPARE_WITH_TIMEOUT(m_windowsBuilt, 2, 15000);
            QVERIFY(!demoWindow);
        }
        QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Brevantor-1.4.2 - ") + login);
        QVERIFY(!hasMenuEntry(QStringLiteral("&Менеджер файлов")));
        QStringList expected = demoTabs;
        for (const QString& tab : missingTabs)
            expected.removeAll(tab);
        QCOMPARE(tabTexts(), expected);
        QVERIFY(!AuthDialog::currentInstance());

        // Back to demo after another drop: demo's window again, on a
        // session that works.
        {
            DialogDriver driver(QStringLiteral("demo"), QStringLiteral("demo"));
            loseSession(Drop::PeerCloses);
            QTRY_COMPARE_WITH_TIMEOUT(driver.logins, 1, 40000);
            QTRY_COMPARE_WITH_TIMEOUT(m_windowsBuilt, 3, 15000);
        }
        QVERIFY(hasMenuEntry(QStringLiteral("&Менеджер файлов")));
        QCOMPARE(tabTexts(), demoTabs);
        assertSessionEstablished(m_session.openConnection()->id());
    }

    // The error box of device 1 command 14: plain text, and the socket goes
    // on reading while it is up.
    void serverErrorBoxDoesNotBlockTheSession()
    {
        firstLogin();
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        const QString text = QStringLiteral("<a href='http://example.invalid/'>Сервер</a> перегружен");
        const QByteArray body = wire::written([&text](MoxOStream& out) { out.writeString(text); });
        QVERIFY(connection->send(1, 14, body));

        QTRY_VERIFY(m_ui->errorBox());
        // As drawn: the invisible breaks in long runs left out.
        QCOMPARE(ShownRuns::withoutBreaks(m_ui->errorBox()->text()), text);
        QCOMPARE(m_ui->errorBox()->textFormat(), Qt::PlainText);
        QCOMPARE(m_ui->errorBox()->windowTitle(), QStringLiteral("Ошибка"));

        // While the box is open, keepalives are still answered.
        const quint32 pings = m_session.comm()->pingCount->value();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.comm()->pingCount->value(), pings + 1, 15000);
        QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));

        // A flood of errors keeps one box on screen and a bounded queue.
        for (int i = 0; i < 100; ++i)
            QVERIFY(connection->send(1, 14, body));
        QTRY_COMPARE(m_ui->pendingErrorCount(), int(WidgetSessionUi::MaxPendingErrors));
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); }),
                 1L);
        QPointer<QMessageBox> first = m_ui->errorBox();
        first->accept();
        QTRY_VERIFY(m_ui->errorBox() && m_ui->errorBox() != first);
        QCOMPARE(m_ui->pendingErrorCount(), int(WidgetSessionUi::MaxPendingErrors) - 1);
        while (m_ui->errorBox()) {
            m_ui->errorBox()->accept();
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_ui->pendingErrorCount(), 0);
    }

private:
    void startServer(quint16 port)
    {
        QString error;
        QVERIFY2(m_session.startServer(&error, port), qPrintable(error));
        m_session.server->authDevice()->setKeepalive(10000);
    }

    // What main() does before the main window: the session controller logs
    // in, then the window is built.
    void firstLogin()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        openWindow();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Brevantor-1.4.2 - demo"));
    }

    // What the login loop of main() does: a window built for the session,
    // and a fresh one when another user has logged in on it.
    void openWindow()
    {
        m_window.reset();
        m_window.reset(new MainWindow);
        ++m_windowsBuilt;
        connect(m_window.get(), &MainWindow::otherUserLoggedIn, this, [this] {
            if (appState() == APPSTATE_LOGIN_SUCCESS)
                openWindow();
        }, Qt::QueuedConnection);
        m_window->show();
    }

    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < m_window->tabWidget()->count(); ++i)
            texts.append(m_window->tabWidget()->tabText(i));
        return texts;
    }

    bool hasMenuEntry(const QString& text) const
    {
        for (QAction* menu : m_window->menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() == text && entry->isVisible())
                    return true;
            }
        }
        return false;
    }

    void loseSession(Drop drop)
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        m_session.expectLoss();
        switch (drop) {
        case Drop::ServerSilent: {
            // The dialog may come up and log in again inside this wait.
            QSignalSpy closed(m_session.server.data(), &StandinServer::connectionClosed);
            m_session.server->systemDevice()->setAnswerKeepalive(false);
            QTRY_VERIFY_WITH_TIMEOUT(closed.count() > 0, 30000);
            m_session.server->systemDevice()->setAnswerKeepalive(true);
            break;
        }
        case Drop::ServerRestarted: {
            const quint16 port = m_session.server->serverPort();
            m_session.server.reset();
            startServer(port);
            break;
        }
        case Drop::ReplyCut:
            // A keepalive answer that announces 64 bytes and brings 12.
            QVERIFY(connection->sendRaw(wire::hex("FE 40 00 00 00 00 01 0B 01 02 03 04")));
            connection->close();
            break;
        case Drop::PeerCloses:
            connection->close();
            break;
        case Drop::BadStartByte:
            QVERIFY(connection->sendRaw(wire::hex("00 08 00 00 00 00 01 0B")));
            break;
        case Drop::OversizedLength:
            QVERIFY(connection->sendRaw(wire::hex("FE FF FF FF FF 00 01 0B")));
            break;
        case Drop::BadCompressedBody:
            // Compressed, declaring 0xFFFFFFF0 plain bytes.
            QVERIFY(connection->sendRaw(wire::hex("FE 14 00 00 00 01 01 0B FF FF FF F0 78 9C 03 00 00 00 00 01")));
            break;
        }
    }

    // The new connection carries a whole session: the three subscriptions,
    // the user's name in the title, keepalives answered.
    void assertSessionEstablished(int connectionId)
    {
        QTRY_VERIFY(receivedOn(connectionId, 4, 1) && receivedOn(connectionId, 7, 7)
                    && receivedOn(connectionId, 3, 3));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Brevantor-1.4.2 - demo"));
        QVERIFY(m_window->isVisible());
        const quint32 pings = m_session.comm()->pingCount->value();
        QTRY_VERIFY_WITH_TIMEOUT(m_session.comm()->pingCount->value() >= pings + 2, 30000);
        QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
        QCOMPARE(m_session.openConnection()->id(), connectionId);
    }

    bool receivedOn(int connectionId, int devId, int msgId) const
    {
        for (const StandinServer::Received& received : m_session.server->received()) {
            if (received.connectionId == connectionId && received.devId == devId && received.msgId == msgId)
                return true;
        }
        return false;
    }

    LoopbackSession m_session;
    QScopedPointer<WidgetSessionUi> m_ui;
    std::unique_ptr<MainWindow> m_window;
    int m_windowsBuilt = 0;
};

QTEST_MAIN(TestRelogin)
#include "tst_relogin.moc"
