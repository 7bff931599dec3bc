#include <QtTest>

#include "CityTableCvdh.h"
#include "CommTcpSocket.h"
#include "DictionaryTestUtil.h"
#include "JobTableCvdh.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TestApplication.h"
#include "WireTestUtil.h"

using namespace DictionaryTest;
using namespace wire;

// The senders of the dictionary devices and the reply waiter they are read
// with.
class TestDictionaryProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
    }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
    }

    // The link is closed while the root model still exists, and the settings are cleared so that
    // no test sees another's values.
    void cleanup()
    {
        m_link.close();
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    // A socket connected to a stand-in that answers without a login.
    void connectSocket() { QVERIFY(m_link.connect()); }

    // Reads the last message from the socket's own transmit buffer, header included. It needs a
    // connected socket, so connectSocket() comes first.
    QByteArray lastSent() const
    {
        const MoxFixedBuf* buf = m_link.socket->txMsg()->buf();
        return QByteArray(buf->constData(), buf->len);
    }

    // Byte 1 is the length of the whole message, byte 6 the device and byte 7 the command; the
    // body starts at byte 8. In the first row 0x1a is 26: 8 bytes of header, 4 each for id, region
    // and name length, and 6 for the three letters of the name. Device 0x18 is 24, the cities, and
    // 0x0d is 13, the job titles.
    void requestBytes_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("wire");

        QTest::newRow("add the city Уфа in region 3")
            << 0 << hex("fe 1a 00 00 00 00 18 01 00 00 00 00 03 00 00 00 06 00 00 00 23 04 44 04 30 04");
        QTest::newRow("edit city 7") << 1 << hex("fe 1a 00 00 00 00 18 03 07 00 00 00 03 00 00 00 06 00 00 00 23 04 44 04 30 04");
        // A delete has only the id as its body, so the length is 8 + 4 = 12, or 0x0c.
        QTest::newRow("delete city 7") << 2 << hex("fe 0c 00 00 00 00 18 05 07 00 00 00");
        // Job titles have no region: after the id comes the name length, 0x0e or 14 bytes for
        // seven letters.
        QTest::newRow("add the job title Инженер")
            << 3 << hex("fe 1e 00 00 00 00 0d 01 00 00 00 00 0e 00 00 00 18 04 3d 04 36 04 35 04 3d 04 35 04 40 04");
        QTest::newRow("edit job title 12") << 4 << hex("fe 12 00 00 00 00 0d 03 0c 00 00 00 02 00 00 00 41 00");
        QTest::newRow("delete job title 12") << 5 << hex("fe 0c 00 00 00 00 0d 05 0c 00 00 00");
    }

    void requestBytes()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, wire);
        connectSocket();

        // The same row, with id 7, is used for add and edit, so the zero id in the first expected
        // message shows that the sender replaced it.
        CityTableRow city;
        city.id = 7;
        city.region = 3;
        city.name = QStringLiteral("Уфа");
        JobTableRow job;
        job.id = 12;
        // Stays false for a request number that the switch does not know, so such a data row
        // fails.
        bool sent = false;
        switch (request) {
        case 0:
            sent = CityTableCvdh::sendReqAdd(city);   // the id is never sent on add
            break;
        case 1:
            sent = CityTableCvdh::sendReqEdit(city);
            break;
        case 2:
            sent = CityTableCvdh::sendReqDelete(7);
            break;
        case 3:
            job.name = QStringLiteral("Инженер");
            sent = JobTableCvdh::sendReqAdd(job);
            break;
        case 4:
            job.name = QStringLiteral("A");
            sent = JobTableCvdh::sendReqEdit(job);
            break;
        case 5:
            sent = JobTableCvdh::sendReqDelete(12);
            break;
        }
        QVERIFY(sent);
        QCOMPARE(lastSent().toHex(' '), wire.toHex(' '));
        // The server takes the message in through the event loop, so its arrival is polled for.
        // Exactly one message may arrive.
        QTRY_COMPARE(m_link.server->received().size(), 1);
        const StandinServer::Received& got = m_link.server->received().first();
        QCOMPARE(int(got.devId), int(quint8(wire.at(6))));
        QCOMPARE(int(got.msgId), int(quint8(wire.at(7))));
        // The server's body has no header, so it is compared with the expected bytes from offset 8
        // on.
        QCOMPARE(got.body.toHex(' '), wire.mid(8).toHex(' '));
    }

    void noSocketSendsNothing()
    {
        // The senders reach the socket through a global. With none set they must report false,
        // which a caller can hand on to ReplyWaiter::wait() as "not sent".
        setCommSocket(nullptr);
        QVERIFY(!CityTableCvdh::sendReqAdd(CityTableRow()));
        QVERIFY(!CityTableCvdh::sendReqEdit(CityTableRow()));
        QVERIFY(!CityTableCvdh::sendReqDelete(1));
        QVERIFY(!JobTableCvdh::sendReqAdd(JobTableRow()));
        QVERIFY(!JobTableCvdh::sendReqDelete(1));
    }

    void devicesClaimNothing()
    {
        CityTableCvdh city;
        JobTableCvdh job;
        QCOMPARE(int(city.devId()), 24);
        QCOMPARE(int(job.devId()), 13);
        QVERIFY(!city.recvMsg(nullptr));
        QVERIFY(!job.recvMsg(nullptr));
        // The comparison includes the order, 4 before 2.
        QCOMPARE(DictionaryCvdh::changeReplies(), (QList<CommMsgHeader::MsgId>{4, 2}));
    }

    // Either change reply is taken, whatever was sent; others are left.
    void waiterMatchesDeviceAndCommandOnly()
    {
        ReplyWaiter waiter;
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        waiter.wait(true, 24, DictionaryCvdh::changeReplies());
        // Three near misses: the right command from another device, and two commands of device 24
        // that are not in the list. None may end the wait.
        announceReply(comm(), 13, 2, code(0));
        announceReply(comm(), 24, 6, code(0));
        announceReply(comm(), 24, 1, code(0));
        QCOMPARE(replied.count(), 0);
        QVERIFY(waiter.isWaiting());
        // A non-zero code is still a reply: it ends the wait and is passed on as the signal's
        // argument, leaving its meaning to the receiver.
        announceReply(comm(), 24, 4, code(9));
        QCOMPARE(replied.count(), 1);
        QCOMPARE(replied.at(0).at(0).toInt(), 9);

        // The first reply ended the wait, so a new one has to be started before reply 2 can be
        // noticed.
        waiter.wait(true, 24, DictionaryCvdh::changeReplies());
        announceReply(comm(), 24, 2, code(0));
        QCOMPARE(replied.count(), 2);
        QCOMPARE(replied.at(1).at(0).toInt(), 0);
    }

    void waiterShortReply_data()
    {
        QTest::addColumn<bool>("keepWaiting");
        QTest::newRow("ends the wait") << false;
        QTest::newRow("keeps waiting") << true;
    }

    void waiterShortReply()
    {
        QFETCH(bool, keepWaiting);
        ReplyWaiter waiter;
        if (keepWaiting)
            waiter.setShortReply(ReplyWaiter::ShortReply::KeepWaiting);
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        QSignalSpy empty(&waiter, &ReplyWaiter::repliedEmpty);
        waiter.wait(true, 24, {2, 4});
        // Two bytes are too few to hold a result code. By default this ends the wait through
        // repliedEmpty(); with KeepWaiting it is ignored.
        announceReply(comm(), 24, 2, QByteArray::fromHex("0100"));
        QCOMPARE(empty.count(), keepWaiting ? 0 : 1);
        QCOMPARE(waiter.isWaiting(), keepWaiting);
        // A complete reply follows in both cases, but it is reported only if the waiter is still
        // waiting.
        announceReply(comm(), 24, 2, code(0));
        QCOMPARE(replied.count(), keepWaiting ? 1 : 0);
    }

    // The three waiters differ in when they read the time-out. It is 1234 when they are built and
    // 4321 when they send, so the default one keeps 1234, the second takes 4321 and the fixed one
    // ignores both.
    void waiterTimeoutSource()
    {
        comm()->rxTimeout->setValue(1234, nullptr);
        ReplyWaiter atBuild;
        ReplyWaiter atSend;
        atSend.setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
        ReplyWaiter fixed;
        fixed.setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
        comm()->rxTimeout->setValue(4321, nullptr);

        atBuild.wait(true, 24, {2});
        atSend.wait(true, 24, {2});
        fixed.wait(true, 24, {2});
        QCOMPARE(atBuild.timeout(), 1234);
        QCOMPARE(atSend.timeout(), 4321);
        QCOMPARE(fixed.timeout(), ReplyWaiter::FixedTimeout);
    }

    // With the deadline kept, a second send does not push the time-out
    // back; with it restarted, it does.
    void waiterResend_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep the deadline") << true;
        QTest::newRow("restart the deadline") << false;
    }

    void waiterResend()
    {
        QFETCH(bool, keep);
        ReplyWaiter waiter;
        waiter.setResend(keep ? ReplyWaiter::Resend::KeepDeadline : ReplyWaiter::Resend::RestartDeadline);
        // Coarse timers may move by 5 %: the wait between the sends is
        // longer than that.
        waiter.setTimeout(2000);
        // The value -1 means that no deadline is running, both before the first wait and after the
        // reply.
        QCOMPARE(waiter.remainingTime(), -1);
        waiter.wait(true, 24, {2});
        // Five per cent of 2000 ms is 100 ms, so 400 ms stands clear of it. About 1600 ms are then
        // left: the second send must not raise that when the deadline is kept, and brings it back
        // to about 2000 when restarted.
        QTest::qWait(400);
        const int before = waiter.remainingTime();
        QVERIFY2(before > 0, qPrintable(QString::number(before)));
        waiter.wait(true, 24, {2});
        const int after = waiter.remainingTime();
        if (keep)
            QVERIFY2(after <= before, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
        else
            QVERIFY2(after > before, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
        // Registered once either way: one reply ends the wait.
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        announceReply(comm(), 24, 2, code(0));
        QCOMPARE(replied.count(), 1);
        QCOMPARE(waiter.remainingTime(), -1);
    }

    // An unsent request fails at once; a send right after it cancels that.
    void waiterUnsent()
    {
        ReplyWaiter waiter;
        // Long enough that the deadline itself cannot fire here; a timedOut() signal can only come
        // from the unsent request.
        waiter.setTimeout(100000);
        QSignalSpy timedOut(&waiter, &ReplyWaiter::timedOut);
        // The waiter is not waiting after this call, but the failure is signalled later from the
        // event loop, so the count has to be polled.
        waiter.wait(false, 24, {2});
        QVERIFY(!waiter.isWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(timedOut.count(), 1, 1000);

        waiter.wait(false, 24, {2});
        // The failure from the line before is still pending here. Starting a real wait must drop
        // it, so the count stays at 1 and the waiter goes on waiting.
        waiter.wait(true, 24, {2});
        QTest::qWait(20);
        QCOMPARE(timedOut.count(), 1);
        QVERIFY(waiter.isWaiting());
    }

private:
    // Declared first and therefore destroyed last, after the link and the root model.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestDictionaryProtocol)
#include "tst_dictionaryprotocol.moc"
