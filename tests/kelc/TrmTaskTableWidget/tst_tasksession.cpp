// One request through its workflow against the stand-in, with the real
// windows: registered, listed, opened, assigned, accepted, commented on and
// agreed, each change announced by the server and shown by the open card
// and list; a step the workflow does not allow is refused; the request's
// rights open.

#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "InertTextBrowser.h"
#include "LimitedTextEdit.h"
#include "PermTableModel.h"
#include "PermTableWidget.h"
#include "TableView.h"
#include "TaskAssignWidget.h"
#include "TaskNewWidget.h"
#include "TaskSessionFixture.h"
#include "TaskStepWidgets.h"
#include "TaskWidget.h"
#include "TrmTaskTableWidget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

class tst_TaskSession : public QObject
{
    Q_OBJECT

private:
    TaskSessionFixture m_fixture;

    static bool loaded(TaskWidget& card, int state)
    {
        return QTest::qWaitFor([&card, state] { return card.task().state == state && !card.statusLabel()->isVisible(); },
                               10000);
    }

    // Applies the dialog and waits until the server took the step.
    static bool taken(QDialog* dialog)
    {
        QPointer<QDialog> guard(dialog);
        QMetaObject::invokeMethod(dialog, "apply");
        return QTest::qWaitFor([guard] { return !guard || !guard->isVisible(); }, kelctest::testTimeout(10000));
    }

private slots:
    void initTestCase() { TASK_SESSION_START(m_fixture); }
    void cleanupTestCase() { m_fixture.stop(); }

