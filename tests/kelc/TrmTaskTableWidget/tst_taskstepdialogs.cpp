// The step dialogs, the assignment dialog and the new-request dialog over
// the real session against the stand-in: what they offer, the records they
// send, and how they wait for the result code.

#include "LimitedTextEdit.h"
#include "ReplyWaiter.h"
#include "ShownDates.h"
#include "TaskAssignWidget.h"
#include "TaskNewWidget.h"
#include "TaskSessionFixture.h"
#include "TaskStepWidgets.h"
#include "TaskWorkflow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

namespace {

quint64 bit(int n)
{
    return quint64(1) << n;
}

// InternalUserRight is a bit position, while setRights takes a mask, hence the shift.
const quint64 InternalUser = bit(InternalUserRight);

} // namespace

class tst_TaskStepDialogs : public QObject
{
    Q_OBJECT

private:
    TaskSessionFixture m_fixture;

    TaskTableRow request(int creatorId, int executorId)
    {
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        TaskTableRow row;
        row.id = r ? r->id : 1001;
        row.registered = QDateTime::currentDateTime().addDays(-3);
        row.state = 300;
        row.creatorId = creatorId;
        row.executorId = executorId;
        row.trmId = r ? r->trmId : 0;
        return row;
    }

    // Applies and waits for the server's silence: the step goes out, no
    // reply comes back (the stand-in is told to keep quiet).
    void silence(std::initializer_list<int> commands)
    {
        // Starting from a fresh script means a second call replaces the silenced commands instead
        // of adding to them.
        m_fixture.device()->script() = StandinTaskDevice::Script();
        for (int command : commands)
            m_fixture.device()->script().silentCommands << command;
    }

private slots:
    void initTestCase() { TASK_SESSION_START(m_fixture); }
    void cleanupTestCase() { m_fixture.stop(); }
    void init()
    {
        m_fixture.device()->script() = StandinTaskDevice::Script();
        // replies() lowers this to 300 ms halfway through, and a failed check there returns before
        // it is raised again.
        m_fixture.session.comm()->rxTimeout->setValue(5000, nullptr);
    }
    void cleanup()
    {
        // Runs after a failed case too, so rights narrowed by setRights do not leak into the next
        // one.
        m_fixture.restoreRights();
        // The tool tip is global to the application; one left showing could satisfy the next
        // case's comparison with QToolTip::text().
        QToolTip::hideText();
    }

