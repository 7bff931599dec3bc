// Every model a window keeps while its session is lost and a user logs in
// again, a row each: once the new login succeeds the model holds none of
// the previous login's rows (a reload that is lost or slow must not show
// them as the new session's), and its list comes back from the new session.

#include "IssueCalendarViewModel.h"
#include "IssueListViewModel.h"
#include "IssueProjectTreeModel.h"
#include "IssueProjectTreeWidget.h"
#include "IssueListWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "LoopbackSession.h"
#include "NewLogin.h"
#include "OrgViewModel.h"
#include "OrgWidget.h"
#include "PermTableModel.h"
#include "PermTableWidget.h"
#include "SettlementsTableWidget.h"
#include "SettlementsViewModel.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmUserDevice.h"
#include "StandinZipDevices.h"
#include "TeamTableModel.h"
#include "TeamUserWidget.h"
#include "TrmLogViewModel.h"
#include "TrmLogWidget.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipCategoryTableWidget.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeTreeViewModel.h"
#include "ZipTypeTreeWidget.h"
#include "ZipTypeWidget.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One model of the inventory, in the window that shows it.
struct KeptModel
{
    // Owns the window. The function in rows holds plain pointers into it and may be called only
    // while the window lives.
    std::unique_ptr<QWidget> window;
    std::function<int()> rows;
};

using ModelMaker = std::function<KeptModel(LoopbackSession&)>;

// The rows a model holds when the application state becomes a successful
// login: attached after the model, it hears the state after the model did.
class RowsAtLogin : public MoxHandler
{
public:
    explicit RowsAtLogin(std::function<int()> rows)
        : m_rows(std::move(rows))
    {
    }

    // Latched by the first successful login heard, so later state changes cannot overwrite the
    // count. Until then rows stays at -1, which no real count can equal.
    bool seen = false;
    int rows = -1;

protected:
    void changeModelEvent(MoxChangeModelEvent*) override
    {
        if (!seen && appState() == APPSTATE_LOGIN_SUCCESS) {
            seen = true;
            rows = m_rows();
        }
    }

private:
    std::function<int()> m_rows;
};

// Takes ownership of the window. The makers set it up through its own type first, and capture that
// typed pointer in rows, since a QWidget pointer would not give access to the model.
template<class Window>
KeptModel keep(Window* window, std::function<int()> rows)
{
    KeptModel kept;
    kept.window.reset(window);
    kept.rows = std::move(rows);
    return kept;
}

// A terminal of the stand-in's with people bound to it.
int terminalWithUsers(LoopbackSession& session)
{
    // Takes the first terminal that has bindings, in the order of the server's list, and gives 0
    // if none has.
    for (int trmId : StandinTrmStatusDevice::of(session.server.data())->terminalIds()) {
        if (!StandinTrmUserDevice::of(session.server.data())->bindings(trmId).isEmpty())
            return trmId;
    }
    return 0;
}

} // namespace

// Lets a maker travel through the test table as a column value; like the alias's use in QFETCH, it
// needs the complete type.
Q_DECLARE_METATYPE(ModelMaker)

class TestNewLoginModels : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;

