// The request card and the terminal description panel over the real
// session: the log as text that stays text, the replies it takes and those
// it leaves, the read mark, and the terminal card it hands over to.

#include "CardGeometry.h"
#include "InertTextBrowser.h"
#include "IssueVocabulary.h"
#include "ShownRuns.h"
#include "StreamTestUtil.h"
#include "TaskSessionFixture.h"
#include "TaskWidget.h"
#include "TipLabel.h"
#include "TrmDescripWidget.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds the body of command 12. With a null task the request is left out; the log test uses that
// to get the bytes of a bare record.
QByteArray logReply(qint32 code, const TaskTableRow* task, const QList<TaskLogTableRow>& log = {})
{
    MoxOStream out;
    out.writeInt32(code);
    if (task)
        task->writeDataTo(out);
    for (const TaskLogTableRow& row : log)
        row.writeDataTo(out);
    return wire::bytesOf(out);
}

// The time lies ten minutes back and the id is always 1. Flags of 2 make a comment (step 2)
// internal, which the log test relies on; the default of 1 does not.
TaskLogTableRow entry(int step, const QString& text, quint64 flags = 1, int authorId = 0)
{
    TaskLogTableRow row;
    row.id = 1;
    row.time = QDateTime::currentDateTime().addSecs(-600);
    row.flags = flags;
    row.step = step;
    row.authorId = authorId;
    row.text = text;
    return row;
}

} // namespace

class tst_TaskWidget : public QObject
{
    Q_OBJECT

private:
    TaskSessionFixture m_fixture;

    // Copies the device's request into the form a reply carries. The id must match, or the card
    // ignores the reply, and the state must not be 0, or loaded() never succeeds. Fields not set
    // here keep their defaults.
    TaskTableRow head(const StandinTaskDevice::Request& r)
    {
        TaskTableRow t;
        t.id = r.id;
        t.registered = r.registered;
        t.type = r.type;
        t.state = r.state;
        t.creatorId = r.creatorId;
        t.executorId = r.executorId;
        t.trmId = r.trmId;
        t.description = r.description;
        return t;
    }

    // A state other than 0 shows that a reply was taken, and the hidden status label that nothing
    // is being waited for or reported. It vouches for the first reply only: a later push has to be
    // awaited by its own effect, as the tests do with QTRY_VERIFY.
    static bool loaded(TaskWidget& card)
    {
        return QTest::qWaitFor([&card] { return card.task().state != 0 && !card.statusLabel()->isVisible(); },
                               10000);
    }

private slots:
    void initTestCase() { TASK_SESSION_START(m_fixture); }
    void cleanupTestCase() { m_fixture.stop(); }
    // A fresh script drops the silent commands set by the test before; otherwise the next card
    // would get no answer from the device.
    void init() { m_fixture.device()->script() = StandinTaskDevice::Script(); }
    // The opener set in terminalCard() refers to a local variable of that test, so it must not
    // outlive it.
    void cleanup() { WindowOpeners::clear(); }

