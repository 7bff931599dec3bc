/*
 * Drives a builder that fills a QGridLayout cell by cell with its own row and column cursor.
 * Placement cases are short scripts: the steps run on a fresh creator, the layout is read back
 * item by item into text, and that text and the final cursor are compared with the expectation.
 * The other tests call the creator directly and check margins, label alignment, the parents of
 * created widgets and the size policies of spacers, often finding items by the order they were
 * added.
 */
#include "MoxWidgetCreator.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QtTest>

namespace {

struct Cell
{
    int row;
    int column;
    int columnSpan;
};

// Runs a script of builder steps: "w<n>" places a widget of span n, "n" is
// newRow, "s<n>" skips n cells, "sp" a spacer, "sr" a spacer row.
void runScript(MoxWidgetCreator& creator, QWidget* parent, const QStringList& script)
{
    for (const QString& step : script) {
        // Exact matches come first, since "sp" and "sr" would also pass the 's' prefix test and be
        // read as a skip of "p".toInt(), which is 0. Whatever matches nothing places a widget, so
        // "w9" gets span 9.
        if (step == QLatin1String("n"))
            creator.newRow();
        else if (step == QLatin1String("sp"))
            creator.addSpacer();
        else if (step == QLatin1String("sr"))
            creator.addSpacerRow();
        else if (step.startsWith(QLatin1Char('s')))
            creator.skip(1, step.mid(1).toInt());
        else
            creator.addWidget(new QWidget(parent), step.mid(1).toInt());
    }
}

// Items come in the order they were added and include spacers. Skipped cells produce no item, so
// they show up just as a gap before what follows.
QList<Cell> cellsOf(QGridLayout* layout)
{
    QList<Cell> cells;
    for (int i = 0; i < layout->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        layout->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        cells.append({row, column, columnSpan});
    }
    return cells;
}

QString describe(const QList<Cell>& cells)
{
    QStringList parts;
    for (const Cell& c : cells)
        parts << QStringLiteral("%1,%2+%3").arg(c.row).arg(c.column).arg(c.columnSpan);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestMoxWidgetCreator : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void frameOfTheGrid();
    void labelsAlignTopLeft();
    void createdWidgets();
    void spacerPolicies();
};

void TestMoxWidgetCreator::placement_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("cells");  // row,column+span of each item in order
    // Where the next item would go after the script, which reveals a trailing wrap that the placed
    // items cannot show.
    QTest::addColumn<int>("endRow");
    QTest::addColumn<int>("endColumn");

    QTest::newRow("one column stacks, spacer ends its row too")
            << 1 << QStringList{"w1", "w1", "sp", "w1"} << "0,0+1 1,0+1 2,0+1 3,0+1" << 4 << 0;
    // 1 + 9 reaches the column count of 10, so the cursor wraps at once and the third widget opens
    // row 1.
    QTest::newRow("label and span 9 fill a row of 10")
            << 10 << QStringList{"w1", "w9", "w1"} << "0,0+1 0,1+9 1,0+1" << 1 << 1;
    // 8 + 3 is 11, past the tenth column, yet the span stays 3; the wrap happens after placing,
    // not before.
    QTest::newRow("span 3 at column 8 of 10 is not clipped")
            << 10 << QStringList{"s8", "w3", "w1"} << "0,8+3 1,0+1" << 1 << 1;
    QTest::newRow("newRow at column 0 leaves an empty row")
            << 2 << QStringList{"w1", "n", "n", "w1"} << "0,0+1 2,0+1" << 2 << 1;
    // Two widgets fill row 0 and wrap to 1,0, so the spacer row takes row 1 and leaves none blank.
    QTest::newRow("spacer row at column 0 takes the current row")
            << 2 << QStringList{"w1", "w1", "sr", "w1"} << "0,0+1 0,1+1 1,0+1 2,0+1" << 2 << 1;
    QTest::newRow("spacer row mid-row goes below")
            << 3 << QStringList{"w1", "sr", "w1"} << "0,0+1 1,0+1 2,0+1" << 2 << 1;
    QTest::newRow("skip 2 leaves cells empty and wraps")
            << 3 << QStringList{"w1", "s2", "w1"} << "0,0+1 1,0+1" << 1 << 1;
    QTest::newRow("spacer advances like a cell")
            << 3 << QStringList{"sp", "w1", "sp", "w1"} << "0,0+1 0,1+1 0,2+1 1,0+1" << 1 << 1;
    // With 0 columns a step of one cell already passes the limit, so the cursor returns to column
    // 0 after every item, and three items end at row 3.
    QTest::newRow("column count 0 puts every item on its own row")
            << 0 << QStringList{"w1", "w2", "sp"} << "0,0+1 1,0+2 2,0+1" << 3 << 0;
}

