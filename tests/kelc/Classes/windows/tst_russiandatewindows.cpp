// Every window of the client with a date or time edit, and every file
// dialog it opens, built in an English system and default locale (see
// main): what the user sees of their dates is Russian all the same.

#include "CommentLinks.h"
#include "ContractEditWidget.h"
#include "DragDropTextEdit.h"
#include "EditHyperlinkDialog.h"
#include "EditIssueWidget.h"
#include "FileListWidget.h"
#include "IssueListWidget.h"
#include "IssueStepWidget.h"
#include "IssueTableWidget.h"
#include "LoopbackSession.h"
#include "NewIssueWidget.h"
#include "OpenFileDialog.h"
#include "RootModel.h"
#include "ShownDates.h"
#include "TaskStepWidgets.h"
#include "TrmTaskTableWidget.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>


namespace {

using Factory = std::function<QWidget*(QTabWidget* tabs)>;

// The step windows get this row ready made, so no request has to exist on a server. It is
// registered three days before the run, so the date is in the past whenever the test runs.
TaskTableRow taskRequest()
{
    TaskTableRow row;
    row.id = 1001;
    row.registered = QDateTime::currentDateTime().addDays(-3);
    row.state = 300;
    return row;
}

IssueTableRow issue()
{
    IssueTableRow row;
    row.id = 1;
    row.created = QDateTime::currentDateTime().addDays(-3);
    return row;
}

// The rows of the table: what each window is, and how to make it. A page
// sits in the tab widget as the main window holds it.
const QMap<QString, Factory>& windows()
{
    // Filled on the first call with functions only: a window is made when its function is called.
    // The keys must match the names in dateEdits_data letter for letter, because value() gives an
    // empty function for an unknown key and there is then nothing to call.
    static const QMap<QString, Factory> all{
        {QStringLiteral("new issue"),
         [](QTabWidget*) { return new NewIssueWidget(nullptr, NodeInfoList(), 0, ExecutorChoices(), 0); }},
        {QStringLiteral("issue change"),
         [](QTabWidget*) { return new EditIssueWidget(nullptr, 0, QStringLiteral("Проект"), ExecutorChoices()); }},
        {QStringLiteral("issue step"),
         [](QTabWidget*) {
             return new IssueStepWidget(nullptr, ExecutorChoices(), issue(), 700, QStringLiteral("Проведенные работы"));
         }},
        {QStringLiteral("contract"), [](QTabWidget*) { return new ContractEditWidget(nullptr, 0, 7); }},
        {QStringLiteral("issue list page"),
         [](QTabWidget* tabs) {
             auto* page = new IssueListWidget(tabs, QStringLiteral("IssueListWidget"));
             tabs->addTab(page, QStringLiteral("Задачи Список"));
             return page;
         }},
        {QStringLiteral("issue table page"),
         [](QTabWidget* tabs) {
             auto* page = new IssueTableWidget(tabs, QStringLiteral("IssueTableWidget"));
             tabs->addTab(page, QStringLiteral("Задачи"));
             return page;
         }},
        {QStringLiteral("request list page"),
         [](QTabWidget* tabs) {
             auto* page = new TrmTaskTableWidget(tabs, QStringLiteral("TrmTaskTableWidget"), 0);
             tabs->addTab(page, QStringLiteral("Заявки"));
             return page;
         }},
        {QStringLiteral("request agreed"),
         [](QTabWidget*) {
             return new TaskStepAgreementWidget(nullptr, taskRequest(), QStringLiteral("Заявка согласована"));
         }},
        {QStringLiteral("request suspended"),
         [](QTabWidget*) {
             return new TaskStepSuspendWidget(nullptr, taskRequest(), 500, QStringLiteral("Приостановить заявку"));
         }},
    };
    return all;
}

} // namespace

// Logs in once against a loopback session, then runs two table-driven checks: the date edits of
// each window, and the date column of each file dialog. The session and the temporary folder last
// for the whole run.
class TestRussianDateWindows : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    QTemporaryDir m_var;

