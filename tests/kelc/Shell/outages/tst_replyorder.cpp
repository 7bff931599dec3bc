// Every window whose replies come by device and command, a row each, two
// windows of the kind open: a relay answers the second before the first,
// loses one reply, or sends a reply nobody asked for. A reply that names its
// record (a card's issue or request, a terminal) reaches the window that
// asked for it in whatever order it comes; lists name nothing and go by
// order, and a lost or unasked one leaves every later answer and refusal
// with the window that asked. A list's own reload for a change pushed is a
// request nobody waits for: its refusal is said by no window.

#include "AbstractTable.h"
#include "InertTextBrowser.h"
#include "IssuePropWidget.h"
#include "IssueTableCvdh.h"
#include "JsonHandler.h"
#include "JsonListModel.h"
#include "ListLoad.h"
#include "CommClientModel.h"
#include "CommMsg.h"
#include "LoopbackSession.h"
#include "OrgTableCvdh.h"
#include "OrgViewModel.h"
#include "OrgWidget.h"
#include "ReplyCounter.h"
#include "SettlementsTableCvdh.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "SettlementsViewModel.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "StandinIssueDevices.h"
#include "StandinTaskDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmUserDevice.h"
#include "StreamTestUtil.h"
#include "TableDataCvdh.h"
#include "TableModel.h"
#include "TaskTableCvdh.h"
#include "TaskWidget.h"
#include "TestTimeouts.h"
#include "TipLabel.h"
#include "TrmUserTableCvdh.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"
#include "UserTableCvdh.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "VirtualDevHandler.h"

#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int ShortReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;
constexpr int RefusalCode = 5;

// A window of the table as the test drives it.
struct Window
{
    std::unique_ptr<QWidget> window;
    // Rows, or paragraphs of a card, shown.
    std::function<int()> shown;
    std::function<QString()> tip;
    std::function<void()> askAgain;
    // No request of the window's own (a reload for a change pushed) is out:
    // a row's reply lost or sent unasked is then the only one out of turn.
    std::function<bool()> settled = [] { return true; };
    bool loaded() const { return shown() > 0 && tip().isEmpty(); }
};

// The n-th window of a kind shows the n-th record where the kind has them.
using WindowMaker = std::function<Window(LoopbackSession&, int n)>;

QByteArray jsonRefusal()
{
    return wire::written([](MoxOStream& out) { JsonHandler::writeStatus(out, RefusalCode, QStringLiteral("отказ")); });
}

QByteArray codeRefusal()
{
    return wire::written([](MoxOStream& out) { out.writeInt32(RefusalCode); });
}

Window listWindow(QWidget* widget, std::function<int()> shown, std::function<QString()> tip,
                  std::function<void()> askAgain)
{
    Window list;
    list.window.reset(widget);
    list.shown = std::move(shown);
    list.tip = std::move(tip);
    list.askAgain = std::move(askAgain);
    return list;
}

// A JSON list also asks by itself when what it shows changes.
Window followingPushes(Window list, const JsonListModel* model)
{
    list.settled = [model] { return !model->isPushReloadPending(); };
    return list;
}

// A page of one JSON list (organisations, settlement lines).
template<class Page>
Window listPage(Page* page)
{
    page->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
    return followingPushes(listWindow(
                               page, [page] { return page->viewModel()->rowCount(); },
                               [page] { return page->loadTipText(); }, [page] { page->viewModel()->refresh(); }),
                           page->viewModel());
}

// The users page first, the settlements tab's users second.
Window usersWindow(LoopbackSession&, int n)
{
    UserTableWidget* users = nullptr;
    QWidget* window = nullptr;
    if (n == 0) {
        users = new UserTableWidget;
        window = users;
    } else {
        auto* tab = new SettlementsUserWidget;
        users = tab->ui()->widgetUser;
        window = tab;
    }
    window->resize(1200, 600);
    users->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
    return followingPushes(listWindow(
                               window, [users] { return users->viewModel()->rowCount(); },
                               [users] { return users->loadTipText(); }, [users] { users->refresh(); }),
                           users->viewModel());
}

