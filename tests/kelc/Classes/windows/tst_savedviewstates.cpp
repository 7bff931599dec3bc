// Every window, page and tab that keeps column widths or splitter sizes in
// the user settings: closed before its list was on the screen, it leaves no
// widths behind, so that the next start (also another user's, after a change
// of user) fits the columns as a first start does; widths the user set are
// kept through such a close. A place that saves what it never showed fails
// its row.

#include "CityTableWidget.h"
#include "ColumnFit.h"
#include "ContractWidget.h"
#include "GroupWidget.h"
#include "IssueListWidget.h"
#include "IssueTableWidget.h"
#include "JobWidget.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "StandinConnection.h"
#include "TableDataCvdh.h"
#include "TreeWidget.h"
#include "TrmEventWidget.h"
#include "TrmGridWidget.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "TrmTableWidget.h"
#include "TrmTaskTableWidget.h"
#include "UserOfTrmTableWidget.h"
#include "UserTableWidget.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeTreeWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPair>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget*()>;

constexpr int Terminal = 1001;
constexpr int UserWidening = 23;

// The keys under which windows keep column widths and splitter sizes.
bool isViewStateKey(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("/(headerState\\d*|_splitter\\d*)$"));
    return pattern.match(key).hasMatch();
}

QMap<QString, QByteArray> savedViewStates()
{
    QMap<QString, QByteArray> states;
    MoxUserSettings settings;
    for (const QString& key : settings.settings()->allKeys()) {
        if (isViewStateKey(key))
            states.insert(key, settings.value(key).toByteArray());
    }
    return states;
}

void clearSettings()
{
    MoxUserSettings settings;
    settings.settings()->clear();
    settings.settings()->sync();
}

TreeWidget* treeWithColumns()
{
    auto* tree = new TreeWidget(nullptr, QStringLiteral("SavedStateTree"));
    tree->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Значение")});
    tree->restoreHeaderState();
    return tree;
}

// What a user does to the widths: widens the first column of every list
// on the screen and the first part of every splitter.
int widenFirstParts(QWidget* window)
{
    int widened = 0;
    for (QSplitter* splitter : window->findChildren<QSplitter*>()) {
        QList<int> sizes = splitter->sizes();
        if (!splitter->isVisible() || sizes.size() < 2 || sizes.at(1) <= UserWidening)
            continue;
        sizes[0] += UserWidening;
        sizes[1] -= UserWidening;
        splitter->setSizes(sizes);
        ++widened;
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || !header->isVisible() || header->count() == 0)
            continue;
        const int first = header->logicalIndex(0);
        header->resizeSection(first, header->sectionSize(first) + UserWidening);
        ++widened;
    }
    return widened;
}

QHeaderView* columnsOf(QAbstractItemView* view)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

// The widths of the columns on show, the stretching last one aside (it
// takes what the view has left); -1 for a hidden one.
QList<int> shownWidths(QHeaderView* header)
{
    QList<int> widths;
    for (int logical = 0; logical < header->count(); ++logical) {
        const bool stretching = header->stretchLastSection() && header->visualIndex(logical) == header->count() - 1;
        widths << (header->isSectionHidden(logical) || stretching ? -1 : header->sectionSize(logical));
    }
    return widths;
}

bool hasRows(const QAbstractItemView* view)
{
    return view->model() && view->model()->rowCount(view->rootIndex()) > 0;
}

// Whether the view stands with its rows as the user sees them once the
// event loop has caught up: the layouts that the rows and the window's lists
// asked for are done (a filter beside the list widens as its lists come,
// and the list narrows), the rows are laid out, and each scroll bar is shown
// exactly when its range calls for it, which Qt does on a later pass. The
// room the columns are fitted in is known only then: fitted before, a
// column as wide as two thirds of the view takes the room of a scroll bar
// that is still to come.
bool laidOut(QAbstractItemView* view)
{
    if (!hasRows(view))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->indexAt(QPoint()); // lays out the rows now, as painting would
    const QList<QPair<QScrollBar*, Qt::ScrollBarPolicy>> bars{
        {view->horizontalScrollBar(), view->horizontalScrollBarPolicy()},
        {view->verticalScrollBar(), view->verticalScrollBarPolicy()}};
    for (const auto& bar : bars) {
        if (bar.second == Qt::ScrollBarAsNeeded
            && bar.first->isVisibleTo(view) != (bar.first->maximum() > bar.first->minimum()))
            return false;
    }
    return true;
}

