// Columns fitted to what they show: a column the user sized stays as he
// left it, values that fill rows already there widen their column, and a
// first width wider than needed gives its room back when the columns do
// not fit.
#include "ColumnFit.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

const QString LongText = QStringLiteral("Мониторинг: Москва и область");

struct Table
{
    QStandardItemModel model;
    QTableView view;
    ColumnFit* fit = nullptr;

    Table(int rows, int width)
        : model(rows, 3)
    {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 3; ++column)
                model.setItem(row, column, new QStandardItem(QStringLiteral("%1").arg(row + column)));
        }
        view.setModel(&model);
        view.resize(width, 200);
    }

    void show()
    {
        fit = ColumnFit::attach(&view, view.horizontalHeader());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        fit->fitNow();
    }

    int needed(int column) const
    {
        const QAbstractItemView& items = view;
        return qMax(items.sizeHintForColumn(column), view.horizontalHeader()->sectionSizeHint(column));
    }

    int width(int column) const { return view.columnWidth(column); }
};

} // namespace

class TestColumnFit : public QObject
{
    Q_OBJECT

private slots:
    // The user narrowed the first column: rows that come later widen only
    // the columns he left alone.
    void userSizedColumnKept()
    {
        Table table(3, 800);
        table.show();
        table.view.horizontalHeader()->resizeSection(0, 50);
        QList<QStandardItem*> row;
        for (int column = 0; column < 3; ++column)
            row << new QStandardItem(LongText);
        table.model.appendRow(row);
        table.fit->fitNow();
        QCOMPARE(table.width(0), 50);
        QVERIFY(table.needed(0) > 100);
        QVERIFY2(table.width(1) >= table.needed(1), qPrintable(QString::number(table.width(1))));
        QVERIFY(table.needed(1) > 100);
    }

    // A page's values arriving in rows already there widen their column,
    // without any other change of the model.
    void valuesFillingRowsWiden()
    {
        Table table(3, 800);
        table.show();
        const int before = table.width(1);
        table.model.setData(table.model.index(1, 1), LongText);
        QVERIFY(table.needed(1) > before);
        QTRY_VERIFY2(table.width(1) >= table.needed(1),
                     qPrintable(QStringLiteral("%1 of %2").arg(table.width(1)).arg(table.needed(1))));
    }

    // A first width wider than its column needs: kept while everything
    // fits, given back when the other columns need the room.
    void wideFirstWidthGivesRoomBack_data()
    {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<bool>("givesBack");
        QTest::newRow("room for all") << 900 << false;
        QTest::newRow("too little room") << 450 << true;
    }

    void wideFirstWidthGivesRoomBack()
    {
        QFETCH(int, viewWidth);
        QFETCH(bool, givesBack);
        Table table(3, viewWidth);
        table.view.setColumnWidth(0, 250);
        for (int column : {1, 2})
            table.model.setData(table.model.index(0, column), LongText);
        table.show();
        QVERIFY(table.needed(0) < 100);
        QVERIFY2(table.width(1) >= table.needed(1) && table.width(2) >= table.needed(2),
                 qPrintable(QStringLiteral("%1 and %2").arg(table.width(1)).arg(table.width(2))));
        if (givesBack)
            QCOMPARE(table.width(0), table.needed(0));
        else
            QCOMPARE(table.width(0), 250);
    }
};

QTEST_MAIN(TestColumnFit)
#include "tst_columnfit.moc"
