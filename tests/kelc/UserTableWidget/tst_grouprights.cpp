#include <QtTest>

#include "CommTcpSocket.h"
#include "GroupRights.h"
#include "MoxApplication.h"
#include "GroupTableCvdh.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "WireTestUtil.h"

using namespace wire;

namespace {

// The 32 keys in the order of the rights text, all clear.
const char AllClear[] =
    "[admin=0][cfgEdit=0][cfgView=0][internalUser=0][trmView=0][trmEdit=0][trmEventEdit=0][wdTrmCmd=0]"
    "[allTrm=0][allOrgTrm=0][allowother=0][comment=0][reg=0][assign=0][accept=0][agreement=0][suspend=0]"
    "[suspend_intr=0][suspend_intr_zip=0][suspend_client=0][success=0][report=0][report_zip=0][complete=0]"
    "[close=0][reject=0][recept=0][assign_self=0][zipView=0][zipEdit=0][issueView=0][issueViewAllRow=0]";

// Fills the masks from index 0 and leaves the others at the row's default, so an empty list gives
// the "all clear" row. A list may hold at most MaskCount values, because the loop writes by index.
GroupTableRow groupWithMasks(const QVector<quint64>& masks)
{
    GroupTableRow group;
    for (int i = 0; i < masks.size(); ++i)
        group.masks[i] = masks.at(i);
    return group;
}

} // namespace

