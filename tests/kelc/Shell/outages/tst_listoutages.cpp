// Every list and log after an outage, a row each: the stand-in drops the
// list's device while the list loads; the view says "Загрузка ...", then
// "Не отвечает"; once the device answers again, the list's recovery (by
// itself, or the user's next refresh) brings its rows and hides the tip.

#include "IssueCalendarViewModel.h"
#include "IssueTableWidget.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "TipLabel.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipCategoryTableWidget.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeTableWidget.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int ShortReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;

QString shownTip(const TipLabel* tip)
{
    return tip && !tip->isHidden() ? tip->text() : QString();
}

// One list of the inventory as the test drives it.
struct OutageList
{
    std::unique_ptr<QWidget> window;
    std::function<int()> rows;
    std::function<QString()> tip;
    // What brings the list back once the server answers: nothing for the
    // lists that come back by themselves, the user's refresh otherwise.
    std::function<void()> recover;
};

using ListMaker = std::function<OutageList()>;

} // namespace

Q_DECLARE_METATYPE(ListMaker)

class TestListOutages : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;

private slots:
    void initTestCase() { m_session.initApp(); }

    void init()
    {
        LOOPBACK_START(m_session);
        m_session.login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    void cleanup() { m_session.stop(); }

    void outageIsSaidAndEnds_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<ListMaker>("make");

        QTest::newRow("requests (by itself)") << 11 << ListMaker([] {
            OutageList list;
            auto* window = new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
            list.window.reset(window);
            window->model()->setRequestTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return shownTip(window->statusLabel()); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("spare-part types (by itself)") << 21 << ListMaker([] {
            OutageList list;
            auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
            list.window.reset(window);
            window->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("spare-part categories (refresh)") << 23 << ListMaker([] {
            OutageList list;
            auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
            list.window.reset(window);
            ZipCategoryTableWidget* categories = window->categories();
            categories->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [categories] { return categories->model()->rowCount(); };
            list.tip = [categories] { return categories->loadTipText(); };
            list.recover = [categories] { categories->model()->refresh(); };
            return list;
        });
        QTest::newRow("executors' calendar (by itself)") << 33 << ListMaker([] {
            OutageList list;
            auto* window = new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget"));
            list.window.reset(window);
            IssueCalendarViewModel* model = window->calendarModel();
            model->setReplyTimeout(ShortReplyTimeout);
            model->setFilters(window->calendarFilters());
            list.rows = [model] { return model->rowCount(); };
            list.tip = [window] { return window->calendarLoadTipText(); };
            list.recover = [] {};
            return list;
        });
    }

    void outageIsSaidAndEnds()
    {
        QFETCH(int, device);
        QFETCH(ListMaker, make);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->setDropped(quint8(device), true);

        OutageList list = make();
        list.window->show();
        QTRY_COMPARE_WITH_TIMEOUT(list.tip(), QStringLiteral("Загрузка ..."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(list.tip(), QStringLiteral("Не отвечает"), 20000);
        QCOMPARE(list.rows(), 0);

        connection->setDropped(quint8(device), false);
        list.recover();
        QTRY_VERIFY_WITH_TIMEOUT(list.rows() > 0 && list.tip().isEmpty(), 20000);
    }
};

QTEST_MAIN(TestListOutages)
#include "tst_listoutages.moc"