private slots:
    void initTestCase() { m_session.initApp(); }

    // Runs before every row, so each maker builds its window in a session that is already logged
    // in.
    void init()
    {
        LOOPBACK_START(m_session);
        m_session.login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    void cleanup() { m_session.stop(); }

    // The rows hold makers and not windows, because Qt Test calls this function before init(),
    // when no session is running yet. The test itself calls the maker. Each maker returns a window
    // and a way to count the rows of the one model under test, and must pick data that gives that
    // model at least one row.
    void newLoginEmptiesTheModel_data()
    {
        QTest::addColumn<ModelMaker>("make");

        QTest::newRow("issue table") << ModelMaker([](LoopbackSession&) {
            auto* window = new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget"));
            window->resize(1000, 700);
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("issue list") << ModelMaker([](LoopbackSession&) {
            auto* window = new IssueListWidget(nullptr, QStringLiteral("IssueListWidget"));
            window->resize(600, 700);
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        // The same window class as in the first row, but another of its models is counted. The
        // calendar's filters are handed to it here, before the window is shown.
        QTest::newRow("executors' calendar") << ModelMaker([](LoopbackSession&) {
            auto* window = new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget"));
            window->resize(1000, 700);
            IssueCalendarViewModel* model = window->calendarModel();
            model->setFilters(window->calendarFilters());
            return keep(window, [model] { return model->rowCount(); });
        });
        QTest::newRow("requests") << ModelMaker([](LoopbackSession&) {
            auto* window = new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("terminals") << ModelMaker([](LoopbackSession&) {
            auto* window = new TrmTableWidget;
            window->resize(1000, 600);
            return keep(window, [window] { return window->viewModel()->rowCount(); });
        });
        QTest::newRow("terminal log") << ModelMaker([](LoopbackSession& session) {
            // value(0) gives 0 for an empty list, where at(0) would assert.
            const QList<int> terminals = StandinTrmStatusDevice::of(session.server.data())->terminalIds();
            auto* window = new TrmLogWidget(nullptr, terminals.value(0));
            window->resize(900, 500);
            // Counts nothing until the first row can really be read: a model that reports 200 rows
            // while rowAt(0) is still null counts as 0, so a bare row count is not taken for
            // loaded data.
            return keep(window, [window] { return window->model()->rowAt(0) ? window->model()->rowCount() : 0; });
        });
        QTest::newRow("organisations") << ModelMaker([](LoopbackSession&) {
            auto* window = new OrgWidget;
            return keep(window, [window] { return window->viewModel()->rowCount(); });
        });
        QTest::newRow("settlements") << ModelMaker([](LoopbackSession&) {
            auto* window = new SettlementsTableWidget;
            return keep(window, [window] { return window->viewModel()->rowCount(); });
        });
        QTest::newRow("users page") << ModelMaker([](LoopbackSession&) {
            auto* window = new UserTableWidget;
            window->resize(900, 500);
            return keep(window, [window] { return window->viewModel()->rowCount(); });
        });
        QTest::newRow("users of a terminal") << ModelMaker([](LoopbackSession& session) {
            // A terminal without bindings would leave this list empty, and the test would wait in
            // vain for its first row.
            auto* window =
                new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QString(), terminalWithUsers(session));
            window->resize(900, 500);
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("spare-part types") << ModelMaker([](LoopbackSession&) {
            auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("spare-part categories") << ModelMaker([](LoopbackSession&) {
            auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
            // The categories widget belongs to the types window, so that window is what is kept
            // alive while the inner widget's model is counted.
            ZipCategoryTableWidget* categories = window->categories();
            return keep(window, [categories] { return categories->model()->rowCount(); });
        });
        QTest::newRow("models of a spare-part type card") << ModelMaker([](LoopbackSession& session) {
            int assembly = 0;
            // Looks for a type that is the parent of another: with parent ids 0, 0, 4 the loop
            // stops at the third type and the card is opened for type 4. If no type has a parent,
            // the id stays 0. The cast requires device 21 to be the spare-parts device.
            for (const StandinZipCatalog::Type& type :
                 static_cast<StandinZipDevice*>(session.server->device(21))->catalog().types) {
                if (type.parentId > 0) {
                    assembly = type.parentId;
                    break;
                }
            }
            auto* window = new ZipTypeWidget(nullptr, assembly, QString());
            return keep(window, [window] { return window->modelsModel()->rowCount(); });
        });
        QTest::newRow("spare-part tree") << ModelMaker([](LoopbackSession&) {
            auto* window = new ZipTypeTreeWidget(nullptr, QString());
            // For a tree, rowCount() without a parent counts top-level rows only. That suffices
            // here and in the two trees below: with no top-level rows there can be nothing beneath
            // them.
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("projects tree") << ModelMaker([](LoopbackSession&) {
            auto* window = new IssueProjectTreeWidget;
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("groups and users tree") << ModelMaker([](LoopbackSession&) {
            auto* window = new TeamUserWidget;
            return keep(window, [window] { return window->model()->rowCount(); });
        });
        QTest::newRow("rights of an object") << ModelMaker([](LoopbackSession&) {
            auto* window = new PermTableWidget(QStringLiteral("Внедрение системы мониторинга"),
                                               QStringLiteral("project"), 1, false);
            return keep(window, [window] { return window->model()->rowCount(); });
        });
    }

    // A model closed in the middle of a session leaves nothing behind with
    // the login state it watched: windows opened and closed all day long
    // would otherwise pile their watches up until the next login.
    void closedWatchLeavesNothing()
    {
        MoxModel* appStateModel = m_session.data()->appStateModel.get();
        QVERIFY(appStateModel);
        // The model may already have other handlers, so the counts are compared with this number
        // and not with zero.
        const int before = appStateModel->handlers().size();
        for (int i = 0; i < 3; ++i) {
            // Destroyed at the end of each pass. With 5 handlers before, every pass must see 6; a
            // watch that stayed attached would make the second pass see 7.
            NewLogin watch([] {});
            QCOMPARE(appStateModel->handlers().size(), before + 1);
        }
        QCOMPARE(appStateModel->handlers().size(), before);
    }

    void newLoginEmptiesTheModel()
    {
        QFETCH(ModelMaker, make);
        // Declared before the probe, so the probe, whose function points into this window, is
        // destroyed first.
        KeptModel kept = make(m_session);
        kept.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(kept.rows() > 0, 30000);

        // The session is lost; the user logs in again on the same models.
        RowsAtLogin probe(kept.rows);
        // Has to follow the maker: a probe attached ahead of the model would count the old rows
        // before the model had its turn to drop them. The wait above matters as well, since a
        // model that never had rows would pass the check for zero without proving anything.
        probe.attach(m_session.data()->appStateModel);
        // The session is cut from the server's side, with no logout by the client, and the window
        // stays open throughout.
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close();
        // The old success has to be gone before the new login starts, or a state left from the
        // first session could be mistaken for the second one's. The comparison relies on the
        // states short of a login being numbered below success.
        QTRY_VERIFY_WITH_TIMEOUT(appState() < int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_session.login(QStringLiteral("demo"));
        QTRY_VERIFY_WITH_TIMEOUT(probe.seen, 30000);
        // The count was taken inside the state change itself. Counting here would be too late, as
        // the new session's rows may have arrived while the wait was polling. Zero also differs
        // from the probe's initial -1, so it proves that a count was made.
        QCOMPARE(probe.rows, 0);
        // The new session's list comes.
        QTRY_VERIFY_WITH_TIMEOUT(kept.rows() > 0, 30000);
    }
};

QTEST_MAIN(TestNewLoginModels)
#include "tst_newloginmodels.moc"
