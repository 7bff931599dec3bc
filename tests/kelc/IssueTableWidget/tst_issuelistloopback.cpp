// The issue list tab against the stand-in over loopback, through the real
// session: login, saved filters, quick filters, popups, caption, paging by
// scrolling, and a re-login after the connection dropped.

#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "IssueListTabs.h"
#include "IssueListWidget.h"
#include "IssueWire.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "TipLabel.h"

#include <QtTest>
#include <QListView>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

using namespace IssueListTabs;
using namespace IssueWire;

namespace {

// The demo login and its user.
const int DemoUserId = 10; // ids below 10 are the system's own accounts
// Compared with the text of the creator combo after the "Мои задачи" button, so it has to equal
// the name the server delivers for DemoUserId.
const QString DemoUserName = QStringLiteral("Демидов Олег Павлович");

} // namespace

// Drives an issue list tab against a local server and compares three views of the same state: the
// requests the server received, the rows and total in the tab's model, and the caption in the tab
// bar. For each test init() starts the server and a tab widget; the test then logs in, creates the
// tab and waits in settled() before it checks anything. Tests remember the length of the server's
// log as a mark and look only at requests after it. Failures are produced by reply scripts set on
// device 25, which have to be cleared before good pages are expected again.
class TestIssueListLoopback : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<QTabWidget> m_tabs;

    // Waits for the login and then for the users, projects and states to arrive. Filters are set
    // by name in these tests, and a name can be matched to an id only once its table is filled.
    // Also used for the second login after a dropped connection.
    void login()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The dictionaries the filters name.
        StaticTableModel* tables = m_session.root->dataModel->staticTableModel.typed();
        QTRY_VERIFY_WITH_TIMEOUT(tables->userTableModel->table()->size() > 0
                                     && tables->issueProjectTableModel->table()->size() > 0
                                     && tables->taskStateTableModel->table()->size() > 0,
                                 10000);
    }

    // Returns the bodies of the page requests, message 9 to device 25, logged at or after position
    // from, in the order they arrived. Pass the log's size taken before an action to see just what
    // that action caused.
    QList<QByteArray> listRequests(int from) const
    {
        QList<QByteArray> bodies;
        const QVector<StandinServer::Received>& all = m_session.server->received();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).devId == 25 && all.at(i).msgId == 9)
                bodies.append(all.at(i).body);
        }
        return bodies;
    }

    // Waits until the tab holds its first page for the current filters.
    bool settled(IssueListWidget* tab)
    {
        return QTest::qWaitFor(
            [tab] {
                const PagedViewModel* model = tab->model();
                return !model->isReloadPending() && !model->isRequestPending() && model->total() >= 0
                       && model->rowCount() == qMin(model->total(), 50);
            },
            10000);
    }