// A push of the replicated table that brings no row (the tail past its
// last one), as the server sends when the table changed: every list that
// shows the table asks for it again.
QByteArray tableTouched(LoopbackSession& session, const QByteArray& name)
{
    TableModel* model = session.data()->staticTableModel.typed()->findTableModel(name).typed();
    const int size = model && model->table() ? model->table()->size() : 0;
    return wire::written([&name, size](MoxOStream& out) {
        out.writeByteArray(name);
        out.writeInt32(size);
        out.writeInt32(size);
        out.writeInt32(0);
    });
}

} // namespace

Q_DECLARE_METATYPE(WindowMaker)

class TestReplyOrder : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    const QString m_refused = QStringLiteral("Ошибка %1").arg(RefusalCode);

    // The stand-in's side of the client's connection, and the row's two
    // windows.
    StandinConnection* m_connection = nullptr;
    std::vector<Window> m_windows;

    // Opens both windows of the row, shown and loaded; false (the failure
    // recorded) when they did not load.
    bool openRow(const WindowMaker& make)
    {
        m_connection = m_session.openConnection();
        if (!m_connection)
            return false;
        for (int n = 0; n < 2; ++n) {
            m_windows.push_back(make(m_session, n));
            m_windows.back().window->show();
        }
        for (Window& window : m_windows)
            [&] { QTRY_VERIFY_WITH_TIMEOUT(window.loaded() && window.settled(), 20000); }();
        return !QTest::currentTestFailed();
    }
    Window& first() { return m_windows.front(); }
    Window& second() { return m_windows.back(); }

    // The windows of the inventory: device, reply, the refusal's body,
    // whether the reply names the record asked for.
    static void addWindowRows()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<bool>("named");
        QTest::addColumn<WindowMaker>("make");

        QTest::newRow("issue cards") << 25 << int(IssueTableCvdh::ResGet) << codeRefusal() << true
                                     << WindowMaker([](LoopbackSession& session, int n) {
                                            StandinIssueStore& store =
                                                static_cast<StandinScriptedDevice*>(session.server->device(25))->store();
                                            const int issue = store.issueIds().value(n);
                                            const int project = store.issue(issue) ? store.issue(issue)->projectId : 0;
                                            auto* card = new IssuePropWidget(nullptr, 0, 0);
                                            card->resize(900, 700);
                                            card->setIssue(issue, project, project, QStringLiteral("Проект"));
                                            return listWindow(
                                                card,
                                                [card] { return card->isLoading() ? 0 : int(card->commentViews().size()); },
                                                [card] { return TipLabel::shownText(card->loadTip()); },
                                                [card, issue, project] {
                                                    card->setIssue(0, 0, 0, QString());
                                                    card->setIssue(issue, project, project, QStringLiteral("Проект"));
                                                });
                                        });
        QTest::newRow("request cards") << 11 << int(TaskTableCvdh::ResLog) << codeRefusal() << true
                                       << WindowMaker([](LoopbackSession& session, int n) {
                                              auto* device = static_cast<StandinTaskDevice*>(session.server->device(11));
                                              device->ensureGenerated();
                                              auto* card = new TaskWidget(nullptr, device->requests().value(n).id);
                                              return listWindow(
                                                  card,
                                                  [card] {
                                                      return card->logView()->document()->isEmpty()
                                                                 ? 0
                                                                 : card->logView()->document()->blockCount();
                                                  },
                                                  [card] { return TipLabel::shownText(card->statusLabel()); },
                                                  [card] { card->reqTaskLog(); });
                                          });
        QTest::newRow("users of a terminal")
            << 20 << int(TrmUserTableCvdh::ResUsersOfTrm) << codeRefusal() << true
            << WindowMaker([](LoopbackSession& session, int n) {
                   QList<int> bound;
                   for (int trmId : StandinTrmStatusDevice::of(session.server.data())->terminalIds()) {
                       if (!StandinTrmUserDevice::of(session.server.data())->bindings(trmId).isEmpty())
                           bound.append(trmId);
                   }
                   auto* tab = new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QString(), bound.value(n));
                   tab->resize(900, 500);
                   tab->model()->load()->setReplyTimeout(ShortReplyTimeout);
                   return listWindow(
                       tab, [tab] { return tab->model()->rowCount(); }, [tab] { return tab->loadTipText(); },
                       [tab] { tab->model()->reload(); });
               });
        QTest::newRow("organisations") << 9 << int(OrgTableCvdh::ResList) << jsonRefusal() << false
                                       << WindowMaker([](LoopbackSession&, int) { return listPage(new OrgWidget); });
        QTest::newRow("settlements") << 34 << int(SettlementsTableCvdh::ResList) << jsonRefusal() << false
                                     << WindowMaker(
                                            [](LoopbackSession&, int) { return listPage(new SettlementsTableWidget); });
        // The users page first, the settlements tab's users second.
        QTest::newRow("users page and settlements users")
            << 8 << int(UserTableCvdh::ResList) << jsonRefusal() << false
            << WindowMaker(usersWindow);
    }

    // The JSON lists, which a change of the table they show makes ask
    // again by themselves.
    static void addReloadedListRows()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<WindowMaker>("make");

        QTest::newRow("organisations") << 9 << int(OrgTableCvdh::ResList) << QByteArray("org")
                                       << WindowMaker([](LoopbackSession&, int) { return listPage(new OrgWidget); });
        QTest::newRow("settlements") << 34 << int(SettlementsTableCvdh::ResList) << QByteArray("settlements")
                                     << WindowMaker(
                                            [](LoopbackSession&, int) { return listPage(new SettlementsTableWidget); });
        QTest::newRow("users page and settlements users")
            << 8 << int(UserTableCvdh::ResList) << QByteArray("User") << WindowMaker(usersWindow);
    }

