// The terminal card as a user opens and closes it on a real screen: from a
// tile of the monitoring grid, its columns fitted to what they show, closed
// by Escape, by "Файл" -> "Закрыть" or by the window's close button (the
// window system's close), and opened again from the same tile: each fitted
// list of the card shows the widths it showed before.
// Runs on a virtual X server of each size (run-on-screen.sh).

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "DictionaryWindows.h"
#include "IssueTableWindows.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "MoxValueModelModifyDialogs.h"
#include "ProjectTreeWindows.h"
#include "ShellRegistry.h"
#include "StaticTableModel.h"
#include "TableView.h"
#include "TaskWindows.h"
#include "TerminalTile.h"
#include "TeamUserWindows.h"
#include "TrmCardWindows.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmPropWidget.h"
#include "TrmTableWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"
#include "UserWindows.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QPointer>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The demo terminal of watchdog 5001: requests and users of its own.
constexpr int Terminal = 1001;

enum class Close { Escape, CloseItem, CloseButton };
enum class Tab { Requests, Users };

// The widths of the columns on show, the stretching last one aside (it
// takes what the view has left); -1 for a hidden one.
QList<int> shownWidths(const QHeaderView* header)
{
    QList<int> widths;
    for (int logical = 0; logical < header->count(); ++logical) {
        const bool stretching = header->stretchLastSection() && header->visualIndex(logical) == header->count() - 1;
        widths << (header->isSectionHidden(logical) || stretching ? -1 : header->sectionSize(logical));
    }
    return widths;
}

QString joined(const QList<int>& widths)
{
    QStringList texts;
    for (int width : widths)
        texts << QString::number(width);
    return texts.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(Close)
Q_DECLARE_METATYPE(Tab)

class TestCardReopen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real screen: run through run-on-screen.sh");
        m_session.initApp();
        LOOPBACK_START(m_session);
        initSharedTypes();
        moxInstallModelEditors();
        registerTrmGridWindows();
        registerTrmListWindows();
        registerTrmCardWindows();
        registerProjectTreeWindows();
        registerTaskWindows();
        registerIssueTableWindows();
        registerTeamUserWindows();
        registerUserWindows();
        registerDictionaryWindows();
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        StaticTableModel* tables = m_session.data()->staticTableModel.typed();
        QTRY_VERIFY_WITH_TIMEOUT(tables->userTableModel->table()->rowById(currentUserId()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tables->trmTableModel->table()->rowById(Terminal), 30000);
        m_window.reset(new MainWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_session.stop();
        WindowOpeners::clear();
        ShellRegistry::clear();
    }

    void reopenedFromTheTileShowsTheSameWidths_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<Close>("close");
        QTest::newRow("requests, Escape") << Tab::Requests << Close::Escape;
        QTest::newRow("requests, Закрыть") << Tab::Requests << Close::CloseItem;
        QTest::newRow("requests, close button") << Tab::Requests << Close::CloseButton;
        QTest::newRow("users, Escape") << Tab::Users << Close::Escape;
        QTest::newRow("users, close button") << Tab::Users << Close::CloseButton;
    }

    void reopenedFromTheTileShowsTheSameWidths()
    {
        QFETCH(Tab, tab);
        QFETCH(Close, close);
        // A first opening: nothing saved.
        LoopbackSession::clearSettings();

        QPointer<TrmPropWidget> card = openFromTile();
        QVERIFY2(card, "no card opened from the tile");
        QAbstractItemView* view = shownList(card, tab);
        QVERIFY(view);
        QVERIFY2(view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly), "fitted at a first opening");
        QTRY_VERIFY_WITH_TIMEOUT(settled(view), 30000);
        QHeaderView* header = headerOf(view);
        const QList<int> seen = shownWidths(header);
        closeAsAPerson(card, close);
        QTRY_VERIFY(!card);

        card = openFromTile();
        QVERIFY2(card, "no card opened from the tile again");
        view = shownList(card, tab);
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() > 0, 30000);
        header = headerOf(view);
        QTRY_VERIFY2(shownWidths(header) == seen,
                     qPrintable(QStringLiteral("shown %1, before %2").arg(joined(shownWidths(header)), joined(seen))));
        // Closed again the same way, it keeps them.
        closeAsAPerson(card, close);
        QTRY_VERIFY(!card);
        card = openFromTile();
        QVERIFY(card);
        view = shownList(card, tab);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() > 0, 30000);
        QTRY_VERIFY2(shownWidths(headerOf(view)) == seen,
                     qPrintable(QStringLiteral("shown %1, before %2").arg(joined(shownWidths(headerOf(view))), joined(seen))));
        closeAsAPerson(card, close);
        QTRY_VERIFY(!card);
    }

private:
    // The card of the terminal's tile, opened by a double click on it.
    TrmPropWidget* openFromTile()
    {
        if (!doubleClickTileOf(m_window.get(), Terminal))
            return nullptr;
        TrmPropWidget* card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = m_window->findChild<TrmPropWidget*>()) != nullptr; }, 30000)
            || !QTest::qWaitForWindowExposed(card))
            return nullptr;
        return card;
    }

    // The list of the tab, made current as a click on the tab does.
    static QAbstractItemView* shownList(TrmPropWidget* card, Tab tab)
    {
        if (tab == Tab::Users) {
            card->tabWidget()->setCurrentWidget(card->usersTab());
            return card->usersTab()->view();
        }
        card->tabWidget()->setCurrentWidget(card->taskTab());
        return card->taskTab()->tableView();
    }

    static QHeaderView* headerOf(QAbstractItemView* view)
    {
        auto* table = qobject_cast<QTableView*>(view);
        return table ? table->horizontalHeader() : nullptr;
    }

    // The rows are in and measured: what the user sees before closing.
    static bool settled(QAbstractItemView* view)
    {
        const auto* fit = view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly);
        return view->model()->rowCount() > 0 && (!fit || fit->widthsSettled());
    }

    static void closeAsAPerson(TrmPropWidget* card, Close how)
    {
        switch (how) {
        case Close::Escape:
            QTest::keyClick(card, Qt::Key_Escape);
            break;
        case Close::CloseItem:
            if (QAction* item = card->findChild<QAction*>(QStringLiteral("CloseAction")))
                item->trigger();
            break;
        case Close::CloseButton:
            // What the window system does for the title bar's close button.
            card->windowHandle()->close();
            break;
        }
    }

    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestCardReopen)
#include "tst_cardreopen.moc"