private slots:
    void initTestCase()
    {
        // The premise of the run: under a Russian default locale the windows would look right
        // without doing anything themselves, and the checks below would prove nothing.
        QCOMPARE(QLocale().language(), QLocale::English);
        m_session.initApp();
        QVERIFY(m_var.isValid());
        MoxApplication::setVariable("VAR_PATH", m_var.path());
        LOOPBACK_START(m_session);
        m_session.login();
        // Login finishes in the event loop, which this wait keeps running for up to 20 seconds.
        // Comparing with >= also accepts a state past the successful login.
        QTRY_COMPARE_WITH_TIMEOUT(appState() >= APPSTATE_LOGIN_SUCCESS, true, 20000);
    }

    void cleanupTestCase() { m_session.stop(); }

    // The second column is the exact number of edits in the window. Without it a window whose
    // edits were not found would pass, since the loop over them would check nothing. Adding an
    // edit to a window means changing its count here.
    void dateEdits_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("edits");
        QTest::newRow("new issue") << "new issue" << 1;
        QTest::newRow("issue change") << "issue change" << 1;
        QTest::newRow("issue step") << "issue step" << 1;
        QTest::newRow("contract") << "contract" << 1;
        QTest::newRow("issue list page") << "issue list page" << 4;
        QTest::newRow("issue table page") << "issue table page" << 2;
        QTest::newRow("request list page") << "request list page" << 4;
        QTest::newRow("request agreed") << "request agreed" << 1;
        QTest::newRow("request suspended") << "request suspended" << 1;
    }

    // The edit's own text is in digits, the Russian way round; its pop-up
    // names the month in Russian and starts the week on Monday.
    void dateEdits()
    {
        QFETCH(QString, window);
        QFETCH(int, edits);
        QTabWidget tabs;
        // Declared after the tab widget, so it is destroyed first: a page then takes itself out of
        // its parent, and the tab widget does not delete it a second time.
        std::unique_ptr<QWidget> built(windows().value(window)(&tabs));
        // The search goes through all levels and also finds QDateEdit and QTimeEdit, which derive
        // from QDateTimeEdit.
        const QList<QDateTimeEdit*> found = built->findChildren<QDateTimeEdit*>();
        QCOMPARE(found.size(), edits);
        // Two-digit day and month, four-digit year, and a time only if the edit shows one:
        // 05.12.2026 and 05.12.2026 11:28 match, 12/5/2026 and 5.12.2026 do not.
        static const QRegularExpression russian(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d)?$"));
        for (QDateTimeEdit* edit : found) {
            // A day that stands for "none" shows its word; the next one a date.
            if (!edit->specialValueText().isEmpty() && edit->dateTime() == edit->minimumDateTime())
                edit->setDateTime(edit->minimumDateTime().addDays(1));
            QVERIFY2(russian.match(edit->text()).hasMatch(), qPrintable(edit->text()));
            QCalendarWidget* calendar = edit->calendarWidget();
            // Qt gives no calendar for an edit without a calendar pop-up, so such an edit fails
            // here.
            QVERIFY(calendar);
            QCOMPARE(ShownDates::month(calendar, 2026, 12), QStringLiteral("декабрь"));
            QCOMPARE(ShownDates::dayNames(calendar), ShownDates::russianWeek());
        }
    }

    void fileDialogs_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("folder for an opened file") << "open file";
        QTest::newRow("file a list is saved to") << "file list";
        QTest::newRow("file a comment links to") << "hyperlink";
        QTest::newRow("folder a linked file is saved to") << "save link";
    }

    // The file dialogs the client opens write when a file was changed in
    // Russian, not in the system's locale.
    void fileDialogs()
    {
        QFETCH(QString, opener);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // These two openers ask for a folder, so the dated entry is made a folder too; the others
        // get a file.
        const bool folder = opener == QLatin1String("open file") || opener == QLatin1String("save link");
        const QString name = folder ? QStringLiteral("отчёты") : QStringLiteral("отчёт.txt");
        const QString path = dir.filePath(name);
        QVERIFY(ShownDates::makeDated(path, folder));

        // The dialog waits in a loop of its own; a timer looks at it there
        // and cancels it.
        QString shown;
        // Kept apart from the text, so that a dialog that never came up is told from one that
        // showed an empty date.
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // Another modal window may be the active one, such as the dialog that opens the file
            // dialog; the cast then gives null and the next tick looks again.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            seen = true;
            shown = ShownDates::modified(dialog, dir.path(), name);
            // Ends the dialog's own loop, so that the call that opened it returns to the test.
            dialog->reject();
        });
        // Started before anything is opened: a call that waits in the dialog would never reach a
        // start placed after it.
        poll.start(10);

        std::unique_ptr<QWidget> owner;
        if (opener == QLatin1String("open file")) {
            auto* dialog = new OpenFileDialog(nullptr, TrasportFileInfo());
            owner.reset(dialog);
            dialog->slot_showView();
        } else if (opener == QLatin1String("file list")) {
            // It asks for the file as soon as it is up.
            owner.reset(new FileListWidget);
        } else if (opener == QLatin1String("save link")) {
            auto* edit = new DragDropTextEdit;
            owner.reset(edit);
            TrasportFileInfo link;
            link.sourcePath = dir.filePath(QStringLiteral("ссылка.txt"));
            QFile linked(link.sourcePath);
            QVERIFY(linked.open(QIODevice::WriteOnly));
            linked.close();
            link.title = QStringLiteral("отчёт");
            link.projectId = 3;
            edit->resize(400, 200);
            edit->show();
            edit->setCommentHtml(QStringLiteral("x") + hyperlinkAnchor(buildLinkHref(link, 1), link.title));
            QTextCursor cursor(edit->document());
            // The text is "x" and then the link's title, so the title's five letters lie between
            // positions 1 and 6. Position 3 is inside the link, after its second letter, and not
            // on its edge.
            cursor.setPosition(3);
            const QPoint at = edit->cursorRect(cursor).center();
            QVERIFY(!edit->anchorAt(at).isEmpty());
            // The link's menu is up first; "Сохранить как" asks for the folder.
            QTimer::singleShot(0, [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction* action : menu->actions()) {
                    if (action->text() == QStringLiteral("Сохранить как")) {
                        // Return triggers the active action, as a user's key press would.
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                // Without the entry the menu is closed, so the test goes on to fail at the wait
                // for the dialog instead of hanging in the menu.
                menu->close();
            });
            edit->showLinkMenu(at);
        } else {
            auto* dialog = new EditHyperlinkDialog(0, {LinkKinds::LocalFile});
            owner.reset(dialog);
            QPushButton* browse = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Обзор"))
                    browse = button;
            }
            QVERIFY(browse);
            browse->click();
        }
        // Passes at once if the dialog has come and gone inside the call; otherwise it runs the
        // event loop for a dialog that opens later.
        QTRY_VERIFY_WITH_TIMEOUT(seen, 10000);
        // Day 15 cannot be a month, so the order of day and month shows: an American date would
        // begin 12/15.
        QCOMPARE(shown, QStringLiteral("15.12.2026 11:28"));
    }
};

int main(int argc, char* argv[])
{
    // An English system and default locale, whatever the machine has.
    qputenv("LC_ALL", "C.UTF-8");
    // LC_ALL above decides the system locale, this the one a plain QLocale() gives. Both are set
    // before the application and its widgets exist, since widgets take their locale when they are
    // made.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    TestRussianDateWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_russiandatewindows.moc"
