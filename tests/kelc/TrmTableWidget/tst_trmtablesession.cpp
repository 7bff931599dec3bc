// The terminal list end to end: the real session, list window, card and
// editor against the stand-in over loopback.
#include "CurrentUser.h"
#include "EditorAnswer.h"
#include "LoopbackSession.h"
#include "TerminalProjects.h"
#include "WireBytes.h"
#include "ShellRegistry.h"
#include "StandinConnection.h"
#include "StandinTrmTableDevice.h"
#include "StaticTableModel.h"
#include "TaskNewWidget.h"
#include "TestTimeouts.h"
#include "TaskWindows.h"
#include "TrmCardWindows.h"
#include "TrmCmdCvdh.h"
#include "TrmEditWidget.h"
#include "TrmLogViewModel.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "RTableView.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

using namespace wire;

namespace {

// Items are found by the id kept in their item data, not by position or caption. findData() gives
// -1 for an id the combo does not hold, and setCurrentIndex(-1) then leaves nothing selected, so a
// wrong id shows up later as an unfilled field.
void choose(QComboBox* combo, int id)
{
    combo->setCurrentIndex(combo->findData(id));
}

// Fills what a new terminal needs.
void fillNewTerminal(TrmEditWidget* editor, const QString& serial)
{
    choose(editor->projectCombo(), 1);
    choose(editor->orgCombo(), 2);
    // Contract and liability are taken by position, while the other combos are set by id: the
    // tests need some value here and do not care which. On an empty combo, index 0 would select
    // nothing.
    editor->contractCombo()->setCurrentIndex(0);
    editor->liabilityCombo()->setCurrentIndex(0);
    choose(editor->regionCombo(), 1);
    choose(editor->cityCombo(), 1);
    choose(editor->modelCombo(), 1);
    editor->serialEdit()->setText(serial);
    editor->addressEdit()->setText(QStringLiteral("ул. Тверская, д. 7"));
}

// The text must match exactly, including a shortcut written after a tab, as in
// "Редактировать\tAlt+E". Hidden and disabled actions are found too and submenus are not searched,
// so a result says that the entry exists, not that the user can press it. Gives null when there is
// none.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Qt lists hidden top-level widgets as well, so a window that was closed but not deleted still
// counts here. The tests that expect exactly one card or log rely on cleanup() having deleted
// those of the test before.
template<class Window>
QList<Window*> topLevel()
{
    QList<Window*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget))
            windows.append(window);
    }
    return windows;
}

// The native scan code and keysym are passed along with the Qt key, so that the receiver sees what
// a real key press would carry. sendEvent() delivers at once: when this returns, the handler has
// run, together with any event loop it started. That is why presses that open the editor are
// posted with a timer.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode, quint32 keysym)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, keysym, 0);
    QApplication::sendEvent(target, &event);
}

// What each kind of user is offered on a terminal, and why not.
const QString Shown = QStringLiteral("shown");
const QString Hidden = QStringLiteral("hidden");
const QString Greyed = QStringLiteral("greyed");

// How a menu offers one entry: "shown", "hidden", or "greyed" with the
// reason its tip gives (empty when the tip says nothing but the entry's own
// words, or when the menu would not show it).
struct Offer
{
    QString state;
    QString reason;
};

// The first action with this text decides, and visibility is tested before enabling, so an action
// both invisible and disabled counts as hidden. A null menu and a missing entry also give
// "hidden", because the user sees the same in all these cases.
Offer offerOf(const QMenu* menu, const QString& text)
{
    if (!menu)
        return {Hidden, QString()};
    for (QAction* action : menu->actions()) {
        if (action->text() != text)
            continue;
        if (!action->isVisible())
            return {Hidden, QString()};
        if (action->isEnabled())
            return {Shown, QString()};
        // An action without a tip of its own returns one that Qt derives from its text, with
        // mnemonics removed. A throwaway action with the same text yields just that default, so a
        // tip equal to it gives no reason.
        const QString ownWords = QAction(text).toolTip();
        // QMenu does not show the tips of its actions unless toolTipsVisible is set, so a reason
        // set on the action alone would never reach the user and is counted as untold.
        const bool told = menu->toolTipsVisible() && action->toolTip() != ownWords;
        return {Greyed, told ? action->toolTip() : QString()};
    }
    return {Hidden, QString()};
}

// The caption goes through tr() in the QObject context because the comparison is with the text the
// menu shows, not with the source string. Taking first() needs at least one command in the list.
QString firstCommandCaption()
{
    return QObject::tr(TrmCmdCvdh::items().first().caption);
}

} // namespace

