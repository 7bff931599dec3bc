// Every list and log after an outage, a row each: the stand-in drops the
// list's device while the list loads; the view says "Загрузка ...", then
// "Не отвечает"; once the device answers again, the list's recovery (by
// itself, or the user's next refresh) brings its rows and hides the tip.
// What the login itself asks for is lost from the login on: the session
// logs in anew with the device dropped from its first message.
// Every list and card whose refusal names no request, a row each: a relay
// refuses for the server; the window that asked says "Ошибка N" over the
// rows it shows, and another window of the kind is not told.

#include "BranchorgTrmWidget.h"
#include "BranchorgUserWidget.h"
#include "DropTreeView.h"
#include "EnableObjectModel.h"
#include "EnableObjectWidget.h"
#include "FileListWidget.h"
#include "InertTextBrowser.h"
#include "IssuePropWidget.h"
#include "IssueTableCvdh.h"
#include "JsonHandler.h"
#include "IssueCalendarViewModel.h"
#include "IssueListViewModel.h"
#include "IssueListWidget.h"
#include "IssueProjectTreeModel.h"
#include "IssueProjectTreeWidget.h"
#include "IssueProjectUserWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "LiabilityTrmWidget.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "MoxValueModels.h"
#include "OrgTableCvdh.h"
#include "OrgViewModel.h"
#include "OrgWidget.h"
#include "PermTableModel.h"
#include "PermTableWidget.h"
#include "SettlementsTableCvdh.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "SettlementsViewModel.h"
#include "StandinBranchDevice.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinIssueDevices.h"
#include "StandinTaskDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmUserDevice.h"
#include "StandinZipDevices.h"
#include "StaticTableModel.h"
#include "TableDataCvdh.h"
#include "TeamTableModel.h"
#include "TeamUserWidget.h"
#include "StreamTestUtil.h"
#include "TaskTableCvdh.h"
#include "TaskWidget.h"
#include "TipLabel.h"
#include "TrmLogViewModel.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmLogWidget.h"
#include "TrmStatusCvdh.h"
#include "TrmTableCvdh.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "TrmUserTableCvdh.h"
#include "TrmUserWidget.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"
#include "UserTableCvdh.h"
#include "UserTableWidget.h"
#include "UserTrmWidget.h"
#include "UserViewModel.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipCategoryTableWidget.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeTreeViewModel.h"
#include "ZipTypeTreeWidget.h"
#include "ZipTypeWidget.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int ShortReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;


// Presses a context menu's entry by its visible text, as the user would. The text has to match
// exactly, and submenus are not searched. With no such entry nothing happens and nothing is
// reported here, so a renamed entry shows up later, as a wait that runs out in the test.
void triggerEntry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            action->trigger();
}

// One list of the inventory as the test drives it.
struct OutageList
{
    // Owns the window. The functions below hold bare pointers into it, so they may be called only
    // while it lives. It is declared first, so it is destroyed last, after the closures that point
    // at it.
    std::unique_ptr<QWidget> window;
    // Rows the user has before him. The outage test compares this with 0 while the device is
    // silent and waits for more than 0 afterwards, so a maker has to return 0 for a list that has
    // not been read yet.
    std::function<int()> rows;
    // Text of the tip over the list, empty when no tip is shown. The tests compare it word for
    // word and take an empty text for a finished load.
    std::function<QString()> tip;
    // What brings the list back once the server answers: nothing for the
    // lists that come back by themselves, the user's refresh otherwise.
    std::function<void()> recover;
};

using ListMaker = std::function<OutageList(LoopbackSession&)>;

// A list or card of the refusal table. The n-th window of a kind shows
// another record where the kind has records (the n-th request or issue).
struct AskingWindow
{
    // Owns the window the other functions point into. Those closures capture the widget and not
    // this struct, so an AskingWindow can be moved into and within a vector without breaking them.
    std::unique_ptr<QWidget> window;
    // Rows, or paragraphs of a card, shown.
    std::function<int()> shown;
    // Text the window says over its rows, empty when it says nothing. A refusal is expected here
    // as exactly "Ошибка 5".
    std::function<QString()> tip;
    // Makes the window send the row's request once more, by the way a user or the program would.
    // The request has to be one that is answered with the row's reply number, since the relay
    // replaces and holds replies by device and reply number.
    std::function<void()> askAgain;
    // A list's way back once the server answers again: nothing for the
    // lists that come back by themselves; null where another test holds it.
    std::function<void()> recover = [] {};
    // Whether the window has read the answer to what it asked; null: once
    // it says something other than its wait.
    std::function<bool()> answered;
};

using AskingMaker = std::function<AskingWindow(LoopbackSession&, int n)>;

// The status in both forms of refusal below. The tests build the text they expect from it, "Ошибка
// 5". The JSON with the repeated name further down spells the 5 out by hand and has to be changed
// along with it.
constexpr int RefusalCode = 5;

// The refusal for the lists that are answered in JSON: a status object with a code and a message.
// The message is there to be ignored, as the tests expect a tip made of the code alone.
QByteArray jsonRefusal()
{
    return wire::written([](MoxOStream& out) { JsonHandler::writeStatus(out, RefusalCode, QStringLiteral("отказ")); });
}

// The refusal for the kinds whose reply is not JSON: the code alone as a 32-bit integer, with no
// terminal, request or issue to tell whose it is.
QByteArray codeRefusal()
{
    return wire::written([](MoxOStream& out) { out.writeInt32(RefusalCode); });
}

// A dialog that asks for its list once per opening, opened from a window of
// its own: the user's recovery is to open it again.
template<class Dialog>
OutageList reopenedDialog(std::function<Dialog*(QWidget*)> open, std::function<int(const Dialog*)> rows)
{
    // The opener is the window the test shows, and the dialog comes and goes on top of it. The
    // first opening happens in here, so the device has to be dropped before the maker is called.
    // Callers name the Dialog type explicitly, because a template argument cannot be deduced from
    // a lambda passed as a std::function.
    OutageList list;
    auto* opener = new QWidget;
    list.window.reset(opener);
    // One pointer shared by the three closures, so that after a reopening rows and tip read the
    // new dialog and not the one they were made with. QPointer turns null by itself when the
    // dialog is deleted, be it here or by its own closing.
    auto shown = std::make_shared<QPointer<Dialog>>();
    const auto reopen = [opener, shown, open] {
        // The old dialog goes before the new one is made, so a load it still has running cannot be
        // mistaken for the new one's. On the first call the pointer is null, and deleting null
        // does nothing.
        delete shown->data();
        *shown = open(opener);
        (*shown)->show();
    };
    reopen();
    // A dialog that is gone counts as no rows and no tip, which keeps both closures callable at
    // any moment of a wait.
    list.rows = [shown, rows] { return *shown ? rows(shown->data()) : 0; };
    list.tip = [shown] { return *shown ? (*shown)->loadTipText() : QString(); };
    // The same closure that opened the dialog first. It runs the caller's open function again, so
    // the new dialog gets the short reply time-out too.
    list.recover = reopen;
    return list;
}