void TestMoxWidgetCreator::placement()
{
    QFETCH(int, columns);
    QFETCH(QStringList, script);
    QFETCH(QString, cells);
    QFETCH(int, endRow);
    QFETCH(int, endColumn);

    QWidget parent;
    MoxWidgetCreator creator(&parent, -1, columns);
    runScript(creator, &parent, script);

    QCOMPARE(describe(cellsOf(creator.layout())), cells);
    QCOMPARE(creator.row(), endRow);
    QCOMPARE(creator.column(), endColumn);
}

void TestMoxWidgetCreator::frameOfTheGrid()
{
    QWidget parent;
    MoxWidgetCreator creator(&parent, -1, 2);
    QCOMPARE(parent.layout(), creator.layout());
    QCOMPARE(creator.layout()->contentsMargins(), QMargins(3, 3, 3, 3));

    creator.setContentsMargins(0, 1, 2, 3);
    creator.setSpacing(2);
    QCOMPARE(creator.layout()->contentsMargins(), QMargins(0, 1, 2, 3));
    QCOMPARE(creator.layout()->spacing(), 2);
}

void TestMoxWidgetCreator::labelsAlignTopLeft()
{
    QWidget parent;
    MoxWidgetCreator creator(&parent, -1, 4);
    QLabel* out = nullptr;
    QLabel* returned = creator.addLabel(out, QStringLiteral("Имя"), 1, Qt::AlignRight);
    QLabel* plain = creator.addLabel(2, Qt::AlignCenter);

    QCOMPARE(returned, out);
    QCOMPARE(out->text(), QStringLiteral("Имя"));
    QCOMPARE(out->parentWidget(), &parent);
    // The cell keeps the alignment asked for; the label's text does not.
    QCOMPARE(int(out->alignment()), int(Qt::AlignLeft | Qt::AlignTop));
    QCOMPARE(int(plain->alignment()), int(Qt::AlignLeft | Qt::AlignTop));
    QCOMPARE(creator.layout()->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(creator.layout()->itemAt(1)->alignment(), Qt::Alignment(Qt::AlignCenter));
}

void TestMoxWidgetCreator::createdWidgets()
{
    QWidget parent;
    MoxWidgetCreator creator(&parent, -1, 10);

    QPushButton* push = nullptr;
    QPushButton* returnedPush = creator.addPushButton(push, QStringLiteral("&ОК"));
    QCOMPARE(returnedPush, push);
    QCOMPARE(push->text(), QStringLiteral("&ОК"));

    QToolButton* tool = creator.addToolButton(QStringLiteral("..."));
    QCOMPARE(tool->text(), QStringLiteral("..."));

    QGroupBox* box = creator.addGroupBox(QStringLiteral("Группа"));
    QCOMPARE(box->title(), QStringLiteral("Группа"));

    QFrame* hline = creator.addHLine();
    QCOMPARE(hline->frameShape(), QFrame::HLine);
    QCOMPARE(hline->frameShadow(), QFrame::Sunken);
    QFrame* vline = creator.addVLine();
    QCOMPARE(vline->frameShape(), QFrame::VLine);
    QCOMPARE(vline->frameShadow(), QFrame::Sunken);

    QLineEdit* edit = nullptr;
    // The five earlier widgets took one cell each, columns 0 to 4, so this one starts at 5 and
    // spans 2. The next takes column 7, which leaves the cursor at 8, still inside the 10 columns.
    QLineEdit* returnedEdit = creator.create(edit, 2);
    QCOMPARE(returnedEdit, edit);
    QWidget* plain = creator.create<QWidget>();

    for (QWidget* w : {static_cast<QWidget*>(push), static_cast<QWidget*>(tool), static_cast<QWidget*>(box),
                       static_cast<QWidget*>(hline), static_cast<QWidget*>(vline), static_cast<QWidget*>(edit),
                       plain})
        QCOMPARE(w->parentWidget(), &parent);

    int row, column, rowSpan, columnSpan;
    creator.layout()->getItemPosition(creator.layout()->indexOf(edit), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({0, 5, 1, 2}));
    QCOMPARE(creator.column(), 8);
}

void TestMoxWidgetCreator::spacerPolicies()
{
    QWidget parent;
    MoxWidgetCreator creator(&parent, -1, 2);
    // The spacer sits at 0,0 and moves the cursor to column 1, so the spacer row goes to row 1. By
    // order of adding they are items 0 and 1.
    creator.addSpacer();
    creator.addSpacerRow();

    QSpacerItem* horizontal = creator.layout()->itemAt(0)->spacerItem();
    QSpacerItem* vertical = creator.layout()->itemAt(1)->spacerItem();
    // spacerItem() gives null for an item that is not a spacer, so this check guards the
    // dereferences below.
    QVERIFY(horizontal && vertical);
    QCOMPARE(horizontal->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(horizontal->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(vertical->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(vertical->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(horizontal->sizeHint(), QSize(10, 10));
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestMoxWidgetCreator)
#include "tst_moxwidgetcreator.moc"
