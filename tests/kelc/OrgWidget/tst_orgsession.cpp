#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolTip>

#include "CommTcpSocket.h"
#include "ContractEditWidget.h"
#include "DictionaryTestUtil.h"
#include "LiabilityCvdh.h"
#include "LiabilityEditWidget.h"
#include "LiabilityViewModel.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "OrgEditWidget.h"
#include "OrgTableCvdh.h"
#include "OrgViewModel.h"
#include "ReplyWaiter.h"
#include "StandinAccountDevices.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinServer.h"
#include "StandinTrmTableDevice.h"
#include "StreamTestUtil.h"
#include "TrmTable.h"

using namespace DictionaryTest;

namespace {

// Looks a row up by the id shown in column 0, so that tests do not depend on the order of the
// list. Returns -1 if no row has it; a cell that is not a number reads as 0.
int rowOfId(const QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return row;
    }
    return -1;
}

// Keeps the body of every message of one device and command that reaches
// the receive buffer.
class ReplyRecorder : public MoxHandler
{
public:
    // Listening starts with construction, so a recorder has to exist before the request whose
    // answer it should catch.
    ReplyRecorder(CommClientModel* comm, quint8 dev, quint8 cmd) : m_rxBuf(comm->rxBuf), m_dev(dev), m_cmd(cmd)
    {
        attach(m_rxBuf);
    }
    // Recorders live on a test's stack and end before the client model does; without detaching,
    // the buffer would go on notifying a destroyed object.
    ~ReplyRecorder() override { detach(m_rxBuf); }

    QList<QByteArray> bodies;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        // The handler sees a change of the buffer, not a message, so it first makes sure that the
        // event is for this buffer and then reads device and command from the head.
        auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
        if (event->model != m_rxBuf || !buf)
            return;
        RxCommMsg msg(&buf->buffer());
        // The body begins after the eight-byte head. This QByteArray constructor copies the bytes,
        // so a recorded body stays as it was when the next message fills the buffer.
        if (msg.devId() == m_dev && msg.msgId() == m_cmd)
            bodies.append(QByteArray(buf->buffer().constData() + 8, buf->buffer().len - 8));
    }

private:
    MoxModelPtr m_rxBuf;
    quint8 m_dev;
    quint8 m_cmd;
};

} // namespace