// The session logs in anew, the device dropped on its connection from the
// first message on: what the login asks for is lost as in an outage that
// began with it. The drop is lifted on the connection open then.
bool loginWithDropped(LoopbackSession& session, quint8 device)
{
    session.stopClient();
    // Context object of the signal connection below. It dies when this function returns and takes
    // the connection with it, so that connections opened later in the test are not dropped as
    // well.
    QObject hook;
    StandinServer* server = session.server.data();
    // Set up before the new client exists, so whichever of the steps below opens the connection,
    // the device is dropped before a message for it gets through. The signal carries an id only,
    // hence the search through the server's connections for the one that has it.
    QObject::connect(server, &StandinServer::connectionOpened, &hook, [server, device](int id) {
        for (StandinConnection* connection : server->connections()) {
            if (connection->id() == id)
                connection->setDropped(device, true);
        }
    });
    session.createModels();
    session.createHandler();
    session.login(QStringLiteral("demo"));
    // False when the login has not succeeded in 10 s, stretched by the test factor. The login
    // itself has to get by without the dropped device. That makes this usable only for devices the
    // login asks for lists, not for one it cannot do without.
    return QTest::qWaitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, kelctest::testTimeout(10000));
}

StaticTableModel* serverTables(LoopbackSession& session)
{
    return session.server->data().tableSet();
}

// A branch of the demo data with terminals and users bound.
BranchorgTableRow demoBranch(LoopbackSession& session)
{
    // Both kinds of binding are asked for because two rows use this branch, one listing its
    // terminals and one its users. Each waits for more than 0 rows at the end, which a branch
    // without bindings could never show.
    StandinBranchDevice* branches = StandinBranchDevice::of(session.server.data());
    for (const BranchorgTableRow* row : serverTables(session)->branchorgTableModel->table()->rows()) {
        if (!branches->terminalsOf(row->id).isEmpty() && !branches->usersOf(row->id).isEmpty())
            return *row;
    }
    // Stands for "none found". The row is default-made and has no branch of the demo data behind
    // it.
    return BranchorgTableRow();
}

} // namespace

// Needed for the makers to be a column type of QtTest, in addColumn and in QFETCH. The macro
// specialises a template of Qt and so stands outside the anonymous namespace. The two aliases
// return different structs and are therefore different types, which is why two declarations do not
// clash.
Q_DECLARE_METATYPE(ListMaker)
Q_DECLARE_METATYPE(AskingMaker)

class TestListOutages : public QObject
{
    Q_OBJECT

private:
    // The one session of the whole run. QtTest calls init() and cleanup() around each data row, so
    // every row gets a server and a client started afresh, and what a row drops, replaces or sets
    // does not have to be undone for the next one.
    LoopbackSession m_session;

private slots:
    // Once for the run, before any data function or row. What belongs to a single row is in
    // init().
    void initTestCase() { m_session.initApp(); }

