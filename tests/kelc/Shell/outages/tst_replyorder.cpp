// Every window whose replies come by device and command, a row each, two
// windows of the kind open: a relay answers the second before the first,
// loses one reply, or sends a reply nobody asked for. A reply that names its
// record (a card's issue or request, a terminal) reaches the window that
// asked for it in whatever order it comes; lists name nothing and go by
// order, and a lost or unasked one leaves every later answer and refusal
// with the window that asked.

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
#include "SettlementsTableCvdh.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "SettlementsViewModel.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinIssueDevices.h"
#include "StandinTaskDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmUserDevice.h"
#include "StreamTestUtil.h"
#include "TableDataCvdh.h"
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

// Counts the messages of one kind the client has read.
class ReplyCounter : public MoxHandler
{
public:
    ReplyCounter(const MoxModelPtr& rxBuf, quint8 devId, quint8 msgId)
        : m_rxBuf(rxBuf)
        , m_devId(devId)
        , m_msgId(msgId)
    {
        attach(m_rxBuf);
    }
    ~ReplyCounter() override { detach(m_rxBuf); }

    int count = 0;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
        if (!buf || !(event->model == m_rxBuf))
            return;
        const RxCommMsg message(&buf->buffer());
        if (message.devId() == m_devId && message.msgId() == m_msgId)
            ++count;
    }

private:
    MoxModelPtr m_rxBuf;
    quint8 m_devId;
    quint8 m_msgId;
};

} // namespace

Q_DECLARE_METATYPE(WindowMaker)

class TestReplyOrder : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    const QString m_refused = QStringLiteral("Ошибка %1").arg(RefusalCode);

    // Both windows of the row, shown and loaded.
    std::vector<Window> openPair(const WindowMaker& make)
    {
        std::vector<Window> windows;
        for (int n = 0; n < 2; ++n) {
            windows.push_back(make(m_session, n));
            windows.back().window->show();
        }
        for (Window& window : windows)
            [&] { QTRY_VERIFY_WITH_TIMEOUT(window.loaded() && window.settled(), 20000); }();
        return windows;
    }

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
            << WindowMaker([](LoopbackSession&, int n) {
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
                   return followingPushes(
                       listWindow(
                           window, [users] { return users->viewModel()->rowCount(); },
                           [users] { return users->loadTipText(); }, [users] { users->refresh(); }),
                       users->viewModel());
               });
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

    void cleanup() { m_session.stop(); }

    // The second window's request answered before the first's.
    void answeredOutOfOrder_data() { addWindowRows(); }

    void answeredOutOfOrder()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(bool, named);
        QFETCH(WindowMaker, make);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        std::vector<Window> windows = openPair(make);
        Window& first = windows.front();
        Window& second = windows.back();

        connection->holdReplies(quint8(device), quint8(reply), 1);
        first.askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(connection->heldReplies(), 1, 20000);
        second.askAgain();
        if (named) {
            // The second's answer names its record: the second shows it while
            // the first still waits for its own.
            QTRY_VERIFY_WITH_TIMEOUT(second.loaded(), 20000);
            QCOMPARE(connection->heldReplies(), 1);
            QVERIFY(!first.loaded());
        } else {
            // A list names nothing: the one that came answers the first
            // request, and every list of the kind shows it.
            QTRY_VERIFY_WITH_TIMEOUT(first.loaded(), 20000);
        }
        connection->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(first.loaded() && second.loaded(), 20000);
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
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        std::vector<Window> windows = openPair(make);
        Window& first = windows.front();
        Window& second = windows.back();

        // Held and never sent: lost.
        connection->holdReplies(quint8(device), quint8(reply), 1);
        first.askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(connection->heldReplies(), 1, 20000);
        second.askAgain();
        if (named) {
            QTRY_VERIFY_WITH_TIMEOUT(second.loaded(), 20000);
            // The first waits for the answer to its latest request until it
            // gives up (a card) or asks again by itself (a list).
            QTRY_VERIFY_WITH_TIMEOUT(first.tip() == QStringLiteral("Не отвечает") || first.loaded(), 40000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(first.loaded(), 20000);
        }
        first.askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(first.loaded() && second.loaded(), 30000);
        QCOMPARE(connection->heldReplies(), 1);

        connection->replaceReplies(quint8(device), quint8(reply), refusal, 1);
        first.askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(first.tip(), m_refused, 20000);
        QVERIFY(first.shown() > 0);
        QVERIFY(second.loaded());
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
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        std::vector<Window> windows = openPair(make);
        Window& first = windows.front();
        Window& second = windows.back();

        ReplyCounter read(m_session.comm()->rxBuf, quint8(device), quint8(reply));
        QVERIFY(connection->send(quint8(device), quint8(reply), refusal));
        QTRY_COMPARE_WITH_TIMEOUT(read.count, 1, 20000);
        QVERIFY(first.loaded());
        QVERIFY(second.loaded());
        first.askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(read.count == 2 && first.loaded(), 20000);

        connection->replaceReplies(quint8(device), quint8(reply), refusal, 1);
        first.askAgain();
        second.askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(read.count == 4, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(second.loaded(), 20000);
        QCOMPARE(first.tip(), m_refused);
        QVERIFY(first.shown() > 0);
    }
};

QTEST_MAIN(TestReplyOrder)
#include "tst_replyorder.moc"