// One LoopbackSession serves the whole class: the application side is set up once, while the
// server is started and stopped around each test function and data row. A test logs in first, then
// builds its window, and from there checks both ends: what the server received, by device and
// message id, and what the list model and the terminal table hold afterwards.
class TestTrmTableSession : public QObject
{
    Q_OBJECT

private slots:
    // The registrations have to come before the tests, since they fetch the page from
    // ShellRegistry and expect a double click or a shortcut to open card, log and request windows.
    // cleanupTestCase() empties both registries again.
    void initTestCase()
    {
        m_session.initApp();
        registerTrmCardWindows();
        registerTaskWindows();
        registerTrmListWindows();
    }

    // Starting anew for each test lets the tests compare with absolute counts, such as one request
    // of message 9 after the window was made or one add request in all.
    void init() { LOOPBACK_START(m_session); }

    // Runs after a failed test too, where the lines that would have closed the windows were
    // skipped. Cards and logs are separate top-level windows that go on living when the list is
    // destroyed, so they are deleted here, before the session they work with stops. The tip is
    // hidden because it is shared by the application: a refusal left over from one test would
    // spoil another's check for an empty tip.
    void cleanup()
    {
        QToolTip::hideText();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TrmPropWidget*>(widget) || qobject_cast<TrmLogWidget*>(widget))
                delete widget;
        }
        m_session.stop();
    }

    void cleanupTestCase()
    {
        WindowOpeners::clear();
        ShellRegistry::clear();
    }

    // The main window's page, its first request and the windows a row opens.
    void firstRequestAndRowWindows()
    {
        login(QStringLiteral("demo"));
        const ShellRegistry::WidgetFactory factory = ShellRegistry::pageFactory(ShellPage::TrmTable);
        QVERIFY(factory);
        // The factory gets no parent, so the test owns the page, and unique_ptr deletes it when a
        // check returns early.
        std::unique_ptr<QWidget> page(factory(nullptr));
        auto* window = qobject_cast<TrmTableWidget*>(page.get());
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 9), 1, 10000);
        // mid(8) drops the first eight bytes, which end in the same 07 09 that the server is asked
        // for, and leaves the 13 zero bytes of the body to compare. Hex text is compared so that a
        // mismatch can be read in the test log.
        const QByteArray wire = wire::hex("fe 15 00 00 00 00 07 09 00 00 00 00 00 00 00 00 00 00 00 00 00");
        QCOMPARE(m_session.server->lastReceived(7, 9).body.toHex(' '), wire.mid(8).toHex(' '));
        waitLoaded(window);
        // The expected size comes from the terminal table, a second source beside the list.
        // Together with the loop below it shows that the first load holds all terminals in service
        // and no blocked one.
        QCOMPARE(window->viewModel()->rowCount(), inServiceCount());
        for (int row = 0; row < window->viewModel()->rowCount(); ++row)
            QVERIFY(!window->viewModel()->rowAt(row)->blocked);

        page->resize(1000, 600);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const int id = window->viewModel()->rowAt(0)->id;
        // The slot is called directly and the card is checked without waiting: it has to exist
        // when the call returns.
        window->tableViewDoubleClicked(window->viewModel()->index(0, 2));
        QCOMPARE(topLevel<TrmPropWidget>().size(), 1);
        QCOMPARE(topLevel<TrmPropWidget>().first()->trmId(), id);

        // Alt+L on a terminal with a watchdog unit opens its log.
        int watched = -1;
        // The loop stops at the first match, as its condition also tests watched. The test data
        // must hold a terminal with wdha above zero, or the check after the loop fails.
        for (int row = 0; row < window->viewModel()->rowCount() && watched < 0; ++row) {
            if (window->viewModel()->rowAt(row)->wdha > 0)
                watched = row;
        }
        QVERIFY(watched >= 0);
        // Shortcuts act on the current row, so it is set before the key is sent. The log opened
        // must then carry this row's id, not that of row 0, whose card is already open.
        window->view()->setCurrentIndex(window->viewModel()->index(watched, 1));
        sendKey(window->view(), Qt::Key_L, Qt::AltModifier, 46, 0x6c);
        QCOMPARE(topLevel<TrmLogWidget>().size(), 1);
        QCOMPARE(topLevel<TrmLogWidget>().first()->trmId(), window->viewModel()->rowAt(watched)->id);

        // "Создать заявку" opens the new-request dialog over the list,
        // without a loop of its own.
        const QPoint onRow = window->view()->visualRect(window->viewModel()->index(0, 1)).center();
        // The caller owns the menu that contextMenuAt() builds, and it has to outlive trigger() on
        // its action.
        std::unique_ptr<QMenu> menu(window->contextMenuAt(onRow));
        entry(menu.get(), QStringLiteral("Создать заявку"))->trigger();
        // trigger() has already returned by now, which it could not have done if the dialog ran
        // its own loop. The dialog must still be modal, have the page as its parent and carry the
        // id of the clicked row.
        QTRY_COMPARE(topLevel<TaskNewWidget>().size(), 1);
        TaskNewWidget* dialog = topLevel<TaskNewWidget>().first();
        QCOMPARE(dialog->parentWidget(), page.get());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->taskRecord().trmId, id);
        dialog->reject();
    }

    // Add, edit and delete from the list: each change is pushed (11), the
    // table is asked for again, and the list loads anew with the change.
    void addEditDeleteReload()
    {
        login(QStringLiteral("demo"));
        TrmTableWidget window;
        giveProjects();
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        waitLoaded(&window);
        const QString serial = QStringLiteral("SN777000111");

        // Counts are taken before each change and later compared with "greater than", because it
        // matters that a new request followed, not how many did.
        int loads = m_session.server->receivedCount(7, 9);
        // This local hides the member function tables() for the rest of the test. trmTable() still
        // reaches the tables.
        int tables = m_session.server->receivedCount(7, 7);
        {
            // The answer must be in place before the menu entry is triggered, since it has to meet
            // the editor that the trigger opens. The inner scope ends it before the next editor
            // needs an answer of its own.
            EditorAnswer answer([&](TrmEditWidget* editor) {
                QVERIFY(editor->isNewTerminal());
                QCOMPARE(editor->projectCombo()->count(), 1);
                fillNewTerminal(editor, serial);
                editor->okButton()->click();
            });
            std::unique_ptr<QMenu> menu(window.contextMenuAt(QPoint(5, 5)));
            entry(menu.get(), QStringLiteral("Добавить"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
        }
        // On device 7, message 1 is the add, 3 the edit and 5 the delete, while 7 asks for the
        // terminal table and 9 for a page of the list. The waits follow that order: change, table,
        // list, and finally the row itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 1), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 7) > tables, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) > loads, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rowWithSerial(window, serial) >= 0, 10000);
        // The id stays with the terminal through the edit and the delete below. The row number
        // does not, as a reload may place the terminal elsewhere, so the row is looked up by
        // serial each time.
        const int id = window.viewModel()->rowAt(rowWithSerial(window, serial))->id;
        // Reloading keeps the new terminal current once the table has it.
        QTRY_VERIFY_WITH_TIMEOUT(trmTable()->rowById(id), 10000);

        // Alt+E on its row under a Russian layout (У).
        loads = m_session.server->receivedCount(7, 9);
        tables = m_session.server->receivedCount(7, 7);
        const QString address = QStringLiteral("Невский пр., д. 28");
        {
            EditorAnswer answer([&](TrmEditWidget* editor) {
                QVERIFY(!editor->isNewTerminal());
                editor->addressEdit()->setText(address);
                editor->okButton()->click();
            });
            window.view()->setCurrentIndex(window.viewModel()->index(rowWithSerial(window, serial), 1));
            // The key is posted so that its handler runs from the event loop inside the wait
            // below. The scan code 26 is the same as for Alt+E in editedProjectShowsInTheList();
            // just the key and the keysym differ, so the shortcut has to work without the Latin
            // letter.
            QTimer::singleShot(0, &window, [&window] {
                sendKey(window.view(), 0x0423, Qt::AltModifier, 26, 0x6d5);
            });
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 3), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 7) > tables, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) > loads, 10000);
        // The row is searched again at each poll because it can be missing in the middle of a
        // reload. The first half of the condition keeps rowAt() from being called with -1.
        QTRY_VERIFY_WITH_TIMEOUT(rowWithSerial(window, serial) >= 0
                                     && window.viewModel()->rowAt(rowWithSerial(window, serial))->cityAddr == address,
                                 10000);
        // The list's rows and the terminal table are filled by separate requests, 9 and 7, so the
        // new address is checked in both.
        QTRY_COMPARE_WITH_TIMEOUT(trmTable()->rowById(id)->cityAddr, address, 10000);

        // Alt+D, confirmed.
        loads = m_session.server->receivedCount(7, 9);
        tables = m_session.server->receivedCount(7, 7);
        QStringList questions;
        // The replacement takes the place of the confirmation: it notes the text and agrees, so
        // nobody has to press a button.
        window.setQuestionAsker([&questions](const QString& text) {
            questions << text;
            return true;
        });
        window.view()->setCurrentIndex(window.viewModel()->index(rowWithSerial(window, serial), 1));
        sendKey(window.view(), Qt::Key_D, Qt::AltModifier, 40, 0x64);
        // Compared at once, since the question is asked while sendKey() runs. Comparing the whole
        // list also shows that it was asked just once. The terminal is still in the table here, so
        // its intnum can be read for the expected text.
        QCOMPARE(questions, QStringList{QStringLiteral("Вы хотите удалить\n") + trmTable()->rowById(id)->intnum});
        // The body equals the id alone: the delete request carries nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->lastReceived(7, 5).body, le32(id), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 7) > tables, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) > loads, 10000);
        // A row may also be absent while the list is being refilled, so its absence counts once
        // loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(rowWithSerial(window, serial) < 0 && !window.viewModel()->isLoading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!trmTable()->rowById(id), 10000);
        // A refusal would appear as a tip, as refusedWithoutEditingRights() shows. An empty tip
        // means that none of the three changes reported an error.
        QVERIFY(QToolTip::text().isEmpty());
    }

    // A terminal given a project in the editor shows it in the list's
    // "Проект" column, whether the editor ran from the list or from a card
    // the list opened: the change comes back as the server's push (11) and
    // the terminal table that follows it.
    void editedProjectShowsInTheList_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::newRow("editor of the list") << false;
        QTest::newRow("editor of a card") << true;
    }

    void editedProjectShowsInTheList()
    {
        QFETCH(bool, fromCard);
        login(QStringLiteral("demo"));
        TrmTableWidget window;
        // Project 2 has to be among the given ones, or the editor's combo could not select it.
        giveProjects({{1, QStringLiteral("Внедрение системы мониторинга")},
                      {2, QStringLiteral("Модернизация парка банкоматов")}});
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        waitLoaded(&window);

        // A terminal of neither project, or of the first one.
        int row = -1;
        // A terminal already in project 2 would make the test pass without any change, so such
        // rows are skipped. The cell's text is checked as well before the edit.
        for (int r = 0; r < window.viewModel()->rowCount() && row < 0; ++r) {
            if (window.viewModel()->rowAt(r)->project_id != 2)
                row = r;
        }
        QVERIFY(row >= 0);
        const int id = window.viewModel()->rowAt(row)->id;
        const QString project = QStringLiteral("Модернизация парка банкоматов");
        const QModelIndex cell = window.viewModel()->index(row, TrmTableViewModel::ProjectColumn);
        QVERIFY(cell.data().toString() != project);

        const int tables = m_session.server->receivedCount(7, 7);
        EditorAnswer answer([&](TrmEditWidget* editor) {
            QVERIFY(!editor->isNewTerminal());
            choose(editor->projectCombo(), 2);
            editor->okButton()->click();
        });
        // Stays null when the editor is opened from the list, and the end of the test uses that to
        // know whether there is a card to close.
        TrmPropWidget* card = nullptr;
        if (fromCard) {
            window.tableViewDoubleClicked(cell);
            QCOMPARE(topLevel<TrmPropWidget>().size(), 1);
            card = topLevel<TrmPropWidget>().first();
            QVERIFY(card->editAction());
            // Posted like the key press in the other branch, so that an editor running its own
            // loop cannot hold up the test before it reaches its waits.
            QTimer::singleShot(0, card->editAction(), &QAction::trigger);
        } else {
            window.view()->setCurrentIndex(cell);
            QTimer::singleShot(0, &window, [&window] { sendKey(window.view(), Qt::Key_E, Qt::AltModifier, 26, 0x65); });
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 3), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 7) > tables, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(trmTable()->rowById(id)->project_id, 2, 10000);
        // Looks the terminal up by id at each call, since a reload can move it or drop it for a
        // moment. In that moment the result is an empty string, which differs from the project's
        // title, so the wait goes on.
        const auto shownProject = [&window, id] {
            const QModelIndex at = window.viewModel()->indexOfId(id);
            return at.isValid() ? at.siblingAtColumn(TrmTableViewModel::ProjectColumn).data().toString() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownProject(), project, 10000);
        // The title may appear before the reload is finished. Checking it again once loading has
        // ended makes sure that the loaded page did not bring back the old project.
        QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 10000);
        QCOMPARE(shownProject(), project);
        if (card)
            card->close();
    }

    // A dispatcher has neither trmEdit nor cfgEdit: no delete is offered,
    // editing is off, and a new terminal is refused with the server's code.
    void refusedWithoutEditingRights()
    {
        login(QStringLiteral("asmirnova"));
        // Guards the test's premise: with editing rights the checks below would fail for a reason
        // that has nothing to do with the list.
        QVERIFY(!canEditCfgOrTrm());
        TrmTableWidget window;
        giveProjects();
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        waitLoaded(&window);
        const QPoint onRow = window.view()->visualRect(window.viewModel()->index(0, 1)).center();
        std::unique_ptr<QMenu> menu(window.contextMenuAt(onRow));
        QVERIFY(!entry(menu.get(), QStringLiteral("Удалить")));
        QVERIFY(!entry(menu.get(), QStringLiteral("Редактировать\tAlt+E"))->isEnabled());

        const int loads = m_session.server->receivedCount(7, 9);
        QString refusal;
        {
            EditorAnswer answer([&](TrmEditWidget* editor) {
                fillNewTerminal(editor, QStringLiteral("SN777000222"));
                editor->okButton()->click();

                // The wait runs inside the editor's answer, while the editor is still open. The
                // text is copied because a tip goes away by itself and may be gone when the outer
                // check reads it.
                QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
                refusal = QToolTip::text();
                // A refused add must not close the editor, so that the user's input is kept. The
                // test therefore has to close it, or the modal window would remain.
                QVERIFY(editor->isVisible());
                editor->closeButton()->click();
            });
            entry(menu.get(), QStringLiteral("Добавить"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        }
        QCOMPARE(refusal, QStringLiteral("Ошибка 3"));
        // The refusal came from the server: the add request did go out, once.
        QCOMPARE(m_session.server->receivedCount(7, 1), 1);
        // That no reload follows cannot be waited for as a condition, so the test gives a stray
        // request 100 ms to arrive and then compares the count exactly.
        QTest::qWait(100);
        QCOMPARE(m_session.server->receivedCount(7, 9), loads);
    }

    // A row per place, entry and user. The terminal is the first one in the
    // list with a watchdog unit, so that its card has a log.
    void offeredOnATerminal_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");

        const QString list = QStringLiteral("list");
        const QString card = QStringLiteral("card");
        const QString log = QStringLiteral("log");
        const QString newTask = QStringLiteral("Создать заявку");
        const QString add = QStringLiteral("Добавить");
        // The list's entry carries its shortcut after a tab and the card's does not. Entries are
        // matched by their full text, so each place needs its own constant.
        const QString editRow = QStringLiteral("Редактировать\tAlt+E");
        const QString remove = QStringLiteral("Удалить");
        const QString openCard = QStringLiteral("Карточка оборудования");
        const QString edit = QStringLiteral("Редактировать");
        const QString command = firstCommandCaption();
        const QString noReg = QStringLiteral("Нет прав на регистрацию заявок");
        const QString noAdd = QStringLiteral("Нет прав на добавление оборудования");
        const QString noEdit = QStringLiteral("Нет прав на изменение оборудования");

        struct Row
        {
            const char* user;
            QString place;
            QString entry;
            QString state;
            QString reason;
        };
        // Five users with nine entries each, 45 rows: five entries in the list, three in the card
        // and one in the log. The list greys out what is not allowed and gives the reason, except
        // for the delete, which it hides. Card and log hide what is not allowed and never grey it.
        const QList<Row> rows = {
            // Every right.
            {"demo", list, newTask, Shown, {}},
            {"demo", list, add, Shown, {}},
            {"demo", list, editRow, Shown, {}},
            {"demo", list, remove, Shown, {}},
            {"demo", list, openCard, Shown, {}},
            {"demo", card, newTask, Shown, {}},
            {"demo", card, edit, Shown, {}},
            {"demo", card, command, Shown, {}},
            {"demo", log, newTask, Shown, {}},
            // A dispatcher: registers requests and sends watchdog commands,
            // edits no terminal.
            {"asmirnova", list, newTask, Shown, {}},
            {"asmirnova", list, add, Greyed, noAdd},
            {"asmirnova", list, editRow, Greyed, noEdit},
            {"asmirnova", list, remove, Hidden, {}},
            {"asmirnova", list, openCard, Shown, {}},
            {"asmirnova", card, newTask, Shown, {}},
            {"asmirnova", card, edit, Hidden, {}},
            {"asmirnova", card, command, Shown, {}},
            {"asmirnova", log, newTask, Shown, {}},
            // An engineer: watchdog commands only.
            {"ikuznetsov", list, newTask, Greyed, noReg},
            {"ikuznetsov", list, add, Greyed, noAdd},
            {"ikuznetsov", list, editRow, Greyed, noEdit},
            {"ikuznetsov", list, remove, Hidden, {}},
            {"ikuznetsov", list, openCard, Shown, {}},
            {"ikuznetsov", card, newTask, Hidden, {}},
            {"ikuznetsov", card, edit, Hidden, {}},
            {"ikuznetsov", card, command, Shown, {}},
            {"ikuznetsov", log, newTask, Hidden, {}},
            // A bank specialist: registers requests for the bank's terminals.
            {"plebedev", list, newTask, Shown, {}},
            {"plebedev", list, add, Greyed, noAdd},
            {"plebedev", list, editRow, Greyed, noEdit},
            {"plebedev", list, remove, Hidden, {}},
            {"plebedev", list, openCard, Shown, {}},
            {"plebedev", card, newTask, Shown, {}},
            {"plebedev", card, edit, Hidden, {}},
            {"plebedev", card, command, Hidden, {}},
            {"plebedev", log, newTask, Shown, {}},
            // An observer: reads only.
            {"tnovikova", list, newTask, Greyed, noReg},
            {"tnovikova", list, add, Greyed, noAdd},
            {"tnovikova", list, editRow, Greyed, noEdit},
            {"tnovikova", list, remove, Hidden, {}},
            {"tnovikova", list, openCard, Shown, {}},
            {"tnovikova", card, newTask, Hidden, {}},
            {"tnovikova", card, edit, Hidden, {}},
            {"tnovikova", card, command, Hidden, {}},
            {"tnovikova", log, newTask, Hidden, {}},
        };
        // The row name joins user, place and entry, as in "demo list Добавить", so a failure names
        // the right that is off and a single row can be run alone.
        for (const Row& row : rows) {
            QTest::addRow("%s %s %s", row.user, qPrintable(row.place), qPrintable(row.entry))
                << QString::fromLatin1(row.user) << row.place << row.entry << row.state << row.reason;
        }
    }

    void offeredOnATerminal()
    {
        QFETCH(QString, user);
        QFETCH(QString, place);
        // This variable hides the helper function entry() within the test; menus are read through
        // offerOf() here.
        QFETCH(QString, entry);
        QFETCH(QString, state);
        QFETCH(QString, reason);

        login(user);
        const ShellRegistry::WidgetFactory factory = ShellRegistry::pageFactory(ShellPage::TrmTable);
        QVERIFY(factory);
        std::unique_ptr<QWidget> page(factory(nullptr));
        auto* list = qobject_cast<TrmTableWidget*>(page.get());
        QVERIFY(list);
        page->resize(1000, 600);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        waitLoaded(list);
        // The same terminal is used for all three places. Users may see different terminals, so it
        // is searched for in each user's own list, and a missing one is reported with its own
        // message.
        int watched = -1;
        for (int row = 0; row < list->viewModel()->rowCount() && watched < 0; ++row) {
            if (list->viewModel()->rowAt(row)->wdha > 0)
                watched = row;
        }
        QVERIFY2(watched >= 0, "the user sees no terminal with a watchdog unit");
        const QModelIndex onTerminal = list->viewModel()->index(watched, 1);

        Offer offer;
        if (place == QLatin1String("list")) {
            // visualRect() of a row scrolled out of view lies outside the visible area, and a menu
            // asked for there would not belong to the row.
            list->view()->scrollTo(onTerminal);
            const QPoint at = list->view()->visualRect(onTerminal).center();
            std::unique_ptr<QMenu> menu(list->contextMenuAt(at));
            // Offer holds its own strings, so it can be compared after the menu is gone.
            offer = offerOf(menu.get(), entry);
        } else {
            // The card as a double click on the row opens it.
            list->tableViewDoubleClicked(onTerminal);
            QTRY_COMPARE(topLevel<TrmPropWidget>().size(), 1);
            TrmPropWidget* card = topLevel<TrmPropWidget>().first();
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
            if (place == QLatin1String("card")) {
                // This menu is the card's own and is not deleted here, unlike the context menus of
                // the list and the log.
                offer = offerOf(card->actionMenu(), entry);
            } else {
                auto* log = card->findChild<TrmLogWidget*>();
                QVERIFY(log);
                card->tabWidget()->setCurrentWidget(log);
                // A row alone is not enough: toInt() gives 0 for an empty or non-numeric cell, so
                // the wait ends when the first cell holds a number above zero.
                QTRY_VERIFY_WITH_TIMEOUT(log->model()->rowCount() > 0
                                             && log->model()->index(0, 0).data().toInt() > 0,
                                         10000);
                const QPoint at = log->view()->visualRect(log->model()->index(0, 1)).center();
                QMenu* menu = log->contextMenuAt(at);
                offer = offerOf(menu, entry);
                delete menu;
            }
        }
        // Both fields are compared, so a greyed entry without a reason fails, and so does one with
        // the wrong reason.
        QCOMPARE(offer.state, state);
        QCOMPARE(offer.reason, reason);
    }

    // A load cut by a dropped connection ends; after a new login the list
    // loads again.
    void reloginAfterDropStillLoads()
    {
        login(QStringLiteral("demo"));
        TrmTableWidget window;
        waitLoaded(&window);
        const int shown = window.viewModel()->rowCount();
        QVERIFY(shown > 0);

        auto* device = static_cast<StandinTrmTableDevice*>(m_session.server->device(7));
        // Three seconds leave time to drop the connection while the reply is outstanding, and stay
        // below the list's reply time-out, so the request is not repeated meanwhile.
        device->script().listDelayMs = 3000;
        window.viewModel()->requestPage(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 9), 2, 10000);
        QVERIFY(window.viewModel()->isLoading());
        m_session.openConnection()->close(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        // No reply can arrive any more, so the loading state has to be ended by the loss of the
        // connection.
        QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 10000);

        device->script().listDelayMs = 0;
        login(QStringLiteral("demo"));
        std::unique_ptr<QMenu> menu(window.contextMenuAt(QPoint(5, 5)));
        entry(menu.get(), QStringLiteral("Обновить"))->trigger();
        // Third request in all: the first load, the one cut off and this refresh. An exact count
        // also shows that nothing was asked twice.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, 9), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 10000);
        QCOMPARE(window.viewModel()->rowCount(), shown);
    }

    // A first page slower than the time-out is asked again, the list says
    // it is loading meanwhile, and the terminals show once a reply comes; a
    // list that never answers ends saying so.
    void slowPagesAreAskedAgain_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("first page after 7 s") << true;
        QTest::newRow("no page at all") << false;
    }

    void slowPagesAreAskedAgain()
    {
        QFETCH(bool, answers);
        login(QStringLiteral("demo"));
        auto* device = static_cast<StandinTrmTableDevice*>(m_session.server->device(7));
        // Two seconds beyond the time-out, so the first request is given up before its reply is
        // due. The row's name gives 7 s, which makes the time-out 5 s: asked again at 5 s, first
        // reply at 7 s. The script is set before the window exists, because the window sends its
        // first request by itself.
        device->script().listDelayMs = answers ? TrmTableViewModel::ReplyTimeout + 2000 : 0;
        device->script().silent = !answers;
        TrmTableWidget window;
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) >= 1, 10000);
        QVERIFY(window.viewModel()->isLoading());
        QCOMPARE(window.loadTipText(), QStringLiteral("Загрузка ..."));
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) >= 2, 30000);
        // Both requests ask for the same first page.
        for (const StandinServer::Received& r : m_session.server->received()) {
            if (r.devId == 7 && r.msgId == 9)
                QCOMPARE(r.body.toHex(' '), m_session.server->lastReceived(7, 9).body.toHex(' '));
        }
        if (answers) {
            QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 30000);
            QCOMPARE(window.viewModel()->rowCount(), inServiceCount());
            QCOMPARE(window.titleText(), QStringLiteral("Оборудование - %1").arg(inServiceCount()));
            QVERIFY(window.loadTipText().isEmpty());
            QVERIFY(!window.viewModel()->hasFailed());
            // What follows is for the silent server.
            return;
        }
        // The load ends by itself after the last attempt has timed out, so the limit has to cover
        // all attempts together. The count must then be exactly MaxPageAttempts, with no request
        // beyond it.
        QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 60000);
        QCOMPARE(m_session.server->receivedCount(7, 9), TrmTableViewModel::MaxPageAttempts);
        QVERIFY(window.viewModel()->hasFailed());
        QCOMPARE(window.loadTipText(), QStringLiteral("Не отвечает"));
        QCOMPARE(window.titleText(), QStringLiteral("Оборудование - 0"));
    }

    // Every page lost for a while: the list keeps its rows and says that the
    // server does not answer; once the server answers again, the next
    // "Обновить" loads the list, and so does every one after it.
    void outageEndsAtTheNextRefresh()
    {
        login(QStringLiteral("demo"));
        TrmTableWidget window;
        window.resize(1000, 600);
        window.show();
        waitLoaded(&window);
        const int shown = window.viewModel()->rowCount();
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);

        // Requests dropped this way still count as received, which is why the check below can
        // expect all MaxPageAttempts of them.
        connection->setDropped(7, true);
        const int before = m_session.server->receivedCount(7, 9);
        refresh(window);
        QTRY_COMPARE(window.loadTipText(), QStringLiteral("Загрузка ..."));
        QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 60000);
        QTRY_COMPARE(m_session.server->receivedCount(7, 9), before + TrmTableViewModel::MaxPageAttempts);
        QCOMPARE(window.loadTipText(), QStringLiteral("Не отвечает"));
        // A failed refresh must not empty the list: the old rows stay beside the message.
        QCOMPARE(window.viewModel()->rowCount(), shown);

        connection->setDropped(7, false);
        // The list also asks by itself now and then after "Не отвечает"
        // (on a slow machine such a probe may fall between the presses): a
        // press asks at once and is answered by its first request.
        for (int press = 0; press < 3; ++press) {
            // Read again before each press, as one of the list's own probes may have added to the
            // count since the last one.
            const int asked = m_session.server->receivedCount(7, 9);
            refresh(window);
            QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) > asked, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading(), 10000);
            QVERIFY(!window.viewModel()->hasFailed());
            QVERIFY(window.loadTipText().isEmpty());
            QCOMPARE(window.viewModel()->rowCount(), shown);
        }
    }

    // A page request of a list closed while it was out, lost on the way: it
    // is forgotten once its list's own reply time-out passed, shorter than
    // the default, so that the next list's page is its own at its first
    // request.
    void lostPageOfAClosedListIsForgottenAtItsTimeout()
    {
        login(QStringLiteral("demo"));
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        // 300 ms times the test factor, but at most a quarter of the default. With a default of
        // 5000 ms, factor 1 gives 300, while factor 5 would give 1500 and is cut to 1250. Twice
        // the result, the pause used below, is then at most 2500 ms: long enough for the closed
        // list's time-out, yet too short for the default one.
        const int shortTimeout = qMin(300 * KELC_TEST_TIMEOUT_FACTOR, TrmTableViewModel::ReplyTimeout / 4);
        const int before = m_session.server->receivedCount(7, 9);

        connection->setDropped(7, true);
        // A bare model is enough to send the request, and it can be destroyed at a chosen moment.
        // Its time-out has to be set before the request it applies to.
        auto closed = std::make_unique<TrmTableViewModel>();
        closed->setReplyTimeout(shortTimeout);
        QVERIFY(closed->requestPage(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) == before + 1, 10000);
        // Destroyed after the server has counted the request, so that the request is really out
        // and its list really gone.
        closed.reset();
        QElapsedTimer sinceLost;
        sinceLost.start();
        connection->setDropped(7, false);
        // Nothing else happens meanwhile: the closed list's time-out passes.
        QTRY_VERIFY(sinceLost.hasExpired(2 * shortTimeout));

        TrmTableWidget window;
        window.resize(1000, 600);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.viewModel()->isLoading() && window.viewModel()->rowCount() > 0, 20000);
        // One request lost and one answered. If the lost one still counted as outstanding, the new
        // list might need a second request, and the total would be higher.
        QTRY_COMPARE(m_session.server->receivedCount(7, 9), before + 2);
        QVERIFY(window.loadTipText().isEmpty());
    }