    void init()
    {
        // The login below has succeeded before a row's test function starts. If it does not, the
        // failure is in init(), and QtTest then does not run the test function of that row. The
        // tests can therefore take an open connection and a logged-in client as given, and only
        // check the pointer.
        LOOPBACK_START(m_session);
        m_session.login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    // Runs after a failed row too. The windows are locals of the test functions, so they are
    // already destroyed when the session under them stops.
    void cleanup() { m_session.stop(); }

    // QtTest calls this once, before init() has started a session for any row. So nothing here may
    // look at the session: a row carries a maker, a function the test calls later, when the
    // session is up and the device is dropped. Ids of terminals, users or projects are looked up
    // inside the makers for that reason.
    void outageIsSaidAndEnds_data()
    {
        // Number of the device that falls silent. The others go on answering, so a window made of
        // several lists has just the one on this device in trouble.
        QTest::addColumn<int>("device");
        // Builds the window, shortens its time-out and says how to read it. The test shows the
        // window, not the maker.
        QTest::addColumn<ListMaker>("make");

        QTest::newRow("requests (by itself)") << 11 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
            list.window.reset(window);
            // Set between construction and the test's show(), as in the rows that follow. With its
            // usual time-out a list might not say "Не отвечает" within the test's wait.
            window->model()->setRequestTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return TipLabel::shownText(window->statusLabel()); };
            // An empty function and not a null one: the test calls recover in every row, and
            // calling a null std::function throws.
            list.recover = [] {};
            return list;
        });
        QTest::newRow("spare-part types (by itself)") << 21 << ListMaker([](LoopbackSession&) {
            OutageList list;
            // This window holds two lists, the types on device 21 and the categories on device 23.
            // This row silences the first and reads its rows and tip. The row after it makes the
            // same window and does so for the second.
            auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
            list.window.reset(window);
            window->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("spare-part categories (by itself)") << 23 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
            list.window.reset(window);
            // The pane has a model, a time-out and a tip of its own. Read from the outer window,
            // the tip would be that of the types, whose device goes on answering in this row.
            ZipCategoryTableWidget* categories = window->categories();
            categories->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [categories] { return categories->model()->rowCount(); };
            list.tip = [categories] { return categories->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("executors' calendar (by itself)") << 33 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget"));
            list.window.reset(window);
            IssueCalendarViewModel* model = window->calendarModel();
            model->setReplyTimeout(ShortReplyTimeout);
            // The calendar's model is given the window's own calendar filters directly, with no
            // click on the calendar in between. This comes after the time-out is set, so that
            // whatever the filters make it ask for already runs under the short one.
            model->setFilters(window->calendarFilters());
            list.rows = [model] { return model->rowCount(); };
            list.tip = [window] { return window->calendarLoadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("terminals (by itself)") << 7 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new TrmTableWidget;
            list.window.reset(window);
            window->resize(1000, 600);
            window->viewModel()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->viewModel()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("issue table (by itself)") << 25 << ListMaker([](LoopbackSession&) {
            OutageList list;
            // The same device as the issue list in the next row, but another window with another
            // model. Each has its own load and its own tip, so the recovery of one says nothing
            // about the other.
            auto* window = new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget"));
            list.window.reset(window);
            window->resize(1000, 700);
            window->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("issue list (by itself)") << 25 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new IssueListWidget(nullptr, QStringLiteral("IssueListWidget"));
            list.window.reset(window);
            window->resize(600, 700);
            window->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        // The log says its loading in its tip and its problem in a label of
        // its own over the table; read as one.
        QTest::newRow("terminal log (refresh)") << 6 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            const QList<int> terminals = StandinTrmStatusDevice::of(session.server.data())->terminalIds();
            auto* window = new TrmLogWidget(nullptr, terminals.value(0));
            list.window.reset(window);
            window->resize(900, 500);
            window->model()->setReplyTimeout(ShortReplyTimeout);
            // The count is believed only once the first row itself has been read. A model that
            // already has a count but no row to show gives 0, which is what the test demands
            // during the outage.
            list.rows = [window] { return window->model()->rowAt(0) ? window->model()->rowCount() : 0; };
            list.tip = [window] {
                // The loading text wins while it is shown. Once it is gone the model's problem
                // text is read, so the test sees "Загрузка ..." and then "Не отвечает" in one
                // string, as with the lists that have a single label. With both empty the log
                // counts as loaded.
                const QString loading = TipLabel::shownText(window->tipLabel());
                return !loading.isEmpty() ? loading : window->model()->problem();
            };
            list.recover = [window] { window->updateFromRemote(); };
            return list;
        });
        QTest::newRow("models of a spare-part type card (by itself)") << 21 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            // An assembly of the stand-in's catalogue, whose card lists its modules.
            int assembly = 0;
            // Goes by the child: the first type that has a parent names that parent as the
            // assembly. If the first such type has parentId 12, the card of type 12 is opened, and
            // it is certain to have at least one part under it. The cast relies on device 21 being
            // a StandinZipDevice and is not checked.
            for (const StandinZipCatalog::Type& type :
                 static_cast<StandinZipDevice*>(session.server->device(21))->catalog().types) {
                if (type.parentId > 0) {
                    assembly = type.parentId;
                    break;
                }
            }
            auto* window = new ZipTypeWidget(nullptr, assembly, QString());
            list.window.reset(window);
            window->modelsModel()->setReplyTimeout(ShortReplyTimeout);
            // The row is about the list inside the card, so the rows are those of modelsModel()
            // while the tip is read from the card.
            list.rows = [window] { return window->modelsModel()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        // The lists the server sends whole as JSON.
        QTest::newRow("organisations (by itself)") << 9 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new OrgWidget;
            list.window.reset(window);
            // In these rows the time-out belongs to the ListLoad the view model holds, not to the
            // model itself. The load is the object that waits, gives up and asks again.
            window->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->viewModel()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("settlements (by itself)") << 34 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new SettlementsTableWidget;
            list.window.reset(window);
            window->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->viewModel()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("users page (by itself)") << 8 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new UserTableWidget;
            list.window.reset(window);
            window->resize(900, 500);
            window->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->viewModel()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        // The settlements tab's two panes, each a list of its own; a user
        // pressed asks for the lines again.
        QTest::newRow("users of the settlements tab (by itself)") << 8 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new SettlementsUserWidget;
            list.window.reset(window);
            window->resize(1200, 600);
            // The tab's other pane is on device 34 and loads as usual here. The tip and the rows
            // have to come from this pane's own widget, or the test would be watching the wrong
            // list.
            UserTableWidget* users = window->ui()->widgetUser;
            users->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [users] { return users->viewModel()->rowCount(); };
            list.tip = [users] { return users->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("lines of the settlements tab (by itself)") << 34 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new SettlementsUserWidget;
            list.window.reset(window);
            window->resize(1200, 600);
            SettlementsTableWidget* lines = window->ui()->widget_settlements;
            // Has to stand before the press below. That press asks for the lines, and its request
            // should already be under the short time-out.
            lines->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
            // Through the list's load, as the tab's refresh is.
            window->onItemPressed(QModelIndex(), 0);
            list.rows = [lines] { return lines->viewModel()->rowCount(); };
            list.tip = [lines] { return lines->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("users of a terminal (tab shown again)") << 20 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            // A terminal of the user's with people bound to it.
            int terminal = 0;
            // A terminal with no users would load and still show 0 rows, which the test could not
            // tell from an outage. So the first terminal with a binding is taken. If none has one,
            // the id stays 0.
            for (int trmId : StandinTrmStatusDevice::of(session.server.data())->terminalIds()) {
                if (!StandinTrmUserDevice::of(session.server.data())->bindings(trmId).isEmpty()) {
                    terminal = trmId;
                    break;
                }
            }
            auto* window = new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QString(), terminal);
            list.window.reset(window);
            window->resize(900, 500);
            window->model()->load()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            // The card's tab left and opened again.
            list.recover = [window] {
                // Hiding and showing the widget is what the card does when its tab is left and
                // opened again. Being shown is what makes the list ask anew, and nothing is called
                // on the model directly, so the row covers that path.
                window->hide();
                window->show();
            };
            return list;
        });
        // The rights dialog and the server's file.
        QTest::newRow("rights of an object (refresh)") << 32 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            // The tree asks each node again within the session's reply time-out.
            session.comm()->rxTimeout->setValue(ShortReplyTimeout, nullptr);
            auto* window = new PermTableWidget(QStringLiteral("Внедрение системы мониторинга"), QStringLiteral("project"),
                                               1, false);
            list.window.reset(window);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [window] {
                // The refresh goes through the context menu, so the row fails as well if the entry
                // is missing. The menu is made for this one press and deleted with the pointer.
                std::unique_ptr<QMenu> menu(window->createContextMenu(QPoint(5, 5)));
                triggerEntry(menu.get(), QStringLiteral("Обновить"));
            };
            return list;
        });
        QTest::newRow("server file (Load)") << 27 << ListMaker([](LoopbackSession&) {
            OutageList list;
            // The window asks where to keep the file before it reads it.
            auto folder = std::make_shared<QTemporaryDir>();
            FileListWidget::setSaveFileNameProvider(
                [folder](QWidget*) { return folder->filePath(QStringLiteral("license.txt")); });
            // The provider set above stands in for the file dialog, which would wait for a user
            // and stall the test. It is static, so it outlives this window. The shared pointer it
            // captured keeps the temporary folder alive for as long as the provider is kept.
            auto* window = new FileListWidget;
            list.window.reset(window);
            window->load()->setReplyTimeout(ShortReplyTimeout);
            // An empty QTextDocument still has one block. Without the check for emptiness the view
            // would report 1 row during the outage, where the test wants 0.
            list.rows = [window] {
                return window->textView()->document()->isEmpty() ? 0 : window->textView()->blockCount();
            };
            list.tip = [window] { return window->loadTipText(); };
            // Takes whichever push button Qt finds among the window's children, so the row relies
            // on that being the Load button. A further button in this window would call for a
            // search by name.
            list.recover = [window] { window->findChild<QPushButton*>()->click(); };
            return list;
        });
        // The member lists of the choosing dialogs (opened again to recover).
        QTest::newRow("members of a project (reopen)") << 26 << ListMaker([](LoopbackSession& session) {
            auto* device = static_cast<StandinScriptedDevice*>(session.server->device(26));
            const int project = device->store().projectIds().value(0);
            return reopenedDialog<IssueProjectUserWidget>(
                [project](QWidget* opener) {
                    // The time-out is set on the fresh dialog before the helper shows it. It
                    // belongs to the dialog's load and is lost with the dialog, so it has to be
                    // set in here and not once in the maker.
                    auto* dialog = new IssueProjectUserWidget(opener, project);
                    dialog->membersLoad()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const IssueProjectUserWidget* dialog) {
                    // No check lists exist until the members have been read, and that counts as 0
                    // rows. This keeps a dialog still waiting for its members from passing as one
                    // that has loaded.
                    return dialog->checks() ? dialog->checks()->ids.size() : 0;
                });
        });
        QTest::newRow("choosing the users of a terminal (reopen)") << 20 << ListMaker([](LoopbackSession& session) {
            StandinTrmUserDevice* device = StandinTrmUserDevice::of(session.server.data());
            int terminal = 0;
            for (const TrmTableRow* row : serverTables(session)->trmTableModel->table()->rows()) {
                if (!device->bindings(row->id).isEmpty()) {
                    terminal = row->id;
                    break;
                }
            }
            return reopenedDialog<TrmUserWidget>(
                [terminal](QWidget* opener) {
                    auto* dialog = new TrmUserWidget(opener, terminal);
                    dialog->membersLoad()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const TrmUserWidget* dialog) {
                    return dialog->checks() ? dialog->checks()->ids.size() : 0;
                });
        });
        QTest::newRow("terminals of a branch (reopen)") << 10 << ListMaker([](LoopbackSession& session) {
            // Copied by value into the opening function, as the dialog takes the whole table row
            // and is made again at the recovery.
            const BranchorgTableRow branch = demoBranch(session);
            return reopenedDialog<BranchorgTrmWidget>(
                [branch](QWidget* opener) {
                    auto* dialog = new BranchorgTrmWidget(opener, branch);
                    dialog->membersLoad()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const BranchorgTrmWidget* dialog) {
                    // The terminal table in this dialog may well be filled while the members are
                    // still missing, since only device 10 is silent. hasMembers() is what tells
                    // the two apart, and without it the outage could look like a loaded list.
                    return dialog->hasMembers() ? dialog->terminalTable()->checkLists().ids.size() : 0;
                });
        });
        QTest::newRow("users of a branch (reopen)") << 10 << ListMaker([](LoopbackSession& session) {
            const BranchorgTableRow branch = demoBranch(session);
            return reopenedDialog<BranchorgUserWidget>(
                [branch](QWidget* opener) {
                    auto* dialog = new BranchorgUserWidget(opener, branch);
                    dialog->membersLoad()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const BranchorgUserWidget* dialog) {
                    return dialog->hasMembers() ? dialog->userTable()->viewModel()->checkLists().ids.size() : 0;
                });
        });
        QTest::newRow("terminals of a user (reopen)") << 20 << ListMaker([](LoopbackSession& session) {
            StandinTrmUserDevice* device = StandinTrmUserDevice::of(session.server.data());
            int user = 0;
            for (const TrmTableRow* row : serverTables(session)->trmTableModel->table()->rows()) {
                // Runs from the terminal to the user: the first binding of the first bound
                // terminal gives the user. Of a terminal bound to users 4 and 9, in that order,
                // user 4 is taken, and he is sure to have at least this one terminal to show.
                const QVector<StandinTrmUserDevice::Binding> bound = device->bindings(row->id);
                if (!bound.isEmpty()) {
                    user = bound.first().userId;
                    break;
                }
            }
            return reopenedDialog<UserTrmWidget>(
                [user](QWidget* opener) {
                    auto* dialog = new UserTrmWidget(opener, user);
                    dialog->load()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const UserTrmWidget* dialog) {
                    return dialog->isLoaded() ? dialog->terminalList()->checkLists().ids.size() : 0;
                });
        });
        QTest::newRow("terminals of a service-level term (reopen)") << 17 << ListMaker([](LoopbackSession& session) {
            // The dialog finds the term's organisation in the client's tables.
            StaticTableModel* tables = session.data()->staticTableModel.typed();
            // These tables do not come from device 17, so they can still arrive while it is
            // dropped. Both are needed, as the search below goes through a term to its contract.
            // The wait lets events run, or the client would never read them.
            const bool termsIn = QTest::qWaitFor(
                [tables] {
                    return tables->liabilityTableModel->table()->size() > 0
                        && tables->contractTableModel->table()->size() > 0;
                },
                20000);
            // A warning and not QVERIFY: that macro leaves the function with a plain return, which
            // does not compile in a lambda that has to return an OutageList. The same holds for
            // the makers that log in anew.
            if (!termsIn)
                qWarning("The client's terms and contracts never came.");
            int term = 0;
            // Follows a terminal to its term, the term to its contract and the contract to its
            // organisation. A step that leads nowhere gives null and the next terminal is tried.
            // The first term whose contract has an organisation is used, and it has at least the
            // terminal it was reached from.
            for (const TrmTableRow* row : serverTables(session)->trmTableModel->table()->rows()) {
                const LiabilityTableRow* liability = tables->liabilityTableModel->table()->rowById(row->liabilityId);
                const ContractTableRow* contract =
                    liability ? tables->contractTableModel->table()->rowById(liability->contractId) : nullptr;
                // A contract is looked up only through a term, so when this one is set, liability
                // is set as well and can be read below.
                if (contract && contract->orgId > 0) {
                    term = liability->id;
                    break;
                }
            }
            return reopenedDialog<LiabilityTrmWidget>(
                [term](QWidget* opener) {
                    auto* dialog = new LiabilityTrmWidget(opener, term);
                    // The dialog may have no load, so the pointer is checked before the time-out
                    // is set on it. The rows below count only once the dialog says it is loaded.
                    if (dialog->load())
                        dialog->load()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const LiabilityTrmWidget* dialog) {
                    return dialog->isLoaded() ? dialog->terminalList()->checkLists().ids.size() : 0;
                });
        });
        // Asked node by node; a node that went unanswered is asked for again
        // when the tree is opened anew.
        QTest::newRow("spare-part tree (reopen)") << 21 << ListMaker([](LoopbackSession&) {
            return reopenedDialog<ZipTypeTreeWidget>(
                [](QWidget* opener) {
                    auto* tree = new ZipTypeTreeWidget(opener, QString());
                    tree->model()->load()->setReplyTimeout(ShortReplyTimeout);
                    return tree;
                },
                [](const ZipTypeTreeWidget* tree) { return tree->model()->rowCount(); });
        });
        // Each of its five slices is a list of its own.
        QTest::newRow("objects a user reaches (reopen)") << 32 << ListMaker([](LoopbackSession&) {
            return reopenedDialog<EnableObjectWidget>(
                [](QWidget* opener) {
                    auto* dialog = new EnableObjectWidget(QStringLiteral("Смирнова"), 11, opener);
                    dialog->load()->setReplyTimeout(ShortReplyTimeout);
                    return dialog;
                },
                [](const EnableObjectWidget* dialog) {
                    // The rows of all tabs are added up, but the sum counts only when no slice is
                    // pending and the tip is empty. With slices of 3, 0, 2, 4 and 1 rows the
                    // result is 10 when all are in, and 0 while the one with 4 is missing. A tab
                    // that is rightly empty does not hold up the recovery.
                    int rows = 0;
                    for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab)
                        rows += dialog->model(EnableObjectWidget::Tab(tab))->rowCount();
                    // All five in, not only the first.
                    return dialog->pendingSlices().isEmpty() && dialog->loadTipText().isEmpty() ? rows : 0;
                });
        });
        // The object trees, asked node by node within the session's reply
        // time-out; a load that gave up is made again now and then.
        QTest::newRow("projects tree (by itself)") << 30 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            // The tree has no time-out of its own to set. This one belongs to the session's
            // connection and covers every request that goes by it. It is set before the window is
            // made, so the first nodes are asked under it.
            session.comm()->rxTimeout->setValue(ShortReplyTimeout, nullptr);
            auto* window = new IssueProjectTreeWidget;
            list.window.reset(window);
            // Counts what the view shows at its top level. Nodes further down are not counted, so
            // one project in the tree is enough for the row to pass.
            list.rows = [window] { return window->treeView()->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("groups tree (by itself)") << 31 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            session.comm()->rxTimeout->setValue(ShortReplyTimeout, nullptr);
            auto* window = new TeamUserWidget;
            list.window.reset(window);
            // Not the page's first wait: the tree loads now, and only once,
            // so that what brings it back is the tree's own doing.
            window->firstLoadTimer()->stop();
            // With the timer stopped this is the single load the window is told to make. The
            // request is lost, as the device is dropped, and any later one comes from the tree
            // itself.
            window->model()->reloadTree();
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        // The ids the filter pop-ups offer, asked once at login and with
        // every new filter list.
        QTest::newRow("issue filter lists (by itself)") << 25 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new IssueListWidget(nullptr, QStringLiteral("IssueListWidget"));
            list.window.reset(window);
            window->resize(600, 700);
            // The window has two loads on device 25, the issues and the ids for the filters. Both
            // are silenced and both get the short time-out, but the row reads only the filter
            // side: presentProjectIds() and filterTipText(), not the rows of the list.
            window->model()->filterListsLoad()->setReplyTimeout(ShortReplyTimeout);
            window->model()->setReplyTimeout(ShortReplyTimeout);
            list.rows = [window] { return window->model()->presentProjectIds().size(); };
            list.tip = [window] { return window->filterTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("request filter lists (by itself)") << 11 << ListMaker([](LoopbackSession&) {
            OutageList list;
            auto* window = new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
            list.window.reset(window);
            // Two different time-outs, one for the pages of requests and one for the filter ids.
            // The load that this row watches is the second.
            window->model()->setRequestTimeout(ShortReplyTimeout);
            window->model()->filterListsLoad()->setReplyTimeout(ShortReplyTimeout);
            // What the window asks for at a login.
            window->model()->reqFilterList();
            list.rows = [window] { return window->model()->presentOrgIds().size(); };
            list.tip = [window] { return window->filterTipText(); };
            list.recover = [] {};
            return list;
        });
        // What the login asks for, lost from the login on, and back with no
        // user action and no new login.
        QTest::newRow("login's table round (by itself)") << 4 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            // Ends the connection on which the test has just dropped the device and makes a new
            // one with the device dropped from its start. That is why the test fetches the
            // connection again before it lifts the drop.
            if (!loginWithDropped(session, 4))
                qWarning("The login with the tables dropped did not succeed.");
            // The round has been started by the login, so its time-out can only be shortened
            // afterwards. It is asked for through a static function, as it belongs to the session
            // and not to a window. A null means there is no round to shorten.
            if (ListLoad* round = TableDataCvdh::sessionRound())
                round->setReplyTimeout(ShortReplyTimeout);
            auto* window = new MainWindow;
            list.window.reset(window);
            // To be read after the login above, which creates the client's models anew. A pointer
            // taken before it would be to the models of the client that was stopped.
            StaticTableModel* tables = session.data()->staticTableModel.typed();
            // The organisations' names of the terminal and request lists.
            list.rows = [tables] { return tables->orgTableModel->table()->size(); };
            // isHidden() and not isVisible(): a label in a window that is not on the screen yet is
            // not visible, though nobody has hidden it. Only a label that was itself hidden counts
            // as saying nothing.
            list.tip = [window] { return window->tablesLabel()->isHidden() ? QString() : window->tablesLabel()->text(); };
            list.recover = [] {};
            return list;
        });
        // The grid's tiles, grey without the states asked for at login.
        QTest::newRow("terminal states at login (by itself)") << 3 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            if (!loginWithDropped(session, 3))
                qWarning("The login with the terminal states dropped did not succeed.");
            // Shortened after the login, like the table round above, since the login is what
            // starts this load. The window made below only shows how it fares.
            if (ListLoad* load = TrmStatusCvdh::sessionStatesLoad())
                load->setReplyTimeout(ShortReplyTimeout);
            auto* window = new TrmGridWidget;
            list.window.reset(window);
            window->resize(900, 600);
            window->statusCombo()->setCurrentIndex(0);
            // Taken from the client's models that the new login has made. The row has no list to
            // count, so this time serves instead: 0 before a status set was read counts as 0 rows,
            // any other value as 1.
            MoxIntModel* stamp = session.data()->lastTrmStatusDateTime32.typed();
            // The time of the last status set read: none before one came.
            list.rows = [stamp] { return stamp->value() != 0 ? 1 : 0; };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
        QTest::newRow("monitoring grid (by itself)") << 7 << ListMaker([](LoopbackSession& session) {
            OutageList list;
            if (!loginWithDropped(session, 7))
                qWarning("The login with the terminal table dropped did not succeed.");
            // The grid asks for nothing of its own here: its terminals come with the session's
            // table load, so that is the load whose time-out has to be short.
            if (ListLoad* load = TrmTableCvdh::sessionTableLoad())
                load->setReplyTimeout(ShortReplyTimeout);
            auto* window = new TrmGridWidget;
            list.window.reset(window);
            window->resize(900, 600);
            // Every terminal, in service or not.
            window->statusCombo()->setCurrentIndex(0);
            list.rows = [window] { return window->model()->rowCount(); };
            list.tip = [window] { return window->loadTipText(); };
            list.recover = [] {};
            return list;
        });
    }

    void outageIsSaidAndEnds()
    {
        QFETCH(int, device);
        QFETCH(ListMaker, make);
        // The device is dropped before the window is made, so the window's first request is
        // already lost. Dropped later, the answer might be in before the outage began, and the tip
        // would never say "Не отвечает".
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->setDropped(quint8(device), true);

        OutageList list = make(m_session);
        list.window->show();
        // The two texts are waited for in this order. The wait looks at once and then at short
        // intervals while events run, so the loading text has to be up for longer than one
        // interval. The second wait covers the reply time-out and whatever repeats the list makes
        // before it gives up.
        QTRY_COMPARE_WITH_TIMEOUT(list.tip(), QStringLiteral("Загрузка ..."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(list.tip(), QStringLiteral("Не отвечает"), 20000);
        // Checked only after the list has said it gets no answer. Rows at this point would mean
        // that the list is fed by another device than the one the row names.
        QCOMPARE(list.rows(), 0);

        // The session's connection: a row whose outage began at the login
        // made a new one.
        connection = m_session.openConnection();
        QVERIFY(connection);
        // Lifted on the same connection, without a new login. What comes back from here on is due
        // to recover, or to the list itself where that does nothing.
        connection->setDropped(quint8(device), false);
        list.recover();
        // Both in one condition, as neither is enough alone: rows can come in page by page while
        // the tip still stands, and a tip can be gone before there are rows.
        QTRY_VERIFY_WITH_TIMEOUT(list.rows() > 0 && list.tip().isEmpty(), 20000);
    }

    // With the terminals: they take part here although their pages name their request, because a
    // refusal made by the relay names none.
    void refusalIsSaidWhereAsked_data() { addAskingRows(true); }

    // The rows of the windows whose refusals name no request. The terminal
    // list's pages name theirs.
    void addAskingRows(bool withTerminals, bool jsonOnly = false)
    {
        // Fills the table for three tests: this one, the one with the repeated name (JSON lists
        // only) and the one with the late answer (without the terminals). It stands among the
        // slots but is not run as a test, since QtTest runs only slots without parameters. Giving
        // withTerminals a default as well would change that, because moc would then offer a form
        // with no parameters.
        QTest::addColumn<int>("device");
        // Device and reply number together choose the answers the relay replaces or holds. Other
        // replies of the same device pass unchanged.
        QTest::addColumn<int>("reply");
        QTest::addColumn<QByteArray>("refusal");
        // Cards: two of the kind open, both asking again, the first refused.
        // Lists: every list of a kind takes every list, so one window,
        // refused until the relay stops, then back as after an outage.
        QTest::addColumn<bool>("twoCards");
        QTest::addColumn<AskingMaker>("make");

        if (withTerminals) {
            QTest::newRow("terminals") << 7 << int(TrmTableCvdh::ResPage) << jsonRefusal() << false
                                       << AskingMaker([](LoopbackSession&, int) {
                                              AskingWindow list;
                                              auto* window = new TrmTableWidget;
                                              list.window.reset(window);
                                              window->resize(1000, 600);
                                              list.shown = [window] { return window->viewModel()->rowCount(); };
                                              list.tip = [window] { return window->loadTipText(); };
                                              // Through the menu entry the user has, so the row
                                              // depends on the entry's text as well as on the
                                              // list.
                                              list.askAgain = [window] {
                                                  std::unique_ptr<QMenu> menu(window->contextMenuAt(QPoint(5, 5)));
                                                  triggerEntry(menu.get(), QStringLiteral("Обновить"));
                                              };
                                              // Its refresh after an outage is the outage table's
                                              // row: a whole list loaded once more is minutes in a
                                              // sanitizer build.
                                              list.recover = nullptr;
                                              // The list comes in pages, so its tip and its first
                                              // rows do not tell whether it is still reading. The
                                              // test with the repeated name uses this both to know
                                              // that the first load is over and to know that an
                                              // answer has been read.
                                              list.answered = [window] { return !window->viewModel()->isLoading(); };
                                              return list;
                                          });
        }
        QTest::newRow("organisations") << 9 << int(OrgTableCvdh::ResList) << jsonRefusal() << false
                                       << AskingMaker([](LoopbackSession&, int) {
                                              AskingWindow list;
                                              auto* window = new OrgWidget;
                                              list.window.reset(window);
                                              window->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
                                              list.shown = [window] { return window->viewModel()->rowCount(); };
                                              list.tip = [window] { return window->loadTipText(); };
                                              // One request for the whole list through its load,
                                              // the same path a change pushed by the server could
                                              // take. recover keeps its default, so the list has
                                              // to come back by itself once the relay stops
                                              // refusing.
                                              list.askAgain = [window] { window->viewModel()->refresh(); };
                                              return list;
                                          });
        QTest::newRow("settlements") << 34 << int(SettlementsTableCvdh::ResList) << jsonRefusal() << false
                                     << AskingMaker([](LoopbackSession&, int) {
                                            AskingWindow list;
                                            auto* window = new SettlementsTableWidget;
                                            list.window.reset(window);
                                            window->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
                                            list.shown = [window] { return window->viewModel()->rowCount(); };
                                            list.tip = [window] { return window->loadTipText(); };
                                            list.askAgain = [window] { window->viewModel()->refresh(); };
                                            return list;
                                        });
        QTest::newRow("users page") << 8 << int(UserTableCvdh::ResList) << jsonRefusal() << false
                                    << AskingMaker([](LoopbackSession&, int) {
                                           AskingWindow list;
                                           auto* window = new UserTableWidget;
                                           list.window.reset(window);
                                           window->resize(900, 500);
                                           window->viewModel()->load()->setReplyTimeout(ShortReplyTimeout);
                                           list.shown = [window] { return window->viewModel()->rowCount(); };
                                           list.tip = [window] { return window->loadTipText(); };
                                           list.askAgain = [window] { window->refresh(); };
                                           return list;
                                       });
        // The four lists above are answered in JSON, and a test of the JSON reader has no use for
        // the kinds below. Rows added from here on are left out of it, so a further JSON list
        // belongs above this line.
        if (jsonOnly)
            return;
        // The refusal names no terminal.
        QTest::newRow("users of a terminal") << 20 << int(TrmUserTableCvdh::ResUsersOfTrm) << codeRefusal() << false
                                             << AskingMaker([](LoopbackSession& session, int) {
                                                    // The first terminal with users bound, since the
                                                    // tests wait for more than 0 rows before they do
                                                    // anything else.
                                                    int terminal = 0;
                                                    for (int trmId : StandinTrmStatusDevice::of(session.server.data())
                                                                         ->terminalIds()) {
                                                        if (!StandinTrmUserDevice::of(session.server.data())
                                                                 ->bindings(trmId)
                                                                 .isEmpty()) {
                                                            terminal = trmId;
                                                            break;
                                                        }
                                                    }
                                                    AskingWindow list;
                                                    auto* window = new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(),
                                                                                            QString(), terminal);
                                                    list.window.reset(window);
                                                    window->resize(900, 500);
                                                    window->model()->load()->setReplyTimeout(ShortReplyTimeout);
                                                    list.shown = [window] { return window->model()->rowCount(); };
                                                    list.tip = [window] { return window->loadTipText(); };
                                                    // Asks through the model, while recover goes by way
                                                    // of the tab. The two are different paths: one gets
                                                    // the refusal, the other has to bring the users back
                                                    // after it.
                                                    list.askAgain = [window] { window->model()->reload(); };
                                                    // The card's tab left and opened again.
                                                    list.recover = [window] {
                                                        window->hide();
                                                        window->show();
                                                    };
                                                    return list;
                                                });
        QTest::newRow("request cards") << 11 << int(TaskTableCvdh::ResLog) << codeRefusal() << true
                                       << AskingMaker([](LoopbackSession& session, int n) {
                                              auto* device = static_cast<StandinTaskDevice*>(session.server->device(11));
                                              device->ensureGenerated();
                                              // The window number picks the request: card 0 shows
                                              // the first, card 1 the second. They have to differ,
                                              // or the test could not tell an answer meant for one
                                              // card from one meant for the other.
                                              const int request = device->requests().value(n).id;
                                              AskingWindow card;
                                              auto* window = new TaskWidget(nullptr, request);
                                              card.window.reset(window);
                                              // Paragraphs of the log. An empty document has one
                                              // block too, so emptiness is checked first and gives
                                              // 0.
                                              card.shown = [window] {
                                                  return window->logView()->document()->isEmpty()
                                                             ? 0
                                                             : window->logView()->document()->blockCount();
                                              };
                                              card.tip = [window] { return TipLabel::shownText(window->statusLabel()); };
                                              card.askAgain = [window] { window->reqTaskLog(); };
                                              return card;
                                          });
        QTest::newRow("issue cards") << 25 << int(IssueTableCvdh::ResGet) << codeRefusal() << true
                                     << AskingMaker([](LoopbackSession& session, int n) {
                                            StandinIssueStore& store =
                                                static_cast<StandinScriptedDevice*>(session.server->device(25))->store();
                                            // As with the requests, n picks another issue for each
                                            // card. The project follows from the issue and is 0 if
                                            // the store does not know it.
                                            const int issue = store.issueIds().value(n);
                                            const int project = store.issue(issue) ? store.issue(issue)->projectId : 0;
                                            AskingWindow card;
                                            auto* window = new IssuePropWidget(nullptr, 0, 0);
                                            card.window.reset(window);
                                            window->resize(900, 700);
                                            window->setIssue(issue, project, project, QStringLiteral("Проект"));
                                            // While the card loads it counts as showing nothing,
                                            // even if comments are still on it. So a count above 0
                                            // means the load is over and there is at least one
                                            // comment.
                                            card.shown = [window] {
                                                return window->isLoading() ? 0 : int(window->commentViews().size());
                                            };
                                            card.tip = [window] { return TipLabel::shownText(window->loadTip()); };
                                            // The issue chosen anew, as the issues tab's pane
                                            // is after another one.
                                            card.askAgain = [window, issue, project] {
                                                // The card is emptied first, so that the next line
                                                // is a change of issue and makes the card ask. The
                                                // refusal test then expects as many comments as
                                                // before, although the card was emptied in between.
                                                window->setIssue(0, 0, 0, QString());
                                                window->setIssue(issue, project, project, QStringLiteral("Проект"));
                                            };
                                            return card;
                                        });
    }

    void refusalIsSaidWhereAsked()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(QByteArray, refusal);
        QFETCH(bool, twoCards);
        QFETCH(AskingMaker, make);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        const QString refused = QStringLiteral("Ошибка %1").arg(RefusalCode);

        // Two windows for cards and one for lists. Each has loaded in full before the next is
        // made, so no answer of a first load is under way when the relay starts to interfere.
        std::vector<AskingWindow> windows;
        for (int n = 0; n < (twoCards ? 2 : 1); ++n) {
            windows.push_back(make(m_session, n));
            AskingWindow& window = windows.back();
            window.window->show();
            QTRY_VERIFY_WITH_TIMEOUT(window.shown() > 0 && window.tip().isEmpty(), 20000);
        }
        // Taken after the loop, when the vector no longer grows. A reference taken while windows
        // are still being added could be left dangling by a reallocation.
        AskingWindow& first = windows.front();
        // What the first window shows when all is well. A refusal may put a text over these rows
        // but must not take them away, so the later checks compare with this count.
        const int shownBefore = first.shown();

        if (!twoCards) {
            // No count is given, so the refusal stands until it is lifted below. A list that asks
            // again by itself after a refusal is refused again and goes on saying so, which keeps
            // the tip steady for the check.
            connection->replaceReplies(quint8(device), quint8(reply), refusal);
            first.askAgain();
            QTRY_COMPARE_WITH_TIMEOUT(first.tip(), refused, 20000);
            QCOMPARE(first.shown(), shownBefore);
            // The terminals' row has no recover and ends here, with the refusal said and the rows
            // kept.
            if (!first.recover)
                return;
            // A count of 0 lifts the replacement, and the server's own answers go through again.
            // This has to precede recover, whose request would otherwise be refused like the
            // others.
            connection->replaceReplies(quint8(device), quint8(reply), QByteArray(), 0);
            first.recover();
            QTRY_VERIFY_WITH_TIMEOUT(first.shown() > 0 && first.tip().isEmpty(), 20000);
            return;
        }

        // One card asks, the other waits for nothing: the refusal is the
        // first's alone.
        AskingWindow& second = windows.back();
        // The second card has asked for nothing since it loaded. It serves as the witness: if a
        // refusal were handed to every window of the kind, its tip would change.
        const int secondBefore = second.shown();
        // A count of 1 replaces a single reply, that to the next request. The first card is the
        // one that asks, so the refusal meets its request and is then used up.
        connection->replaceReplies(quint8(device), quint8(reply), refusal, 1);
        first.askAgain();
        QTRY_COMPARE_WITH_TIMEOUT(first.tip(), refused, 20000);
        QCOMPARE(first.shown(), shownBefore);
        // Checked once the first card has said the refusal. By then the answer has been given out,
        // so a second card that was told as well would show it here.
        QCOMPARE(second.tip(), QString());
        QCOMPARE(second.shown(), secondBefore);

        // Both ask, the first before the second; the first answer is
        // refused: it is the first's, and the second loads.
        connection->replaceReplies(quint8(device), quint8(reply), refusal, 1);
        // The order of these two calls is the point of the step. Only one reply is replaced, and
        // it is the answer to the earlier request. With no name in the reply, the cards have to be
        // served in the order in which they asked.
        first.askAgain();
        second.askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(second.tip().isEmpty() && second.shown() > 0, 20000);
        // The first card still says "Ошибка 5" after the second has its answer. Had the second's
        // good answer been given to both, the tip would be gone by now.
        QCOMPARE(first.tip(), refused);
        QCOMPARE(first.shown(), shownBefore);
        // Asked again, the refused card loads.
        first.askAgain();
        // The single replacement is used up, so nothing has to be lifted. The good answer has to
        // clear the tip of the refusal as well as bring the log or the comments.
        QTRY_VERIFY_WITH_TIMEOUT(first.shown() > 0 && first.tip().isEmpty(), 20000);
    }

    // Every kind of JSON reply the client reads, a row each: a reply whose
    // object names a member twice is said as a torn one is. Without the
    // check the parser would take the last of the names (here a refusal)
    // and keep what the others held for good.
    void repeatedNameReadAsTorn_data()
    {
        // The refusal column is filled by the shared rows but not read by this test, which makes
        // its own replies. The rows added here therefore put an empty QByteArray in it. The
        // twoCards column is not read either.
        addAskingRows(true, true);
        QTest::newRow("projects tree") << 30 << int(TeamTableModel::CmdChildrenReply) << QByteArray() << false
                                       << AskingMaker([](LoopbackSession&, int) {
                                              // This tree and the groups tree below get their
                                              // children under the same reply number, on devices
                                              // 30 and 31. They are different windows, hence a row
                                              // for each.
                                              AskingWindow tree;
                                              auto* window = new IssueProjectTreeWidget;
                                              tree.window.reset(window);
                                              tree.shown = [window] { return window->treeView()->model()->rowCount(); };
                                              tree.tip = [window] { return window->loadTipText(); };
                                              tree.askAgain = [window] { window->model()->reloadTree(); };
                                              return tree;
                                          });
        QTest::newRow("groups tree") << 31 << int(TeamTableModel::CmdChildrenReply) << QByteArray() << false
                                     << AskingMaker([](LoopbackSession&, int) {
                                            AskingWindow tree;
                                            auto* window = new TeamUserWidget;
                                            tree.window.reset(window);
                                            // Without this the page's own first load could come on
                                            // top of the one asked for in the next line, and the
                                            // test could hold and replace the answer to the wrong
                                            // one.
                                            window->firstLoadTimer()->stop();
                                            window->model()->reloadTree();
                                            tree.shown = [window] { return window->model()->rowCount(); };
                                            tree.tip = [window] { return window->loadTipText(); };
                                            tree.askAgain = [window] { window->model()->reloadTree(); };
                                            return tree;
                                        });
        QTest::newRow("objects a user reaches") << 32 << int(EnableObjectWidget::CmdSliceReply) << QByteArray() << false
                                                << AskingMaker([](LoopbackSession&, int) {
                                                       AskingWindow dialog;
                                                       auto* window = new EnableObjectWidget(QStringLiteral("Смирнова"), 11);
                                                       dialog.window.reset(window);
                                                       // Unlike in the outage table, pending slices are not
                                                       // looked at here. The test waits for an empty tip
                                                       // besides the rows, and it compares the count after
                                                       // one bad answer with the count after another.
                                                       dialog.shown = [window] {
                                                           int rows = 0;
                                                           for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab)
                                                               rows += window->model(EnableObjectWidget::Tab(tab))->rowCount();
                                                           return rows;
                                                       };
                                                       dialog.tip = [window] { return window->loadTipText(); };
                                                       dialog.askAgain = [window] { window->askAnew(); };
                                                       return dialog;
                                                   });
    }

    void repeatedNameReadAsTorn()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(AskingMaker, make);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        // One window is enough, as the test asks how an answer is read and not whose it is.
        AskingWindow window = make(m_session, 0);
        window.window->show();
        // Loaded whole: no page of the first load is still to come.
        const auto loaded = [&window] {
            // Where the window can tell that it is done reading, that is asked too. For the others
            // the rows and the empty tip decide.
            return window.shown() > 0 && window.tip().isEmpty() && (!window.answered || window.answered());
        };
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 20000);
        // Tells when a bad answer has been taken in. Without an answered function of the window's
        // own, that is when it says something besides "Загрузка ...". An empty tip does not count,
        // since the tip may be empty for a moment before the wait is shown.
        const auto answered = [&window] {
            if (window.answered)
                return window.answered();
            return !window.tip().isEmpty() && window.tip() != QStringLiteral("Загрузка ...");
        };
        // Every answer goes out in place of the server's (the terminal list
        // asks again at once when a request came while it loaded), the
        // first only once the window has asked.
        const auto answerWith = [&](const QByteArray& text) {
            connection->replaceReplies(quint8(device), quint8(reply), wire::written([&text](MoxOStream& out) {
                                           out.writeByteArray(text);
                                       }));
            connection->holdReplies(quint8(device), quint8(reply), 1);
            window.askAgain();
            // The held reply is the proof that the window's request reached the server. Only then
            // is the replaced answer let go, so a window that never asked is told apart from one
            // that did not read its answer.
            if (!QTest::qWaitFor([connection] { return connection->heldReplies() == 1; }, kelctest::testTimeout(20000)))
                return QStringLiteral("nothing asked");
            connection->releaseHeld();
            // The replacement stays in force until the window has read the answer. Lifted earlier,
            // it would let a repeated request bring the server's good rows and hide the result.
            const bool read = QTest::qWaitFor(answered, kelctest::testTimeout(20000));
            connection->replaceReplies(quint8(device), quint8(reply), QByteArray(), 0);
            if (!read)
                return QStringLiteral("no answer read");
            // Rows and tip in one string, so that two answers can be compared as a whole. A window
            // that keeps 12 rows and says T gives: 12 rows, "T". The two failures above return a
            // text of their own in the same place.
            return QStringLiteral("%1 rows, \"%2\"").arg(window.shown()).arg(window.tip());
        };
        // The text breaks off inside the array, so it is no valid JSON whatever a reader makes of
        // repeated names. What the window does with it is the measure for the next answer.
        const QString torn = answerWith(R"({"status": 0, "data": [)");
        // Brings the window back to its full load, so the second answer meets the same rows and
        // the same empty tip as the first did. The replacement was lifted inside answerWith, so
        // this request gets the server's own answer.
        window.askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 20000);
        // This text is complete JSON with the name "data" three times. Read with the last name
        // winning, it would be a plain status 5 and give "Ошибка 5". Turned down for its repeated
        // name, it has to leave the same rows and the same tip as the torn text.
        QCOMPARE(answerWith(R"({"status": 5, "data": [1], "data": [2], "data": [3]})"), torn);
    }

    // Replies of these kinds name no request: a late answer to one asked
    // before (a slow server, a request asked again after its time-out) is
    // not the answer to the one the user asked since, whose refusal is then
    // said where it was asked.
    void lateAnswerLeavesTheRefusalSaid_data() { addAskingRows(false); }

    void lateAnswerLeavesTheRefusalSaid()
    {
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(QByteArray, refusal);
        QFETCH(AskingMaker, make);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        // The text the window has to end with, although a good answer arrives between the user's
        // second request and its refusal.
        const QString refused = QStringLiteral("Ошибка %1").arg(RefusalCode);

        AskingWindow window = make(m_session, 0);
        window.window->show();
        // Loaded first, so that the reply held below is the answer to a request made again and the
        // window has rows to keep.
        QTRY_VERIFY_WITH_TIMEOUT(window.shown() > 0 && window.tip().isEmpty(), 20000);

        // The answer to the next request stays in the relay (or that to a
        // push's reload, if one was out)...
        connection->holdReplies(quint8(device), quint8(reply), 1);
        window.askAgain();
        // The first request has been answered in full, and its good reply now waits in the relay.
        // From here on there is an answer under way that belongs to an older request than the next
        // one.
        QTRY_COMPARE_WITH_TIMEOUT(connection->heldReplies(), 1, 20000);
        // ... the user asks again, and the late answer goes out before the
        // server reads the new request. The server refuses from now on, so
        // that a request asked again on a slow machine is refused too.
        connection->replaceReplies(quint8(device), quint8(reply), refusal);
        // Asked before the held reply is let go, with no wait between the two calls. The window
        // thus gets the good answer of the first request while it waits for that of the second. If
        // it took the one for the other, the refusal that follows would find no request left and
        // go unsaid.
        window.askAgain();
        connection->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(window.tip(), refused, 20000);
        // Rows are still there under the refusal. No exact count is compared, since the late
        // answer may have been read into the list.
        QVERIFY(window.shown() > 0);

        // Asked again, the window loads.
        connection->replaceReplies(quint8(device), quint8(reply), QByteArray(), 0);
        // The refusal was given without a count, so it has been lifted first. This request then
        // shows that the extra answer has not left the window one reply behind.
        window.askAgain();
        QTRY_VERIFY_WITH_TIMEOUT(window.shown() > 0 && window.tip().isEmpty(), 20000);
    }

    // What asks for the settlement lines again goes through the list's
    // load: an outage is said over the lines, which come back by themselves.
    void settlementsAskedThroughTheLoad_data()
    {
        // 0, 1 and 2 stand for the three branches of the test: the tab's refresh, a press on a
        // user, and a payment confirmed in the lines. Any other number would run as the last one.
        QTest::addColumn<int>("action");
        QTest::newRow("refresh") << 0;
        QTest::newRow("a user pressed") << 1;
        QTest::newRow("a payment confirmed") << 2;
    }

    void settlementsAskedThroughTheLoad()
    {
        QFETCH(int, action);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        // On the stack, so the window is gone when the test returns, also from a failed check, and
        // before cleanup() stops the session.
        SettlementsUserWidget window;
        window.resize(1200, 600);
        SettlementsTableWidget* lines = window.ui()->widget_settlements;
        SettlementsViewModel* model = lines->viewModel();
        // Set before the window is shown and kept for the whole test, so the outage further down
        // is noticed within the wait.
        model->load()->setReplyTimeout(ShortReplyTimeout);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 0 && lines->loadTipText().isEmpty(), 20000);
        // Remembered for the check during the outage. It is above 0 by the wait before it, which
        // is also what makes rowAt(0) usable below.
        const int rows = model->rowCount();

        // Dropped only after the lines are in, unlike in the outage table, where the list starts
        // out empty. This test shows that lines already read stay on view.
        connection->setDropped(SettlementsTableCvdh::Device, true);
        if (action == 0) {
            window.refresh();
        } else if (action == 1) {
            // The user of the first line, so the request is for someone who has lines to show when
            // the server answers again.
            window.onItemPressed(QModelIndex(), model->rowAt(0)->userId);
        } else {
            // Finds the first line not paid yet. The id stays 0 over paid lines and ends the loop
            // when it is set: with two paid lines followed by an unpaid one of id 17, the loop
            // stops after the third with 17. A 0 at the end means that there is nothing to
            // confirm, and the check below fails the row.
            int unpaid = 0;
            for (int row = 0; row < rows && !unpaid; ++row)
                unpaid = model->rowAt(row)->paidUp ? 0 : model->rowAt(row)->id;
            QVERIFY(unpaid);
            // The confirmation goes to the dropped device as well. What the test looks for is that
            // the lines then say their wait and their outage like after any other request.
            lines->confirmPayment(unpaid);
        }
        QTRY_COMPARE_WITH_TIMEOUT(lines->loadTipText(), QStringLiteral("Загрузка ..."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lines->loadTipText(), QStringLiteral("Не отвечает"), 20000);
        // The lines stay as they were while the server is silent, also after a press on one user,
        // whose selection has not been answered.
        QCOMPARE(model->rowCount(), rows);
        connection->setDropped(SettlementsTableCvdh::Device, false);
        // Not compared with the earlier count: after a press on a user the lines may be his alone
        // and so fewer.
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 0 && lines->loadTipText().isEmpty(), 20000);
    }
};

// Makes the application object the widgets need and runs the slots of the class. The class is
// declared in this source file, so the moc output is included below it. Without that include the
// program would not link.
QTEST_MAIN(TestListOutages)
#include "tst_listoutages.moc"
