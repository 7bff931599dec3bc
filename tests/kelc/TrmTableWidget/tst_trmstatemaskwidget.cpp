/*
 * Checks that a table of combo boxes, one check box and a raw number field stays in step with a
 * single 64-bit mask. Tests push a value in through one route (setMask(), a combo, the check box
 * or the raw text) and read it back through the others. Each field is a small group of bits, so
 * expected masks are written as a field value shifted to its place. A field value that has no
 * combo item is replaced by 0 in the mask itself. Tests share no state, as each builds its own
 * widget.
 */
#include "TrmStateMaskWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// Table rows of the fields the tests touch.
enum Row {
    // These values are row numbers in the table and also indexes into the captions list in
    // layout(), so inserting a row shifts every later value here.
    Raw = 0,
    WatchDog = 1,
    AtmLine = 2,
    AtmState = 3,
    Antiskimmer = 8,
    CardReader = 10,
    CassetteOrder = 13,
    C1Num = 14,
    C4Num = 17,
    C1Supply = 18,
    Paper = 24,
    OtherDev = 27
};

} // namespace

class TestTrmStateMaskWidget : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void newWidgetIsZero();
    void setMaskShowsFields();
    void comboEdits_data();
    void comboEdits();
    void valueWithoutItemFallsBackToZero();
    void rawText_data();
    void rawText();
    void typingLeadingZeros();
    void reservedBitsSurviveEdits();
};

void TestTrmStateMaskWidget::layout()
{
    TrmStateMaskWidget w;
    QTableWidget* t = w.table();
    QCOMPARE(t->rowCount(), TrmStateMaskWidget::RowCount);
    QCOMPARE(t->columnCount(), 2);
    QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("Название"));
    QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    QCOMPARE(t->columnWidth(0), 256);
    QCOMPARE(t->columnWidth(1), 128);
    QVERIFY(t->verticalHeader()->isHidden());
    const QStringList captions{"Raw", "WatchDog", "АТМ LINE", "АТМ STATE", "Power AC", "Power DC",
                               "ServiceDoor", "SafeDoor", "Antiskimmer", "Shocksensor", "CardReader", "Pinpad",
                               "Dispenser", "Dispenser Cassette Order", "Dispenser C1 Num", "Dispenser C2 Num",
                               "Dispenser C3 Num", "Dispenser C4 Num", "Dispenser C1 Supply",
                               "Dispenser C2 Supply", "Dispenser C3 Supply", "Dispenser C4 Supply", "Depositor",
                               "Checkprinter", "Checkprinter Paper", "JournalPrinter", "Lcd", "OtherDev"};
    // The caption cells must be selectable and enabled but not editable; the exact flag comparison
    // fails if any other flag is left on.
    for (int row = 0; row < t->rowCount(); ++row) {
        QCOMPARE(t->item(row, 0)->text(), captions.at(row));
        QCOMPARE(t->item(row, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(t->rowHeight(row), 18);
    }
    // The first three letters are Cyrillic.
    QCOMPARE(t->item(AtmLine, 0)->text().left(3), QString::fromUtf8("\xD0\x90\xD0\xA2\xD0\x9C"));
    QCOMPARE(t->cellWidget(Raw, 1), w.rawEdit());
    QCOMPARE(t->cellWidget(CassetteOrder, 1), w.cassetteOrderBox());
    QVERIFY(w.cassetteOrderBox()->text().isEmpty());

    // Joins each item's text with its item data, because the data and not the index is what goes
    // into the mask. For example, "1(A)" is at index 2 but stands for 8, and the codes 2 to 7 have
    // no item.
    QStringList c1;
    for (int i = 0; i < w.comboBox(C1Num)->count(); ++i)
        c1.append(w.comboBox(C1Num)->itemText(i) + QLatin1Char('=') + w.comboBox(C1Num)->itemData(i).toString());
    QCOMPARE(c1, (QStringList{"UNSET=0", "NO=1", "1(A)=8", "2(B)=9", "3(C)=10", "4(D)=11", "5(E)=12", "6(F)=13",
                              "7(G)=14", "8(H)=15"}));
    QCOMPARE(w.comboBox(AtmLine)->itemText(2), QStringLiteral("OffLine"));
    QCOMPARE(w.comboBox(AtmState)->itemText(2), QStringLiteral("OUTSERVICE"));
    QCOMPARE(w.comboBox(Antiskimmer)->itemText(2), QStringLiteral("ALARM"));
    QCOMPARE(w.comboBox(CardReader)->itemText(2), QStringLiteral("WARNING"));
    QCOMPARE(w.comboBox(Paper)->itemText(3), QStringLiteral("EMPTY"));
    // Raw holds a line edit and CassetteOrder a check box, so both give a null combo. Row 28 is
    // one past OtherDev, the last row, and must also give null rather than fail.
    QVERIFY(!w.comboBox(Raw));
    QVERIFY(!w.comboBox(CassetteOrder));
    QVERIFY(!w.comboBox(28));
}

void TestTrmStateMaskWidget::newWidgetIsZero()
{
    TrmStateMaskWidget w;
    QCOMPARE(w.mask(), 0ull);
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("0"));
    QVERIFY(!w.cassetteOrderBox()->isChecked());
    for (int row = 1; row < TrmStateMaskWidget::RowCount; ++row) {
        // The null test skips the check box row, the one row from 1 up that has no combo.
        if (QComboBox* c = w.comboBox(row))
            QCOMPARE(c->currentText(), QStringLiteral("UNSET"));
    }
}

