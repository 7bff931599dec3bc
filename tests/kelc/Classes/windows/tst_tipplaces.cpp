// Every list that says its load state says it over its own view: the tip
// sits inside the view's viewport, clear of its scroll bars, and so over no
// neighbour (a calendar, a categories list, a filter panel). Each row opens
// its window narrow, so that the columns need a horizontal scroll bar, with
// the list's reply held back by the stand-in: the list says "Загрузка ...".

#include "BranchorgTrmWidget.h"
#include "BranchorgUserWidget.h"
#include "DropTableView.h"
#include "DropTreeView.h"
#include "EnableObjectWidget.h"
#include "IssueTableWidget.h"
#include "LiabilityTrmWidget.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "ScrollTableView.h"
#include "SettlementsTableWidget.h"
#include "StandinConnection.h"
#include "TableDataCvdh.h"
#include "TableView.h"
#include "TeamUserWidget.h"
#include "TipLabel.h"
#include "TrmTableCvdh.h"
#include "TrmTableWidget.h"
#include "TrmTaskTableWidget.h"
#include "TrmUserWidget.h"
#include "UserOfTrmTableWidget.h"
#include "UserPageWindows.h"
#include "UserTableWidget.h"
#include "UserTrmWidget.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeTreeWidget.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget*()>;
// The view that says the load, in the window the factory made.
using ViewOf = std::function<QAbstractItemView*(QWidget*)>;

constexpr int Terminal = 1001;
// A user, a liability and a branch the stand-in serves with members.
constexpr int User = 25;
constexpr int LiabilityTerm = 1;
constexpr int Branch = 3;

BranchorgTableRow branch()
{
    BranchorgTableRow row;
    row.id = Branch;
    return row;
}

QRect rectIn(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QList<TipLabel*> visibleTips(const QWidget* window)
{
    // TipLabel declares no meta-object of its own: told from other labels
    // by its type.
    QList<TipLabel*> tips;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        auto* tip = dynamic_cast<TipLabel*>(label);
        if (tip && tip->isVisibleTo(window))
            tips << tip;
    }
    return tips;
}

// A reply held besides the row's own.
struct AlsoHeld
{
    int device = 0;
    int reply = 0;
};

} // namespace

Q_DECLARE_METATYPE(Factory)
Q_DECLARE_METATYPE(AlsoHeld)
Q_DECLARE_METATYPE(ViewOf)

class TestTipPlaces : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    QTemporaryDir m_var;