private:
    static void refresh(TrmTableWidget& window)
    {
        std::unique_ptr<QMenu> menu(window.contextMenuAt(QPoint(5, 5)));
        entry(menu.get(), QStringLiteral("Обновить"))->trigger();
    }

    // The login state alone is not enough: the tables arrive after it. The tests read the terminal
    // table straight away and fill the editor from the others, so all four must have rows before a
    // test goes on.
    void login(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(trmTable()->size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->liabilityTableModel->table()->size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->cityTableModel->table()->size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->orgTableModel->table()->size() > 0, 10000);
    }

    // The projects tree as every terminal list takes it: one project by
    // default.
    static void giveProjects(const QList<QPair<int, QString>>& projects = {
                                 {1, QStringLiteral("Внедрение системы мониторинга")}})
    {
        // The nodes are built here rather than taken from the server, so the tests know the ids
        // and titles that the combos will offer.
        NodeInfoList nodes;
        for (const auto& p : projects) {
            TreeItem::ItemInfo project;
            project.id = p.first;
            project.title = p.second;
            project.type = QStringLiteral("project");
            project.permission = 32;  // owned: the editors offer it
            nodes.append(NodeInfo(project, nullptr));
        }
        // Every terminal list and the editors show these in place of the
        // user's tree, once that is in.
        TerminalProjects::current()->load();
        // The user's own tree must be in before the nodes are handed over; arriving later, it
        // would replace them.
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
        TerminalProjects::current()->takeTree(nodes);
    }

    // Both conditions are needed: an empty model may simply not have started, and a reloading one
    // can still show old rows. The user must have at least one terminal in the list, or the wait
    // runs out.
    void waitLoaded(TrmTableWidget* window)
    {
        QTRY_VERIFY_WITH_TIMEOUT(window->viewModel()->rowCount() > 0 && !window->viewModel()->isLoading(), 10000);
    }

    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }
    TrmTable* trmTable() { return tables()->trmTableModel->table(); }

    // Counts the terminals that are not blocked in the full table: ten rows with three blocked
    // give 7. This is the size expected of the list and the number in its title.
    int inServiceCount()
    {
        int n = 0;
        for (const TrmTableRow* row : trmTable()->rows())
            n += row->blocked ? 0 : 1;
        return n;
    }

    // Gives the first match in the list's current order, or -1. The result holds until the next
    // reload, so callers ask again instead of keeping it.
    static int rowWithSerial(const TrmTableWidget& window, const QString& serial)
    {
        for (int row = 0; row < window.viewModel()->rowCount(); ++row) {
            if (window.viewModel()->rowAt(row)->srnum == serial)
                return row;
        }
        return -1;
    }

    // Shared by all tests. Its server and data are used between init() and cleanup(), so windows
    // built on them must be gone by then.
    LoopbackSession m_session;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTrmTableSession)
#include "tst_trmtablesession.moc"