void TestTrmStateMaskWidget::setMaskShowsFields()
{
    TrmStateMaskWidget w;
    // Bound before setMask() on purpose: the check below passes only if mask() returns a reference
    // to the live value. If it returned a copy, held would keep the 0 it was given here.
    const quint64& held = w.mask();
    w.setMask(4);
    QCOMPARE(held, 4ull);
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("4"));
    // Mask 4 is bit 2 alone, which is value 1 in the Antiskimmer field, so that row shows OK and
    // the other combos stay at UNSET.
    for (int row = 1; row < TrmStateMaskWidget::RowCount; ++row) {
        if (QComboBox* c = w.comboBox(row))
            QCOMPARE(c->currentText(), row == Antiskimmer ? QStringLiteral("OK") : QStringLiteral("UNSET"));
    }
    // Three distant fields at once: bit 36 ticks the check box, 2 at bit 26 is WatchDog OFFLINE,
    // and 9 at bit 49 is "2(B)" for cassette 4.
    w.setMask((1ull << 36) | (2ull << 26) | (9ull << 49));
    QVERIFY(w.cassetteOrderBox()->isChecked());
    QCOMPARE(w.comboBox(WatchDog)->currentText(), QStringLiteral("OFFLINE"));
    QCOMPARE(w.comboBox(C4Num)->currentText(), QStringLiteral("2(B)"));
}

// Each row names a combo, the item to pick and the whole mask expected afterwards, which also
// proves that no other field changed. FATAL is 3 and the card reader field starts at bit 10, so 3
// << 10 gives 3072.
void TestTrmStateMaskWidget::comboEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<quint64>("value");
    QTest::newRow("CardReader FATAL") << int(CardReader) << "FATAL" << 3072ull;
    QTest::newRow("C1 8(H)") << int(C1Num) << "8(H)" << (15ull << 37);
    QTest::newRow("C1 NO") << int(C1Num) << "NO" << (1ull << 37);
    QTest::newRow("C1 supply LOW") << int(C1Supply) << "LOW" << (2ull << 53);
    QTest::newRow("paper EMPTY") << int(Paper) << "EMPTY" << (3ull << 61);
    QTest::newRow("AtmState OUTSERVICE") << int(AtmState) << "OUTSERVICE" << (2ull << 30);
    QTest::newRow("OtherDev WARNING") << int(OtherDev) << "WARNING" << (2ull << 20);
}

void TestTrmStateMaskWidget::comboEdits()
{
    QFETCH(int, row);
    QFETCH(QString, choice);
    QFETCH(quint64, value);
    TrmStateMaskWidget w;
    QComboBox* combo = w.comboBox(row);
    // Picks by text, so the table does not depend on item order. A text that is missing gives
    // index -1, which selects nothing, and the mask comparison then fails.
    combo->setCurrentIndex(combo->findText(choice));
    QCOMPARE(w.mask(), value);
    QCOMPARE(w.rawEdit()->text(), QString::number(value));
    // Back to UNSET clears the field.
    combo->setCurrentIndex(0);
    QCOMPARE(w.mask(), 0ull);
    // The check box sets bit 36 alone.
    w.cassetteOrderBox()->setChecked(true);
    QCOMPARE(w.mask(), 1ull << 36);
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("68719476736"));
}

// The fallback works field by field and rewrites the stored mask, so mask() can differ from what
// was passed to setMask(), and the raw text shows the corrected number.
void TestTrmStateMaskWidget::valueWithoutItemFallsBackToZero()
{
    TrmStateMaskWidget w;
    // Cassette 1 number 5 has no item.
    w.setMask(5ull << 37);
    QCOMPARE(w.mask(), 0ull);
    QCOMPARE(w.comboBox(C1Num)->currentText(), QStringLiteral("UNSET"));
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("0"));
    // 3 in the link and state rows has none either; other fields stay.
    w.setMask((3ull << 26) | (3ull << 28) | (3ull << 30) | (3ull << 10));
    QCOMPARE(w.mask(), 3ull << 10);
    QCOMPARE(w.comboBox(WatchDog)->currentText(), QStringLiteral("UNSET"));
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("3072"));
}

