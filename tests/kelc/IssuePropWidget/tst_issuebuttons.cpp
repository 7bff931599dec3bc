// The issue window fed replies by hand: the button rule, the rows of the
// button panel, when the panel is rebuilt, the step blocks and their
// heights, the duration field of the issue dialogs.

#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "IssueFormDialog.h"
#include "IssuePropWidget.h"
#include "MoxSettings.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "TipLabel.h"
#include "ShellHelpers.h"
#include "TestApplication.h"
#include "WindowOpeners.h"
#include "../IssueTableWidget/IssueWire.h"

#include <QtTest>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

using namespace IssueWire;

namespace {

// The model is told in init() that the current user is Me, so a test picks the user's role by
// where it puts Me: as creator, as executor or nowhere. With Other and Third in both places the
// user has no part in the issue.
const int Me = 1;
const int Other = 2;
const int Third = 3;

// Builds one step as it follows the issue row in a reply. The fields carry no names or tags, so
// their order and widths are the whole format: a field added, dropped or resized here shifts
// everything read after it.
QByteArray stepRecord(qint32 id, qint32 code, qint32 author, const QString& text, quint64 flags = 0)
{
    QByteArray out;
    putInt32(out, id);
    putDateTime(out, QDateTime::currentDateTime());
    putInt64(out, qint64(flags));
    putInt32(out, 0);
    putInt32(out, code);
    putInt32(out, author);
    putString(out, text);
    return out;
}

} // namespace

// Each test makes its own window on the stack, lets it ask for an issue with setIssue(), answers
// in the server's place with deliver() and then looks at the widgets. No test relies on another:
// the model is made anew around every one, and around every data row.
class TestIssueButtons : public QObject
{
    Q_OBJECT

private:
    // Owns the model that the global rootModelPtr points to. The windows are locals of the tests,
    // so they are gone before cleanup() destroys it.
    std::unique_ptr<RootModel> m_root;

    // Hands a finished message straight to the model's client. The reply has been handled by the
    // time this returns: load() checks right afterwards, with no event loop in between, that the
    // window is no longer loading.
    void deliver(const QByteArray& message)
    {
        wire::deliver(m_root->commClientModel.typed(), message);
    }

    // Replaces the current user's whole group, with the value 2 in mask 5 as the only difference
    // between on and off. init() turns it off, so a test that needs the right must set it itself.
    void setViewAll(bool on)
    {
        GroupTableRow group;
        group.masks[5] = on ? 2 : 0;
        setCurrentUserGroup(group);
    }

    // Shows issue 5 in the given state with the given creator and executor.
    void load(IssuePropWidget& w, int state, int creator, int executor, const QByteArray& steps = QByteArray(),
              const QDateTime& deadline = QDateTime())
    {
        // The deadline stays invalid, meaning none, unless the caller gives one, and the priority
        // is left at its default, which titleAndFields() relies on.
        Issue issue;
        issue.id = 5;
        issue.deadline = deadline;
        issue.state = state;
        issue.creator = creator;
        issue.executor = executor;
        // The backslashes are there for titleAndFields(): the title must drop them while the
        // stored issue keeps them.
        issue.subject = QStringLiteral("Тема\\ с \\обратной");
        QByteArray body;
        // The reply bodies built in this file all start with this zero, ahead of the issue row or
        // the step id.
        putInt32(body, 0);
        body += issueRow(issue) + steps;
        // The request has to go out before the reply is delivered, since a window that is not
        // waiting ignores a reply 14.
        w.setIssue(5, 2, 2, QStringLiteral("Проект"));
        // A failed QVERIFY returns from load() only. The calling test runs on, so its later
        // failures may just be the result of this one.
        QVERIFY(w.isLoading());
        deliver(message(25, 14, body));
        QVERIFY(!w.isLoading());
    }