    // The suspension flags follow the type: the service's own pauses are
    // internal, the others open.
    void suspendFlags_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<quint64>("flags");
        QTest::newRow("500") << 500 << quint64(1);
        QTest::newRow("505") << 505 << quint64(2);
        QTest::newRow("510") << 510 << quint64(2);
        QTest::newRow("550") << 550 << quint64(1);
    }
    void suspendFlags()
    {
        QFETCH(int, code);
        QFETCH(quint64, flags);
        QCOMPARE(TaskStepSuspendWidget::flagsOf(code), flags);

        // The internal right has to be set before the dialog is built: with it four types are
        // offered, without it only 550.
        m_fixture.setRights(InternalUser, ~quint64(0));
        silence({3});
        TaskStepSuspendWidget dialog(nullptr, request(0, 0), 500, QStringLiteral("Приостановить заявку"));
        QComboBox* types = dialog.typeCombo();
        QCOMPARE(types->count(), 4);
        // Nothing is preselected, so the type is picked by its code and not by its position in the
        // list.
        QCOMPARE(types->currentIndex(), -1);
        types->setCurrentIndex(types->findData(code));
        dialog.commentEditor()->setPlainText(QStringLiteral("пауза"));
        const int from = m_fixture.receivedCount();
        dialog.apply();
        QTRY_COMPARE(m_fixture.received(from, 3).size(), 1);
        const TaskLogTableRow sent = TaskSessionFixture::stepOf(m_fixture.received(from, 3).first().body);
        // The record carries the chosen type's code, for example 505, not the 500 the dialog was
        // opened with.
        QCOMPARE(sent.step, code);
        QCOMPARE(sent.flags, flags);
        QCOMPARE(sent.text, QStringLiteral("пауза"));
        QVERIFY(sent.emailUsers.isEmpty() && sent.smsUsers.isEmpty());
        // Nothing goes twice while the answer is awaited.
        QVERIFY(!dialog.isEnabled());
        // A direct call gets past the disabled window, so this checks that apply() itself refuses
        // to send again while waiting.
        dialog.apply();
        // The count is already 1, so a second record needs a moment to arrive before the check
        // means anything.
        QTest::qWait(50);
        QCOMPARE(m_fixture.received(from, 3).size(), 1);
    }

    // The pop-up of "Дата" takes the days from the request's registration
    // to now; it draws the others unlike them, each compared with the same
    // weekday a week off inside the range.
    void suspendCalendarMarksDaysOutOfRange_data()
    {
        QTest::addColumn<int>("fromEdge");
        QTest::newRow("a week after today") << 7;
        QTest::newRow("a week before the registration") << -7;
    }
    void suspendCalendarMarksDaysOutOfRange()
    {
        QFETCH(int, fromEdge);
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        QVERIFY(r);
        TaskTableRow row = request(0, 0);
        // Replaces the three days set by request() with the stored registration, which the next
        // check requires to be more than a week old.
        row.registered = r->registered;
        QVERIFY(row.registered.date() < QDate::currentDate().addDays(-7));
        TaskStepSuspendWidget dialog(nullptr, row, 500, QStringLiteral("Приостановить заявку"));
        QDateTimeEdit* edit = dialog.findChild<QDateTimeEdit*>();
        QVERIFY(edit && edit->calendarPopup());
        QCalendarWidget* calendar = edit->calendarWidget();
        QVERIFY(calendar);
        // As the edit opens its pop-up.
        calendar->window()->show();
        // The sign picks the edge: 7 takes today and looks at today + 7, -7 takes the registration
        // day and looks a week before it. A step of seven days keeps the weekday, so the
        // calendar's own weekend colouring cannot cause the difference in colour.
        const QDate edge = fromEdge > 0 ? QDate::currentDate() : row.registered.date();
        const QDate outside = edge.addDays(fromEdge);
        // Makes sure the day really lies outside the calendar's limits before its colour is
        // compared.
        QVERIFY(outside < calendar->minimumDate() || outside > calendar->maximumDate());
        const QColor inRange = ShownDates::dayColour(calendar, edge);
        const QColor outOfRange = ShownDates::dayColour(calendar, outside);
        QVERIFY(inRange.isValid() && outOfRange.isValid());
        QVERIFY2(inRange != outOfRange, qPrintable(outOfRange.name()));
        // Back on the edge's page the day inside keeps its colour.
        QCOMPARE(ShownDates::dayColour(calendar, edge), inRange);
        calendar->window()->hide();
    }

    void suspendTypesFollowTheInternalRight()
    {
        m_fixture.setRights(0, ~quint64(0));
        TaskStepSuspendWidget dialog(nullptr, request(0, 0), 500, QStringLiteral("Приостановить заявку"));
        QCOMPARE(dialog.typeCombo()->count(), 1);
        // Type 500 also has flag 1 in suspendFlags, yet it is missing here, so what is offered
        // does not follow from the flags alone.
        QCOMPARE(dialog.typeCombo()->itemData(0).toInt(), 550);
    }

    void nextFullHour_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2026, 3, 10);
        // Minutes and seconds are cleared but the milliseconds stay: 10:15:30.250 becomes
        // 11:00:00.250.
        QTest::newRow("10:15:30.250") << QDateTime(day, QTime(10, 15, 30, 250))
                                      << QDateTime(day, QTime(11, 0, 0, 250));
        // An exact hour moves on as well; the result is later than the time given, not equal to
        // it.
        QTest::newRow("10:00:00") << QDateTime(day, QTime(10, 0, 0)) << QDateTime(day, QTime(11, 0, 0));
        // The last hour of a day rolls over to midnight of the next date.
        QTest::newRow("23:30") << QDateTime(day, QTime(23, 30, 0)) << QDateTime(day.addDays(1), QTime(0, 0, 0));
    }
    void nextFullHour()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        QCOMPARE(TaskStepAgreementWidget::nextFullHour(now), expected);
    }

    void agreementSendsItsDate()
    {
        silence({3});
        const int creator = m_fixture.userId(QStringLiteral("asmirnova"));
        const int executor = m_fixture.userId(QStringLiteral("ikuznetsov"));
        TaskStepAgreementWidget dialog(nullptr, request(creator, executor), QStringLiteral("Заявка согласована"));
        // The creator's e-mail is the only box ticked beforehand, which is why the list sent below
        // holds just the creator's id.
        QVERIFY(dialog.creatorEmailBox()->isChecked());
        QVERIFY(!dialog.creatorSmsBox()->isChecked() && !dialog.executorEmailBox()->isChecked()
                && !dialog.executorSmsBox()->isChecked());
        // The closing quote in the pattern keeps an id such as 17 from matching a link to 170.
        QVERIFY(dialog.creatorLink()->text().contains(QStringLiteral("userId=%1'").arg(creator)));
        // Read from the editor before sending, so the comparison at the end does not depend on the
        // clock passing an hour meanwhile.
        const QDateTime planned = dialog.dateEdit()->dateTime();
        QCOMPARE(planned.time().minute(), 0);
        QCOMPARE(planned.time().second(), 0);
        const int from = m_fixture.receivedCount();
        dialog.apply();
        QTRY_COMPARE(m_fixture.received(from, 3).size(), 1);
        const QByteArray body = m_fixture.received(from, 3).first().body;
        // stepOf reads the step record from the start of the body; the date is taken from the last
        // eight bytes, since the texts before it vary in length.
        const TaskLogTableRow sent = TaskSessionFixture::stepOf(body);
        QCOMPARE(sent.step, 400);
        QCOMPARE(sent.flags, quint64(1));
        QCOMPARE(sent.emailUsers, QString::number(creator) + QLatin1Char(';'));
        // The planned date follows the record, as int64 milliseconds.
        const qint64 ms = qFromLittleEndian<qint64>(body.constData() + body.size() - 8);
        QCOMPARE(ms, planned.toMSecsSinceEpoch());
    }

    // Notification lists: creator e-mail, executor e-mail, creator SMS,
    // executor SMS, each id followed by ";"; ids below 1 are nobody.
    void notificationLists_data()
    {
        QTest::addColumn<int>("creator");
        QTest::addColumn<int>("executor");
        QTest::addColumn<QList<bool>>("boxes"); // creator e-mail, creator SMS, executor e-mail, executor SMS
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("sms");
        // The boxes follow the column's order, not that of the lists: the first and last are
        // creator e-mail and executor SMS, giving "17;" and "42;".
        QTest::newRow("17/42") << 17 << 42 << QList<bool>{true, false, false, true} << "17;" << "42;";
        // A user who is both creator and executor is listed twice; the ids are not merged.
        QTest::newRow("same user") << 17 << 17 << QList<bool>{true, false, true, false} << "17;17;" << "";
        QTest::newRow("all") << 17 << 42 << QList<bool>{true, true, true, true} << "17;42;" << "17;42;";
        // Both executor boxes are ticked, but id 0 is skipped, so only the creator remains in the
        // two lists.
        QTest::newRow("no executor") << 17 << 0 << QList<bool>{true, true, true, true} << "17;" << "17;";
    }
    void notificationLists()
    {
        QFETCH(int, creator);
        QFETCH(int, executor);
        QFETCH(QList<bool>, boxes);
        QFETCH(QString, email);
        QFETCH(QString, sms);
        silence({3});
        TaskStepWidget dialog(nullptr, request(creator, executor), 300, QStringLiteral("Принять заявку"));
        // All four boxes are set explicitly because the dialog ticks some itself, depending on the
        // step.
        dialog.creatorEmailBox()->setChecked(boxes.at(0));
        dialog.creatorSmsBox()->setChecked(boxes.at(1));
        dialog.executorEmailBox()->setChecked(boxes.at(2));
        dialog.executorSmsBox()->setChecked(boxes.at(3));
        const int from = m_fixture.receivedCount();
        dialog.apply();
        QTRY_COMPARE(m_fixture.received(from, 3).size(), 1);
        const TaskLogTableRow sent = TaskSessionFixture::stepOf(m_fixture.received(from, 3).first().body);
        QCOMPARE(sent.emailUsers, email);
        QCOMPARE(sent.smsUsers, sms);
        // The list builder on its own: 0 and -3 are left out, and the ids that remain keep their
        // order.
        QCOMPARE(TaskStepDialog::userIdList({17, 0, -3, 42}), QStringLiteral("17;42;"));
    }

    void genericStepForm_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<bool>("typeShown");
        QTest::addColumn<bool>("commentNeeded");
        QTest::addColumn<bool>("creatorEmail");
        QTest::newRow("comment, internal user") << 2 << true << true << true << false;
        QTest::newRow("comment") << 2 << false << false << true << false;
        // The internal right alone does not bring up the type: it is shown for step 2 with that
        // right, not for step 300.
        QTest::newRow("accept") << 300 << true << false << false << false;
        QTest::newRow("done") << 600 << false << false << false << true;
        QTest::newRow("works") << 700 << false << false << true << false;
        // Cancelling is the row with both traits: a comment is required and the creator's e-mail
        // is ticked beforehand.
        QTest::newRow("cancel") << 900 << false << false << true << true;
    }
    void genericStepForm()
    {
        QFETCH(int, code);
        QFETCH(bool, internal);
        QFETCH(bool, typeShown);
        QFETCH(bool, commentNeeded);
        QFETCH(bool, creatorEmail);
        // Set before the dialog is built, since the form is expected to depend on the right.
        m_fixture.setRights(internal ? InternalUser : 0, ~quint64(0));
        silence({3});
        TaskStepWidget dialog(nullptr, request(17, 42), code, QStringLiteral("Шаг"));
        // isVisible() is true only for children of a shown window, so the form has to be on screen
        // before the type's visibility is checked.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.typeCombo()->isVisible(), typeShown);
        QCOMPARE(dialog.typeLabel()->isVisible(), typeShown);
        QCOMPARE(dialog.creatorEmailBox()->isChecked(), creatorEmail);
        QVERIFY(!dialog.executorEmailBox()->isChecked() && !dialog.executorSmsBox()->isChecked());
        QCOMPARE(dialog.size(), QSize(800, 600));
        QCOMPARE(dialog.applyButton()->text(), QStringLiteral("Шаг"));

        const int from = m_fixture.receivedCount();
        if (typeShown) {
            // The type must be chosen first, and the refusal is seen at it.
            QApplication::setActiveWindow(&dialog);
            // A real click on the button, unlike the direct apply() calls elsewhere. The window
            // was made active first because focusWidget() reports focus in the active window only.
            QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
            QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.typeCombo()));
            QToolTip::hideText();
            // The second type is the one sent with flag 2, which the check on the flags expects
            // whenever the type is shown.
            dialog.typeCombo()->setCurrentIndex(1);
        }
        // Blanks are no comment.
        dialog.commentEditor()->setPlainText(QStringLiteral("   \n  "));
        dialog.apply();
        // An expected count of 0 is met at once, so without this pause a record sent by mistake
        // could arrive unseen.
        QTest::qWait(50);
        // Steps that need a comment refuse the blanks and send nothing; the others have already
        // sent their record with an empty text.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.received(from, 3).size(), commentNeeded ? 0 : 1, 20000);
        if (commentNeeded) {
            QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
            dialog.commentEditor()->setPlainText(QStringLiteral("  <b>текст</b>  "));
            dialog.apply();
            // Counted from the same start as before, so this also shows that the refused attempts
            // sent nothing.
            QTRY_COMPARE(m_fixture.received(from, 3).size(), 1);
        }
        const TaskLogTableRow sent = TaskSessionFixture::stepOf(m_fixture.received(from, 3).first().body);
        QCOMPARE(sent.step, code);
        QCOMPARE(sent.flags, quint64(typeShown ? 2 : 1));
        // The spaces around the comment are trimmed and the tags are kept as typed: "
        // <b>текст</b>  " is sent as "<b>текст</b>".
        QCOMPARE(sent.text, commentNeeded ? QStringLiteral("<b>текст</b>") : QString());
    }

    // The editor stops at 511 characters: what is seen is what is sent.
    void commentStopsAtItsLimit()
    {
        silence({3});
        TaskStepWidget dialog(nullptr, request(17, 42), 2, QStringLiteral("Добавить комментарий"));
        // The limit applies to text set by code: 600 characters go in and the first 511 stay.
        dialog.commentEditor()->setPlainText(QString(600, QLatin1Char('x')));
        QCOMPARE(dialog.commentEditor()->toPlainText().size(), 511);
        dialog.commentEditor()->moveCursor(QTextCursor::End);
        // At the limit typed keys are ignored; they do not push out the characters already there.
        QTest::keyClicks(dialog.commentEditor(), QStringLiteral("yz"));
        QCOMPARE(dialog.commentEditor()->toPlainText(), QString(511, QLatin1Char('x')));
        // Markup pasted in arrives as its text.
        QMimeData mime;
        mime.setHtml(QStringLiteral("<img src='/etc/passwd'><b>жирный</b>"));
        dialog.commentEditor()->clear();
        dialog.commentEditor()->insertFromMimeData(&mime);
        // The image leaves no text and the bold part leaves only its letters. trimmed() allows for
        // blanks around them.
        QCOMPARE(dialog.commentEditor()->toPlainText().trimmed(), QStringLiteral("жирный"));
    }

    // The wait: only reply 4 of device 11 counts; a short reply ends it
    // quietly; a refusal and the time-out show their tips and give the
    // dialog back with what was typed.
    void replies()
    {
        silence({3});
        TaskStepWidget dialog(nullptr, request(17, 42), 2, QStringLiteral("Добавить комментарий"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.typeCombo()->setCurrentIndex(0);
        dialog.commentEditor()->setPlainText(QStringLiteral("мой текст"));
        const int from = m_fixture.receivedCount();
        dialog.apply();
        QTRY_COMPARE(m_fixture.received(from, 3).size(), 1);
        QVERIFY(dialog.isWaiting());

        // Another command of device 11 and another device leave it waiting.
        QVERIFY(m_fixture.push(2, TaskSessionFixture::int32(0)));
        // Both strays carry code 0, which would close the dialog if taken as its answer. The first
        // has the right device and a wrong command, this one the right command and a wrong device.
        QVERIFY(m_fixture.session.openConnection()->send(25, 4, TaskSessionFixture::int32(0)));
        // Nothing observable marks an ignored reply, so the test allows time for both to be
        // handled before it looks.
        QTest::qWait(100);
        QVERIFY(dialog.isWaiting());
        QVERIFY(dialog.isVisible());

        // Three bytes: no code; the wait ends without a tip.
        QVERIFY(m_fixture.push(4, QByteArray(3, '\0')));
        // An int32 code needs four bytes. With three there is nothing to report, but the wait must
        // still end or the dialog would stay disabled.
        QTRY_VERIFY(!dialog.isWaiting());
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());

        // A refusal: "Ошибка 7", the text still there, the dialog usable.
        dialog.apply();
        // That apply() starts a new wait also proves the short reply left the dialog usable. The
        // reply is pushed only once the wait is on, otherwise it would find nobody waiting.
        QTRY_VERIFY(dialog.isWaiting());
        QVERIFY(m_fixture.push(4, TaskSessionFixture::int32(7)));
        QTRY_VERIFY(!dialog.isWaiting());
        QCOMPARE(QToolTip::text(), QStringLiteral("Ошибка 7"));
        QVERIFY(dialog.isEnabled());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.commentEditor()->toPlainText(), QStringLiteral("мой текст"));

        // No answer: "Error code: 2", usable again.
        m_fixture.session.comm()->rxTimeout->setValue(300, nullptr);
        // The time-out is cut to 300 ms only now; set earlier, it could have ended the waits that
        // expect a pushed reply.
        dialog.apply();
        QTRY_VERIFY(dialog.isWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Error code: 2"), 5000);
        QVERIFY(!dialog.isWaiting());
        QVERIFY(dialog.isEnabled());

        // Code 0 closes it.
        m_fixture.session.comm()->rxTimeout->setValue(5000, nullptr);
        // The time-out is back at 5000 ms before this send, so the wait cannot run out before code
        // 0 is pushed.
        dialog.apply();
        QTRY_VERIFY(dialog.isWaiting());
        QVERIFY(m_fixture.push(4, TaskSessionFixture::int32(0)));
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void assignChoices()
    {
        StaticTableModel* tables = m_fixture.tables();
        const int self = m_fixture.userId(QStringLiteral("ikuznetsov"));
        // A choice pairs the label shown with the user id. The rights come in as a mask, so this
        // part needs no setRights.
        const QList<TaskAssignWidget::Choice> all = TaskAssignWidget::executorChoices(tables, bit(TaskRight::Assign), self);
        QVERIFY(!all.isEmpty());
        for (const TaskAssignWidget::Choice& choice : all) {
            QVERIFY2(choice.second >= 10, qPrintable(choice.first));
            const UserTableRow* user = tables->userTableModel->table()->rowById(choice.second);
            QVERIFY(user && user->extraFlag == 0);
            // The user's extraInt serves as the group id, and the receiving right is a bit in the
            // fourth mask of that group.
            const GroupTableRow* group = tables->groupTableModel->table()->rowById(user->extraInt);
            QVERIFY(group && (group->masks[3] >> TaskRight::Recept) & 1u);
            const CityTableRow* city = tables->cityTableModel->table()->rowById(user->city_id);
            // The label is "name (city)", or the bare name when the user's city is not in the
            // table.
            QCOMPARE(choice.first, city ? user->name + QStringLiteral(" (") + city->name + QLatin1Char(')') : QString(user->name));
        }
        // Reserved accounts are never offered, even with the receiving right.
        for (const UserTableRow* user : tables->userTableModel->table()->rows()) {
            // The loop above can only find users wrongly offered. This one goes through the whole
            // user table and finds those wrongly left out too.
            const GroupTableRow* group = tables->groupTableModel->table()->rowById(user->extraInt);
            const bool receives = group && (group->masks[3] >> TaskRight::Recept) & 1u && user->extraFlag == 0;
            bool offered = false;
            for (const TaskAssignWidget::Choice& choice : all)
                offered = offered || choice.second == user->id;
            QCOMPARE(offered, receives && user->id >= 10);
        }

        // Only oneself with assign_self alone; a user not receiving gets nothing.
        const int receiver = all.last().second;
        // The receiver is taken from the full list, so this user is known to be eligible and must
        // come back as the single choice.
        const QList<TaskAssignWidget::Choice> selfOnly =
            TaskAssignWidget::executorChoices(tables, bit(TaskRight::AssignSelf), receiver);
        QCOMPARE(selfOnly.size(), 1);
        QCOMPARE(selfOnly.first().second, receiver);
        // User 1 is below the reserved limit of 10, so even the right to assign oneself yields an
        // empty list.
        QVERIFY(TaskAssignWidget::executorChoices(tables, bit(TaskRight::AssignSelf), 1).isEmpty());
        // With neither right everybody eligible is offered.
        QCOMPARE(TaskAssignWidget::executorChoices(tables, 0, receiver).size(), all.size());
    }

    void assignSends()
    {
        silence({5});
        const QList<TaskAssignWidget::Choice> all =
            TaskAssignWidget::executorChoices(m_fixture.tables(), ~quint64(0), m_fixture.userId(QStringLiteral("demo")));
        // The second choice is used further down, so one entry would not be enough.
        QVERIFY(all.size() > 1);
        const int creator = m_fixture.userId(QStringLiteral("asmirnova"));
        // An executor not offered: nothing chosen.
        {
            TaskAssignWidget dialog(nullptr, request(creator, 1), QStringLiteral("Назначить заявку"));
            // Executor 1 is a reserved id and not in the list, so the combo stays empty and
            // apply() must refuse. The block destroys this dialog before the next one opens.
            QCOMPARE(dialog.executorCombo()->currentIndex(), -1);
            const int from = m_fixture.receivedCount();
            dialog.apply();
            QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
            QTest::qWait(50);
            QCOMPARE(m_fixture.received(from, 5).size(), 0);
        }
        const TaskAssignWidget::Choice chosen = all.at(1);
        TaskAssignWidget dialog(nullptr, request(creator, chosen.second), QStringLiteral("Назначить заявку"));
        QCOMPARE(dialog.executorCombo()->currentData().toInt(), chosen.second);
        QVERIFY(dialog.creatorEmailBox()->isChecked() && !dialog.creatorSmsBox()->isChecked());
        // Unlike the generic steps, an assignment notifies the executor by default, through e-mail
        // and SMS.
        QVERIFY(dialog.executorEmailBox()->isChecked() && dialog.executorSmsBox()->isChecked());
        dialog.commentEditor()->setPlainText(QStringLiteral(" срочно "));
        const int from = m_fixture.receivedCount();
        dialog.apply();
        QTRY_COMPARE(m_fixture.received(from, 5).size(), 1);
        const QByteArray body = m_fixture.received(from, 5).first().body;
        // Command 5 puts the executor's id first as a little-endian int32, so the step record
        // starts at offset 4.
        QCOMPARE(qFromLittleEndian<qint32>(body.constData()), chosen.second);
        const TaskLogTableRow sent = TaskSessionFixture::stepOf(body, 4);
        QCOMPARE(sent.step, 200);
        QCOMPARE(sent.flags, quint64(1));
        // The log text is built from the label and the trimmed comment: " срочно " ends up as the
        // second line without its spaces.
        QCOMPARE(sent.text, QStringLiteral("Исполнитель: ") + chosen.first + QStringLiteral("\nсрочно"));
        // The creator comes before the executor. The SMS list has the executor alone because the
        // creator's SMS box was left clear.
        QCOMPARE(sent.emailUsers, QStringLiteral("%1;%2;").arg(creator).arg(chosen.second));
        QCOMPARE(sent.smsUsers, QStringLiteral("%1;").arg(chosen.second));
        // Its reply is 6; a 4 is somebody else's.
        QVERIFY(m_fixture.push(4, TaskSessionFixture::int32(0)));
        QTest::qWait(100);
        // The pushed 4 carried code 0, so the dialog would have closed here had it listened to the
        // reply of command 3.
        QVERIFY(dialog.isWaiting());
        QVERIFY(m_fixture.push(6, TaskSessionFixture::int32(0)));
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void newRequest()
    {
        silence({1});
        StaticTableModel* tables = m_fixture.tables();
        const TrmTableRow* trm = tables->trmTableModel->table()->row(0);
        QVERIFY(trm);
        TaskNewWidget dialog(nullptr, trm->id);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Создать заявку"));
        QCOMPARE(dialog.trmCombo()->count(), 1);
        const OrgTableRow* org = tables->orgTableModel->table()->rowById(trm->orgId);
        const CityTableRow* city = tables->cityTableModel->table()->rowById(trm->cityId);
        // The terminal's label is put together as "organisation. number. city, address".
        QCOMPARE(dialog.trmCombo()->currentText(),
                 org->name + QStringLiteral(". ") + trm->intnum + QStringLiteral(". ") + city->name
                     + QStringLiteral(", ") + trm->cityAddr);
        QCOMPARE(dialog.typeCombo()->currentIndex(), -1);
        QCOMPARE(dialog.typeCombo()->findData(1), -1);
        // Type 1 is missing from the combo, hence one entry fewer than the table has rows.
        QCOMPARE(dialog.typeCombo()->count(), tables->taskTypeTableModel->table()->size() - 1);
        // The form holds no hidden pickers.
        QCOMPARE(dialog.findChildren<QComboBox*>().size(), 2);

        const int from = m_fixture.receivedCount();
        dialog.appendTask();
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        dialog.typeCombo()->setCurrentIndex(0);
        dialog.setDescription(QStringLiteral("   "));
        // The type is chosen now, so it is the blank description that has to stop this attempt.
        // Neither attempt may have sent anything when the count is taken.
        dialog.appendTask();
        QTest::qWait(50);
        QCOMPARE(m_fixture.received(from, 1).size(), 0);

        // Rich text handed in stays text.
        dialog.setDescription(QStringLiteral("<b>Не выдаёт</b>\n") + QString(3000, QLatin1Char('x')));
        // The text is longer than the limit, so the editor cuts it at its end and the beginning
        // survives.
        QCOMPARE(dialog.descriptionEditor()->toPlainText().size(), TaskNewWidget::DescriptionMaxLength);
        QVERIFY(dialog.descriptionEditor()->toPlainText().startsWith(QStringLiteral("<b>Не выдаёт</b>")));
        // The server log keeps 4 KB of a body: a shorter text for the record.
        dialog.setDescription(QStringLiteral("  <b>Не выдаёт</b>\n"));
        dialog.appendTask();
        // The second call comes while the first awaits its answer and must not register the
        // request twice.
        dialog.appendTask();
        QTRY_COMPARE(m_fixture.received(from, 1).size(), 1);
        QVERIFY(!dialog.appendButton()->isEnabled());
        const QByteArray body = m_fixture.received(from, 1).first().body;
        MoxFixedBuf buf;
        buf.append(body.constData(), body.size());
        // The body is read back with TaskTableRow's own reader, so the fields are checked as a
        // receiver would see them.
        MoxIStream in(&buf, 0);
        TaskTableRow sent;
        QVERIFY(sent.readDataFrom(in));
        QCOMPARE(sent.id, 0);
        QCOMPARE(sent.state, 100);
        // The client leaves the id and the creator at 0; the executor starts as 1 and the state as
        // 100.
        QCOMPARE(sent.creatorId, 0);
        QCOMPARE(sent.executorId, 1);
        QCOMPARE(sent.trmId, trm->id);
        QCOMPARE(sent.type, dialog.typeCombo()->itemData(0).toInt());
        QVERIFY(sent.registered.isValid());
        // The surrounding spaces and the final line break are trimmed, while the tags go out as
        // plain characters.
        QCOMPARE(sent.description, QStringLiteral("<b>Не выдаёт</b>"));

        // A step reply is not its answer; its own refusal gives it back.
        QVERIFY(m_fixture.push(4, TaskSessionFixture::int32(0)));
        QTest::qWait(100);
        // Code 0 under command 4 would mean success for a step dialog; here the wait must go on
        // until reply 2 arrives.
        QVERIFY(dialog.waiter()->isWaiting());
        QVERIFY(m_fixture.push(2, TaskSessionFixture::int32(7)));
        QTRY_VERIFY(!dialog.waiter()->isWaiting());
        QCOMPARE(QToolTip::text(), QStringLiteral("Ошибка 7"));
        // After the refusal the button works again, so the user can correct the request and send
        // it once more.
        QVERIFY(dialog.appendButton()->isEnabled());
    }

    void newRequestForUnknownTerminal()
    {
        silence({1});
        TaskNewWidget dialog(nullptr, 987654);
        QCOMPARE(dialog.trmCombo()->count(), 0);
        // With no such terminal the combo is empty, yet the record keeps the id given to the
        // constructor instead of falling back to 0.
        QCOMPARE(dialog.taskRecord().trmId, 987654);
    }
};

QTEST_MAIN(tst_TaskStepDialogs)
#include "tst_taskstepdialogs.moc"