void TestTrmStateMaskWidget::rawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("value");
    QTest::newRow("plain") << "3072" << 3072ull;
    QTest::newRow("abc") << "abc" << 0ull;
    QTest::newRow("empty") << "" << 0ull;
    QTest::newRow("leading zeros") << "007" << 7ull;
    // All 64 bits set loses only bits 26 to 31: WatchDog, AtmLine and AtmState would each be 3,
    // which has no item, so they become 0. The difference between the two numbers is 0xFC000000.
    QTest::newRow("all ones") << "18446744073709551615" << 18446744069481693183ull;
    // One more than the largest 64-bit value, so it cannot be held; the result is 0 and not a
    // wrapped or clamped number.
    QTest::newRow("overflow") << "18446744073709551616" << 0ull;
    QTest::newRow("negative") << "-1" << 0ull;
    // Only plain ASCII digits count as a number: a sign, a leading blank, a hex prefix or digits
    // of another script make the whole text 0.
    QTest::newRow("plus") << "+5" << 0ull;
    QTest::newRow("blank") << " 5" << 0ull;
    QTest::newRow("hex") << "0x10" << 0ull;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\xD9\xA5") << 0ull;
    // The text is a valid number, but cassette code 5 has no item, so this 0 comes from the field
    // fallback and not from parsing.
    QTest::newRow("cassette 5") << QString::number(5ull << 37) << 0ull;
}

void TestTrmStateMaskWidget::rawText()
{
    QFETCH(QString, text);
    QFETCH(quint64, value);
    TrmStateMaskWidget w;
    // Starts from a nonzero mask, so the rows that expect 0 show that bad text resets the mask
    // instead of leaving the old value in place.
    w.setMask(12345 << 2);
    w.rawEdit()->setText(text);
    QCOMPARE(w.mask(), value);
    QCOMPARE(w.rawEdit()->text(), QString::number(value));
    // Only the all-ones row reaches this. The 4-bit cassette numbers read 15, "8(H)", and the card
    // reader reads 3, FATAL, while AtmLine has dropped from 3 to UNSET.
    if (value == 18446744069481693183ull) {
        QCOMPARE(w.comboBox(C1Num)->currentText(), QStringLiteral("8(H)"));
        QCOMPARE(w.comboBox(C4Num)->currentText(), QStringLiteral("8(H)"));
        QCOMPARE(w.comboBox(AtmLine)->currentText(), QStringLiteral("UNSET"));
        QCOMPARE(w.comboBox(CardReader)->currentText(), QStringLiteral("FATAL"));
        QVERIFY(w.cassetteOrderBox()->isChecked());
    }
}

void TestTrmStateMaskWidget::typingLeadingZeros()
{
    TrmStateMaskWidget w;
    // Clearing the text counts as entering 0, and the field writes that "0" back at once.
    w.rawEdit()->clear();
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("0"));
    // Selecting the "0" lets the first key replace it. No Enter or focus change follows the
    // typing, so the leading zeros must be removed while keys arrive.
    w.rawEdit()->selectAll();
    QTest::keyClicks(w.rawEdit(), QStringLiteral("007"));
    QCOMPARE(w.rawEdit()->text(), QStringLiteral("7"));
    QCOMPARE(w.mask(), 7ull);
}

void TestTrmStateMaskWidget::reservedBitsSurviveEdits()
{
    TrmStateMaskWidget w;
    // Bits 0, 1 and 63 belong to no row. They must pass through setMask() unchanged and outlive
    // every edit, so an edit may replace only its own field's bits.
    const quint64 reserved = 0x8000000000000003ull;
    w.setMask(reserved);
    QCOMPARE(w.mask(), reserved);
    for (int row = 1; row < TrmStateMaskWidget::RowCount; ++row) {
        QComboBox* combo = w.comboBox(row);
        if (!combo)
            continue;
        // The last item differs from UNSET, so each step is a real change. The choices pile up
        // over the loop, and the final text check covers them all together.
        combo->setCurrentIndex(combo->count() - 1);
        QCOMPARE(w.mask() & reserved, reserved);
    }
    w.cassetteOrderBox()->setChecked(true);
    w.cassetteOrderBox()->setChecked(false);
    QCOMPARE(w.mask() & reserved, reserved);
    QCOMPARE(w.rawEdit()->text(), QString::number(w.mask()));
}

QTEST_MAIN(TestTrmStateMaskWidget)
#include "tst_trmstatemaskwidget.moc"