    // Flattens the panel to texts, row by row and left to right, so the result does not depend on
    // where the rows break. A widget that is not a button, such as the notification selector, is
    // listed as "[selector]".
    static QStringList captions(const IssuePropWidget& w)
    {
        QStringList texts;
        // A panel that holds no buttons may have no layout at all, which counts as an empty list.
        QLayout* rows = w.buttonPanel()->layout();
        if (!rows)
            return texts;
        for (int r = 0; r < rows->count(); ++r) {
            QLayout* row = rows->itemAt(r)->layout();
            // An item of the outer layout that is not itself a layout gives a null row, and the
            // condition skips it. Spacers inside a row give a null widget and are passed over
            // below.
            for (int i = 0; row && i < row->count(); ++i) {
                QWidget* widget = row->itemAt(i)->widget();
                if (auto* button = qobject_cast<QPushButton*>(widget))
                    texts << button->text();
                else if (widget)
                    texts << QStringLiteral("[selector]");
            }
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        newTestApplication();
    }

    // Qt Test runs this before each test and each data row. The global pointer is set before any
    // window is built, and the user and group start the same every time: Me, without the view-all
    // right.
    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        m_root->dataModel->userId->setValue(Me, nullptr);
        setViewAll(false);
    }

    // The global pointer is cleared first, so that it never points to a destroyed model. Emptying
    // the settings keeps what one test's window stored from shaping the next one.
    void cleanup()
    {
        rootModelPtr = nullptr;
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    // The rows place Me differently in the same state to tell the roles apart. At 401 the executor
    // gets "Завершить" and "Проведенные работы", the creator "Закрыть", "Изменить" and "Удалить",
    // and view-all alone gives none of these. The order of the captions counts too, with the
    // selector last.
    void buttonRule_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("creator");
        QTest::addColumn<int>("executor");
        QTest::addColumn<bool>("viewAll");
        QTest::addColumn<QStringList>("expected");
        const QString sel = QStringLiteral("[selector]");
        QTest::newRow("executor at 401") << 401 << Other << Me << false
                                         << QStringList{"Комментарий", "Создать задачу", "Приостановить", "Завершить",
                                                        "Проведенные работы", "Отменить", "Переназначить", sel};
        QTest::newRow("creator at 401") << 401 << Me << Other << false
                                        << QStringList{"Комментарий", "Создать задачу", "Приостановить", "Закрыть",
                                                       "Отменить", "Переназначить", "Изменить", "Удалить", sel};
        QTest::newRow("view-all at 401") << 401 << Other << Third << true
                                         << QStringList{"Комментарий", "Создать задачу", "Приостановить",
                                                        "Переназначить", sel};
        QTest::newRow("creator at 800") << 800 << Me << Other << false
                                        << QStringList{"Комментарий", "Создать задачу", "Востановить", "Изменить",
                                                       "Удалить", sel};
        QTest::newRow("executor at 500") << 500 << Other << Me << false
                                         << QStringList{"Комментарий", "Создать задачу", "В работе", "Завершить",
                                                        "Проведенные работы", "Отменить", "Переназначить", sel};
        QTest::newRow("neither") << 401 << Other << Third << false << QStringList();
    }

    void buttonRule()
    {
        QFETCH(int, state);
        QFETCH(int, creator);
        QFETCH(int, executor);
        QFETCH(bool, viewAll);
        QFETCH(QStringList, expected);
        // The right is set before the window loads, because load() is what brings the buttons up
        // and no later refresh is asked for here.
        setViewAll(viewAll);
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(2000, 600);
        w.show();
        load(w, state, creator, executor);
        QCOMPARE(captions(w), expected);
        // The panel must be shown exactly when it has something in it; the row "neither" covers
        // the hidden case.
        QCOMPARE(w.buttonPanel()->isVisible(), !expected.isEmpty());
    }

