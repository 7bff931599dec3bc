// The texts of rows read from a record are carved from chunks the table's
// read shares among its rows: copies of those rows (views, dialogs, another
// table) must keep their texts after the table that read them is gone or
// has read another record, and write the same bytes as the source did.

#include "OrgTable.h"
#include "SettlementsTable.h"
#include "TrmTable.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

QString text(int seed, int length)
{
    static const QString alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщыэюяЁABCDEF0123456789 ,.-№«»");
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(alphabet.at((seed * 31 + i * 7) % alphabet.size()));
    return s;
}

TrmTableRow terminal(int i)
{
    TrmTableRow r;
    r.id = i + 1;
    r.descrip = text(i, 20);
    r.cityAddr = i % 5 ? text(i + 1, 30) : QString::fromUtf8("Токио 東京 🏧 ") + text(i, 3);
    r.intnum = text(i + 2, 6);
    r.srnum = text(i + 3, 10);
    r.pcnum = i % 7 ? text(i + 4, 8) : QString();
    r.owner_name = text(i % 5, 15);
    r.kmxParams = QStringLiteral(",DC1_HI=%1").arg(i % 4);
    return r;
}

QByteArray recordOf(const AbstractTable& table)
{
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    table.writeList(out, 0, -1, -1);
    return buf.data.left(buf.len);
}

bool readRecord(AbstractTable& table, const QByteArray& record)
{
    MoxFixedBuf buf;
    buf.data = record;
    buf.len = record.size();
    MoxIStream in(&buf, 0);
    return table.readList(in);
}

} // namespace

class tst_RowTexts : public QObject
{
    Q_OBJECT

private slots:
    void copiesOutliveTheTable()
    {
        TrmTable source;
        for (int i = 0; i < 3000; ++i)
            source.append(terminal(i));
        const QByteArray record = recordOf(source);

        std::vector<TrmTableRow> copies;
        TrmTable other;
        {
            auto read = std::make_unique<TrmTable>();
            QVERIFY(readRecord(*read, record));
            QCOMPARE(read->size(), 3000);
            for (int i = 0; i < read->size(); i += 7) {
                copies.push_back(*read->row(i));
                other.append(*read->row(i));
            }
            // Assigned over a row that keeps its own object.
            TrmTableRow assigned = terminal(9999);
            assigned = *read->row(1);
            copies.push_back(assigned);
            // The table reads another record over the same row objects.
            TrmTable small;
            small.append(terminal(5000));
            QVERIFY(readRecord(*read, recordOf(small)));
            QCOMPARE(read->size(), 1);
            QCOMPARE(read->row(0)->descrip, MoxText(terminal(5000).descrip));
        }
        int k = 0;
        for (int i = 0; i < 3000; i += 7, ++k) {
            const TrmTableRow expected = terminal(i);
            const TrmTableRow& copy = copies[size_t(k)];
            QCOMPARE(copy.descrip.toString(), expected.descrip.toString());
            QCOMPARE(copy.cityAddr.toString(), expected.cityAddr.toString());
            QCOMPARE(copy.pcnum.toString(), expected.pcnum.isNull() ? QString(QLatin1String("")) : expected.pcnum.toString());
            QCOMPARE(copy.owner_name.toString(), expected.owner_name.toString());
            QCOMPARE(copy.kmxParams.toString(), expected.kmxParams.toString());
            QCOMPARE(other.row(k)->srnum.toString(), expected.srnum.toString());
        }
        QCOMPARE(copies.back().descrip.toString(), terminal(1).descrip.toString());
        // The copies write the bytes the source wrote.
        TrmTable again;
        for (int i = 0; i < 3000; ++i)
            again.append(*other.row(0));
        TrmTable expectedTable;
        for (int i = 0; i < 3000; ++i)
            expectedTable.append(*source.row(0));
        QCOMPARE(recordOf(again), recordOf(expectedTable));
        // Let go of the copies in an order of their own.
        for (size_t i = 0; i < copies.size(); i += 2)
            copies[i] = TrmTableRow();
        other.clear();
        for (size_t i = 1; i + 1 < copies.size(); i += 2)
            QCOMPARE(copies[i].intnum.toString(), terminal(int(i) * 7).intnum.toString());
    }

    // Texts shared through the read's pool of repeated values stay shared
    // by the rows that took them, and still outlive the table.
    void sharedTextsOutliveTheTable()
    {
        SettlementsTable source;
        for (int i = 0; i < 500; ++i) {
            SettlementsTableRow r;
            r.id = i + 1;
            r.userName = text(i % 3, 24);
            source.append(r);
        }
        SettlementsTableRow first;
        SettlementsTableRow fourth;
        {
            SettlementsTable read;
            QVERIFY(readRecord(read, recordOf(source)));
            QVERIFY(read.row(0)->userName.isSharedWith(read.row(3)->userName));
            first = *read.row(0);
            fourth = *read.row(3);
        }
        QVERIFY(first.userName.isSharedWith(fourth.userName));
        QCOMPARE(first.userName.toString(), text(0, 24));
    }

    // Rows filled from QStrings at run time (an edit, a JSON list) read and
    // write as the ones read from a record.
    void editedRowsWriteTheSameBytes()
    {
        OrgTable a;
        OrgTable b;
        for (int i = 0; i < 50; ++i) {
            OrgTableRow r;
            r.id = i;
            r.name = text(i, 5 + i);
            r.site = QString::fromUtf8("пример.рф/") + QString::number(i);
            r.newTaskSms = i % 2 ? QString() : QString(QLatin1String(""));
            a.append(r);
        }
        QVERIFY(readRecord(b, recordOf(a)));
        QCOMPARE(recordOf(b), recordOf(a));
        OrgTableRow edited = *b.row(4);
        edited.name = edited.name + QStringLiteral(" (изм.)");
        b.setRow(4, edited);
        QCOMPARE(b.row(4)->name.toString(), text(4, 9) + QStringLiteral(" (изм.)"));
    }
};

QTEST_MAIN(tst_RowTexts)
#include "tst_rowtexts.moc"