private slots:
    void initTestCase() { m_session.initApp(); }

    void init()
    {
        LOOPBACK_START(m_session);
        // No client is connected yet.
        setStandinIssueCount(m_session.server.get(), 260);
        m_tabs.reset(new QTabWidget);
        m_tabs->resize(900, 600);
        // Takes index 0, so the issue tab made later is at index 1, where the captions are read,
        // and can be put behind this one.
        m_tabs->addTab(new QWidget, QStringLiteral("Задачи"));
        m_tabs->show();
    }

    void cleanup()
    {
        // The tabs go before the session stops, so no widget is left working on a session that has
        // ended.
        m_tabs.reset();
        m_session.stop();
    }

    void savedFiltersAndQuickFilters()
    {
        {
            // Written before makeTab(), because the new tab has to start with these filters. The
            // inner block destroys the settings object before the tab is created.
            MoxUserSettings settings;
            // The key ends in the same oddly spelled name that combo() looks up; both have to keep
            // this spelling.
            settings.setValue(QStringLiteral("IssueListWidget/_issueProjetcWidget"),
                              QStringLiteral("Модернизация парка банкоматов"));
            settings.setValue(QStringLiteral("IssueListWidget/_taskStateWidget"), QStringLiteral("Новая"));
        }
        login();
        // Taken after the login, so the list requests counted below belong to the new tab.
        const int mark = m_session.server->received().size();
        IssueListWidget* tab = makeTab(m_tabs.get());
        QVERIFY(settled(tab));
        QList<QByteArray> requests = listRequests(mark);
        // A single request shows that both saved filters were in place before the tab first asked,
        // instead of an unfiltered page being fetched and thrown away.
        QCOMPARE(requests.size(), 1);
        // Filters after the 20-byte block: project 2, state 101, no people.
        QCOMPARE(requests.first().mid(20),
                 QByteArray::fromHex("02000000" "00000000" "65000000" "00000000" "00000000" "00000000" "00" "00000000"));
        for (int row = 0; row < tab->model()->rowCount(); ++row) {
            QCOMPARE(tab->model()->rowAt(row)->projectId, 2);
            QCOMPARE(tab->model()->rowAt(row)->state, 101);
        }
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - %1").arg(tab->model()->total()));

        combo(tab, "_issueProjetcWidget")->setText(QString());
        QVERIFY(settled(tab));
        const int all = tab->model()->total();
        // Counts model resets to show that each click empties the list at once: the counts are
        // compared right after click(), without returning to the event loop.
        QSignalSpy resets(tab->model(), &QAbstractItemModel::modelReset);
        const int before = listRequests(mark).size();
        button(tab, QStringLiteral("Мои задачи"))->click();
        QCOMPARE(resets.count(), 1);
        button(tab, QStringLiteral("Открытые задачи"))->click();
        QCOMPARE(resets.count(), 2);
        QVERIFY(settled(tab));
        requests = listRequests(mark);
        // Two clicks in a row lead to one request, so the request goes out later than the reset
        // and carries both filters.
        QCOMPARE(requests.size(), before + 1);
        // The fourth integer, 0a000000, is 10 in little-endian order, the id of the demo user. The
        // project is back to zero, and so is the state that the saved filter had set to 101.
        QCOMPARE(requests.last().mid(20),
                 QByteArray::fromHex("00000000" "ffffffff" "00000000" "0a000000" "00000000" "00000000" "00" "00000000"));
        QCOMPARE(combo(tab, "_fromUserWidget")->text(), DemoUserName);
        QVERIFY(tab->model()->total() > 0);
        QVERIFY(tab->model()->total() < all);
        for (int row = 0; row < tab->model()->rowCount(); ++row) {
            const IssueTableRow* issue = tab->model()->rowAt(row);
            QCOMPARE(issue->creatorId, DemoUserId);
            // The states that the "Открытые задачи" button lets through; a row in any other state
            // fails with its number in the message.
            QVERIFY2(QList<int>({101, 200, 300, 401, 500}).contains(issue->state), qPrintable(QString::number(issue->state)));
        }
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - %1").arg(tab->model()->total()));
    }

    void popupsOfferWhatOccurs()
    {
        login();
        IssueListWidget* tab = makeTab(m_tabs.get());
        QVERIFY(settled(tab));
        // settled() does not look at these ids, so they are waited for separately; an empty list
        // would make the checks below fail.
        QTRY_VERIFY(!tab->model()->presentProjectIds().isEmpty());
        // Emits the signal directly instead of opening a popup window. Just the project combo gets
        // it, yet the models of all four combos are checked afterwards.
        emit combo(tab, "_issueProjetcWidget")->popup();
        for (const char* name : {"_issueProjetcWidget", "_taskStateWidget", "_fromUserWidget", "_taskToUserWidget"}) {
            FilterAbstractItemModel* model = combo(tab, name)->model();
            QList<int> expected;
            // The state combo is compared with the model's default states, the other three with
            // the ids present in the issues.
            if (qstrcmp(name, "_issueProjetcWidget") == 0)
                expected = tab->model()->presentProjectIds();
            else if (qstrcmp(name, "_taskStateWidget") == 0)
                expected = tab->model()->defaultStateIds();
            else if (qstrcmp(name, "_fromUserWidget") == 0)
                expected = tab->model()->presentCreatorIds();
            else
                expected = tab->model()->presentExecutorIds();
            int shown = 0;
            // A row with a size hint of its own counts as hidden, one without as offered.
            for (int row = 0; row < model->rowCount(); ++row)
                shown += !model->index(row, 0).data(Qt::SizeHintRole).isValid();
            QVERIFY2(shown > 0, name);
            // Fewer rows than ids are accepted, but more would mean the popup offers something
            // that was not expected. Each expected id must also be marked present in the combo's
            // model.
            QVERIFY2(shown <= expected.size(), name);
            for (int id : expected)
                QVERIFY2(model->isPresent(id), name);
        }
    }

    void scrollingFetchesPagesUpToTheTotal()
    {
        login();
        const int mark = m_session.server->received().size();
        IssueListWidget* tab = makeTab(m_tabs.get());
        QVERIFY(settled(tab));
        const int total = tab->model()->total();
        // More than 150 rows take at least four pages, so the paging is repeated several times.
        QVERIFY(total > 150);
        QListView* view = tab->listView();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Repeated on every poll, because each page that arrives makes the list longer and
                // moves its bottom further down.
                view->scrollToBottom();
                return tab->model()->rowCount() == total;
            },
            20000));
        QVERIFY(!tab->model()->canFetchMore(QModelIndex()));
        const QList<QByteArray> requests = listRequests(mark);
        // Rounds up to whole pages: for 260 rows (260 + 49) / 50 is 6, the last page holding 10
        // rows. An exact count also shows that no page was requested twice.
        QCOMPARE(requests.size(), (total + 49) / 50);
        for (int i = 0; i < requests.size(); ++i) {
            // Byte 8 holds the offset and byte 12 the page size. Offsets run 0, 50, 100 and so on,
            // and the last request still asks for a full 50.
            QCOMPARE(int32At(requests.at(i), 8), i * 50);
            QCOMPARE(int32At(requests.at(i), 12), 50);
        }
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - %1").arg(total));
    }

    void reloadsAfterADropAndANewLogin_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("current tab") << false;
        // No view asks while another tab is current, yet the count follows.
        QTest::newRow("behind another tab") << true;
    }

    // Drops the connection from the server's side, logs in again and expects the tab to reload by
    // itself with the same total and caption. A push from the server then has to cause another
    // reload. Both runs expect the same, whether or not the tab is the current one.
    void reloadsAfterADropAndANewLogin()
    {
        QFETCH(bool, hidden);
        login();
        IssueListWidget* tab = makeTab(m_tabs.get());
        QVERIFY(settled(tab));
        const int total = tab->model()->total();
        QVERIFY(total > 0);
        if (hidden)
            m_tabs->setCurrentIndex(0);

        m_session.server->connections().first()->close(QStringLiteral("test drop"));
        QTRY_VERIFY(appState() < int(APPSTATE_LOGIN_SUCCESS));
        // Nothing can be asked for meanwhile; the rows stay.
        QCOMPARE(tab->model()->rowCount(), 50);

        // Set after the drop and before the new login, so the first request found later is the one
        // the new login caused.
        const int mark = m_session.server->received().size();
        login();
        QTRY_COMPARE(m_session.server->receivedCount(25, 16) > 0, true);
        QVERIFY(settled(tab));
        const QList<QByteArray> requests = listRequests(mark);
        QVERIFY(!requests.isEmpty());
        // The list starts over at offset 0 instead of going on after the 50 rows it had kept.
        QCOMPARE(int32At(requests.first(), 8), 0);
        QCOMPARE(tab->model()->total(), total);
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - %1").arg(total));

        // A change pushed by the server reloads from the first page.
        const int pushMark = m_session.server->received().size();
        // The cast is unchecked, so device 25 has to be a StandinScriptedDevice.
        auto* device = static_cast<StandinScriptedDevice*>(m_session.server->device(25));
        QVERIFY(device->push(15) > 0);
        // Waits for the new request before calling settled(), which could otherwise succeed at
        // once on the page already loaded.
        QTRY_VERIFY(!listRequests(pushMark).isEmpty());
        QCOMPARE(int32At(listRequests(pushMark).first(), 8), 0);
        QVERIFY(settled(tab));
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - %1").arg(total));
        // Confirms that a tab behind another one did its reloads without being brought to the
        // front.
        QCOMPARE(tab->isVisible(), !hidden);
    }

    void scriptedFailures()
    {
        login();
        IssueListWidget* tab = makeTab(m_tabs.get());
        QVERIFY(settled(tab));
        auto* device = static_cast<StandinScriptedDevice*>(m_session.server->device(25));
        // Shortens the wait for a reply so the failures below show quickly. It stays above the 200
        // ms delay used next, so that reply is late but not timed out.
        tab->model()->setReplyTimeout(300);

        // A page for the old filter that arrives after the change is dropped.
        StandinReplyScript late;
        late.delayMs = 200;
        device->setScript(9, late);
        combo(tab, "_taskStateWidget")->setText(QStringLiteral("Закрыта"));
        // The request for the first filter has to be under way before the filter changes, or there
        // would be no outdated page to drop.
        QTRY_VERIFY(tab->model()->isRequestPending());
        combo(tab, "_taskStateWidget")->setText(QStringLiteral("Новая"));
        device->clearScripts();
        QVERIFY(settled(tab));
        // Longer than the 200 ms delay, so the outdated page has had time to arrive. One closed
        // issue among the rows would show that it was accepted.
        QTest::qWait(300);
        for (int row = 0; row < tab->model()->rowCount(); ++row)
            QCOMPARE(tab->model()->rowAt(row)->state, 101);

        // Offsets and counts that do not fit, and a short row.
        for (int kind = 0; kind < 3; ++kind) {
            StandinReplyScript bad;
            if (kind == 0)
                bad.offsetShift = -1;
            else if (kind == 1)
                bad.extraCount = 60;
            else
                bad.cutAfter = 40 + 4 + 200;
            device->setScript(9, bad);
            const int before = m_session.server->receivedCount(25, 9);
            // Alternates the filter so that each round really changes it: from "Новая" to
            // "Закрыта", back to "Новая", then to "Закрыта" again.
            combo(tab, "_taskStateWidget")->setText(kind % 2 ? QStringLiteral("Новая") : QStringLiteral("Закрыта"));
            // Seeing the request arrive comes first; without it the next wait could pass before
            // anything had been sent.
            QTRY_VERIFY(m_session.server->receivedCount(25, 9) > before);
            QTRY_VERIFY_WITH_TIMEOUT(!tab->model()->isRequestPending(), 5000);
            if (kind < 2) {
                QCOMPARE(tab->model()->rowCount(), 0);
            } else {
                // Only the rows read whole count; the page is not asked again.
                QVERIFY(tab->model()->rowCount() < 50);
                QVERIFY(!tab->model()->canFetchMore(QModelIndex()));
            }
            device->clearScripts();
        }
    }

    // A page the server keeps answering wrongly is asked for a bounded
    // number of times, then the tab says it got none; a page refused once
    // is shown after the next ask.
    void refusedPagesAreAskedAgainThenSaid_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("foreign cookie") << 0;
        QTest::newRow("offset") << 1;
        QTest::newRow("count") << 2;
    }

    // Runs through refusal and recovery: every reply is bad until the tip appears, then a new
    // filter gets good pages again and the tip goes away. Each data row spoils one property of the
    // reply and leaves the other two as they should be.
    void refusedPagesAreAskedAgainThenSaid()
    {
        QFETCH(int, kind);
        StandinReplyScript bad;
        bad.foreignCookie = kind == 0;
        bad.offsetShift = kind == 1 ? 1 : 0;
        bad.extraCount = kind == 2 ? 60 : 0;

        login();
        IssueListWidget* tab = makeTab(m_tabs.get());
        QVERIFY(settled(tab));
        auto* device = static_cast<StandinScriptedDevice*>(m_session.server->device(25));
        tab->model()->setReplyTimeout(300);
        // Looks the tip up on every call, since it may not exist yet, and requires it to be
        // visible as well as to hold the text.
        const auto tipSays = [tab](const QString& text) {
            const TipLabel* tip = tab->findChild<TipLabel*>();
            return tip && tip->isVisible() && tip->text() == text;
        };

        device->setScript(9, bad);
        const int before = m_session.server->receivedCount(25, 9);
        combo(tab, "_taskStateWidget")->setText(QStringLiteral("Закрыта"));
        QTRY_VERIFY_WITH_TIMEOUT(tipSays(QStringLiteral("Не отвечает")), 30000);
        // The tip shows only after the attempts are used up, so the count is exact here: no
        // request is missing and none comes on top.
        QCOMPARE(m_session.server->receivedCount(25, 9) - before, PageAttempts::Max);
        QCOMPARE(tab->model()->rowCount(), 0);
        // The caption falls to 0 together with the rows instead of keeping the count of the
        // previous filter.
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - 0"));
        // The view asks no more; once as long as those requests took has
        // passed, one more request looks whether the server answers again,
        // and the tip keeps its text meanwhile.
        QVERIFY(!tab->model()->canFetchMore(QModelIndex()));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(25, 9) - before, PageAttempts::Max + 1, 30000);
        QVERIFY(tipSays(QStringLiteral("Не отвечает")));

        // The delay stays below the 300 ms reply timeout, so the bad page is still refused for its
        // content and not for being late.
        bad.delayMs = 200;
        device->setScript(9, bad);
        const int again = m_session.server->receivedCount(25, 9);
        combo(tab, "_taskStateWidget")->setText(QStringLiteral("Новая"));
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(25, 9) > again, 30000);
        // Cleared as soon as one request has come in, so the request that follows gets a good
        // page.
        device->clearScripts();
        QVERIFY(settled(tab));
        QVERIFY(tab->model()->rowCount() > 0);
        // The bad page and the one asked again; on a slow machine the probe
        // of the earlier "Не отвечает" may be the request the bad script
        // answered, and the filter's own first request the good one.
        QVERIFY(m_session.server->receivedCount(25, 9) - again >= 1);
        QVERIFY(m_session.server->receivedCount(25, 9) - again <= 2);
        // An accepted page has to take the tip away again, not just fill the list behind it.
        QTRY_VERIFY(!tab->findChild<TipLabel*>()->isVisible());
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - %1").arg(tab->model()->total()));
    }
};

QTEST_MAIN(TestIssueListLoopback)
#include "tst_issuelistloopback.moc"