    // A panel without a button takes no room: the comments reach down to
    // the window's margin. Once the user gets buttons the panel is back,
    // its rows laid for the width it is shown with.
    void panelWithoutButtonsTakesNoRoom()
    {
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(800, 600);
        w.show();
        // Geometry is compared below, and it means nothing until the window is really on the
        // screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.buttonPanel()->isVisible());
        load(w, 401, Other, Third);
        QCOMPARE(captions(w), QStringList());
        QVERIFY(!w.buttonPanel()->isVisible());
        const QWidget* comments = w.commentEditor()->parentWidget();
        // Layout changes are carried out through posted events, so the position is polled rather
        // than read once.
        QTRY_COMPARE(comments->geometry().bottom(), w.layout()->contentsRect().bottom());

        // The same issue seen by its creator.
        m_root->dataModel->userId->setValue(Other, nullptr);
        // The user id was changed behind the window's back; passing true makes it rebuild the
        // panel even though the width is the same.
        w.updateButtons(true);
        QVERIFY(w.buttonPanel()->isVisible());
        QCOMPARE(captions(w).first(), QStringLiteral("Комментарий"));
        QTRY_VERIFY(comments->geometry().bottom() < w.buttonPanel()->geometry().top());
        QPointer<QPushButton> first = w.buttonPanel()->findChild<QPushButton*>();
        QVERIFY(first);
        QCOMPARE(w.buttonPanel()->width(), w.layout()->contentsRect().width());
        w.updateButtons(false);
        // Widgets dropped with deleteLater() die only when this event is delivered. Without the
        // flush the pointer would still be set after a rebuild, and the check below would pass
        // whatever updateButtons(false) had done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
    }

    void emptyPanelWithoutIssue()
    {
        // State 0 yields no codes even with every role flag set, so the state is decisive before
        // the roles are looked at.
        QCOMPARE(IssuePropWidget::buttonCodes(0, true, true, true, false), QList<int>());
        IssuePropWidget w(nullptr, 0, 0);
        w.show();
        w.updateButtons(true);
        QCOMPARE(captions(w), QStringList());
        QVERIFY(!w.buttonPanel()->isVisible());
    }

