/*
 * Checks that a table view tells its model which rows are visible and passes reload requests on to
 * it. A recording model stands in for one that loads rows by range, and the tests show, resize or
 * scroll the view and then read the recorded calls. Row height is fixed at 20 pixels, so expected
 * ranges follow from the viewport height. Ranges are zero based with the last row included, and
 * -1, -1 means that no row is visible. The link to the model is made by the view's own setModel,
 * so a model set through QTableView gets no calls.
 */
#include <QtTest>
#include <QHeaderView>
#include <QScrollBar>

#include "RTableView.h"

namespace {

// Records the ranges and reloads it is asked for.
class RangeModel : public RTableModel
{
public:
    // The column count is not overridden; it follows from the number of titles added here, so
    // columns = 0 gives a table without columns.
    RangeModel(QObject* parent, int rows, int columns) : RTableModel(parent), m_rows(rows)
    {
        for (int i = 0; i < columns; ++i)
            m_columnTitles.append(QStringLiteral("T%1").arg(i));
    }

    // A valid parent gives 0 because the rows of a table have no children.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }

    // Appends instead of keeping just the last call, so a test can check the whole sequence or
    // take the final range.
    void setVisibleRange(int first, int last) override { ranges.append(qMakePair(first, last)); }
    void reload() override { ++reloads; }

    QList<QPair<int, int>> ranges;
    int reloads = 0;

private:
    int m_rows;
};

constexpr int RowHeight = 20;

// The window owns the view and the view owns the model, so the window on the test's stack frees
// both. The model comes back through the pointer argument.
RTableView* makeView(QWidget* window, int rows, int columns, RangeModel** model)
{
    auto* view = new RTableView(window, QStringLiteral("RangeView"));
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style may set a minimum above 20 pixels, which would keep rows taller than the tests
    // assume, so it is lowered to 10 first.
    view->verticalHeader()->setMinimumSectionSize(RowHeight / 2);
    view->setDefaultRowHeight(RowHeight);
    *model = new RangeModel(view, rows, columns);
    view->setModel(*model);
    return view;
}

// Resizes the view so that its viewport is exactly height pixels high.
void setViewportHeight(QAbstractScrollArea* view, int height)
{
    // Adds the missing height to the view: at view height 400 and viewport height 370, a target of
    // 610 gives 400 + 610 - 370 = 640. A resize can show or hide a scroll bar and shift the
    // viewport again, hence up to three tries. Success is not reported, so callers check the
    // height.
    for (int attempt = 0; attempt < 3 && view->viewport()->height() != height; ++attempt)
        view->resize(view->width(), view->height() + height - view->viewport()->height());
}

} // namespace