// The group row, the device-12 senders and the rights keys.
class TestGroupRights : public QObject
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
        // rootModelPtr does not own the model. It is valid from here until cleanup() resets
        // m_root.
        rootModelPtr = m_root.data();
    }

    void cleanup()
    {
        m_link.close();
        m_root.reset();
    }

    void requestBytes_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("wire");

        // The second byte is the length of the whole message: 8 header bytes plus a 58-byte body
        // make 66, or 0x42. The body is the id (4), the name's length in bytes (4), "A" in UTF-16
        // (2) and six masks of 8 bytes (48). Bytes 6 and 7 are device 12 and the command.
        QTest::newRow("add A with admin only: masks 0 and 1 are 1, the id 0")
            << 0
            << hex("fe 42 00 00 00 00 0c 01 00 00 00 00 02 00 00 00 41 00"
                   " 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
                   " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                   " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
        // Mask 4 is 0x0102030405060708 and goes out as 08 07 ... 01. Mask 5 has just its top bit
        // set, so its 80 comes last.
        QTest::newRow("edit group 12: masks little endian")
            << 1
            << hex("fe 42 00 00 00 00 0c 03 0c 00 00 00 02 00 00 00 41 00"
                   " 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
                   " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                   " 08 07 06 05 04 03 02 01 00 00 00 00 00 00 00 80");
        // A delete carries nothing but the id, so the length is 8 + 4 = 12, or 0x0c.
        QTest::newRow("delete group 12") << 2 << hex("fe 0c 00 00 00 00 0c 05 0c 00 00 00");
    }

    void requestBytes()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, wire);
        // Needed before any sender is called: without a socket they return false, as
        // noSocketSendsNothing() shows.
        QVERIFY(m_link.connect());

        GroupTableRow group = groupWithMasks({1, 1});
        group.id = 12;
        group.name = QStringLiteral("A");
        bool sent = false;
        if (request == 0) {
            sent = GroupTableCvdh::sendReqAdd(group);   // the id is never sent on add
        } else if (request == 1) {
            group.masks[4] = 0x0102030405060708ULL;
            group.masks[5] = 0x8000000000000000ULL;
            sent = GroupTableCvdh::sendReqEdit(group);
        } else {
            sent = GroupTableCvdh::sendReqDelete(12);
        }
        QVERIFY(sent);
        // Byte 7 of the expected message is the command, which is how the server's record is
        // found. The cast keeps a signed char from turning a high value negative.
        QTRY_COMPARE(m_link.server->receivedCount(12, quint8(wire.at(7))), 1);
        const StandinServer::Received got = m_link.server->lastReceived(12, quint8(wire.at(7)));
        QCOMPARE(got.body.toHex(' '), wire.mid(8).toHex(' '));
        // The server's record is compared from byte 8 on, so the header is checked here, in the
        // client's send buffer.
        const MoxFixedBuf* buf = m_link.socket->txMsg()->buf();
        QCOMPARE(QByteArray(buf->constData(), buf->len).toHex(' '), wire.toHex(' '));
    }

    void noSocketSendsNothing()
    {
        setCommSocket(nullptr);
        QVERIFY(!GroupTableCvdh::sendReqAdd(GroupTableRow()));
        QVERIFY(!GroupTableCvdh::sendReqEdit(GroupTableRow()));
        QVERIFY(!GroupTableCvdh::sendReqDelete(12));
        GroupTableCvdh device;
        QCOMPARE(int(device.devId()), 12);
        QVERIFY(!device.recvMsg(nullptr));
    }

    // A body that ends after mask 2 keeps what it holds and zeroes the rest:
    // the missing masks must never grant rights.
    void shortRowReadsMissingMasksAsZero()
    {
        // Ten bytes give id 7 and "A", then come three whole masks and three bytes of a fourth.
        // Those three bytes are too few for a mask and must not leak into mask 3.
        Reader reader(hex("07 00 00 00 02 00 00 00 41 00"
                          " ff 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00"
                          " ff ff ff"));
        // The row starts with nines so that the zeros expected later must be written by
        // readDataFrom() and cannot be left over from construction.
        GroupTableRow group = groupWithMasks({9, 9, 9, 9, 9, 9});
        QVERIFY(!group.readDataFrom(reader.in));
        QCOMPARE(group.id, 7);
        QCOMPARE(group.name, QStringLiteral("A"));
        const quint64 expected[] = {0xff, 2, 3, 0, 0, 0};
        for (int i = 0; i < GroupTableRow::MaskCount; ++i)
            QCOMPARE(group.masks[i], expected[i]);
    }

    void rightsText_data()
    {
        QTest::addColumn<QVector<quint64>>("masks");
        QTest::addColumn<QString>("text");

        const QString clear = QString::fromLatin1(AllClear);
        QTest::newRow("all clear") << QVector<quint64>{} << clear;
        QTest::newRow("mask 1 is never shown") << QVector<quint64>{0, ~0ULL} << clear;
        QTest::newRow("the unnamed bit 0 of mask 3") << QVector<quint64>{0, 0, 0, 1} << clear;
        // Each value sets exactly the bits that have no key. Named are bits 0-3 of mask 0, 0-5 of
        // mask 2, 1-18 of mask 3 and 0-1 of masks 4 and 5: 4 + 6 + 18 + 2 + 2 = 32 keys.
        QTest::newRow("bits without a key")
            << QVector<quint64>{~0xfULL, 0, ~0x3fULL, ~0x7fffeULL, ~0x3ULL, ~0x3ULL} << clear;
        QTest::newRow("trmEventEdit, which has no dialog row")
            << QVector<quint64>{0, 0, 0x4}
            << QString(clear).replace(QStringLiteral("[trmEventEdit=0]"), QStringLiteral("[trmEventEdit=1]"));
        QTest::newRow("first and last keys")
            << QVector<quint64>{1, 0, 0, 0, 0, 0x2}
            << QString(clear)
                   .replace(QStringLiteral("[admin=0]"), QStringLiteral("[admin=1]"))
                   .replace(QStringLiteral("[issueViewAllRow=0]"), QStringLiteral("[issueViewAllRow=1]"));
    }

    void rightsText()
    {
        QFETCH(QVector<quint64>, masks);
        QFETCH(QString, text);
        QCOMPARE(rightsToText(groupWithMasks(masks)), text);
    }

    // Every named bit set gives every key "=1", and nothing else changes.
    void everyKeyShowsItsOwnBit()
    {
        const GroupTableRow all = groupWithMasks({~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL});
        QCOMPARE(rightsToText(all), QString::fromLatin1(AllClear).replace(QStringLiteral("=0]"), QStringLiteral("=1]")));
        // Sets one entry at a time on an empty row, which would expose two entries sharing a bit.
        // An entry with an empty key must leave the text without any "=1]".
        for (const GroupRights::Entry& entry : GroupRights::entries()) {
            GroupTableRow one;
            entry.set(one, true);
            const QString text = rightsToText(one);
            QCOMPARE(text.count(QStringLiteral("=1]")), *entry.key ? 1 : 0);
            if (*entry.key)
                QVERIFY(text.contains(QStringLiteral("[%1=1]").arg(QLatin1String(entry.key))));
        }
    }

    // The dialog's 30 rows, one per row number, each on its own bit.
    void dialogRowsCoverThirtyDistinctBits()
    {
        const QVector<GroupRights::Entry>& rows = GroupRights::dialogRows();
        QCOMPARE(rows.size(), GroupRights::DialogRowCount);
        QSet<int> bits;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).row, i);
            QVERIFY(rows.at(i).mask != 1);
            QVERIFY(GroupRights::categories().contains(QString::fromUtf8(rows.at(i).category)));
            // Packs mask and bit into one number, for instance mask 5, bit 1 into 321. Bits stay
            // below 64, so two rows collide in the set just when they share a bit, and the set's
            // size then falls short of the row count.
            bits.insert(rows.at(i).mask * 64 + rows.at(i).bit);
        }
        QCOMPARE(bits.size(), GroupRights::DialogRowCount);
        QCOMPARE(GroupRights::entries().size(), 33);
        QCOMPARE(QString::fromUtf8(rows.at(0).caption), QStringLiteral("Администатор"));
        QCOMPARE(QString::fromUtf8(rows.at(20).caption), QStringLiteral("Разрешить статус \"Выполнена\""));
        QCOMPARE(QString::fromUtf8(rows.at(29).category), QStringLiteral("Задачи"));
    }

private:
    // Members are destroyed in reverse order, so the application outlives the model and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

// The class is declared in a .cpp, so its moc output is included below, after the class is
// complete.
QTEST_MAIN(TestGroupRights)
#include "tst_grouprights.moc"
