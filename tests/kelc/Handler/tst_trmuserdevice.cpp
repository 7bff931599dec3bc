// Device 20 (users bound to terminals): the client's senders and the reader
// of reply 6, and the stand-in's answers, over loopback in a real session.

#include <QtTest>

#include "CheckIdLists.h"
#include "CommTcpSocket.h"
#include "LoopbackSession.h"
#include "StandinServer.h"
#include "StandinTrmUserDevice.h"
#include "StaticTableModel.h"
#include "StreamTestUtil.h"
#include "TrmUserTableCvdh.h"
#include "WireTestUtil.h"

using wire::hex;
using wire::le32;

namespace {

// The latest device 20 message the client announced through rxBuf.
class LastReply : public MoxHandler
{
public:
    // The whole message, 8-byte header included. It outlives a single test, so an old reply stays
    // here until another device 20 message replaces it or a test clears it; empty means none has
    // come since.
    QByteArray message;
    int count = 0;

    // Sees every change of the receive buffer it is attached to and keeps only whole-header
    // messages whose device byte is 20, so traffic of other devices during login and table loading
    // never overwrites the reply awaited.
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        auto* model = dynamic_cast<MoxFixedBufModel*>(e->model.get());
        // The header takes 8 bytes; a shorter buffer has no device byte at 6 or command byte at 7
        // to read.
        if (e->type != MOX_MODEL_CHANGED || !model || model->buffer().len < 8)
            return;
        // A deep copy, so the stored reply does not depend on what the receive buffer holds later.
        const QByteArray m(model->buffer().constData(), model->buffer().len);
        if (quint8(m.at(6)) == 20) {
            message = m;
            ++count;
        }
    }
    // Gives -1 while there is no message, which matches no command, so a QTRY_COMPARE on it keeps
    // waiting.
    int command() const { return message.size() >= 8 ? quint8(message.at(7)) : -1; }
    QByteArray body() const { return message.mid(8); }
};

// One user as reply 6 carries it: a 4-byte id and two 8-byte masks, 20 bytes in all. Each mask
// goes low word first, so sms 0x300000003 becomes the words 3 and 3.
QByteArray record(qint32 userId, quint64 sms, quint64 email)
{
    return le32(userId) + wire::le64(qint64(sms)) + wire::le64(qint64(email));
}

// Feeds the client's reader directly, with no session. The reader starts at position 0, so the
// body must come without the 8-byte header.
TrmUsersReply::Status readReply(const QByteArray& body, TrmUsersReply* reply)
{
    MoxFixedBuf buf = wire::bufferOf(body);
    MoxIStream in(&buf, 0);
    return TrmUserTableCvdh::readUsersReply(in, reply);
}

} // namespace

// Lets the status be a QTest data column and be fetched with QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(TrmUsersReply::Status)

class TestTrmUserDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void cleanup()
    {
        // Also runs after tests that never logged in, when m_rxBuf is still null or is the buffer
        // of an earlier login.
        m_reply.detach(m_rxBuf);
        m_session.stop();
    }

    void sendersNeedASocket()
    {
        // With no socket set, each sender must report false instead of claiming that the request
        // went out.
        setCommSocket(nullptr);
        QVERIFY(!TrmUserTableCvdh::sendReqTrmsOfUser(12));
        QVERIFY(!TrmUserTableCvdh::sendReqSetTrmsOfUser(12, CheckIdLists()));
        QVERIFY(!TrmUserTableCvdh::sendReqUsersOfTrm(5));
        QVERIFY(!TrmUserTableCvdh::sendReqSetUsersOfTrm(5, CheckIdLists()));
        QVERIFY(!TrmUserTableCvdh::sendReqSetSmsRules(5, {12}, Tetmask()));
        TrmUserTableCvdh handler;
        QCOMPARE(int(handler.devId()), 20);
        QVERIFY(!handler.recvMsg(nullptr));
    }

    // Bodies are little-endian int32 words. Commands 3 and 7 send the owner's id, the removed ids,
    // a 0, the added ids and a closing 0, so the zero after an empty removed list must still be
    // there. Command 9 sends the terminal, the users, a 0 and then the two mask words, low word
    // first.
    void senderBodies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("1 terminals of user 12") << 1 << hex("0c 00 00 00");
        QTest::newRow("3 user 12 -1001 +1002 +1003")
            << 3 << hex("0c 00 00 00 e9 03 00 00 00 00 00 00 ea 03 00 00 eb 03 00 00 00 00 00 00");
        QTest::newRow("5 users of terminal 5") << 5 << hex("05 00 00 00");
        // Nothing removed, users 12 and 15 added: five int32, 20 bytes.
        QTest::newRow("7 terminal 5 +12 +15")
            << 7 << hex("05 00 00 00 00 00 00 00 0c 00 00 00 0f 00 00 00 00 00 00 00");
        QTest::newRow("9 terminal 5 user 12 bit 0")
            << 9 << hex("05 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    }

    void senderBodies()
    {
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        loginAs(QStringLiteral("demo"));
        // A failed check inside loginAs returns only from loginAs, so each caller has to stop by
        // itself.
        if (QTest::currentTestFailed())
            return;
        CheckIdLists lists;
        bool sent = false;
        // The row's command picks the sender; the arguments repeat those named in the row.
        switch (cmd) {
        case 1: sent = TrmUserTableCvdh::sendReqTrmsOfUser(12); break;
        case 3:
            lists.removed = {1001};
            lists.added = {1002, 1003};
            sent = TrmUserTableCvdh::sendReqSetTrmsOfUser(12, lists);
            break;
        case 5: sent = TrmUserTableCvdh::sendReqUsersOfTrm(5); break;
        case 7:
            lists.added = {12, 15};
            sent = TrmUserTableCvdh::sendReqSetUsersOfTrm(5, lists);
            break;
        case 9: sent = TrmUserTableCvdh::sendReqSetSmsRules(5, {12}, Tetmask(1, 0)); break;
        }
        QVERIFY(sent);
        // Sending is asynchronous: true from the sender does not mean that the server has the
        // message yet.
        QTRY_COMPARE(m_session.server->receivedCount(20, quint8(cmd)), 1);
        QCOMPARE(m_session.server->lastReceived(20, quint8(cmd)).body.toHex(' '), body.toHex(' '));
        // Every request is answered with the next command.
        QTRY_COMPARE(m_reply.command(), cmd + 1);
    }

    // The first word decides: non-zero is an error, with the terminal optional; zero needs a
    // terminal after it. Records follow in steps of 20 bytes, so the cut row, 8 + 20 + 19 = 47
    // bytes, ends inside its second record: the terminal is kept, the users are not. In the last
    // row the mask words would read as the ids 15, 15, 34 and 17.
    void usersReplyReader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<TrmUsersReply::Status>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("trmId");
        QTest::addColumn<QList<int>>("ids");

        QTest::newRow("no binding: 8 bytes") << le32(0) + le32(5) << TrmUsersReply::Whole << 0 << 5 << QList<int>();
        QTest::newRow("two users: 48 bytes")
            << le32(0) + le32(5) + record(12, 1, 0) + record(15, 0, 0x80000) << TrmUsersReply::Whole << 0 << 5
            << QList<int>{12, 15};
        QTest::newRow("error alone") << le32(7) << TrmUsersReply::Error << 7 << 0 << QList<int>();
        QTest::newRow("error with terminal") << le32(7) + le32(5) << TrmUsersReply::Error << 7 << 5 << QList<int>();
        QTest::newRow("no terminal") << le32(0) << TrmUsersReply::NoTrm << 0 << 0 << QList<int>();
        QTest::newRow("under a word") << hex("00 00 00") << TrmUsersReply::Short << 0 << 0 << QList<int>();
        // A record one byte short drops the whole reply, also its whole first record.
        QTest::newRow("record cut short")
            << le32(0) + le32(5) + record(12, 1, 0) + record(15, 0, 0).left(19) << TrmUsersReply::Cut << 0 << 5
            << QList<int>();
        // Every int32 read as an id would make users of the mask words.
        QTest::newRow("masks are no users")
            << le32(0) + le32(5) + record(12, 0x0000000F0000000Full, 0x1100000022ull) << TrmUsersReply::Whole << 0 << 5
            << QList<int>{12};
    }

    void usersReplyReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(TrmUsersReply::Status, status);
        QFETCH(int, error);
        QFETCH(int, trmId);
        QFETCH(QList<int>, ids);
        // A fresh reply for each row: the zeros expected for absent fields are its initial values.
        TrmUsersReply reply;
        QCOMPARE(readReply(body, &reply), status);
        QCOMPARE(reply.error, error);
        QCOMPARE(reply.trmId, trmId);
        QCOMPARE(reply.userIds(), ids);
    }

    // Checks that the two words of a mask are not swapped: 0x300000003 gives Tetmask(3, 3), while
    // 0x80000 fits the low word and gives Tetmask(0x80000, 0).
    void twoUserMasksKeepTheirWords()
    {
        TrmUsersReply reply;
        QCOMPARE(readReply(le32(0) + le32(5) + record(12, 1, 0) + record(15, 0x300000003ull, 0x80000), &reply),
                 TrmUsersReply::Whole);
        QCOMPARE(reply.users.size(), 2);
        QCOMPARE(reply.users.at(0).sms, Tetmask(1, 0));
        QCOMPARE(reply.users.at(0).email, Tetmask());
        QCOMPARE(reply.users.at(1).sms, Tetmask(3, 3));
        QCOMPARE(reply.users.at(1).email, Tetmask(0x80000, 0));
        QCOMPARE(reply.users.at(0).sms.toString(), Tetmask::bitName(0));
        QVERIFY(!reply.users.at(1).email.toString().isEmpty());
    }

    // Each terminal starts bound to its bank's specialists and at least one
    // engineer, all people (ids from 10).
    void standinBindsPeople()
    {
        loginAs(QStringLiteral("demo"));
        if (QTest::currentTestFailed())
            return;
        const TrmTableRow* trm = tables()->trmTableModel->table()->row(0);
        QVERIFY(trm);
        QVERIFY(TrmUserTableCvdh::sendReqUsersOfTrm(trm->id));
        QTRY_COMPARE(m_reply.command(), 6);
        TrmUsersReply reply;
        QCOMPARE(readReply(m_reply.body(), &reply), TrmUsersReply::Whole);
        // The length must come out exactly, so no bytes are left over after the last record.
        QCOMPARE(m_reply.body().size(), 8 + 20 * reply.users.size());
        QCOMPARE(reply.trmId, trm->id);
        QVERIFY(!reply.users.isEmpty());
        for (const TrmUserBinding& user : reply.users) {
            QVERIFY(user.userId >= 10);
            QVERIFY(tables()->userTableModel->table()->rowById(user.userId));
        }
        // The other direction: every matching user of the terminal's orgId must be in the reply,
        // not just some of them.
        for (const UserTableRow* user : tables()->userTableModel->table()->rows()) {
            if (user->extraInt == 12 && user->orgId == trm->orgId)
                QVERIFY2(reply.userIds().contains(user->id), qPrintable(user->login));
        }

        // An unknown terminal: the error alone.
        m_reply.message.clear();
        // The message is cleared first because the previous reply was a 6 too; otherwise the wait
        // would end at once on the old one.
        QVERIFY(TrmUserTableCvdh::sendReqUsersOfTrm(99999999));
        QTRY_COMPARE(m_reply.command(), 6);
        QCOMPARE(m_reply.body().toHex(' '), le32(2).toHex(' '));
    }

    // Takes one terminal through removal, adding and a rule change, reading it back in between.
    // Neighbouring replies always differ in command (8, 6, 8, 10, 6, 2, 8), so each wait can only
    // end on the new reply; a step that repeats a command would have to clear the message first.
    void standinChangesBindings()
    {
        loginAs(QStringLiteral("demo"));
        if (QTest::currentTestFailed())
            return;
        const int trmId = tables()->trmTableModel->table()->row(1)->id;
        StandinTrmUserDevice* device = StandinTrmUserDevice::of(m_session.server.data());
        CheckIdLists lists;
        for (const StandinTrmUserDevice::Binding& b : device->bindings(trmId))
            lists.removed.append(b.userId);
        // With nothing bound at the start, the removal would prove nothing.
        QVERIFY(!lists.removed.isEmpty());
        QVERIFY(TrmUserTableCvdh::sendReqSetUsersOfTrm(trmId, lists));
        QTRY_COMPARE(m_reply.command(), 8);
        QCOMPARE(m_reply.body(), le32(0));

        // No one bound: error 0 and the terminal, 8 bytes.
        QVERIFY(TrmUserTableCvdh::sendReqUsersOfTrm(trmId));
        QTRY_COMPARE(m_reply.command(), 6);
        QCOMPARE(m_reply.body().toHex(' '), (le32(0) + le32(trmId)).toHex(' '));

        // Starts from empty lists, or the ids removed before would be sent again.
        lists = CheckIdLists();
        lists.added = {12, 15};
        QVERIFY(TrmUserTableCvdh::sendReqSetUsersOfTrm(trmId, lists));
        QTRY_COMPARE(m_reply.command(), 8);
        // Only user 15 is named, so user 12 must keep zero masks in the reading below.
        QVERIFY(TrmUserTableCvdh::sendReqSetSmsRules(trmId, {15}, Tetmask(5, 0)));
        QTRY_COMPARE(m_reply.command(), 10);
        QCOMPARE(m_reply.body(), le32(0));
        QVERIFY(TrmUserTableCvdh::sendReqUsersOfTrm(trmId));
        QTRY_COMPARE(m_reply.command(), 6);
        QCOMPARE(m_reply.body().toHex(' '),
                 (le32(0) + le32(trmId) + record(12, 0, 0) + record(15, 5, 0)).toHex(' '));

        // The terminals of user 15 now include this one.
        QVERIFY(TrmUserTableCvdh::sendReqTrmsOfUser(15));
        QTRY_COMPARE(m_reply.command(), 2);
        QVERIFY(m_reply.body().startsWith(le32(0) + le32(15)));
        QVERIFY(m_reply.body().mid(8).contains(le32(trmId)));

        // System accounts are never bound.
        lists.added = {5};
        QVERIFY(TrmUserTableCvdh::sendReqSetUsersOfTrm(trmId, lists));
        QTRY_COMPARE(m_reply.command(), 8);
        QCOMPARE(m_reply.body(), le32(5));
    }

    // Changes take cfgEdit or trmEdit; a dispatcher has neither.
    void standinRefusesWithoutRights()
    {
        loginAs(QStringLiteral("asmirnova"));
        if (QTest::currentTestFailed())
            return;
        const int trmId = tables()->trmTableModel->table()->row(0)->id;
        CheckIdLists lists;
        lists.added = {12};
        QVERIFY(TrmUserTableCvdh::sendReqSetUsersOfTrm(trmId, lists));
        QTRY_COMPARE(m_reply.command(), 8);
        QCOMPARE(m_reply.body(), le32(3));
        QVERIFY(TrmUserTableCvdh::sendReqSetSmsRules(trmId, {12}, Tetmask(1, 0)));
        QTRY_COMPARE(m_reply.command(), 10);
        QCOMPARE(m_reply.body(), le32(3));
        // The same list now holds terminal ids, since command 3 binds terminals to a user.
        QVERIFY(TrmUserTableCvdh::sendReqSetTrmsOfUser(12, lists));
        QTRY_COMPARE(m_reply.command(), 4);
        QCOMPARE(m_reply.body(), le32(3));
        // Reading is for everybody.
        QVERIFY(TrmUserTableCvdh::sendReqUsersOfTrm(trmId));
        QTRY_COMPARE(m_reply.command(), 6);
        QVERIFY(m_reply.body().startsWith(le32(0) + le32(trmId)));
    }

private:
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }

    // Starts a new session and listens before logging in, so no device 20 reply is missed.
    // Clearing the message keeps an earlier test's reply from satisfying a wait.
    void loginAs(const QString& login)
    {
        LOOPBACK_START(m_session);
        m_rxBuf = m_session.comm()->rxBuf;
        m_reply.message.clear();
        m_reply.attach(m_rxBuf);
        m_session.login(login, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        // The tables arrive separately from the login state. Tests take terminal rows 0 and 1,
        // hence more than one row, and look users up.
        QTRY_VERIFY_WITH_TIMEOUT(tables()->trmTableModel->table()->size() > 1
                                     && tables()->userTableModel->table()->size() > 0,
                                 20000);
    }

    LoopbackSession m_session;
    // Kept so that cleanup detaches from the very buffer loginAs attached to.
    MoxModelPtr m_rxBuf;
    LastReply m_reply;
};

// The class has Q_OBJECT in a source file, so its moc output must be included after the class.
QTEST_MAIN(TestTrmUserDevice)
#include "tst_trmuserdevice.moc"
