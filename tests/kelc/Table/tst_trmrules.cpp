// Check mode of the terminal pickers and the short text of service terms.
#include "LiabilityTables.h"
#include "TrmTable.h"

#include <QDateTime>
#include <QtTest>

// Each test builds its own lists, rows and tables, and no application object is needed to run
// them.
class TestTrmRules : public QObject
{
    Q_OBJECT

private slots:
    void checkAndUncheck()
    {
        CheckIdLists lists;
        lists.off = false;
        lists.ids = {1, 2};

        checkTrmId(lists, 7);
        checkTrmId(lists, 7);
        // Checking twice stores the id twice, so unchecking has to take out both entries; the one
        // uncheck below empties the list.
        QCOMPARE(lists.added, (QList<int>{7, 7}));
        QVERIFY(lists.isChecked(7));
        uncheckTrmId(lists, 7);
        QCOMPARE(lists.added, QList<int>());
        QVERIFY(!lists.isChecked(7));

        uncheckTrmId(lists, 2);
        // 2 comes from ids, which stays as it is; unchecking records the id in removed, and that
        // entry outweighs ids in isChecked. Checking it again clears both copies from removed.
        QCOMPARE(lists.removed, QList<int>{2});
        QVERIFY(!lists.isChecked(2));
        uncheckTrmId(lists, 2);
        QCOMPARE(lists.removed, (QList<int>{2, 2}));
        checkTrmId(lists, 2);
        QCOMPARE(lists.removed, QList<int>());
        QVERIFY(lists.isChecked(2));
        QVERIFY(lists.isChecked(1));
        QCOMPARE(lists.ids, (QList<int>{1, 2}));
    }

    // The assignment that skips shared texts still copies every field.
    void rowAssignmentCopiesEveryField()
    {
        // A field that the assignment forgets is noticed here if its value differs from that of a
        // fresh row, so a new field of the row needs a distinct value in this list.
        TrmTableRow source;
        source.id = 7;
        source.cts = QDateTime::fromMSecsSinceEpoch(1428998000123);
        source.blocked = true;
        source.crtUserId = 3;
        source.wdha = 5007;
        source.orgId = 2;
        source.trmTypeId = 4;
        source.trmSoftId = 110;
        source.descrip = QStringLiteral("Банкомат в ТЦ");
        source.cityId = 9;
        source.cityAddr = QStringLiteral("ул. Ленина, д. 1");
        source.lat = 55.75f;
        source.lon = 37.62f;
        source.intnum = QStringLiteral("ATM00007");
        source.srnum = QStringLiteral("SN123");
        source.pcnum = QStringLiteral("0034");
        source.assignts = QDateTime::fromMSecsSinceEpoch(1429998000000);
        source.liabilityId = 5;
        source.permission = 0x3E;
        source.owner_id = 1;
        source.owner_name = QStringLiteral("Демидов");
        source.project_id = 8;
        source.project_name = QStringLiteral("Проект");
        source.kmxParams = QStringLiteral(",DC1_HI=12");

        TrmTableRow target;
        target.descrip = QStringLiteral("старое");
        target = source;
        auto bytes = [](const TrmTableRow& row) {
            MoxOStream out;
            row.writeDataTo(out);
            // Copied by length out of the stream's buffer, so the array outlives the local stream
            // and may contain zero bytes.
            return QByteArray(out.buffer()->constData(), out.buffer()->len);
        };
        QCOMPARE(bytes(target), bytes(source));
        // Equal bytes vouch just for the fields that writeDataTo writes; this one is compared
        // directly.
        QCOMPARE(target.project_name, source.project_name);
        QVERIFY(target.descrip.isSharedWith(source.descrip));

        // Assigning again keeps the shared texts and still follows changes.
        source.srnum = QStringLiteral("SN124");
        target = source;
        QCOMPARE(bytes(target), bytes(source));
    }

    void liabilityShortText_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // The parts are type name, week days, service hours, reaction minutes and completion
        // hours. serviceHours 918 splits into 918 / 100 = 9 and 918 % 100 = 18; the 24 of the next
        // case splits into 0 and 24.
        QTest::newRow("type A, 5 days, 9 to 18") << 1 << QStringLiteral("A:5:9-18:120:24");
        QTest::newRow("round the clock") << 2 << QStringLiteral("Круглосуточно:7:0-24:60:8");
        // Term 3 has type 12, which is in no row of the type table; the result is an empty text
        // and not one without its first part.
        QTest::newRow("unknown type") << 3 << QString();
        QTest::newRow("unknown term") << 99 << QString();
    }

    void liabilityShortText()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        LiabilityTypeTable types;
        LiabilityTypeTableRow a;
        a.id = 10;
        a.name = QStringLiteral("A");
        types.append(a);
        a.id = 11;
        a.name = QStringLiteral("Круглосуточно");
        types.append(a);

        LiabilityTable terms;
        LiabilityTableRow term;
        term.id = 1;
        term.typeId = 10;
        term.weekDays = 5;
        term.serviceHours = 918;
        term.reactionMinutes = 120;
        term.completionHours = 24;
        terms.append(term);
        term.id = 2;
        term.typeId = 11;
        term.weekDays = 7;
        term.serviceHours = 24;
        term.reactionMinutes = 60;
        term.completionHours = 8;
        terms.append(term);
        term.id = 3;
        term.typeId = 12;
        terms.append(term);

        // The leading :: is needed because the slot has the same name and would hide the free
        // function.
        QCOMPARE(::liabilityShortText(terms, types, id), text);
    }
};

QTEST_APPLESS_MAIN(TestTrmRules)
#include "tst_trmrules.moc"