private slots:
    void initTestCase() { m_session.initApp(); }

    void init()
    {
        LOOPBACK_START(m_session);
        m_session.login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The login's tables in: each table that comes reloads the lists
        // that show it (organisations, settlements, users), requests of the
        // rows' kinds that a row would count as its own or lose a reply
        // among.
        QTRY_VERIFY_WITH_TIMEOUT(TableDataCvdh::sessionRound()
                                     && TableDataCvdh::sessionRound()->state() == ListLoad::Loaded,
                                 30000);
    }

    void cleanup()
    {
        m_windows.clear();
        m_connection = nullptr;
        m_session.stop();
    }

    // The second window's request answered before the first's.
    void answeredOutOfOrder_data() { addWindowRows(); }

    void answeredOutOfOrder()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(bool, named);
        QFETCH(WindowMaker, make);
        QVERIFY(openRow(make));

        m_connection->holdReplies(quint8(device), quint8(reply), 1);
        first().askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), 1, 20000);
        second().askAgain();
        if (named) {
            // The second's answer names its record: the second shows it while
            // the first still waits for its own.
            QTRY_VERIFY_WITH_TIMEOUT(second().loaded(), 20000);
            QCOMPARE(m_connection->heldReplies(), 1);
            QVERIFY(!first().loaded());
        } else {
            // A list names nothing: the one that came answers the first
            // request, and every list of the kind shows it.
            QTRY_VERIFY_WITH_TIMEOUT(first().loaded(), 20000);
        }
        m_connection->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(first().loaded() && second().loaded(), 20000);
    }

    // The first window's reply lost on the way: the second's answer is the
    // second's (or, naming nothing, the first's by order, and the second's
    // own request asked again is answered); the first, asked again, loads;
    // a refusal after that is said by the window that asked.
    void oneReplyLost_data() { addWindowRows(); }

    void oneReplyLost()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(QByteArray, refusal);
        QFETCH(bool, named);
        QFETCH(WindowMaker, make);
        QVERIFY(openRow(make));

        // Held and never sent: lost.
        m_connection->holdReplies(quint8(device), quint8(reply), 1);
        first().askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), 1, 20000);
        second().askAgain();
        if (named) {
            QTRY_VERIFY_WITH_TIMEOUT(second().loaded(), 20000);
            // The first waits for the answer to its latest request until it
            // gives up (a card) or asks again by itself (a list).
            QTRY_VERIFY_WITH_TIMEOUT(first().tip() == QStringLiteral("Не отвечает") || first().loaded(), 40000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(first().loaded(), 20000);
        }
        first().askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(first().loaded() && second().loaded(), 30000);
        QCOMPARE(m_connection->heldReplies(), 1);

        m_connection->replaceReplies(quint8(device), quint8(reply), refusal, 1);
        first().askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(first().tip(), m_refused, 20000);
        QVERIFY(first().shown() > 0);
        QVERIFY(second().loaded());
    }

    // A reply of the kind nobody asked for (a refusal, while no window
    // waits) answers nothing: no window says it, and a window asking after
    // it loads. Then both ask, the first's answer refused: the first says
    // it, the second loads, and the second's answer leaves the first's
    // refusal said.
    void unaskedReplyAnswersNothing_data() { addWindowRows(); }

    void unaskedReplyAnswersNothing()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(QByteArray, refusal);
        QFETCH(WindowMaker, make);
        QVERIFY(openRow(make));

        ReplyCounter read(m_session.comm()->rxBuf, quint8(device), quint8(reply));
        QVERIFY(m_connection->send(quint8(device), quint8(reply), refusal));
        QTRY_COMPARE_WITH_TIMEOUT(read.count, 1, 20000);
        QVERIFY(first().loaded());
        QVERIFY(second().loaded());
        first().askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(read.count == 2 && first().loaded(), 20000);

        m_connection->replaceReplies(quint8(device), quint8(reply), refusal, 1);
        first().askAgain();
        second().askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(read.count == 4, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(second().loaded(), 20000);
        QCOMPARE(first().tip(), m_refused);
        QVERIFY(first().shown() > 0);
    }

    // A change of the table the lists show makes each ask again; the
    // server refuses the first of those reloads, then answers a request the
    // first window made meanwhile. The refusal answers a reload nobody
    // waits for: no window says it, and the first loads with its answer.
    void reloadRefusedSaidByNoWindow_data() { addReloadedListRows(); }

    void reloadRefusedSaidByNoWindow()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(QByteArray, table);
        QFETCH(WindowMaker, make);
        QVERIFY(openRow(make));
        const auto asked = [this, device, reply] {
            return m_session.server->receivedCount(CommMsgHeader::DevId(device), CommMsgHeader::MsgId(reply - 1));
        };
        const int before = asked();
        ReplyCounter read(m_session.comm()->rxBuf, quint8(device), quint8(reply));

        // Every reply held until the first window's request is out, so
        // that the server's answers come in the order it was asked.
        m_connection->replaceReplies(quint8(device), quint8(reply), jsonRefusal(), 1);
        m_connection->holdReplies(quint8(device), quint8(reply), 100);
        QVERIFY(m_connection->send(KelcDev::TableData, TableDataCvdh::PushChanged, tableTouched(m_session, table)));
        // A reload from each window.
        const int reloads = 2;
        QTRY_COMPARE_WITH_TIMEOUT(asked(), before + reloads, 20000);
        first().askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), reloads + 1, 20000);
        m_connection->holdReplies(quint8(device), quint8(reply), 0);
        m_connection->releaseHeld();

        // Read in the order asked: the refusal, the other reload's list,
        // the first's list. A window that said the refusal would keep it
        // over the lists that follow, until it asked again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(read.count >= reloads + 1, 20000);
        QVERIFY(first().tip() != m_refused);
        QVERIFY(second().tip() != m_refused);
        QTRY_VERIFY_WITH_TIMEOUT(first().loaded() && second().loaded(), 20000);
    }
};

QTEST_MAIN(TestReplyOrder)
#include "tst_replyorder.moc"