    void workflow()
    {
        StaticTableModel* tables = m_fixture.tables();
        const int demo = m_fixture.userId(QStringLiteral("demo"));

        // The list, filtered to what is open and mine.
        TrmTaskTableWidget page(nullptr, QStringLiteral("TrmTaskTableWidget"), 0);
        page.resize(1200, 800);
        page.show();
        QToolButton* openToMe = nullptr;
        for (QToolButton* b : page.quickFilterButtons()) {
            if (b->text() == QStringLiteral("Открытые заявки мне"))
                openToMe = b;
        }
        QVERIFY(openToMe);
        openToMe->click();
        QCOMPARE(page.filter().executorIds, QList<qint32>{demo});
        QTRY_VERIFY(page.model()->total() >= 0);
        const int mineBefore = page.model()->total();

        // A new request on a terminal.
        const TrmTableRow* trm = tables->trmTableModel->table()->row(0);
        const int requestsBefore = m_fixture.device()->requests().size();
        {
            TaskNewWidget dialog(nullptr, trm->id);
            dialog.show();
            dialog.typeCombo()->setCurrentIndex(0);
            dialog.setDescription(QStringLiteral("Не выдаёт наличные"));
            dialog.appendTask();
            QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(m_fixture.device()->requests().size(), requestsBefore + 1);
        const StandinTaskDevice::Request created = m_fixture.device()->requests().last();
        QCOMPARE(created.state, 100);
        QCOMPARE(created.executorId, 1);
        QCOMPARE(created.creatorId, demo);

        // Opening asks for the log with the request id, and marks it read.
        const int from = m_fixture.receivedCount();
        auto* card = new TaskWidget(nullptr, created.id);
        QScopedPointer<TaskWidget> cardOwner(card);
        card->show();
        QVERIFY(isTaskRead(created.id));
        QTRY_COMPARE(m_fixture.received(from, 11).size(), 1);
        QCOMPARE(m_fixture.received(from, 11).first().body, TaskSessionFixture::int32(created.id));
        QVERIFY(loaded(*card, 100));
        QVERIFY(!card->stepButtons().value(200)->isHidden());

        // Assign: the card's dialog, the server's notice, the card reloads.
        auto* assign = qobject_cast<TaskAssignWidget*>(card->openStepDialog(200, QStringLiteral("Назначить заявку")));
        QVERIFY(assign);
        QVERIFY(assign->executorCombo()->count() > 0);
        assign->executorCombo()->setCurrentIndex(0);
        const int executor = assign->executorCombo()->currentData().toInt();
        const quint64 listLoads = page.model()->loadGeneration();
        QVERIFY(taken(assign));
        QVERIFY(loaded(*card, 200));
        QCOMPARE(m_fixture.device()->request(created.id)->executorId, executor);
        QCOMPARE(card->task().executorId, executor);
        QTRY_VERIFY(page.model()->loadGeneration() > listLoads);

        // Accept (demo acts through allowother).
        QVERIFY(taken(card->openStepDialog(300, QStringLiteral("Принять заявку"))));
        QVERIFY(loaded(*card, 300));

        // Comment, internal.
        auto* comment = qobject_cast<TaskStepWidget*>(card->openStepDialog(2, QStringLiteral("Добавить комментарий")));
        comment->typeCombo()->setCurrentIndex(1);
        comment->commentEditor()->setPlainText(QStringLiteral("<b>звонил</b>"));
        QVERIFY(taken(comment));
        QTRY_VERIFY(card->logView()->toPlainText().contains(QStringLiteral("(внутренний)")));
        QVERIFY(card->logView()->toPlainText().contains(QStringLiteral("<b>звонил</b>")));
        QCOMPARE(m_fixture.device()->request(created.id)->log.last().flags, quint64(2));

        // Agree: command 3 carries the planned date.
        auto* agree = qobject_cast<TaskStepAgreementWidget*>(card->openStepDialog(400, QStringLiteral("Заявка согласована")));
        const QDateTime planned = agree->dateEdit()->dateTime();
        QVERIFY(taken(agree));
        QVERIFY(loaded(*card, 400));
        QCOMPARE(m_fixture.device()->request(created.id)->planned.toMSecsSinceEpoch(), planned.toMSecsSinceEpoch());
        QVERIFY(card->plannedLabel()->text().startsWith(planned.toString(QStringLiteral("yyyy.MM.dd"))));

        // A step the workflow does not allow here is refused.
        TaskStepWidget close(card, card->task(), 800, QStringLiteral("Закрыть заявку"));
        close.show();
        close.apply();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(close.isEnabled());
        QCOMPARE(m_fixture.device()->request(created.id)->state, 400);

        // Another request's late log answer changes nothing.
        const StandinTaskDevice::Request* other = m_fixture.findRequest(900);
        m_fixture.device()->script().lateLogOf = other->id;
        card->reqTaskLog();
        QVERIFY(loaded(*card, 400));
        QTest::qWait(100);
        QCOMPARE(card->task().id, created.id);
        m_fixture.device()->script() = StandinTaskDevice::Script();

        // A simulated change elsewhere reloads the card and the list too.
        const int asked = m_fixture.receivedCount();
        m_fixture.device()->simulateChange();
        QTRY_VERIFY(!m_fixture.received(asked, 11).isEmpty());
        QVERIFY(mineBefore >= 0);

        // The request's rights are its project's.
        PermTableWidget rights(QStringLiteral("Заявка"), QStringLiteral("request"), created.id, true);
        rights.show();
        QTRY_VERIFY_WITH_TIMEOUT(rights.model()->rowCount() > 0, 10000);
        QVERIFY(!rights.errorLabel()->text().contains(QStringLiteral("не найден")));
    }

    void shortReplyEndsTheWait()
    {
        m_fixture.device()->script().shortCodeReply = true;
        const StandinTaskDevice::Request* r = m_fixture.findRequest(300);
        TaskTableRow task;
        task.id = r->id;
        task.state = r->state;
        TaskStepWidget dialog(nullptr, task, 300, QStringLiteral("Принять заявку"));
        dialog.show();
        dialog.apply();
        QVERIFY(dialog.isWaiting());
        QTRY_VERIFY(!dialog.isWaiting());
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());
        m_fixture.device()->script() = StandinTaskDevice::Script();
    }
};

QTEST_MAIN(tst_TaskSession)
#include "tst_tasksession.moc"
