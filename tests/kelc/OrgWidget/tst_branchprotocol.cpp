#include <QtTest>

#include "BranchorgTableCvdh.h"
#include "CheckIdLists.h"
#include "CommTcpSocket.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "WireTestUtil.h"

using namespace wire;

namespace {

// The argument order, removed before added, is also the order of the two lists in the request
// body. Clearing off marks the lists as in use.
CheckIdLists changes(const QList<int>& removed, const QList<int>& added)
{
    CheckIdLists lists;
    lists.off = false;
    lists.removed = removed;
    lists.added = added;
    return lists;
}

} // namespace

// The branch device's senders, the branch row and the reader of the bound
// ids, byte by byte.
class TestBranchProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
    }

    // This also runs after tests that never connected, so closing the link must work without a
    // connection.
    void cleanup()
    {
        m_link.close();
        m_root.reset();
    }

    // Integers are four bytes, low byte first, and a name is its length in bytes followed by
    // UTF-16 text. Id 3, an empty name and organisation 11 therefore take 12 bytes, while "A" has
    // length 2 and bytes 41 00.
    void rowBytes()
    {
        BranchorgTableRow row;
        row.id = 3;
        row.orgId = 11;
        QCOMPARE(written([&](MoxOStream& out) { row.writeDataTo(out); }).toHex(' '),
                 QByteArray("03 00 00 00 00 00 00 00 0b 00 00 00"));

        // Read back only when all three fields are there.
        Reader whole(hex("05 00 00 00 02 00 00 00 41 00 07 00 00 00"));
        BranchorgTableRow read;
        QVERIFY(read.readDataFrom(whole.in));
        QCOMPARE(read.id, 5);
        QCOMPARE(read.name, QStringLiteral("A"));
        QCOMPARE(read.orgId, 7);
        Reader cut(hex("05 00 00 00 02 00 00 00 41 00 07 00"));
        QVERIFY(!BranchorgTableRow().readDataFrom(cut.in));
    }

    // The request column selects the case in requestBytes(), so the two must be kept in step.
    // Membership changes are sent as the branch id, the removed ids, a zero and the added ids,
    // with no counts: 4, 7, 0, 8, 9.
    void requestBytes_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cmd");

        QTest::newRow("terminals of branch 4: removed {7}, added {8, 9}")
            << 0 << hex("04 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00 09 00 00 00") << 9;
        // With nothing removed the zero follows the branch id directly. It cannot be dropped, or 8
        // and 9 would be read as removals.
        QTest::newRow("terminals of branch 4: added {8, 9} only")
            << 1 << hex("04 00 00 00 00 00 00 00 08 00 00 00 09 00 00 00") << 9;
        QTest::newRow("users of branch 4: removed {7}, added {8, 9}")
            << 2 << hex("04 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00 09 00 00 00") << 13;
        QTest::newRow("users of branch 4: removed {12, 15}, nothing added")
            << 3 << hex("04 00 00 00 0c 00 00 00 0f 00 00 00 00 00 00 00") << 13;
        // Zero separates the lists, so an id of 0 inside one would end it early. Removed {0, 7}
        // and added {8, 0} go out as 4, 7, 0, 8.
        QTest::newRow("an id 0 is left out of both lists")
            << 4 << hex("04 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00") << 9;
        QTest::newRow("terminals of branch 4") << 5 << hex("04 00 00 00") << 7;
        QTest::newRow("users of branch 4") << 6 << hex("04 00 00 00") << 11;
        // The row used has id 3, yet an add writes 0 in its place; the edit below sends the same
        // row with its id intact.
        QTest::newRow("add a branch of organisation 11, id never sent")
            << 7 << hex("00 00 00 00 02 00 00 00 41 00 0b 00 00 00") << 1;
        QTest::newRow("edit branch 3") << 8 << hex("03 00 00 00 02 00 00 00 41 00 0b 00 00 00") << 3;
        QTest::newRow("delete branch 3") << 9 << hex("03 00 00 00") << 5;
    }

    void requestBytes()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, body);
        QFETCH(int, cmd);
        QVERIFY(m_link.connect());

        BranchorgTableRow row;
        row.id = 3;
        row.name = QStringLiteral("A");
        row.orgId = 11;
        bool sent = false;
        switch (request) {
        case 0: sent = BranchorgTableCvdh::sendReqSetTrmsOfBranch(4, changes({7}, {8, 9})); break;
        case 1: sent = BranchorgTableCvdh::sendReqSetTrmsOfBranch(4, changes({}, {8, 9})); break;
        case 2: sent = BranchorgTableCvdh::sendReqSetUsersOfBranch(4, changes({7}, {8, 9})); break;
        case 3: sent = BranchorgTableCvdh::sendReqSetUsersOfBranch(4, changes({12, 15}, {})); break;
        case 4: sent = BranchorgTableCvdh::sendReqSetTrmsOfBranch(4, changes({0, 7}, {8, 0})); break;
        case 5: sent = BranchorgTableCvdh::sendReqTrmsOfBranch(4); break;
        case 6: sent = BranchorgTableCvdh::sendReqUsersOfBranch(4); break;
        case 7: sent = BranchorgTableCvdh::sendReqAdd(row); break;
        case 8: sent = BranchorgTableCvdh::sendReqEdit(row); break;
        case 9: sent = BranchorgTableCvdh::sendReqDelete(3); break;
        }
        QVERIFY(sent);
        // What the socket wrote: the header, then the body and nothing more.
        const MoxFixedBuf* buf = m_link.socket->txMsg()->buf();
        // The header takes 8 bytes. Bytes 1 to 4 hold the total length including the header, byte
        // 6 the device and byte 7 the command. Deleting branch 3 has a 4-byte body, so the length
        // is 12.
        const QByteArray wire(buf->constData(), buf->len);
        QCOMPARE(wire.mid(8).toHex(' '), body.toHex(' '));
        QCOMPARE(int(quint8(wire.at(6))), 10);
        QCOMPARE(int(quint8(wire.at(7))), cmd);
        QCOMPARE(int(qFromLittleEndian<quint32>(wire.constData() + 1)), 8 + body.size());
        // The server receives asynchronously, so the count is awaited before the body is looked
        // at; exactly one message must arrive.
        QTRY_COMPARE(m_link.server->receivedCount(10, quint8(cmd)), 1);
        QCOMPARE(m_link.server->lastReceived(10, quint8(cmd)).body.toHex(' '), body.toHex(' '));
    }

    // Without a socket the senders report false instead of queueing the request for later.
    void noSocketSendsNothing()
    {
        setCommSocket(nullptr);
        QVERIFY(!BranchorgTableCvdh::sendReqTrmsOfBranch(4));
        QVERIFY(!BranchorgTableCvdh::sendReqUsersOfBranch(4));
        QVERIFY(!BranchorgTableCvdh::sendReqSetTrmsOfBranch(4, changes({7}, {8})));
        QVERIFY(!BranchorgTableCvdh::sendReqSetUsersOfBranch(4, changes({7}, {8})));
        QVERIFY(!BranchorgTableCvdh::sendReqAdd(BranchorgTableRow()));
        QVERIFY(!BranchorgTableCvdh::sendReqDelete(4));
        QCOMPARE(int(BranchorgTableCvdh().devId()), 10);
        QVERIFY(!BranchorgTableCvdh().recvMsg(nullptr));
    }

    // Replies 8 and 12 as the dialog of branch 4 reads them.
    void membersReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("ids");
        // The result code read, 0 without one.
        QTest::addColumn<int>("code");

        using S = BranchorgTableCvdh::MembersStatus;
        // A reply is a result code, the branch id and then member ids up to the end, without a
        // count. The length alone decides whether the list is complete.
        QTest::newRow("ids 7 and 9") << hex("00 00 00 00 04 00 00 00 07 00 00 00 09 00 00 00") << int(S::Members)
                                     << QList<int>{7, 9} << 0;
        QTest::newRow("no ids") << hex("00 00 00 00 04 00 00 00") << int(S::Members) << QList<int>{} << 0;
        QTest::newRow("branch 5's ids") << hex("00 00 00 00 05 00 00 00 07 00 00 00") << int(S::OtherBranch)
                                        << QList<int>{} << 0;
        // A branch id cut short counts as another branch's reply, not as a torn one.
        QTest::newRow("no branch id") << hex("00 00 00 00 04 00") << int(S::OtherBranch) << QList<int>{} << 0;
        // The code is judged before anything else, so a refusal yields no ids even though a
        // matching branch and an id follow.
        QTest::newRow("code 3") << hex("03 00 00 00 04 00 00 00 07 00 00 00") << int(S::Refused) << QList<int>{} << 3;
        // A missing code is reported as 0, the same value as success, so callers have to go by the
        // status.
        QTest::newRow("no code") << hex("00 00") << int(S::Refused) << QList<int>{} << 0;
        // One incomplete id discards the whole list: 7 was read in full but is not returned, so a
        // partial membership never passes for the real one.
        QTest::newRow("two stray bytes") << hex("00 00 00 00 04 00 00 00 07 00 00 00 00 00") << int(S::Torn)
                                         << QList<int>{} << 0;
        QTest::newRow("third id cut after two bytes")
            << hex("00 00 00 00 04 00 00 00 07 00 00 00 09 00 00 00 0b 00") << int(S::Torn) << QList<int>{} << 0;
    }

    void membersReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QList<int>, ids);
        QFETCH(int, code);
        Reader reader(body);
        // Both outputs start with values no row expects, which shows that they are overwritten in
        // every outcome, including the failed ones.
        QList<int> read{42};
        qint32 readCode = -1;
        QCOMPARE(int(BranchorgTableCvdh::readMembersReply(reader.in, 4, &read, &readCode)), status);
        QCOMPARE(read, ids);
        QCOMPARE(readCode, code);
    }

private:
    // Reverse destruction order takes down the link first, then the model tree, then the
    // application.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestBranchProtocol)
#include "tst_branchprotocol.moc"
