// The catalogue records against bytes written out by hand.

#include "StreamTestUtil.h"
#include "ZipCatalog.h"
#include "ZipWire.h"

#include <QtTest>

using wire::hex;

// Compares serialised catalogue records with literal little-endian bytes, then reads such bytes
// back, whole and cut short. The ZipWire builders are used as input too, and one is itself
// compared with the same literal. The slots share no state, so each can run alone.
class TestZipProtocol : public QObject
{
    Q_OBJECT

private slots:
    void listRequests()
    {
        ZipCategoryVD::ReqListHeader categories;
        categories.tag = 7;
        categories.count = 100;
        // The unset offset and sort go out as zeros; the sort word takes two bytes, so this header
        // is 14 bytes long.
        QCOMPARE(wire::written([&](MoxOStream& out) { categories.writeDataTo(out); }),
                 hex("07000000 00000000 64000000 0000"));

        ZipTypeVD::ReqListHeader types;
        types.tag = 9;
        types.offset = 50;
        types.count = 50;
        types.sort = 0x4088;
        types.zipTypeId = 2;
        types.find = QStringLiteral("ab");
        const QByteArray bytes = wire::written([&](MoxOStream& out) { types.writeDataTo(out); });
        // 0x4088 appears as 88 40, low byte first. The search text is prefixed by its length in
        // bytes, not characters: "ab" gives 4, then two UTF-16 units.
        QCOMPARE(bytes, hex("09000000 32000000 32000000 8840 02000000 00000000 04000000 6100 6200"));
        QVERIFY(bytes.endsWith(hex("02000000 00000000 04000000 61006200")));

        // Read back, field by field; one byte short fails.
        wire::Reader reader(bytes);
        ZipTypeVD::ReqListHeader back;
        QVERIFY(back.readDataFrom(reader.in));
        QCOMPARE(back.zipTypeId, 2);
        QCOMPARE(back.find, QStringLiteral("ab"));
        QCOMPARE(quint16(back.sort), quint16(0x4088));
        // The lost byte belongs to the search text, which still announces 4 bytes with only 3
        // left.
        wire::Reader cut(bytes.left(bytes.size() - 1));
        QVERIFY(!back.readDataFrom(cut.in));
    }

    void typeRow()
    {
        ZipTypeVD::Row row;
        row.id = 0;
        row.vendorId = 3;
        row.categoryId = 4;
        row.name = QStringLiteral("Р");
        const QByteArray bytes = wire::written([&](MoxOStream& out) { row.writeDataTo(out); });
        // The names the server fills go out as empty texts: a zero count.
        QCOMPARE(bytes, hex("00000000 03000000 00000000 04000000 00000000 02000000 2004 00000000 00000000"));
        // Holding the builder to the same bytes lets other tests use it as a reference; note that
        // it takes the name before the vendor.
        QCOMPARE(bytes, ZipWire::typeRow(0, QStringLiteral("Р"), 3, QString(), 4, QString(), QString(), QString()));

        wire::Reader reader(ZipWire::typeRow(5, QStringLiteral("Ремень"), 1, QStringLiteral("Бореал")));
        ZipTypeVD::Row back;
        QVERIFY(back.readDataFrom(reader.in));
        QCOMPARE(back.id, 5);
        QCOMPARE(back.vendorName, QStringLiteral("Бореал"));
        // No article was passed above, so "A-1" is the builder's default.
        QCOMPARE(back.article, QStringLiteral("A-1"));
    }

    void typeListHead()
    {
        const QByteArray message = ZipWire::typeListReply(0, 120, 11, 100, 20, QByteArray(), 17, 3, QStringLiteral("x"));
        // Eight bytes precede the body in a full message, and the head reader must start after
        // them.
        const QByteArray body = message.mid(8);
        ZipTypeVD::ResListHeader head;
        wire::Reader reader(body);
        QVERIFY(head.readDataFrom(reader.in));
        QCOMPARE(head.total, 120);
        QCOMPARE(head.request.tag, 11);
        QCOMPARE(head.request.offset, 100);
        QCOMPARE(head.request.count, 20);
        QCOMPARE(head.request.zipTypeId, 17);
        QCOMPARE(head.request.zipCategoryId, 3);
        QCOMPARE(head.request.find, QStringLiteral("x"));
        // No rows were added, so the body is the head alone and even one missing byte must fail.
        for (int size : {0, 4, 8, 20, body.size() - 1}) {
            wire::Reader cut(body.left(size));
            QVERIFY2(!head.readDataFrom(cut.in), qPrintable(QString::number(size)));
        }
    }

    // Rows to the end of the body; a broken one ends the list and the rows
    // before it stay.
    void namedRows_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        const QByteArray two = ZipWire::namedRows({{1, QStringLiteral("Датчики")}, {2, QStringLiteral("Кассеты")}});
        QTest::newRow("nothing") << QByteArray() << 0;
        QTest::newRow("two") << two << 2;
        QTest::newRow("two and three stray bytes") << two + hex("010203") << 2;
        // The third row promises 10 bytes of name and has 2.
        QTest::newRow("a name cut short") << two + wire::le32(3) + wire::le32(10) + hex("4100") << 2;
        // The length must be checked against what is left before it is used, or this row would ask
        // for 2 GB.
        QTest::newRow("a count beyond the body") << wire::le32(1) + wire::le32(0x7fffffff) << 0;
    }

    void namedRows()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        wire::Reader reader(body);
        const QVector<ZipNamedRow> read = ZipCatalog::readNamedRows(reader.in);
        QCOMPARE(read.size(), rows);
        if (rows == 2) {
            QCOMPARE(read.at(0).name, QStringLiteral("Датчики"));
            QCOMPARE(read.at(1).id, 2);
        }
    }

    void removeWithoutSocket()
    {
        QVERIFY(!ZipCategoryVD::sendReqRemove(nullptr, 5));
        // This call takes no socket; it must fail because the program opens no session.
        QVERIFY(!ZipCatalog::sendId(ZipTypeVD::Device, ZipCmd::ReqGet, 5));
    }
};

QTEST_GUILESS_MAIN(TestZipProtocol)
#include "tst_zipprotocol.moc"
