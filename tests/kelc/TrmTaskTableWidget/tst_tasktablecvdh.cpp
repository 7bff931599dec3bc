/*
 * Checks the wire form of the request table's messages in both directions, byte for byte. For
 * outgoing messages, each test gets a loopback connection, the senders write through the socket
 * registered with setCommSocket, and the bytes are read at the server's end and compared with
 * hand-built frames. For incoming ones no socket takes part: byte arrays are built from
 * little-endian pieces and fed to the readers, with whole, cut and oversized input. The expected
 * layouts are spelled out here, so a change in field order or width on either path shows up as a
 * byte or value mismatch.
 */
#include "TaskTableCvdh.h"

#include "CommTcpSocket.h"
#include "MoxStream.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// A default TaskRequestFilter takes 86 bytes on the wire, all zero. Both list requests end with
// it.
QByteArray emptyFilter()
{
    return QByteArray(86, '\0');
}

// Seven int32 values, 28 bytes in all; the last one is always written as 0 and has no parameter.
QByteArray listHead(qint32 error, qint32 total, qint32 values, qint32 cookie, qint32 offset, qint32 count)
{
    return le32(error) + le32(total) + le32(values) + le32(cookie) + le32(offset) + le32(count) + le32(0);
}

// Layout B row with recognisable values.
QByteArray layoutBRow(qint32 id)
{
    // Seventeen values: the id at index 0, four date-times at 1 to 4, eight int32 at 5 to 12 and
    // four texts at 13 to 16. The zero date-time at index 3 and the empty text at 15 cover the
    // empty cases, and 505 at index 6 and 32 at index 12 let a shifted column be noticed.
    return le32(id) + le64(1000) + le64(2000) + le64(0) + le64(4000) + le32(1) + le32(505) + le32(12) + le32(13)
        + le32(2) + le32(1001) + le32(3) + le32(32) + text(QStringLiteral("Описание")) + text(QStringLiteral("Работы"))
        + text(QString()) + text(QStringLiteral("Запчасти"));
}

} // namespace