// Organisations, contracts and terms against the stand-in over loopback:
// the real client handler, table pushes, rights, scripted answers and a
// new login after a drop.
class TestOrgSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        QToolTip::hideText();
        // The client is stopped while the server still exists, and the rights are set back to zero
        // afterwards, so that the next test does not begin with those of the last user.
        m_session.stopClient();
        m_session.server.reset();
        setRights(0, 0);
        m_session.clearSettings();
    }

    // These helpers look their object up anew at each call, because the server is replaced between
    // tests and a kept pointer would dangle. They return values, so Qt Test does not run them as
    // tests.
    StaticTableModel* tableSet() { return tables(m_session.root.data()); }
    OrgTable* orgs() { return tableSet()->orgTableModel->table(); }
    ContractTable* contracts() { return tableSet()->contractTableModel->table(); }
    LiabilityTable* terms() { return tableSet()->liabilityTableModel->table(); }
    StandinAccountDevice* orgDevice() { return dynamic_cast<StandinAccountDevice*>(m_session.server->device(9)); }
    StandinLiabilityDevice* termDevice()
    {
        return dynamic_cast<StandinLiabilityDevice*>(m_session.server->device(17));
    }

    // A successful login comes before the replicated tables, so the helper also waits for the 6
    // organisations and at least 11 terms that the tests build on. A timeout returns from this
    // helper only, and the calling test goes on.
    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(orgs()->size(), 6, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(terms()->size() >= 11, 10000);
    }

    // The server's terminals of a term.
    QList<int> boundTerminals(int termId)
    {
        QList<int> ids;
        QVector<StandinSchema::Values> rows;
        standinTableValues(&m_session.server->data(), QByteArrayLiteral("Trm"), &rows);
        // The column is found by its name in the schema, so it does not depend on the order of the
        // fields; the id is taken from column 0.
        const int liability =
            StandinSchema::fieldIndex(*StandinSchema::find(QByteArrayLiteral("Trm")), QStringLiteral("liabilityId"));
        for (const StandinSchema::Values& row : rows) {
            if (row.at(liability).toInt() == termId)
                ids.append(row.at(0).toInt());
        }
        return ids;
    }

    // An organisation with its templates, its contract and its term, all
    // through the dialogs, each shown by its page's model.
    void organisationContractAndTerm()
    {
        // The model is created before the login, while there is nothing to show, so it must fill
        // itself when the data arrives.
        OrgViewModel list;
        login(QStringLiteral("demo"));
        // The list is asked for once the replicated table arrives.
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 6, 10000);
        const int first = rowOfId(&list, 1);
        QCOMPARE(list.index(first, 2).data().toString(), QStringLiteral("Демидов Олег Павлович"));
        QCOMPARE(list.index(first, 0).data(Qt::UserRole).toULongLong(), 32ULL);

        // The service company's stored template: subject, CR LF, text.
        OrgEditWidget company(nullptr, 1, OrgEditWidget::EditMode);
        QCOMPARE(company.newTaskSubjectField()->text(), QStringLiteral("Заявка №{task} принята"));
        QVERIFY(company.newTaskTextField()->toPlainText().startsWith(QStringLiteral("Здравствуйте!")));

        OrgEditWidget add(nullptr, 0, OrgEditWidget::AddMode);
        add.nameField()->setText(QStringLiteral("ООО «Тестовый банк»"));
        add.phoneField()->setText(QStringLiteral("+7 (495) 000-00-00"));
        add.newTaskSubjectField()->setText(QStringLiteral("Новая заявка"));
        add.newTaskTextField()->setPlainText(QStringLiteral("Строка 1\nСтрока 2"));
        add.taskStateSmsField()->setPlainText(QStringLiteral("Статус изменился"));
        add.request();
        // The accepted dialog and the seventh row are two separate events: the first comes from
        // the answer code, the second from the table push.
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(orgs()->size(), 7, 10000);
        const OrgTableRow* created = orgs()->rows().last();
        // The id is copied out because created points into the replicated table, which later
        // pushes may change, and the id is needed to the end of the test.
        const int orgId = created->id;
        // Subject and text are joined with a line feed. The line feed inside the text does no
        // harm, because a template is split at the first one only.
        QCOMPARE(created->newTaskEmail, QStringLiteral("Новая заявка\nСтрока 1\nСтрока 2"));
        // The state template was left untouched in the dialog, and an empty subject and an empty
        // text still join to a single line feed.
        QCOMPARE(created->taskStateEmail, QStringLiteral("\n"));
        QCOMPARE(created->taskStateSms, QStringLiteral("Статус изменился"));
        // The table's push asks for the list again: the creator is there.
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 7, 10000);
        const int row = rowOfId(&list, orgId);
        QCOMPARE(list.index(row, 2).data().toString(), QStringLiteral("Демидов Олег Павлович"));
        QCOMPARE(list.index(row, 0).data(Qt::UserRole).toULongLong(), 32ULL);

        ContractEditWidget contract(nullptr, 0, orgId);
        // The organisation was given to the constructor, so the user cannot move the new contract
        // to another one.
        QVERIFY(!contract.orgField()->isEnabled());
        contract.numberField()->setText(QStringLiteral("ТБ-2026/001"));
        contract.noteField()->setPlainText(QStringLiteral("<b>без разметки</b>"));
        contract.request();
        QTRY_COMPARE_WITH_TIMEOUT(contract.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(contracts()->size(), 7, 10000);
        const ContractTableRow* storedContract = contracts()->rows().last();
        QCOMPARE(storedContract->orgId, orgId);
        // The note has to come back character by character, tags included: it is plain text and
        // must not be read as markup on the way.
        QCOMPARE(storedContract->note, QStringLiteral("<b>без разметки</b>"));

        LiabilityViewModel termsOfOrg(orgId);
        QCOMPARE(termsOfOrg.rowCount(), 0);
        LiabilityEditWidget term(nullptr, 0, orgId);
        // The organisation is new, so the contract added above is the only one that can be
        // offered; the other six belong to organisations that existed before.
        QCOMPARE(term.contractField()->count(), 1);
        term.contractField()->setCurrentIndex(0);
        term.typeField()->setCurrentIndex(0);
        term.weekDaysField()->setValue(5);
        term.serviceFromField()->setValue(9);
        term.serviceToField()->setValue(18);
        term.request();
        QTRY_COMPARE_WITH_TIMEOUT(term.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(termsOfOrg.rowCount(), 1, 10000);
        QCOMPARE(termsOfOrg.index(0, 2).data().toString(), QStringLiteral("ТБ-2026/001"));
        // The two fields 9 and 18 are shown as one cell, the same text that the term sorting
        // compares.
        QCOMPARE(termsOfOrg.index(0, 5).data().toString(), QStringLiteral("9-18"));
    }

    // The terminals a term covers: read, rebound, told to every client.
    void terminalsOfTerm()
    {
        login(QStringLiteral("demo"));
        CommClientModel* comm = m_session.comm();
        const QList<int> before = boundTerminals(1);
        QVERIFY(before.size() >= 2);

        ReplyRecorder covered(comm, 17, 8);
        QVERIFY(LiabilityCvdh::sendReqTrmsOfLiability(1));
        QTRY_COMPARE_WITH_TIMEOUT(covered.bodies.size(), 1, 10000);
        wire::Reader reader(covered.bodies.first());
        QList<int> ids;
        QVERIFY(LiabilityCvdh::readTrmsOfLiability(reader.in, 1, &ids));
        // Comparing lists also compares their order, so the answer must name the terminals in the
        // order of the server's rows.
        QCOMPARE(ids, before);

        // A terminal of the term's organisation (through contract 1) that
        // another term covers moves here; the first one leaves.
        const QList<int> other = boundTerminals(2);
        QVERIFY(!other.isEmpty());
        // The lists are filled by hand as a loaded dialog would hold them: ids is the state the
        // server told, and uncheck() and check() record one removal and one addition against it.
        CheckIdLists lists;
        lists.off = false;
        lists.ids = before;
        lists.uncheck(before.first());
        lists.check(other.first());

        ReplyWaiter waiter;
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        // wait() takes the sender's result first, then the device and the commands that count as
        // the answer, here 17/10. The spy is set up beforehand so that the reply is counted.
        waiter.wait(LiabilityCvdh::sendReqSetTrmsOfLiability(1, lists), 17, {10});
        QTRY_COMPARE_WITH_TIMEOUT(replied.count(), 1, 10000);
        QCOMPARE(replied.first().first().toInt(), 0);
        // Told as a terminal edit: the client's terminals follow.
        TrmTable* terminals = tableSet()->trmTableModel->table();
        // The row is looked up again at each poll, because a push may change the table. A terminal
        // that is not there gives -1, which keeps it apart from 0, the value of a terminal bound
        // to no term.
        const auto termOf = [terminals](int trmId) {
            const TrmTableRow* row = terminals->rowById(trmId);
            return row ? row->liabilityId : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(termOf(other.first()), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(termOf(before.first()), 0, 10000);
        const QList<int> after = boundTerminals(1);
        QVERIFY(!after.contains(before.first()));
        QVERIFY(after.contains(other.first()));

        // A terminal of another organisation is refused; nothing changes.
        const QList<int> foreign = boundTerminals(3);
        QVERIFY(!foreign.isEmpty());
        // Nothing is removed here, so the foreign terminal alone decides the answer. The waiter
        // and its spy are used a second time, hence the expected count of 2.
        CheckIdLists wrong;
        wrong.off = false;
        wrong.check(foreign.first());
        waiter.wait(LiabilityCvdh::sendReqSetTrmsOfLiability(1, wrong), 17, {10});
        QTRY_COMPARE_WITH_TIMEOUT(replied.count(), 2, 10000);
        QCOMPARE(replied.last().first().toInt(), 5);
        QCOMPARE(boundTerminals(1), after);
    }

    // Bodies of 17/9 that are not exactly a term and two ended lists, and a
    // user without the right, change nothing.
    void refusedTermBindings_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QList<int>>("words");
        QTest::addColumn<int>("trailing");
        QTest::addColumn<int>("code");

        // The body is a term id, the removed ids, 0, the added ids, 0. {1, 1001} has no end mark
        // at all and {1, 0} closes just the first list, while {1, 0, 999999, 0} is well formed and
        // fails because of the terminal it adds.
        QTest::newRow("no list ends") << "demo" << QList<int>{1, 1001} << 0 << 5;
        QTest::newRow("one list ends") << "demo" << QList<int>{1, 0} << 0 << 5;
        QTest::newRow("bytes after the lists") << "demo" << QList<int>{1, 0, 0} << 2 << 5;
        QTest::newRow("unknown term") << "demo" << QList<int>{999, 0, 0} << 0 << 5;
        QTest::newRow("unknown terminal") << "demo" << QList<int>{1, 0, 999999, 0} << 0 << 5;
        // The body is valid and asks for no change, so code 3 can come only from the user's
        // rights, not from the contents.
        QTest::newRow("no right") << "ikuznetsov" << QList<int>{1, 0, 0} << 0 << 3;
    }

    void refusedTermBindings()
    {
        QFETCH(QString, user);
        QFETCH(QList<int>, words);
        QFETCH(int, trailing);
        QFETCH(int, code);
        login(user);
        const QList<int> before = boundTerminals(1);
        ReplyWaiter waiter;
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        // The message is written word by word because the regular sender closes both lists and so
        // could not produce these bodies. beginCommRequest() hands out the message to fill, and
        // sendCommRequest() sends it.
        TxCommMsg* msg = beginCommRequest(17, LiabilityCvdh::ReqSetTrmsOfLiability);
        QVERIFY(msg);
        for (int word : words)
            msg->writeInt32(word);
        for (int i = 0; i < trailing; ++i)
            msg->writeInt8(quint8(0));
        waiter.wait(sendCommRequest(), 17, {LiabilityCvdh::ResSetTrmsOfLiability});
        QTRY_COMPARE_WITH_TIMEOUT(replied.count(), 1, 10000);
        QCOMPARE(replied.first().first().toInt(), code);
        QCOMPARE(boundTerminals(1), before);
    }

    // Scripted answers of the term device: another term, stray bytes.
    void scriptedTerminalAnswers_data()
    {
        QTest::addColumn<bool>("foreignId");
        QTest::addColumn<int>("stray");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as it is") << false << 0 << true;
        QTest::newRow("another term") << true << 0 << false;
        QTest::newRow("two stray bytes") << false << 2 << false;
    }

    void scriptedTerminalAnswers()
    {
        QFETCH(bool, foreignId);
        QFETCH(int, stray);
        QFETCH(bool, taken);
        login(QStringLiteral("demo"));
        StandinReplyScript script;
        script.foreignId = foreignId;
        script.strayBytes = stray;
        // The script is set after login() and before the request, so that it shapes exactly the
        // answer this test asks for.
        termDevice()->setTrmsScript(LiabilityCvdh::ReqTrmsOfLiability, script);
        ReplyRecorder covered(m_session.comm(), 17, 8);
        QVERIFY(LiabilityCvdh::sendReqTrmsOfLiability(1));
        // The recorder also keeps a malformed body, since it checks device and command alone.
        // Waiting for it separates "an answer came and was rejected" from "no answer came".
        QTRY_COMPARE_WITH_TIMEOUT(covered.bodies.size(), 1, 10000);
        wire::Reader reader(covered.bodies.first());
        QList<int> ids;
        QCOMPARE(LiabilityCvdh::readTrmsOfLiability(reader.in, 1, &ids), taken);
    }

    // What users without the rights are refused, and the rights words the
    // list gives them.
    void refusals()
    {
        OrgViewModel list;
        login(QStringLiteral("asmirnova"));
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 6, 10000);
        // The dispatcher created organisation 3 and owns it; the rest she reads.
        QCOMPARE(list.index(rowOfId(&list, 3), 0).data(Qt::UserRole).toULongLong(), 32ULL);
        QCOMPARE(list.index(rowOfId(&list, 3), 2).data().toString(), QStringLiteral("Смирнова Анна Викторовна"));
        QCOMPARE(list.index(rowOfId(&list, 2), 0).data(Qt::UserRole).toULongLong(), 2ULL);

        // The same user is refused organisation 2 further down, so it is the right on the single
        // row that decides, not a right over the whole table.
        OrgEditWidget mine(nullptr, 3, OrgEditWidget::EditMode);
        mine.phoneField()->setText(QStringLiteral("+7 (846) 270-33-06"));
        mine.request();
        QTRY_COMPARE_WITH_TIMEOUT(mine.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(orgs()->rowById(3)->phone, QStringLiteral("+7 (846) 270-33-06"), 10000);

        // The checks inside return from the lambda only; a failure marks the test but the next
        // dialog is still tried.
        const auto refused = [](DictionaryEditDialog& dialog) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.request();
            QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
            QVERIFY(dialog.isVisible());
            // The next dialog expects the same text, so a tip left standing would satisfy its
            // check before its own answer had come.
            QToolTip::hideText();
        };
        OrgEditWidget other(nullptr, 2, OrgEditWidget::EditMode);
        refused(other);
        OrgEditWidget add(nullptr, 0, OrgEditWidget::AddMode);
        add.nameField()->setText(QStringLiteral("Новая"));
        refused(add);
        ContractEditWidget contract(nullptr, 0, 2);
        contract.numberField()->setText(QStringLiteral("X-1"));
        refused(contract);
        LiabilityEditWidget term(nullptr, 1, 0);
        refused(term);
        // The refused contract must not have reached the table, so the count is still the one from
        // the login.
        QCOMPARE(contracts()->size(), 6);
    }

    // A refused list keeps the page as it was and says the code; a list
    // with odd elements is read as far as it goes; a fixed code and silence
    // reach the dialog.
    void scriptedOrgAnswers()
    {
        OrgViewModel list;
        login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 6, 10000);

        StandinAccountDevice::Script script;
        script.listJson = R"({"status": 3001, "data": []})";
        orgDevice()->setScript(script);
        // The message has to be announced before the refresh that causes it; Qt Test also fails
        // the test if it never appears.
        QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        list.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(int(list.load()->state()), int(ListLoad::Refused), 10000);
        QCOMPARE(list.load()->error(), 3001);
        QCOMPARE(list.rowCount(), 6);

        // Three elements give two rows: the bare 7 is no object and is skipped, while {"id": 4} is
        // kept although it has nothing but an id. Its name is then empty and its rights are 0.
        script.listJson = R"({"status": 0, "data": [7, {"id": 2, "name": "Банк"}, {"id": 4}]})";
        orgDevice()->setScript(script);
        // The request is sent past the view model, without refresh(), so the model must also take
        // a list it did not ask for itself.
        QVERIFY(OrgTableCvdh::sendReqList());
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 2, 10000);
        QCOMPARE(list.index(1, 1).data().toString(), QString());
        QVERIFY(!list.index(1, 0).data(Qt::UserRole).toULongLong());

        // A new script also clears the list text set above, so the fixed code below is not mixed
        // with the earlier scripted answer.
        script = StandinAccountDevice::Script();
        script.kind = StandinAccountDevice::Script::FixedCode;
        script.code = 261;
        orgDevice()->setScript(script);
        OrgEditWidget edit(nullptr, 2, OrgEditWidget::EditMode);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 261"), 10000);

        script.kind = StandinAccountDevice::Script::Silent;
        orgDevice()->setScript(script);
        // The client's receive timeout is shortened before the request, so that the silence is
        // noticed after 300 and not after the usual time.
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        QToolTip::hideText();
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Error code: 2"), 10000);
        QVERIFY(!edit.waiter()->isWaiting());
        QVERIFY(edit.isVisible());
    }

    // After a drop, a new login as another user brings that user's rights.
    void reloginAsAnotherUser()
    {
        OrgViewModel list;
        login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 6, 10000);
        QCOMPARE(list.index(rowOfId(&list, 2), 0).data(Qt::UserRole).toULongLong(), 32ULL);

        m_session.server->connections().first()->close(QStringLiteral("test"));
        // The login state must be seen to go before the next login(). That helper first waits for
        // the success state, and the one left from the first user would satisfy it at once.
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(QStringLiteral("asmirnova"));
        // The view model is the one made before the first login: its rights word for organisation
        // 2 must change from 32 to 2 without the model being rebuilt.
        QTRY_COMPARE_WITH_TIMEOUT(list.index(rowOfId(&list, 2), 0).data(Qt::UserRole).toULongLong(), 2ULL, 10000);

        // The same user may edit organisation 3, so the accepted request shows that the new
        // connection works and carries the second user's rights.
        OrgEditWidget edit(nullptr, 3, OrgEditWidget::EditMode);
        edit.siteField()->setText(QStringLiteral("www.volzhcredit.example"));
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
    }

private:
    LoopbackSession m_session;
};

QTEST_MAIN(TestOrgSession)
#include "tst_orgsession.moc"