    void cardGeometry_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // On this screen the 800x600 card is centred: (1920 - 800) / 2 = 560 and (1080 - 600) / 2
        // = 240.
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(560, 240, 800, 600);
        // On a smaller screen the card is half as wide and two thirds as high, 533 after rounding
        // down, and starts a quarter of the way across and down.
        QTest::newRow("1200x800") << QRect(0, 0, 1200, 800) << QRect(300, 200, 600, 533);
        QTest::newRow("origin not added") << QRect(1920, 100, 1920, 1080) << QRect(560, 240, 800, 600);
    }
    void cardGeometry()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        // The leading :: is needed, as the test slot of the same name hides the free function.
        QCOMPARE(::cardGeometry(screen), expected);
    }

    void descripPanel()
    {
        StaticTableModel* tables = m_fixture.tables();
        TrmTableRow* trm = nullptr;
        // Looks for a terminal whose organisation is in the table too, since the link to the
        // organisation is checked below.
        for (TrmTableRow* row : tables->trmTableModel->table()->rows()) {
            if (tables->orgTableModel->table()->rowById(row->orgId)) {
                trm = row;
                break;
            }
        }
        QVERIFY(trm);
        // The row belongs to the shared table and is changed in place. Both values are put back
        // before the checks on the text, because a failing QVERIFY leaves the function at once and
        // would leave the altered row to later tests.
        const QString savedDescrip = trm->descrip;
        const int savedWdha = trm->wdha;
        trm->descrip = QStringLiteral("<img src=x> & <a href='file:///etc'>x</a>");
        trm->wdha = 0;
        TrmDescripWidget panel(nullptr, 0);
        QVERIFY(panel.label()->text().isEmpty());
        panel.setTrmId(trm->id);
        const QString html = panel.label()->text();
        trm->descrip = savedDescrip;
        trm->wdha = savedWdha;
        // Either way of writing the apostrophes will do; what matters is that the angle brackets
        // and the ampersand are escaped.
        QVERIFY(html.contains(QStringLiteral("&lt;img src=x&gt; &amp; &lt;a href=&#x27;file:///etc&#x27;&gt;"))
                || html.contains(QStringLiteral("&lt;img src=x&gt; &amp; &lt;a href='file:///etc'&gt;")));
        // The organisation link is the panel's own markup and so stays a real link, unlike the one
        // in the description.
        QVERIFY(html.contains(QStringLiteral("<a href='orgId=%1'>").arg(trm->orgId)));
        // With wdha at 0 its line is left out altogether, which leaves the four table rows counted
        // below.
        QVERIFY(!html.contains(QStringLiteral("WHDA")));
        QCOMPARE(html.count(QStringLiteral("<tr>")), 4);
        // An unknown terminal leaves what was shown.
        panel.setTrmId(987654);
        QCOMPARE(panel.label()->text(), html);
    }

    // Long server words never make the card wider: it needs no more room
    // with them than without.
    void longServerTextKeepsTheWidth()
    {
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        QVERIFY(r);
        TaskWidget card(nullptr, r->id);
        QVERIFY(loaded(card));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Measured with the device's ordinary texts, as the base to compare with.
        const int needed = card.minimumSizeHint().width();
        // Without a space in it, word wrapping finds no place to break, the worst case for a
        // label's minimum width.
        const QString word = QStringLiteral("Оченьдлинноеимябезпробелов").repeated(8);
        for (QLabel* label : {card.typeLabel(), card.stateLabel(), card.creatorLabel(), card.executorLabel(),
                              card.descripWidget()->label()})
            label->setText(word);
        // setText() only posts the layout update; it has to be delivered before the hint is
        // measured again.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(card.minimumSizeHint().width(), needed);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(card.width() <= qMax(needed, screen.width()));
    }

    void opensLoadsAndMarksRead()
    {
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        QVERIFY(r);
        // Counted before the card exists, because the card asks for its log without being told to.
        const int from = m_fixture.receivedCount();
        TaskWidget card(nullptr, r->id);
        // No events have run since the card was made, so the read mark is set on opening and does
        // not wait for the reply.
        QVERIFY(isTaskRead(r->id));
        QCOMPARE(card.windowTitle(), QStringLiteral("Заявка - %1").arg(r->id));
        // Exactly one command 11, whose body is nothing but the request's id as int32.
        QTRY_COMPARE(m_fixture.received(from, 11).size(), 1);
        QCOMPARE(m_fixture.received(from, 11).first().body, TaskSessionFixture::int32(r->id));
        QVERIFY(loaded(card));
        QCOMPARE(card.task().state, 300);
        QCOMPARE(card.stateLabel()->text(), QStringLiteral("Принятая"));
        QVERIFY(card.creatorLabel()->text().contains(QStringLiteral("userId=%1'").arg(r->creatorId)));
        QCOMPARE(card.descripWidget()->trmId(), r->trmId);
        QVERIFY(card.logView()->toPlainText().contains(QStringLiteral("Зарегистрирована")));
        // Suspension and cancellation are menu entries only.
        QVERIFY(card.stepActions().contains(500) && card.stepActions().contains(900));
        QVERIFY(!card.stepButtons().contains(500) && !card.stepButtons().contains(900));
        // The two menu-only steps, 500 and 900, are the whole difference between 11 actions and 9
        // buttons.
        QCOMPARE(card.stepActions().size(), 11);
        QCOMPARE(card.stepButtons().size(), 9);
        // demo holds every right: accepting is done, agreeing is next.
        QVERIFY(card.stepButtons().value(300)->isHidden());
        QVERIFY(!card.stepButtons().value(400)->isHidden());

        // A change announced by the server asks again.
        const int again = m_fixture.receivedCount();
        // The push carries no request id, and the open card answers it by sending command 11 once
        // more.
        QVERIFY(m_fixture.push(13));
        QTRY_COMPARE(m_fixture.received(again, 11).size(), 1);
        QVERIFY(loaded(card));
    }

    void logStaysText()
    {
        // With the device silent, the log on the card can only come from the replies pushed below.
        m_fixture.device()->script().silentCommands << 11;
        // Another request than the one the tests before it open: a late
        // reply to their cards would be this card's too.
        const int usedBefore = m_fixture.findRequest(300)->id;
        const StandinTaskDevice::Request* r = nullptr;
        for (const StandinTaskDevice::Request& candidate : m_fixture.device()->requests()) {
            if (candidate.state == 300 && candidate.id != usedBefore) {
                r = &candidate;
                break;
            }
        }
        QVERIFY(r);
        TaskTableRow task = head(*r);
        // Carries a Windows line end, to see how the log breaks the description.
        task.description = QStringLiteral("строка 1\r\nстрока 2");
        TaskWidget card(nullptr, r->id);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const int author = m_fixture.userId(QStringLiteral("ikuznetsov"));
        TaskLogTableRow planned = entry(400, QStringLiteral("выезд"), 1, author);
        planned.planned = QDateTime(QDate(2026, 5, 4), QTime(9, 30));
        const QList<TaskLogTableRow> log{
            entry(2, QStringLiteral("<img src=x> <a href='file:///etc'>etc</a> <link rel=stylesheet href=/dev/zero>"),
                  1, author),
            entry(2, QStringLiteral("секрет"), 2, author),
            entry(300, QStringLiteral("принял"), 2, author),
            planned,
        };
        QVERIFY(m_fixture.push(12, logReply(0, &task, log)));
        QVERIFY(loaded(card));
        // As drawn: the invisible breaks in long runs left out.
        const QString text = ShownRuns::withoutBreaks(card.logView()->toPlainText());
        QVERIFY2(text.contains(QStringLiteral("<img src=x> <a href='file:///etc'>etc</a>")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("<link rel=stylesheet href=/dev/zero>")));
        // The browser counts what its document asks to load; zero means that neither the image nor
        // the style sheet became an element.
        QCOMPARE(card.logView()->resourceRequests(), 0);
        QVERIFY(!card.logView()->toHtml().contains(QStringLiteral("file:///etc\"")));
        // Windows line ends: one break per line, no "\r".
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("строка 1 ?\\nстрока 2"))),
                 qPrintable(text.toUtf8().toPercentEncoding(" ")));
        QVERIFY(!text.contains(QLatin1Char('\r')));
        // The internal marker on an internal comment only.
        QVERIFY(text.contains(QStringLiteral("Комментарий(внутренний) : ")));
        // Two entries have flags of 2, but only the comment, step 2, gets the marker; the one with
        // step 300 does not.
        QCOMPARE(text.count(QStringLiteral("(внутренний)")), 1);
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("Запланированная дата проведения работ: 2026.05.04 09:30 ?\\nвыезд"))));
        // The author's name is a link made by the card itself, so escaping the entry's text must
        // not take it away.
        QVERIFY(card.logView()->toHtml().contains(QStringLiteral("userId=%1").arg(author)));

        // A reply for another request changes nothing.
        const QString before = card.logView()->toHtml();
        TaskTableRow other = task;
        // The id is one off and the state differs, so if the card took this reply, its id, state
        // and log would all change.
        other.id = r->id + 1;
        other.state = 900;
        QVERIFY(m_fixture.push(12, logReply(0, &other, {entry(2, QStringLiteral("чужое"))})));
        // There is no event to wait for when nothing should happen, so the card gets 100 ms to
        // process the push before it is checked.
        QTest::qWait(100);
        QCOMPARE(card.task().id, r->id);
        QCOMPARE(card.task().state, 300);
        QCOMPARE(card.logView()->toHtml(), before);

        // A record cut short: the paragraphs before it stay, the steps are
        // not recomputed.
        TaskTableRow done = task;
        done.state = 750;
        QByteArray torn = logReply(0, &done, {entry(2, QStringLiteral("целый"))});
        // mid(4, 20) skips the reply code and takes the first 20 bytes of a record, too few for a
        // whole one. The body thus holds a request, one good entry and a torn one.
        torn += logReply(0, nullptr, {entry(2, QStringLiteral("обрывок"))}).mid(4, 20);
        // Kept from before the push, since the torn reply also brings a new state, 750, which must
        // not change the buttons.
        const bool closeShown = !card.stepButtons().value(800)->isHidden();
        QVERIFY(m_fixture.push(12, torn));
        QTRY_VERIFY(card.logView()->toPlainText().contains(QStringLiteral("целый")));
        QVERIFY(!card.logView()->toPlainText().contains(QStringLiteral("обрывок")));
        QCOMPARE(!card.stepButtons().value(800)->isHidden(), closeShown);

        // A refusal names no request: a card that waits for nothing passes
        // it over.
        const QString shown = card.logView()->toPlainText();
        // A body of the code alone: with no request in it, the card cannot tell by id whose
        // refusal it is.
        QVERIFY(m_fixture.push(12, TaskSessionFixture::int32(7)));
        QTest::qWait(100);
        QCOMPARE(card.logView()->toPlainText(), shown);
        QVERIFY(TipLabel::shownText(card.statusLabel()) != QStringLiteral("Ошибка 7"));
        // One while its own request waits keeps the log and says so over it.
        m_fixture.device()->script().silentCommands << 11;
        // Now a request of the card's own is open and the silent device leaves it so. The same
        // four bytes are therefore taken as its answer.
        card.reqTaskLog();
        QVERIFY(m_fixture.push(12, TaskSessionFixture::int32(7)));
        QTRY_COMPARE(TipLabel::shownText(card.statusLabel()), QStringLiteral("Ошибка 7"));
        QCOMPARE(card.logView()->toPlainText(), shown);
    }

    // The state stays 600 in all three replies, so only the log entries can move the button for
    // 750. It is hidden while the log has no entry of 700, appears once one arrives, and stays
    // when the next reply comes without it.
    void worksDoneIsSticky()
    {
        m_fixture.device()->script().silentCommands << 11;
        const StandinTaskDevice::Request* r = m_fixture.findRequest(600);
        QVERIFY(r);
        TaskTableRow task = head(*r);
        TaskWidget card(nullptr, r->id);
        QVERIFY(m_fixture.push(12, logReply(0, &task, {entry(600, QString())})));
        QVERIFY(loaded(card));
        QVERIFY(card.stepButtons().value(750)->isHidden());
        QVERIFY(m_fixture.push(12, logReply(0, &task, {entry(700, QStringLiteral("работы"))})));
        // The card is already loaded, so the effect of the second reply is what gets awaited.
        QTRY_VERIFY(card.worksDone());
        QVERIFY(!card.stepButtons().value(750)->isHidden());
        QVERIFY(m_fixture.push(12, logReply(0, &task, {entry(600, QString())})));
        QTest::qWait(100);
        QVERIFY(!card.stepButtons().value(750)->isHidden());
    }

    void terminalCard()
    {
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        QWidget parent;
        {
            auto* card = new TaskWidget(&parent, r->id);
            // A card that has only been constructed offers no terminal; the button is enabled
            // after open() below.
            QVERIFY(!card->trmButton()->isEnabled());
            delete card;
        }
        // Holds what the opener was called with, so the hand-over can be checked without a real
        // terminal card.
        struct Asked
        {
            QWidget* parent = nullptr;
            int id = 0;
            Qt::WindowModality modality = Qt::NonModal;
        } asked;
        // Returning true tells the card that the window was opened.
        WindowOpeners::setOpener(WindowKind::TrmCard, [&asked](QWidget* p, int id, int, Qt::WindowModality m,
                                                              const WindowContext&) {
            asked.parent = p;
            asked.id = id;
            asked.modality = m;
            return true;
        });
        // On the heap, because with WA_DeleteOnClose the card deletes itself; the QPointer turns
        // null when it does.
        auto* card = new TaskWidget(&parent, r->id);
        card->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TaskWidget> guard(card);
        card->open();
        QVERIFY(card->trmButton()->isEnabled());
        QVERIFY(loaded(*card));
        card->trmButton()->click();
        QCOMPARE(asked.id, r->trmId);
        // The new window gets the card's parent and not the card, which is about to close and
        // would take a child window with it.
        QCOMPARE(asked.parent, &parent);
        QCOMPARE(asked.modality, Qt::WindowModal);
        // Deletion on close is deferred to the event loop, so it has to be awaited.
        QTRY_VERIFY(!guard);
    }

    void stepDialogs()
    {
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        TaskWidget card(nullptr, r->id);
        QVERIFY(loaded(card));
        // Step 0 has no dialog, and the caller gets null instead of an empty window.
        QCOMPARE(card.openStepDialog(0, QString()), nullptr);
        // A comment (2) and a cancellation (900) share the plain dialog; assigning, agreeing and
        // suspending have their own.
        const QList<QPair<int, QString>> expected{{2, "TaskStepWidget"},          {200, "TaskAssignWidget"},
                                                  {400, "TaskStepAgreementWidget"}, {500, "TaskStepSuspendWidget"},
                                                  {900, "TaskStepWidget"}};
        for (const auto& pair : expected) {
            QPointer<QDialog> dialog = card.openStepDialog(pair.first, taskActionName(pair.first));
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), pair.second);
            QCOMPARE(dialog->windowTitle(), taskActionName(pair.first));
            QCOMPARE(dialog->parentWidget(), &card);
            dialog->close();
            // Closing must also destroy the dialog. Its parent is the card, so one that was merely
            // hidden would pile up there until the card goes.
            QTRY_VERIFY(!dialog);
        }
    }
};

// As the class is declared in this .cpp, the .moc has to be included after it, or the linker finds
// no meta-object.
QTEST_MAIN(tst_TaskWidget)
#include "tst_taskwidget.moc"