// The socket set by setCommSocket is shared by all senders, so init and cleanup replace it around
// every test function and every data row. No bytes of one row can reach the next.
class tst_TaskTableCvdh : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // No port is given, so the system picks a free one; serverPort() reports it to the client
        // below.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_socket.reset(new CommTcpSocket(nullptr, QStringLiteral("KelcTcpClient"), false));
        m_socket->connectToHost(QStringLiteral("127.0.0.1"), m_server.serverPort(), 0);
        // Both ends have to be up: the client may count as connected before the server has the
        // connection queued, and nextPendingConnection() would then return null.
        QVERIFY(waitFor([this] { return m_socket->isConnected() && m_server.hasPendingConnections(); }));
        m_peer = m_server.nextPendingConnection();
        QVERIFY(m_peer);
        setCommSocket(m_socket.get());
        m_pending.clear();
    }

    void cleanup()
    {
        // Unregistered before the reset, so that the senders are never left with a pointer to a
        // destroyed socket.
        setCommSocket(nullptr);
        m_socket.reset();
        m_server.close();
    }

    void sendersWriteTheirBodies_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("expected");

        // A default step record is 52 bytes: id, two date-times and flags (28), then taskId, step
        // and author (12), then three empty texts of 4 bytes each (12).
        const QByteArray emptyStep = QByteArray(4 + 8 + 8 + 8 + 3 * 4 + 3 * 4, '\0');
        // The arguments of frame() are the group, the command and the body. The group is 11 in
        // every row and shows up as 0B in the two frames written out in hex below.
        QTest::newRow("1 add") << 1 << frame(11, 1, QByteArray(56, '\0'));
        // id, two date-times, flags and taskId; the step; author and texts.
        QTest::newRow("3 step 300 drops the date")
            << 3 << frame(11, 3, QByteArray(32, '\0') + le32(300) + QByteArray(16, '\0') + le64(0));
        QTest::newRow("3 step 400 carries the date")
            << 4 << frame(11, 3, QByteArray(32, '\0') + le32(400) + QByteArray(16, '\0') + le64(86400000));
        // The executor's id, 14, comes before the step record, not after it.
        QTest::newRow("5 executor first") << 5 << frame(11, 5, le32(14) + emptyStep);
        QTest::newRow("9 first page") << 9
                                       << frame(11, 9, hex("10 00 00 00") + le32(0x1234) + hex("00 00 00 00 3C 00 00 00 40 00 00 00")
                                                           + emptyFilter());
        QTest::newRow("7 list") << 7
                                << frame(11, 7, hex("10 00 00 00") + le32(0x1234) + le32(120) + le32(40) + hex("83 40 00 00")
                                                    + emptyFilter());
        // Written out in full to pin the frame itself: FE, the length as int32, a zero byte, the
        // group 0B, the command 0B, then the body. The length counts the whole frame: 8 bytes of
        // head and 4 of body give 0C, and the bodiless frame below has 08.
        QTest::newRow("11 log of 77") << 11 << hex("FE 0C 00 00 00 00 0B 0B 4D 00 00 00");
        QTest::newRow("14 filter lists") << 14 << hex("FE 08 00 00 00 00 0B 0E");
    }

    void sendersWriteTheirBodies()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, expected);
        TaskLogTableRow step;
        const QDateTime planned = QDateTime::fromMSecsSinceEpoch(86400000);
        TaskTableVD::ReqListHeader page;
        page.cookie = 0x1234;
        bool sent = false;
        // The number picks a case and is not always the command: 3 and 4 both send command 3, with
        // different steps.
        switch (which) {
        case 1:
            sent = TaskTableCvdh::sendReqAdd(TaskTableRow());
            break;
        case 3:
            step.step = 300;
            sent = TaskTableCvdh::sendReqStep(step, planned);
            break;
        case 4:
            step.step = 400;
            sent = TaskTableCvdh::sendReqStep(step, planned);
            break;
        case 5:
            sent = TaskTableCvdh::sendReqAssign(step, 14);
            break;
        case 9:
            page.pageSize = 60;
            page.sort = 0x40;
            sent = TaskTableCvdh::sendReqNextPage(page, TaskRequestFilter());
            break;
        case 7:
            page.offset = 120;
            page.pageSize = 40;
            // The two sort values share one int32, the current one in the lowest byte and the
            // previous one next to it: 0x83 and 0x40 come out as 83 40 00 00.
            page.sort = 0x83;
            page.prevSort = 0x40;
            sent = TaskTableCvdh::sendReqList(page, TaskRequestFilter());
            break;
        case 11:
            sent = TaskTableCvdh::sendReqLog(77);
            break;
        case 14:
            sent = TaskTableCvdh::sendReqFilterLists();
            break;
        }
        QVERIFY(sent);
        QByteArray got;
        // TCP may deliver a frame in pieces, so they are gathered until the expected size is
        // reached. Surplus bytes that came along stay in the buffer and fail the comparison.
        QVERIFY(waitFor([&] {
            got += m_peer->readAll();
            return got.size() >= expected.size();
        }));
        QCOMPARE(got.toHex(' '), expected.toHex(' '));
        // 8 bytes of frame head, 4 for the block length of 16, 16 for cookie, offset, page size
        // and sort, and 86 for the filter make 114.
        if (which == 9)
            QCOMPARE(got.size(), 114);
    }

    void sendersWithoutSocketSendNothing()
    {
        setCommSocket(nullptr);
        QVERIFY(!TaskTableCvdh::sendReqFilterLists());
        QVERIFY(!TaskTableCvdh::sendReqLog(1));
        QVERIFY(!TaskTableCvdh::sendReqNextPage(TaskTableVD::ReqListHeader(), TaskRequestFilter()));
        // The socket passed here is alive, but the peer has written nothing, so there is no
        // message to take.
        QVERIFY(!TaskTableCvdh().recvMsg(m_socket.get()));
    }

    // The rows for 27 and 29 carry as many bytes as their length says and are refused for the
    // length alone. The "short" row announces 28 but has only 20 behind it.
    void listHeadOnlyAsABlockOf28_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const QByteArray head = listHead(0, 35, 17, 7, 0, 20).mid(0, 28);
        QTest::newRow("28") << le32(28) + head << true;
        QTest::newRow("27") << le32(27) + head.left(27) << false;
        QTest::newRow("29") << le32(29) + head + hex("00") << false;
        QTest::newRow("short") << le32(28) + head.left(20) << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }

    void listHeadOnlyAsABlockOf28()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        Reader r(bytes);
        TaskTableVD::ResListHeader head;
        QCOMPARE(head.readFrom(r.in), accepted);
        if (accepted) {
            QCOMPARE(head.total, 35);
            QCOMPARE(head.valuesPerRow, 17);
            QCOMPARE(head.cookie, 7);
            QCOMPARE(head.count, 20);
            QCOMPARE(r.in.remaining(), 0);
        } else {
            // A refused head leaves the stream at its start: even the length already looked at
            // counts as unread.
            QCOMPARE(r.in.pos(), 0);
        }
    }

    void rowLayouts()
    {
        QCOMPARE(TaskTableVD::layoutValueCount(TaskTableVD::RowLayout::B), 17);
        QCOMPARE(TaskTableVD::layoutValueCount(TaskTableVD::RowLayout::A), 13);

        Reader b(layoutBRow(1001) + layoutBRow(1002));
        QVector<QVariant> values(17);
        QVERIFY(TaskTableVD::readRowValues(b.in, TaskTableVD::RowLayout::B, values));
        QCOMPARE(values.at(0).toInt(), 1001);
        QCOMPARE(values.at(1).toDateTime().toMSecsSinceEpoch(), qint64(1000));
        // A zero on the wire becomes a null date-time, not the start of 1970.
        QVERIFY(values.at(3).toDateTime().isNull());
        QCOMPARE(values.at(6).toInt(), 505);
        QCOMPARE(values.at(12).toInt(), 32);
        QCOMPARE(values.at(13).toString(), QStringLiteral("Описание"));
        QCOMPARE(values.at(16).toString(), QStringLiteral("Запчасти"));

        // Fewer slots than values: the rest is read and dropped, so the next
        // row still starts in its place.
        QVector<QVariant> few(2);
        QVERIFY(TaskTableVD::readRowValues(b.in, TaskTableVD::RowLayout::B, few));
        QCOMPARE(few.at(0).toInt(), 1002);
        QCOMPARE(b.in.remaining(), 0);

        // Layout A has one date-time and three texts fewer than B: id, three date-times, eight
        // int32 and one text make 13 values, with the text at index 12.
        const QByteArray a = le32(5) + le64(1) + le64(2) + le64(3) + QByteArray(8 * 4, '\1') + text(QStringLiteral("A"));
        Reader ra(a);
        QVector<QVariant> av(13);
        QVERIFY(TaskTableVD::readRowValues(ra.in, TaskTableVD::RowLayout::A, av));
        QCOMPARE(av.at(12).toString(), QStringLiteral("A"));
        QCOMPARE(ra.in.remaining(), 0);

        // Cut inside the date-time of value 4: values 0-3 are stored.
        Reader cut(layoutBRow(9).left(4 + 3 * 8 + 5));
        QVector<QVariant> part(17);
        // The 33 bytes hold the id, three whole date-times and 5 of the 8 bytes of the fourth. The
        // reader reports failure but does not undo what it stored, so a caller must check the
        // result before using the values.
        QVERIFY(!TaskTableVD::readRowValues(cut.in, TaskTableVD::RowLayout::B, part));
        QCOMPARE(part.at(0).toInt(), 9);
        QVERIFY(part.at(4).isNull());
    }

    // The body is a run of int32 in which any negative number closes the current list. In the
    // second row -1 closes list 0 empty, 3 and -7 make list 1, the next -1 closes list 2 empty,
    // and 4 and -1 make list 3.
    void filterLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QList<qint32>>>("expected");
        using L = QList<qint32>;
        QTest::newRow("zero is a value") << le32(5) + le32(0) + le32(7) + le32(-1)
                                         << QList<L>{{5, 0, 7}, {}, {}, {}, {}, {}, {}, {}, {}};
        QTest::newRow("a lone negative is an empty list")
            << le32(-1) + le32(3) + le32(-7) + le32(-1) + le32(4) + le32(-1)
            << QList<L>{{}, {3}, {}, {4}, {}, {}, {}, {}, {}};
        // The end of the body closes a list as well, so 2 is kept without a terminator, while the
        // two stray bytes are too short for a number and are dropped.
        QTest::newRow("body ends") << le32(1) + le32(-1) + le32(2) + hex("05 00")
                                   << QList<L>{{1}, {2}, {}, {}, {}, {}, {}, {}, {}};
        QByteArray all;
        for (int i = 0; i < 9; ++i)
            all += le32(i + 1) + le32(-1);
        // Reading stops after the ninth list; the 99 goes nowhere.
        QTest::newRow("nine lists, then more") << all + le32(99)
                                               << QList<L>{{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}};
    }

    void filterLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<QList<qint32>>, expected);
        Reader r(body);
        TaskTableVD::FilterLists lists;
        lists[8] = {42}; // lists are cleared first
        TaskTableVD::readFilterLists(r.in, lists);
        for (int i = 0; i < TaskTableVD::FilterListCount; ++i)
            QCOMPARE(lists[size_t(i)], expected.at(i));
    }

    // A reply is the code, the request and then log records up to the end of the body, with no
    // count in front of them.
    void logReply()
    {
        TaskTableRow task;
        task.id = 77;
        task.description = QStringLiteral("Не выдаёт");
        TaskLogTableRow step;
        step.taskId = 77;
        step.step = 100;
        MoxOStream out;
        out.writeInt32(qint32(0));
        task.writeDataTo(out);
        step.writeDataTo(out);
        step.step = 200;
        step.writeDataTo(out);
        QByteArray body = bytesOf(out);

        Reader whole(body);
        qint32 code = -1;
        TaskTableRow gotTask;
        QList<TaskLogTableRow> log;
        QVERIFY(TaskTableVD::readLogReply(whole.in, code, gotTask, log));
        QCOMPARE(code, 0);
        QCOMPARE(gotTask.id, 77);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(1).step, 200);

        // A cut log record is left out.
        Reader cut(body.left(body.size() - 3));
        QVERIFY(TaskTableVD::readLogReply(cut.in, code, gotTask, log));
        // One record, not three: the list filled by the earlier call is replaced, not added to.
        QCOMPARE(log.size(), 1);

        // Without a request the call fails, yet the code is still handed out and the old log is
        // emptied, so a caller can show the error.
        Reader codeOnly(le32(5));
        QVERIFY(!TaskTableVD::readLogReply(codeOnly.in, code, gotTask, log));
        QCOMPARE(code, 5);
        QVERIFY(log.isEmpty());
    }

private:
    QTcpServer m_server;
    std::unique_ptr<CommTcpSocket> m_socket;
    // Not owned here: QTcpServer makes the accepted socket its own child.
    QTcpSocket* m_peer = nullptr;
    QByteArray m_pending;
};

// The class with Q_OBJECT lives in a .cpp, so its generated .moc has to be included below it.
QTEST_MAIN(tst_TaskTableCvdh)
#include "tst_tasktablecvdh.moc"