private slots:
    void initTestCase()
    {
        m_session.initApp();
        // The pickers' users list.
        registerUserPageWindow();
        QVERIFY(m_var.isValid());
        MoxApplication::setVariable("VAR_PATH", m_var.path());
        LOOPBACK_START(m_session);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState() >= APPSTATE_LOGIN_SUCCESS, true, 20000);
        // The login's tables in: a table that comes while a row's list is
        // held reloads the list (the users page on the "User" table) and
        // would answer it past the held reply.
        QTRY_VERIFY_WITH_TIMEOUT(TableDataCvdh::sessionRound()
                                     && TableDataCvdh::sessionRound()->state() == ListLoad::Loaded,
                                 30000);
    }

    void cleanupTestCase() { m_session.stop(); }

    // A row that failed half way leaves no reply held for the next.
    void cleanup()
    {
        if (StandinConnection* connection = m_session.openConnection())
            connection->releaseHeld();
    }

    void tipOverItsViewport_data()
    {
        QTest::addColumn<Factory>("open");
        QTest::addColumn<ViewOf>("viewOf");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("reply");
        // Whether the narrow view shows a horizontal scroll bar while it
        // loads (a tree without rows has no columns to scroll).
        QTest::addColumn<bool>("scrolls");
        // Another load of the same view held as well.
        QTest::addColumn<AlsoHeld>("also");

        QTest::newRow("users") << Factory([] { return new UserTableWidget; })
                               << ViewOf([](QWidget* w) -> QAbstractItemView* {
                                      return static_cast<UserTableWidget*>(w)->view();
                                  })
                               << 8 << 2 << true << AlsoHeld();
        QTest::newRow("groups tree") << Factory([] { return new TeamUserWidget; })
                                     << ViewOf([](QWidget* w) -> QAbstractItemView* {
                                            return static_cast<TeamUserWidget*>(w)->teamView();
                                        })
                                     << 31 << 2 << false << AlsoHeld();
        QTest::newRow("settlements") << Factory([] { return new SettlementsTableWidget; })
                                     << ViewOf([](QWidget* w) -> QAbstractItemView* {
                                            return static_cast<SettlementsTableWidget*>(w)->view();
                                        })
                                     << 34 << 8 << true << AlsoHeld();
        QTest::newRow("issue table, beside the calendar")
            << Factory([] { return new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget")); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* { return static_cast<IssueTableWidget*>(w)->tableView(); })
            << 25 << 10 << true << AlsoHeld();
        QTest::newRow("spare part types, beside the categories")
            << Factory([] { return new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget")); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* { return static_cast<ZipTypeTableWidget*>(w)->view(); })
            << 21 << 2 << true << AlsoHeld();
        QTest::newRow("spare part tree")
            << Factory([] { return new ZipTypeTreeWidget(nullptr, QStringLiteral("ZipTypeTreeWidget")); })
            << ViewOf([](QWidget* w) { return w->findChild<QAbstractItemView*>(QStringLiteral("_view")); })
            << 21 << 2 << true << AlsoHeld();
        QTest::newRow("request list, beside the filters")
            << Factory([] { return new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* { return static_cast<TrmTaskTableWidget*>(w)->tableView(); })
            << 11 << 10 << true << AlsoHeld();
        QTest::newRow("terminal card: requests")
            << Factory([] { return new TrmTaskTableWidget(nullptr, QStringLiteral("TrmPropTaskTableWidget"), Terminal); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* { return static_cast<TrmTaskTableWidget*>(w)->tableView(); })
            << 11 << 10 << true << AlsoHeld();
        QTest::newRow("terminal card: users")
            << Factory([]() -> QWidget* {
                   return new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QStringLiteral("UserOfTrmTableWidget"),
                                                   Terminal);
               })
            << ViewOf([](QWidget* w) -> QAbstractItemView* { return static_cast<UserOfTrmTableWidget*>(w)->view(); })
            << 20 << 6 << true << AlsoHeld();
        // The pickers say the load of their members over the list they
        // tick, not over the whole dialog.
        QTest::newRow("terminals of a user")
            << Factory([]() -> QWidget* { return new UserTrmWidget(nullptr, User); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<UserTrmWidget*>(w)->terminalList()->view();
               })
            << 20 << 2 << true << AlsoHeld();
        QTest::newRow("terminals of a liability")
            << Factory([]() -> QWidget* { return new LiabilityTrmWidget(nullptr, LiabilityTerm); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<LiabilityTrmWidget*>(w)->terminalList()->view();
               })
            << 17 << 8 << true << AlsoHeld();
        QTest::newRow("terminals of a branch")
            << Factory([]() -> QWidget* { return new BranchorgTrmWidget(nullptr, branch()); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<BranchorgTrmWidget*>(w)->terminalTable()->view();
               })
            << 10 << 8 << true << AlsoHeld();
        QTest::newRow("users of a branch")
            << Factory([]() -> QWidget* { return new BranchorgUserWidget(nullptr, branch()); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<BranchorgUserWidget*>(w)->userTable()->view();
               })
            << 10 << 12 << true << AlsoHeld();
        // Both loads of a picker's list pending, its members and its own
        // page: the list says one state.
        const AlsoHeld terminalPage{int(KelcDev::TrmTable), int(TrmTableCvdh::ResPage)};
        QTest::newRow("terminals of a user, the list loading too")
            << Factory([]() -> QWidget* { return new UserTrmWidget(nullptr, User); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<UserTrmWidget*>(w)->terminalList()->view();
               })
            << 20 << 2 << false << terminalPage;
        QTest::newRow("terminals of a liability, the list loading too")
            << Factory([]() -> QWidget* { return new LiabilityTrmWidget(nullptr, LiabilityTerm); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<LiabilityTrmWidget*>(w)->terminalList()->view();
               })
            << 17 << 8 << false << terminalPage;
        QTest::newRow("terminals of a branch, the list loading too")
            << Factory([]() -> QWidget* { return new BranchorgTrmWidget(nullptr, branch()); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<BranchorgTrmWidget*>(w)->terminalTable()->view();
               })
            << 10 << 8 << false << terminalPage;
        QTest::newRow("users of a branch, the list loading too")
            << Factory([]() -> QWidget* { return new BranchorgUserWidget(nullptr, branch()); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   return static_cast<BranchorgUserWidget*>(w)->userTable()->view();
               })
            << 10 << 12 << false << AlsoHeld{int(KelcDev::UserTable), 2};
        // The users to tick for a terminal: the list is there while the
        // ticked users load, and says their load.
        const ViewOf pickedUsers = [](QWidget* w) -> QAbstractItemView* {
            return static_cast<TrmUserWidget*>(w)->pickerPlace()->findChild<QAbstractItemView*>();
        };
        QTest::newRow("users to tick for a terminal")
            << Factory([]() -> QWidget* { return new TrmUserWidget(nullptr, Terminal); }) << pickedUsers << 20 << 6
            << false << AlsoHeld();
        QTest::newRow("users to tick for a terminal, the list loading too")
            << Factory([]() -> QWidget* { return new TrmUserWidget(nullptr, Terminal); }) << pickedUsers << 20 << 6
            << false << AlsoHeld{int(KelcDev::UserTable), 2};
        // A chain over five tabs: the tree of the tab shown says it.
        QTest::newRow("rights dialog")
            << Factory([]() -> QWidget* { return new EnableObjectWidget(QStringLiteral("demo"), User); })
            << ViewOf([](QWidget* w) -> QAbstractItemView* {
                   auto* dialog = static_cast<EnableObjectWidget*>(w);
                   return dialog->treeView(EnableObjectWidget::Tab(dialog->tabWidget()->currentIndex()));
               })
            << 32 << 14 << false << AlsoHeld();
    }

    void tipOverItsViewport()
    {
        QFETCH(Factory, open);
        QFETCH(ViewOf, viewOf);
        QFETCH(int, device);
        QFETCH(int, reply);
        QFETCH(bool, scrolls);
        QFETCH(AlsoHeld, also);
        MoxUserSettings().settings()->clear();

        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->holdReplies(quint8(device), quint8(reply), 1);
        if (also.device != 0)
            connection->holdReplies(quint8(also.device), quint8(also.reply), 1);
        std::unique_ptr<QWidget> window(open());
        window->resize(700, 500);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QAbstractItemView* view = viewOf(window.get());
        QVERIFY(view);
        QTRY_COMPARE(connection->heldReplies(), also.device != 0 ? 2 : 1);
        // Every other load of the window (filter lists, a calendar) has
        // come: the one tip left is the held list's.
        QTRY_COMPARE(visibleTips(window.get()).size(), 1);
        TipLabel* tip = visibleTips(window.get()).first();
        QCOMPARE(tip->text(), QStringLiteral("Загрузка ..."));
        if (scrolls)
            QTRY_VERIFY(view->horizontalScrollBar()->isVisible());

        const QRect tipRect = rectIn(tip, window.get());
        const QRect viewport = rectIn(view->viewport(), window.get());
        QVERIFY2(viewport.contains(tipRect), qPrintable(QStringLiteral("tip %1,%2 %3x%4 outside the viewport %5,%6 %7x%8")
                                                            .arg(tipRect.x()).arg(tipRect.y())
                                                            .arg(tipRect.width()).arg(tipRect.height())
                                                            .arg(viewport.x()).arg(viewport.y())
                                                            .arg(viewport.width()).arg(viewport.height())));
        for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
            if (bar->isVisibleTo(window.get()))
                QVERIFY(!rectIn(bar, window.get()).intersects(tipRect));
        }

        // The bar going and coming moves the tip with the viewport.
        window->resize(window->width() * 3, window->height());
        QTRY_VERIFY(rectIn(view->viewport(), window.get()).contains(rectIn(tip, window.get())));
        window->resize(window->width() / 3, window->height());
        QTRY_VERIFY(rectIn(view->viewport(), window.get()).contains(rectIn(tip, window.get())));

        connection->releaseHeld();
        QTRY_VERIFY(visibleTips(window.get()).isEmpty());
    }
};

QTEST_MAIN(TestTipPlaces)

#include "tst_tipplaces.moc"
