/*
 * Follows a TaskStateMask into TaskStateMaskCheckWidget and back out through mask(). The cases
 * reach the inner QTableWidget and read it directly, finding a row by the event name in column 0
 * and its mark in column 1. With the second constructor argument false, column 1 holds check
 * boxes; with true it holds plain "X" items. Bits without a row are dropped on the way, so the
 * mask read back can be smaller than the one set.
 */
#include "TaskStateMaskCheckWidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

namespace {

QTableWidget* tableOf(TaskStateMaskCheckWidget& w)
{
    return w.findChild<QTableWidget*>();
}

// Returns -1 when no row has the name, which onlyOfferedBitsComeBack uses to show that a state is
// not offered.
int rowOfName(QTableWidget* table, const QString& name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == name)
            return row;
    }
    return -1;
}

TaskStateMask maskOf(std::initializer_list<unsigned> bits)
{
    TaskStateMask mask;
    for (unsigned bit : bits)
        mask.setBit(bit, true);
    return mask;
}

} // namespace

class tst_TaskStateMaskCheckWidget : public QObject
{
    Q_OBJECT

private slots:
    void newTableShowsFifteenUnmarkedRows()
    {
        TaskStateMaskCheckWidget w(nullptr, false);
        QTableWidget* table = tableOf(w);
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 15);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Тип события"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Комментарий"));
        QCOMPARE(table->item(14, 0)->text(), QStringLiteral("Отменена"));
        QCOMPARE(table->item(0, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        for (int row = 0; row < 15; ++row) {
            auto* box = qobject_cast<QCheckBox*>(table->cellWidget(row, 1));
            QVERIFY(box);
            QVERIFY(!box->isChecked());
        }
        QCOMPARE(w.mask().value(), quint64(0));
    }

    void onlyOfferedBitsComeBack()
    {
        TaskStateMaskCheckWidget w(nullptr, false);
        // Bit 1 is not offered; bit 19 carries nothing.
        w.setMask(TaskStateMask(quint64(1) | (1u << 1) | (1u << 16) | (quint64(1) << 19) | (quint64(1) << 40)));
        QTableWidget* table = tableOf(w);
        const int comment = rowOfName(table, QStringLiteral("Комментарий"));
        const int closed = rowOfName(table, QStringLiteral("Закрыта"));
        QVERIFY(qobject_cast<QCheckBox*>(table->cellWidget(comment, 1))->isChecked());
        QVERIFY(qobject_cast<QCheckBox*>(table->cellWidget(closed, 1))->isChecked());
        // Bits 0, 1, 16, 19 and 40 went in; only 0 and 16 have rows, so 1 + 65536 = 65537 comes
        // back.
        QCOMPARE(w.mask().value(), maskOf({0, 16}).value());
        QCOMPARE(rowOfName(table, QStringLiteral("Изменено")), -1);
        QCOMPARE(rowOfName(table, QStringLiteral("Архив")), -1);
    }

    void checkingABoxSetsItsBit()
    {
        TaskStateMaskCheckWidget w(nullptr, false);
        w.setMask(maskOf({3, 7, 18}));
        // None of bits 3, 7 and 18 has a row, so the tick below starts from an empty mask and must
        // give bit 12 alone, 4096.
        QCOMPARE(w.mask().value(), quint64(0));
        QTableWidget* table = tableOf(w);
        qobject_cast<QCheckBox*>(table->cellWidget(rowOfName(table, QStringLiteral("Выполнена")), 1))->setChecked(true);
        QCOMPARE(w.mask().value(), maskOf({12}).value());
        // Setting a new mask keeps the same boxes.
        QCheckBox* before = qobject_cast<QCheckBox*>(table->cellWidget(0, 1));
        w.setMask(maskOf({0}));
        QCOMPARE(qobject_cast<QCheckBox*>(table->cellWidget(0, 1)), before);
        // The earlier tick on bit 12 is gone: setMask replaces the marks instead of adding to
        // them.
        QCOMPARE(w.mask().value(), maskOf({0}).value());
    }

    void readOnlyShowsMarks()
    {
        TaskStateMaskCheckWidget w(nullptr, true);
        w.setMask(maskOf({0, 1, 16}));
        QTableWidget* table = tableOf(w);
        for (int row = 0; row < table->rowCount(); ++row) {
            // Read-only rows carry no check box. Bit 1 is set as well, but without a row it leaves
            // no "X" anywhere.
            QVERIFY(!table->cellWidget(row, 1));
            const QString name = table->item(row, 0)->text();
            const bool set = name == QStringLiteral("Комментарий") || name == QStringLiteral("Закрыта");
            QCOMPARE(table->item(row, 1)->text(), set ? QStringLiteral("X") : QString());
            QCOMPARE(table->item(row, 1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        // In read-only mode mask() gives 0 although two rows show "X", so the value set cannot be
        // read back from such a widget.
        QCOMPARE(w.mask().value(), quint64(0));
    }
};

QTEST_MAIN(tst_TaskStateMaskCheckWidget)
#include "tst_taskstatemaskcheckwidget.moc"