QStringList savedHeaderKeys()
{
    return savedViewStates().keys().filter(QStringLiteral("/headerState"));
}

} // namespace

Q_DECLARE_METATYPE(Factory)

class TestSavedViewStates : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    QTemporaryDir m_var;

private slots:
    void initTestCase()
    {
        m_session.initApp();
        QVERIFY(m_var.isValid());
        MoxApplication::setVariable("VAR_PATH", m_var.path());
        LOOPBACK_START(m_session);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState() >= APPSTATE_LOGIN_SUCCESS, true, 20000);
        // The dictionaries the windows' filters list: come during a first
        // opening, they widen a filter beside a list and narrow the list.
        QTRY_VERIFY_WITH_TIMEOUT(TableDataCvdh::sessionRound()
                                     && TableDataCvdh::sessionRound()->state() == ListLoad::Loaded,
                                 30000);
    }

    void cleanupTestCase() { m_session.stop(); }

    void keptOnlyOnceShown_data()
    {
        QTest::addColumn<Factory>("open");
        QTest::newRow("terminal list") << Factory([] { return new TrmTableWidget; });
        QTest::newRow("terminal tiles") << Factory([] { return new TrmGridWidget; });
        QTest::newRow("terminal card: users") << Factory([]() -> QWidget* {
            return new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QStringLiteral("UserOfTrmTableWidget"), Terminal);
        });
        QTest::newRow("terminal card: log") << Factory([] { return new TrmLogWidget(nullptr, Terminal); });
        QTest::newRow("terminal card: requests") << Factory([] {
            return new TrmTaskTableWidget(nullptr, QStringLiteral("TrmPropTaskTableWidget"), Terminal);
        });
        QTest::newRow("request list") << Factory([] {
            return new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        });
        QTest::newRow("issue table") << Factory([] { return new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget")); });
        QTest::newRow("issue list") << Factory([] { return new IssueListWidget(nullptr, QStringLiteral("IssueListWidget")); });
        QTest::newRow("spare part types") << Factory([] {
            return new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
        });
        QTest::newRow("spare part tree") << Factory([] { return new ZipTypeTreeWidget(nullptr, QStringLiteral("ZipTypeTreeWidget")); });
        QTest::newRow("users") << Factory([] { return new UserTableWidget; });
        QTest::newRow("groups") << Factory([] { return new GroupWidget; });
        QTest::newRow("jobs") << Factory([] { return new JobWidget; });
        QTest::newRow("cities") << Factory([] { return new CityTableWidget; });
        QTest::newRow("terminal events") << Factory([] { return new TrmEventWidget; });
        QTest::newRow("organisation: contracts") << Factory([] { return new ContractWidget(nullptr, 1); });
        QTest::newRow("tree widget") << Factory([]() -> QWidget* { return treeWithColumns(); });
    }

    void keptOnlyOnceShown()
    {
        QFETCH(Factory, open);
        clearSettings();

        // Opened and closed unseen, as the previous user's list was.
        int fitted = 0;
        {
            std::unique_ptr<QWidget> window(open());
            fitted = window->findChildren<ColumnFit*>().size();
        }
        QCOMPARE(savedViewStates().keys(), QStringList());

        // Opened again: fitted as at a first start, not restored from defaults.
        std::unique_ptr<QWidget> window(open());
        QCOMPARE(window->findChildren<ColumnFit*>().size(), fitted);
        // Wide enough for every title: narrower widths are refused when
        // restored, and the columns fitted again.
        window->resize(1400, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(widenFirstParts(window.get()) > 0);
        window.reset();
        const QMap<QString, QByteArray> chosen = savedViewStates();
        QVERIFY(!chosen.isEmpty());

        // What the user chose outlives a close of an unseen window.
        window.reset(open());
        QCOMPARE(window->findChildren<ColumnFit*>().size(), 0);
        window.reset();
        QCOMPARE(savedViewStates(), chosen);
    }

    // Every view whose columns are fitted to what it shows and whose widths
    // are kept, with its rows from the server: opened, closed and opened
    // again it shows the widths of its first opening, also when it was
    // first closed before its rows came (its reply held back): what it
    // showed then were the titles' widths, which it must not keep.
    void reopenedShowsWhatWasShown_data()
    {
        QTest::addColumn<Factory>("open");
        QTest::addColumn<QString>("viewName");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("reply");
        const QString requests = QStringLiteral("TaskTableView");
        QTest::newRow("terminal card: requests")
            << Factory([] { return new TrmPropWidget(nullptr, Terminal); }) << requests << 11 << 10;
        QTest::newRow("request list") << Factory([] {
            return new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        }) << requests << 11 << 10;
        QTest::newRow("terminal card: users") << Factory([]() -> QWidget* {
            return new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QStringLiteral("UserOfTrmTableWidget"), Terminal);
        }) << UserOfTrmTableWidget::ViewName << 20 << 6;
        QTest::newRow("users") << Factory([] { return new UserTableWidget; }) << UserTableWidget::ViewName << 8 << 2;
        QTest::newRow("spare part types") << Factory([] {
            return new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
        }) << QStringLiteral("ZipTypeTableView") << 21 << 2;
        QTest::newRow("spare part tree") << Factory([] {
            return new ZipTypeTreeWidget(nullptr, QStringLiteral("ZipTypeTreeWidget"));
        }) << QStringLiteral("_view") << 21 << 2;
    }

    void reopenedShowsWhatWasShown()
    {
        QFETCH(Factory, open);
        QFETCH(QString, viewName);
        QFETCH(int, device);
        QFETCH(int, reply);
        std::unique_ptr<QWidget> window;
        QAbstractItemView* view = nullptr;
        const auto showAgain = [&]() {
            window.reset(open());
            window->resize(1100, 600);
            window->show();
            view = window->findChild<QAbstractItemView*>(viewName);
            return QTest::qWaitForWindowExposed(window.get()) && view && columnsOf(view);
        };
        const auto fitWithRows = [&view] {
            if (auto* fit = view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly))
                fit->fitNow();
        };

        // The first opening with its rows: the widths the fit gives them,
        // kept and shown again at the next opening.
        clearSettings();
        QVERIFY(showAgain());
        QVERIFY(view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly));
        QTRY_VERIFY(laidOut(view));
        fitWithRows();
        const QList<int> fitted = shownWidths(columnsOf(view));
        window.reset();
        QVERIFY2(!savedHeaderKeys().isEmpty(), "the fitted widths are kept");
        QVERIFY(showAgain());
        QVERIFY(!view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly));
        QTRY_VERIFY(hasRows(view));
        QCOMPARE(shownWidths(columnsOf(view)), fitted);
        window.reset();

        // Closed before its rows came: it keeps nothing, and the next
        // opening fits the rows as the first did.
        clearSettings();
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->holdReplies(quint8(device), quint8(reply), 1);
        QVERIFY(showAgain());
        QTRY_COMPARE(connection->heldReplies(), 1);
        QVERIFY(!hasRows(view));
        fitWithRows();
        window.reset();
        connection->releaseHeld();
        QCOMPARE(savedHeaderKeys(), QStringList());
        QVERIFY(showAgain());
        QVERIFY2(view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly), "the columns are fitted again");
        QTRY_VERIFY(laidOut(view));
        fitWithRows();
        QCOMPARE(shownWidths(columnsOf(view)), fitted);
    }

    // Every fitted view whose saved widths its header refuses (collapsed
    // ones, narrower than the titles): opened again, it fits the columns as
    // a first opening does, instead of showing the header's defaults and
    // keeping those at its close as if the user had chosen them.
    void refusedWidthsAreFitted_data()
    {
        QTest::addColumn<Factory>("open");
        QTest::addColumn<QString>("viewName");
        const QString requests = QStringLiteral("TaskTableView");
        QTest::newRow("terminal card: requests")
            << Factory([] { return new TrmPropWidget(nullptr, Terminal); }) << requests;
        QTest::newRow("request list") << Factory([] {
            return new TrmTaskTableWidget(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        }) << requests;
        QTest::newRow("terminal card: users") << Factory([]() -> QWidget* {
            return new UserOfTrmTableWidget(nullptr, Qt::WindowFlags(), QStringLiteral("UserOfTrmTableWidget"), Terminal);
        }) << UserOfTrmTableWidget::ViewName;
        QTest::newRow("terminal list") << Factory([] { return new TrmTableWidget; }) << QString();
        QTest::newRow("users") << Factory([] { return new UserTableWidget; }) << UserTableWidget::ViewName;
        QTest::newRow("cities") << Factory([] { return new CityTableWidget; }) << QString();
        QTest::newRow("organisation: contracts") << Factory([] { return new ContractWidget(nullptr, 1); }) << QString();
        QTest::newRow("spare part types") << Factory([] {
            return new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
        }) << QStringLiteral("ZipTypeTableView");
        QTest::newRow("spare part tree") << Factory([] {
            return new ZipTypeTreeWidget(nullptr, QStringLiteral("ZipTypeTreeWidget"));
        }) << QStringLiteral("_view");
    }

    void refusedWidthsAreFitted()
    {
        QFETCH(Factory, open);
        QFETCH(QString, viewName);
        clearSettings();
        const auto fittedView = [&viewName](QWidget* window) -> QAbstractItemView* {
            for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
                if ((viewName.isEmpty() || view->objectName() == viewName)
                    && view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly))
                    return view;
            }
            return nullptr;
        };

        // Collapsed on the screen and closed: the widths are kept.
        std::unique_ptr<QWidget> window(open());
        window->resize(1100, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QAbstractItemView* view = fittedView(window.get());
        QVERIFY2(view, "fitted at a first opening");
        QHeaderView* header = columnsOf(view);
        for (int logical = 0; logical < header->count(); ++logical) {
            if (!header->isSectionHidden(logical))
                header->resizeSection(logical, header->minimumSectionSize());
        }
        window.reset();
        QVERIFY(!savedHeaderKeys().isEmpty());

        // Opened again: the header refuses those widths, and the columns
        // are fitted.
        window.reset(open());
        window->resize(1100, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY2(fittedView(window.get()), "the refused widths are fitted");
    }

    // The terminal card closed on its first tab: the tabs behind it were
    // never laid out and keep nothing, so the users tab of the next card
    // fits the names instead of cutting them at default widths.
    void cardKeepsOnlyTheTabsShown()
    {
        clearSettings();
        {
            TrmPropWidget card(nullptr, Terminal);
            card.show();
            QVERIFY(QTest::qWaitForWindowExposed(&card));
            QCOMPARE(card.findChild<QTabWidget*>()->currentIndex(), 0);
        }
        const QStringList saved = savedViewStates().keys();
        QVERIFY2(!saved.contains(QStringLiteral("UserOfTrmTableWidget/headerState")), qPrintable(saved.join(' ')));
        QVERIFY2(!saved.contains(QStringLiteral("TrmLogWidget/headerState8")), qPrintable(saved.join(' ')));

        TrmPropWidget card(nullptr, Terminal);
        auto* users = card.findChild<UserOfTrmTableWidget*>();
        QVERIFY(users);
        QVERIFY(users->findChild<ColumnFit*>());
    }
};

QTEST_MAIN(TestSavedViewStates)

#include "tst_savedviewstates.moc"