    // While a comment is edited the rule leaves only code 2, the code of the comment step, and its
    // button reads "Редактировать" instead of "Комментарий". "Создать задачу" and the selector
    // remain as well, so the panel adds them apart from buttonCodes().
    void editingShowsOnlyTheEditButton()
    {
        QCOMPARE(IssuePropWidget::buttonCodes(401, true, true, true, true), QList<int>({2}));
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(2000, 600);
        w.show();
        load(w, 401, Me, Me, stepRecord(77, 2, Me, QStringLiteral("мой")));
        DragDropTextEdit* own = nullptr;
        // The view is found by the step id in its property, not by position, because the list also
        // holds views that belong to no step.
        for (DragDropTextEdit* view : w.commentViews()) {
            if (view->property("id").toInt() == 77)
                own = view;
        }
        QVERIFY(own);
        // Stands in for the popup menu, which would otherwise block the test. The returned action
        // counts as the one clicked, and null as a menu closed without a choice.
        w.setMenuChooser([](QMenu* menu, const QPoint&) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Редактировать"))
                    return action;
            }
            return static_cast<QAction*>(nullptr);
        });
        emit own->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(w.editedCommentId(), 77);
        QCOMPARE(w.commentEditor()->commentText(), QStringLiteral("мой"));
        QCOMPARE(captions(w), QStringList({"Редактировать", "Создать задачу", "[selector]"}));
        // Emptying the editor ends the edit without sending anything.
        w.commentEditor()->clear();
        QCOMPARE(w.editedCommentId(), 0);
        QCOMPARE(captions(w).first(), QStringLiteral("Комментарий"));
    }


    // A menu or dialog runs inside a handler of the widget that opened it. If the window reloads
    // or rebuilds meanwhile, that widget must leave the window's lists but stay alive until its
    // handler has returned; otherwise the handler would go on in a deleted object.
    void reloadWhileAMenuOrDialogRuns()
    {
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(1200, 600);
        w.show();
        const QByteArray steps = stepRecord(77, 2, Me, QStringLiteral("мой"));
        load(w, 401, Me, Other, steps);
        DragDropTextEdit* own = nullptr;
        for (DragDropTextEdit* view : w.commentViews()) {
            if (view->property("id").toInt() == 77)
                own = view;
        }
        QVERIFY(own);
        QPointer<DragDropTextEdit> watched = own;
        // The issue reloads while the view's menu is open.
        w.setMenuChooser([this, &w, steps](QMenu* menu, const QPoint&) {
            QAction* edit = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Редактировать"))
                    edit = action;
            }
            // The second argument differs from the 2 used by load(). With the same one, the call
            // would be taken as the same issue again and no reload would start.
            w.setIssue(5, 9, 9, QStringLiteral("Проект"));
            Issue issue;
            issue.id = 5;
            issue.state = 401;
            issue.creator = Me;
            issue.executor = Other;
            QByteArray body;
            putInt32(body, 0);
            body += issueRow(issue) + steps;
            deliver(message(25, 14, body));
            // The edit is chosen only after the reload is complete, so the handler carries on with
            // a view that has already been replaced.
            return edit;
        });
        emit own->customContextMenuRequested(QPoint(1, 1));
        // The old view is still alive here but no longer listed. The edit went through all the
        // same, as it goes by step id 77, which the reloaded steps contain again. Only the flush
        // below destroys the view.
        QVERIFY(watched);
        QVERIFY(!w.commentViews().contains(own));
        QCOMPARE(w.editedCommentId(), 77);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watched);

        // The clicked button outlives a rebuild during its dialog.
        w.commentEditor()->clear();
        // Ending the edit brings the full set of buttons back, which the search for
        // "Переназначить" needs.
        QCOMPARE(w.editedCommentId(), 0);
        QPushButton* reassign = nullptr;
        for (QPushButton* button : w.buttonPanel()->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Переназначить"))
                reassign = button;
        }
        QVERIFY(reassign);
        QPointer<QPushButton> clicked = reassign;
        bool ran = false;
        // Takes the place of the step dialog. It rebuilds the panel and flushes the deletions
        // while click() is still running, the moment at which a button simply left to
        // deleteLater() would be destroyed.
        w.setStepDialogRunner([&ran, &w, &clicked](IssuePropWidget*, int code, const QString&) {
            QCOMPARE(code, 200);
            w.updateButtons(true);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(clicked);
            // Set last on purpose: a failed check above leaves the lambda early, and the test then
            // also fails on ran.
            ran = true;
        });
        reassign->click();
        QVERIFY(ran);
        // With the click over, nothing holds the old button any more, and it must not linger
        // beside its replacement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!clicked);
    }

    // rowStarts() returns the index of the first widget in each row, after taking 30 pixels off
    // the width. At 390 the remaining 360 just hold 120 + 120 + 120, so the fourth widget starts
    // row two. At 389 only two fit, and the third shares a row with the fourth: 120 + 220 = 340.
    // At 610 all 580 fit in one row.
    void rows()
    {
        const QList<int> widths = {120, 120, 120, 220};
        QCOMPARE(IssuePropWidget::rowStarts(widths, 30 + 360), QList<int>({0, 3}));
        QCOMPARE(IssuePropWidget::rowStarts(widths, 30 + 359), QList<int>({0, 2}));
        QCOMPARE(IssuePropWidget::rowStarts(widths, 30 + 580), QList<int>({0}));
        // Narrower than a widget: a row for each.
        QCOMPARE(IssuePropWidget::rowStarts(widths, 100), QList<int>({0, 1, 2, 3}));
    }

    // The width is compared with the one the panel was built for, not with the one seen at the
    // last call. The step from +39 to +40 is a single pixel, yet it rebuilds, because the distance
    // from the built width has then reached 40.
    void rebuildPast39Pixels()
    {
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(800, 600);
        w.show();
        load(w, 401, Me, Other);
        QPointer<QPushButton> first = w.buttonPanel()->findChild<QPushButton*>();
        QVERIFY(first);
        const int built = w.buttonPanel()->width();
        w.buttonPanel()->resize(built + 39, w.buttonPanel()->height());
        w.updateButtons(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
        w.buttonPanel()->resize(built + 40, w.buttonPanel()->height());
        w.updateButtons(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }

    // A rebuild replaces the selector, so the choice has to be carried over to the new one. The
    // selector is therefore fetched again after the rebuild instead of being kept in a variable.
    void notificationSurvivesRebuilds()
    {
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(800, 600);
        w.show();
        load(w, 401, Me, Other);
        QVERIFY(w.notifySelector());
        w.notifySelector()->setCurrentIndex(1);
        w.updateButtons(true);
        QCOMPARE(w.notifySelector()->currentData().toInt(), 1);
    }

    void titleAndFields()
    {
        IssuePropWidget w(nullptr, 0, 0);
        w.show();
        load(w, 401, Me, Other);
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("№ 5\nТема с обратной"));
        // Plain text keeps a subject that contains markup from being rendered as such.
        QCOMPARE(w.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(w.windowTitle(), QStringLiteral("Задача - 5"));
        // The issue keeps its subject for the steps sent later.
        QCOMPARE(w.issue().subject, QStringLiteral("Тема\\ с \\обратной"));
        QCOMPARE(w.projectLabel()->text(), QStringLiteral("Проект"));
        QCOMPARE(w.priorityLabel()->text(), QStringLiteral("Нормальный"));
    }

    // A deadline of the start year by day and Russian month, whatever the
    // system's locale; another year's in figures.
    void deadlineTexts_data()
    {
        // The year comes from the application's start, not from a constant, so the rows hold in
        // any year. With a start in 2030 they expect "10 дек." for December 2030 and "14.03.2031"
        // for the next year.
        const int year = appStartDateTime().date().year();
        QTest::addColumn<QDateTime>("deadline");
        QTest::addColumn<QString>("text");
        QTest::newRow("start year") << QDateTime(QDate(year, 12, 10), QTime(12, 0)) << QStringLiteral("10 дек.");
        QTest::newRow("next year") << QDateTime(QDate(year + 1, 3, 14), QTime(12, 0))
                                   << QStringLiteral("14.03.%1").arg(year + 1);
        QTest::newRow("none") << QDateTime() << QString();
    }

    void deadlineTexts()
    {
        QFETCH(QDateTime, deadline);
        QFETCH(QString, text);
        IssuePropWidget w(nullptr, 0, 0);
        w.show();
        load(w, 401, Me, Other, QByteArray(), deadline);
        QCOMPARE(w.deadlineLabel()->text(), text);
    }

    // The creator and executor labels open the user card through the
    // window openers, in view mode, with the window as parent; without a
    // registered card the link does nothing.
    void userLinksOpenTheUserCard()
    {
        // The user is put in the table before the window loads, so that the label can find the
        // name. The markup in the name shows that it is escaped: the label carries a link and is
        // rich text, where a raw <b> would take effect.
        UserTableRow user;
        user.id = Other;
        user.name = QStringLiteral("Петров <b>П.</b>");
        m_root->dataModel->staticTableModel->userTableModel->table()->append(user);
        IssuePropWidget w(nullptr, 0, 0);
        load(w, 401, Me, Other);
        const QString link = QStringLiteral("userId=%1").arg(Other);
        QVERIFY(w.executorLabel()->text().contains(link));
        QVERIFY(w.executorLabel()->text().contains(QStringLiteral("&lt;b&gt;")));

        emit w.executorLabel()->linkActivated(link);  // nothing registered yet

        QList<QPair<int, int>> opened;
        QList<QWidget*> parents;
        // Notes the arguments instead of opening a card, and reports success.
        WindowOpeners::setOpener(WindowKind::UserCard, [&](QWidget* parent, int id, int mode, Qt::WindowModality,
                                                           const WindowContext&) {
            opened.append({id, mode});
            parents.append(parent);
            return true;
        });
        emit w.executorLabel()->linkActivated(link);
        // The opener refers to local variables of this test, so it must be removed before they go.
        // It is done ahead of the comparisons because a failing one returns at once.
        WindowOpeners::clear();
        QCOMPARE(opened, (QList<QPair<int, int>>{{Other, 4}}));
        QCOMPARE(parents, QList<QWidget*>{&w});
    }

    // After load() the window holds 5, 2, 2. A call with 5, 2, 9 is ignored along with its project
    // name, so a new third argument alone does not count. With 5, 3, 3 it loads again, and the new
    // project name shows before the reply arrives.
    void sameIssueAgainDoesNothing()
    {
        IssuePropWidget w(nullptr, 0, 0);
        load(w, 401, Me, Other);
        w.setIssue(5, 2, 9, QStringLiteral("Другой"));
        QVERIFY(!w.isLoading());
        QCOMPARE(w.projectLabel()->text(), QStringLiteral("Проект"));
        w.setIssue(5, 3, 3, QStringLiteral("Другой"));
        QVERIFY(w.isLoading());
        QCOMPARE(w.projectLabel()->text(), QStringLiteral("Другой"));
    }

    // A request that could not be written (no connection) is answered by
    // nothing: the card says so at once, however long the reply time-out.
    void requestNotSentIsSaidAtOnce()
    {
        // Made so long that the time-out cannot be what ends the loading within the few seconds
        // QTRY_VERIFY waits.
        m_root->commClientModel->rxTimeout->setValue(3600 * 1000, nullptr);
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(900, 700);
        w.show();
        w.setIssue(5, 2, 2, QStringLiteral("Проект"));
        QTRY_VERIFY(!w.isLoading());
        QCOMPARE(TipLabel::shownText(w.loadTip()), QStringLiteral("Не отвечает"));
    }

    // One body with issue 5 is used three times: with no request out, with issue 6 asked for, and
    // cut short while 7 is awaited. The window must stay empty throughout.
    void foreignRepliesAreNotTaken()
    {
        IssuePropWidget w(nullptr, 0, 0);
        Issue issue;
        issue.id = 5;
        issue.state = 401;
        QByteArray body;
        putInt32(body, 0);
        body += issueRow(issue);
        // No request of its own outstanding: a reply 14 is another window's.
        deliver(message(25, 14, body));
        QCOMPARE(w.titleLabel()->text(), QString());
        // A row of another issue leaves the view empty.
        w.setIssue(6, 2, 2, QString());
        deliver(message(25, 14, body));
        QCOMPARE(w.titleLabel()->text(), QString());
        QVERIFY(w.commentViews().isEmpty());
        // A cut body is harmless.
        w.setIssue(7, 2, 2, QString());
        deliver(message(25, 14, body.left(30)));
        QVERIFY(w.commentViews().isEmpty());
    }

    // The window reads a reply only while its own request is out: another
    // window's load of the same issue, step result or comment deletion
    // changes nothing here.
    void repliesOnlyWhileAsked_data()
    {
        QTest::addColumn<int>("reply");
        QTest::newRow("load") << 14;
        QTest::newRow("step") << 8;
        QTest::newRow("comment deleted") << 25;
    }

    // The window is loaded first, so it has something to lose, and no request is out when the
    // reply comes. Each body is made so that taking it would show.
    void repliesOnlyWhileAsked()
    {
        QFETCH(int, reply);
        IssuePropWidget w(nullptr, 0, 0);
        load(w, 401, Me, Other, stepRecord(11, 2, Me, QStringLiteral("мой комментарий")));
        const QString title = w.titleLabel()->text();
        const int views = w.commentViews().size();
        // One step was sent, so two or more views mean that the window adds at least one of its
        // own.
        QVERIFY(views >= 2);
        w.commentEditor()->setPlainText(QStringLiteral("набранный текст"));

        QByteArray body;
        putInt32(body, 0);
        // Reply 14 brings the same issue under another subject, which would change the title.
        // Reply 25 names step 11, whose view would go. Reply 8 needs only the leading zero;
        // wrongly taken as the window's own, it could cost the typed text.
        if (reply == 14) {
            Issue other;
            other.id = 5;
            other.state = 401;
            other.creator = Me;
            other.executor = Other;
            other.subject = QStringLiteral("Чужая тема");
            body += issueRow(other);
        } else if (reply == 25) {
            putInt32(body, 11);
        }
        deliver(message(25, quint8(reply), body));

        QCOMPARE(w.titleLabel()->text(), title);
        QCOMPARE(w.commentViews().size(), views);
        // The window is never shown in this test, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the view itself has been hidden.
        QVERIFY(w.commentViews().last()->isVisibleTo(&w));
        QCOMPARE(w.commentEditor()->toPlainText(), QStringLiteral("набранный текст"));
    }

    // QDialog answers Escape by rejecting, which would make a window embedded in another vanish.
    // The spy also catches a rejection that leaves it visible.
    void escapeRules()
    {
        IssuePropWidget embedded(nullptr, 0, 0);
        embedded.show();
        QSignalSpy rejected(&embedded, &QDialog::rejected);
        QTest::keyClick(&embedded, Qt::Key_Escape);
        QVERIFY(embedded.isVisible());
        QCOMPARE(rejected.count(), 0);
    }

    void stepBlocks()
    {
        IssueStepTableRow step;
        step.time = QDateTime::currentDateTime();
        step.code = 2;
        step.flags = IssueStepTableRow::InternalFlag;
        // No user has this id, so the heading ends after the dash without a name.
        step.authorId = 999;
        step.text = QStringLiteral("a\r\nb");
        const QString time = compactDateTimeText(step.time);
        // The internal flag adds its note to the heading, and "\r\n" becomes one <br>, not two. A
        // step without text, checked below, still gets its empty second block.
        QCOMPARE(issueStepHtml(step),
                 QStringLiteral("<div><b><u>") + time + QStringLiteral(" - (внутренний) </u></b></div><div>a<br>b</div>"));
        step.flags = 0;
        step.text.clear();
        QCOMPARE(issueStepHtml(step),
                 QStringLiteral("<div><b><u>") + time + QStringLiteral(" - </u></b></div><div></div>"));
    }

    // Window and views must be shown here, as the scroll bar check would pass trivially in a
    // hidden window. A block without text gets the fixed height; one of 40 lines grows with its
    // text, up to the maximum, instead of scrolling.
    void heights()
    {
        IssuePropWidget w(nullptr, 0, 0);
        w.resize(600, 600);
        w.show();
        w.addCommentView(QStringLiteral("<div><b><u>x</u></b></div><div></div>"), 0);
        QCOMPARE(w.commentViews().last()->height(), IssuePropWidget::EmptyCommentHeight);
        QString longText;
        for (int i = 0; i < 40; ++i)
            longText += QStringLiteral("строка %1<br>").arg(i);
        w.addCommentView(QStringLiteral("<div><b><u>x</u></b></div><div>") + longText + QStringLiteral("</div>"), 0);
        DragDropTextEdit* view = w.commentViews().last();
        QVERIFY(view->height() > 40 * 10);
        QVERIFY(view->height() <= IssuePropWidget::MaxCommentHeight);
        QVERIFY(!view->verticalScrollBar()->isVisible());
        // An empty text adds no view, so the count stays at the two added above.
        w.addCommentView(QString(), 0);
        QCOMPARE(w.commentViews().size(), 2);
    }

    // A number without a colon means hours, so "90" is 324000 seconds. With a colon, the hours may
    // be missing and the minutes may have one digit: "1:5" is 3600 + 300 = 3900. Minutes of 60,
    // five digits and letters are refused.
    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<int>("seconds");
        QTest::newRow("90") << "90" << true << 90 * 3600;
        QTest::newRow(":45") << ":45" << true << 45 * 60;
        QTest::newRow("1:5") << "1:5" << true << 3900;
        QTest::newRow("12:30") << "12:30" << true << 45000;
        QTest::newRow("1:00") << "1:00" << true << 3600;
        // Refused as a finished entry because the minutes are missing. The seconds of refused rows
        // are never compared, so the 3600 here has no effect.
        QTest::newRow("1:") << "1:" << false << 3600;
        QTest::newRow("1:60") << "1:60" << false << 0;
        QTest::newRow("12345") << "12345" << false << 0;
        QTest::newRow("a") << "a" << false << 0;
    }

    void durations()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QCOMPARE(IssueFormDialog::isDurationAcceptable(text), acceptable);
        if (acceptable)
            QTEST(IssueFormDialog::durationSeconds(text), "seconds");
    }

    // The edit dialog's first text for a loaded estimate: minutes in two
    // digits, and a text the field accepts back as the same whole minutes.
    void durationTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("one hour") << 3600 << "1:00";
        QTest::newRow("1:05") << 3900 << "1:05";
        QTest::newRow("1:30") << 5400 << "1:30";
        QTest::newRow("under a minute") << 30 << "0:00";
        QTest::newRow("59 minutes 59 s") << 3599 << "0:59";
        QTest::newRow("100 hours") << 360000 << "100:00";
        QTest::newRow("negative") << -3660 << "0:00";
    }

    // Seconds short of a minute are cut off, not rounded, and negative values count as zero. The
    // last check repeats this in integers: 3599 / 60 * 60 is 3540, just what "0:59" reads back as,
    // while -3660 becomes 0.
    void durationTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(IssueFormDialog::durationText(seconds), text);
        QVERIFY(IssueFormDialog::isDurationAcceptable(text));
        QCOMPARE(IssueFormDialog::durationSeconds(text), qMax(0, seconds) / 60 * 60);
    }
};

QTEST_MAIN(TestIssueButtons)

#include "tst_issuebuttons.moc"