class TestRTableView : public QObject
{
    Q_OBJECT

private slots:
    void emptyTableReportsNoRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("no rows") << 0 << 3;
        // Five rows without a column show nothing, so this case must report the same as no rows.
        QTest::newRow("no columns") << 5 << 0;
    }

    void emptyTableReportsNoRows()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QWidget window;
        RangeModel* model = nullptr;
        RTableView* view = makeView(&window, rows, columns, &model);
        view->resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drops what showing the window recorded, so the ranges checked below come from the resize
        // and scroll steps.
        model->ranges.clear();

        view->resize(300, 260);
        view->verticalScrollBar()->setValue(1);
        view->horizontalScrollBar()->setValue(1);
        // Lets queued layout and scroll work run before the ranges are read.
        QCoreApplication::processEvents();
        // Guards the loop below, which would pass without checking anything if no range had been
        // reported.
        QVERIFY(!model->ranges.isEmpty());
        for (const auto& range : qAsConst(model->ranges))
            QCOMPARE(range, qMakePair(-1, -1));
    }

    void shortTableReportsAllRows()
    {
        QWidget window;
        RangeModel* model = nullptr;
        RTableView* view = makeView(&window, 3, 2, &model);
        view->resize(300, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->resize(300, 420);
        QVERIFY(!model->ranges.isEmpty());
        // Three rows take 60 pixels of a much taller view. The range must end at the last row,
        // index 2, not at the -1 that a lookup below the rows would give.
        QCOMPARE(model->ranges.last(), qMakePair(0, 2));
    }

    void scrolledRangeCountsPartlyVisibleBottomRow()
    {
        QWidget window;
        RangeModel* model = nullptr;
        RTableView* view = makeView(&window, 1000, 2, &model);
        view->resize(300, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 30 whole rows and a half one.
        setViewportHeight(view, 30 * RowHeight + RowHeight / 2);
        // 30 * 20 + 10 = 610 pixels; at any other height the range expected below would be wrong.
        QCOMPARE(view->viewport()->height(), 30 * RowHeight + RowHeight / 2);

        model->ranges.clear();
        view->verticalScrollBar()->setValue(100);   // one step per row
        QVERIFY(!model->ranges.isEmpty());
        // Rows 100 to 129 fill 600 pixels and row 130 shows its upper 10, so the partly visible
        // row counts.
        QCOMPARE(model->ranges.last(), qMakePair(100, 130));

        int first = 0;
        int last = 0;
        // Asking the model directly must give the same answer as the range reported to it.
        model->visibleRows(&first, &last);
        QCOMPARE(first, 100);
        QCOMPARE(last, 130);
    }

    void lastRowsAtTheBottom()
    {
        QWidget window;
        RangeModel* model = nullptr;
        RTableView* view = makeView(&window, 50, 2, &model);
        view->resize(300, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QVERIFY(!model->ranges.isEmpty());
        QCOMPARE(model->ranges.last().second, 49);
        // 50 rows need 1000 pixels and do not fit, so at the bottom the first visible row cannot
        // be row 0.
        QVERIFY(model->ranges.last().first > 0);
    }

    void plainModelGetsNoRangesNorReloads()
    {
        QWidget window;
        auto* view = new RTableView(&window);
        auto* model = new RangeModel(view, 100, 2);
        // The qualified call skips the setModel of RTableView, so the view never takes this model
        // as its range model, although its type would fit.
        view->QTableView::setModel(model);
        view->resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->verticalScrollBar()->setValue(10);
        view->reload();
        QVERIFY(model->ranges.isEmpty());
        QCOMPARE(model->reloads, 0);
        QVERIFY(!view->rangeModel());
    }

    void replacedModelIsLeftAlone()
    {
        RangeModel* first = nullptr;
        QWidget window;
        RTableView* view = makeView(&window, 100, 2, &first);
        auto* second = new RangeModel(view, 100, 2);
        // Puts another model in behind the back of RTableView. The first is no longer shown and
        // the second was never registered, so reload() must reach neither.
        view->QTableView::setModel(second);
        view->reload();
        QCOMPARE(first->reloads, 0);
        QCOMPARE(second->reloads, 0);
    }

    void reloadReachesTheModel()
    {
        RangeModel* model = nullptr;
        QWidget window;
        RTableView* view = makeView(&window, 10, 2, &model);
        view->reload();
        QCOMPARE(model->reloads, 1);
    }

    void headerTexts_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("text");

        QTest::newRow("second title") << 1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("T1");
        // Two titles exist, so section 5 falls back to its number counted from one: 5 + 1 = 6.
        QTest::newRow("beyond the titles") << 5 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("6");
        QTest::newRow("first row") << 0 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant("1");
        // Roles other than display get no header value, so the views fall back to their defaults.
        QTest::newRow("tooltip role") << 0 << int(Qt::Horizontal) << int(Qt::ToolTipRole) << QVariant();
        QTest::newRow("vertical, edit role") << 0 << int(Qt::Vertical) << int(Qt::EditRole) << QVariant();
    }

    void headerTexts()
    {
        QFETCH(int, section);
        QFETCH(int, orientation);
        QFETCH(int, role);
        QFETCH(QVariant, text);
        // Header texts need no view; the model lives on the stack and therefore has no parent.
        RangeModel model(nullptr, 0, 2);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), text);
    }

    void columnWidths()
    {
        RangeModel* model = nullptr;
        QWidget window;
        RTableView* view = makeView(&window, 1, 3, &model);
        // Two widths for three columns: the list may be shorter than the table, and widths apply
        // from the first column on.
        view->setColumnWidths({40, 70});
        QCOMPARE(view->horizontalHeader()->sectionSize(0), 40);
        QCOMPARE(view->horizontalHeader()->sectionSize(1), 70);
    }
};

QTEST_MAIN(TestRTableView)
#include "tst_rtableview.moc"
