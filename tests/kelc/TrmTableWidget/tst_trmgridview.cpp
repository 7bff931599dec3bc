// The tile view over a plain item model with the grid model's columns.
#include "TrmGridView.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Columns 0 id, 1 organisation, 5 number, 7 city, 9 wdha, 10 state text
// with the state colour as background; counts what the view asks.
class TileModel : public QStandardItemModel
{
public:
    // Thirteen columns keep index(r, 10) valid; setData() on an index outside the model would
    // store nothing. Ids start at 101 and the other numbers follow the row, so row 4 holds id 105,
    // number "0038" and wdha 16.
    explicit TileModel(int n)
        : QStandardItemModel(n, 13)
    {
        for (int r = 0; r < n; ++r) {
            setData(index(r, 0), 101 + r);
            setData(index(r, 1), QStringLiteral("Банк"));
            setData(index(r, 5), QStringLiteral("00%1").arg(34 + r));
            setData(index(r, 7), QStringLiteral("Омск"));
            setData(index(r, 9), 12 + r);
            setData(index(r, 10), QStringLiteral("WD ОК"));
            setData(index(r, 10), QColor(0x20, 0xa0, 0x40), Qt::BackgroundRole);
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Every read through the model interface lands here, the tests' own reads too, so a test
        // that counts the view's reads must clear both counters just before the repaint it
        // measures.
        ++calls;
        maxRow = qMax(maxRow, index.row());
        return QStandardItemModel::data(index, role);
    }

    // Goes through a full reset without touching the items: views lose their persistent indexes,
    // while row 4 still holds the same terminal afterwards. beginResetModel() and endResetModel()
    // are protected, hence this public way in.
    void resetNow()
    {
        beginResetModel();
        endResetModel();
    }

    mutable int calls = 0;
    // Starts below the first row, so -1 after a repaint means that no valid row was asked for.
    mutable int maxRow = -1;
};

// A shown view with its model, built afresh by the tests that need one. Members are destroyed in
// reverse order, so the model goes first, while the view still exists; QAbstractItemView lets go
// of a model that is destroyed.
struct Grid
{
    TrmGridView view;
    TileModel model;

    Grid(int n, int width, int height = 300)
        : model(n)
    {
        // Without a frame or a vertical scroll bar the viewport is as wide as the view, so a width
        // of 3 * 196 means exactly three default tiles.
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setModel(&model);
        view.resize(width, height);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The tests compute tile positions from the requested width, so a window system that
        // grants another width has to show up here and not as a wrong tile later.
        QCOMPARE(view.viewport()->width(), width);
    }

    QPoint tileCentre(int row) const
    {
        const int c = view.columnCount();
        const QSize s = view.cellSize();
        return QPoint((row % c) * s.width() + s.width() / 2, (row / c) * s.height() + s.height() / 2);
    }
};

// Works out by plain search what the view's font should be: the largest point size whose line
// height still fits the tile, cut to two fifths. The search stops at the first size that is too
// tall; when not even size 1 fits, the result is 1.
int expectedPointSize(int height)
{
    QFont font;
    int fits = 0;
    for (int size = 1; size < 500; ++size) {
        font.setPointSize(size);
        if (QFontMetrics(font).height() > height)
            break;
        fits = size;
    }
    // Multiplying before dividing matters in integers: 30 fitting points give 300 / 25 = 12,
    // whereas 10 / 25 taken first would be 0.
    return qMax(1, fits * 10 / 25);
}

// A viewport's parent is the scroll area itself, so the key goes to the view. sendEvent() returns
// after the key is handled, so the caller can compare the cell size at once; it doesn't take
// ownership, so the event may live on the stack.
void press(QWidget* viewport, Qt::Key key, const QString& text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(viewport->parentWidget(), &event);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. The class holds no members, so no test depends on what an earlier one left behind.
class TestTrmGridView : public QObject
{
    Q_OBJECT

private slots:
    // The count is the width divided by the default tile width of 196, rounded down but at least
    // 1: 587 gives 2, 588 and 595 give 3, and 100 still gives 1.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than one tile") << 100 << 1;
        QTest::newRow("one pixel short of three") << 3 * 196 - 1 << 2;
        QTest::newRow("exactly three") << 3 * 196 << 3;
        QTest::newRow("three and a strip") << 3 * 196 + 7 << 3;
    }

    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        Grid grid(10, width);
        QCOMPARE(grid.view.columnCount(), columns);
        // The first tile of the second line starts at x = 0.
        QCOMPARE(grid.view.indexAt(QPoint(0, 40)).row(), columns);
        // The last pixel of the first line's last tile. At width 100 this is x = 195, outside the
        // viewport, and still tile 0: the hit test goes by the tile's extent, not by what is
        // visible.
        QCOMPARE(grid.view.indexAt(QPoint(columns * 196 - 1, 39)).row(), columns - 1);
        // Holds for two of the rows: 587 leaves a strip of 195 pixels beside two tiles, and 595
        // leaves 7 beside three. A strip belongs to no tile, however wide it is.
        if (width > columns * 196)
            QVERIFY(!grid.view.indexAt(QPoint(columns * 196, 5)).isValid());
    }

    void sevenTerminalsInThreeColumns()
    {
        Grid grid(7, 3 * 196 + 10);
        for (int r = 0; r < 7; ++r) {
            const QModelIndex index = grid.view.indexAt(grid.tileCentre(r));
            QCOMPARE(index.row(), r);
            QCOMPARE(index.column(), 0);
        }
        // Seven tiles fill lines of 3, 3 and 1, so row 6 stands alone on the third line, centred
        // at y = 100.
        QCOMPARE(grid.tileCentre(6).y(), 2 * 40 + 20);
        // The positions after the last tile, the strip and the space below.
        QVERIFY(!grid.view.indexAt(grid.tileCentre(7)).isValid());
        QVERIFY(!grid.view.indexAt(grid.tileCentre(8)).isValid());
        QVERIFY(!grid.view.indexAt(QPoint(3 * 196 + 3, 10)).isValid());
        QVERIFY(!grid.view.indexAt(QPoint(10, 3 * 40 + 5)).isValid());
        // The same hit test, but answering with an index in the column asked for; indexAt() gives
        // column 0.
        QCOMPARE(grid.view.tileIndexAt(grid.tileCentre(4), 10), grid.model.index(4, 10));
    }

    void clicksAndDoubleClicks()
    {
        Grid grid(7, 3 * 196 + 10);
        QSignalSpy doubles(&grid.view, &QAbstractItemView::doubleClicked);
        QWidget* viewport = grid.view.viewport();

        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, grid.tileCentre(4));
        QCOMPARE(grid.view.currentTile(), grid.model.index(4, 0));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(3 * 196 + 3, 10));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 3 * 40 + 5));
        // The strip, the space below the tiles and the right button must all leave the current
        // tile at row 4.
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, grid.tileCentre(1));
        QCOMPARE(grid.view.currentTile(), grid.model.index(4, 0));

        // As the system delivers them: a click, then the double click.
        auto doubleClick = [viewport](const QPoint& p) {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, p);
        };
        doubleClick(QPoint(3 * 196 + 3, 10));
        doubleClick(QPoint(10, 3 * 40 + 5));
        // The signal would carry an index that opens something, so empty space must not emit it at
        // all, not even with an invalid index.
        QCOMPARE(doubles.count(), 0);
        doubleClick(grid.tileCentre(2));
        QCOMPARE(doubles.count(), 1);
        QCOMPARE(doubles.at(0).at(0).value<QModelIndex>(), grid.model.index(2, 0));
        QCOMPARE(grid.view.currentTile(), grid.model.index(2, 0));
        // Moves the current tile off row 2 again, so that the row found after the reset can't be
        // one left from the double click.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, grid.tileCentre(4));

        // A reset keeps the row number of the current tile.
        grid.model.resetNow();
        QCOMPARE(grid.view.currentTile().row(), 4);
        QCOMPARE(grid.view.currentTile(), grid.model.index(4, 0));
    }

    void scrolling()
    {
        Grid grid(1000, 3 * 196, 200);
        grid.view.viewport()->repaint();
        QScrollBar* bar = grid.view.verticalScrollBar();
        // 1000 tiles in three columns take 333 full lines and one more for the last tile: 334
        // lines, 13360 pixels, so the bar ends at 13160.
        const int contentHeight = 334 * 40;
        QCOMPARE(bar->maximum(), contentHeight - 200);
        QCOMPARE(bar->pageStep(), 200);
        // One step is half a tile's height.
        QCOMPARE(bar->singleStep(), 20);
        bar->setValue(105);
        QCOMPARE(grid.view.indexAt(QPoint(5, 5)).row(), 2 * 3);
        QCOMPARE(grid.view.indexAt(QPoint(200, 40)).row(), 3 * 3 + 1);

        // Only the visible lines ask, and at most seven values a tile.
        grid.model.calls = 0;
        grid.model.maxRow = -1;
        grid.view.viewport()->repaint();
        const int visibleTiles = 6 * 3;
        QVERIFY(grid.model.calls > 0);
        QVERIFY2(grid.model.calls <= 7 * visibleTiles, qPrintable(QString::number(grid.model.calls)));
        QVERIFY(grid.model.maxRow < 2 * 3 + visibleTiles);
    }

    // A view narrower than a tile asks no more of its window: it scrolls
    // the rest of the tile into sight, and clicks follow the scrolling.
    void narrowViewScrollsSideways()
    {
        Grid grid(5, 120);
        TrmGridView& view = grid.view;
        QVERIFY2(view.minimumSizeHint().width() < 120,
                 qPrintable(QString::number(view.minimumSizeHint().width())));
        view.setCellSize(QSize(300, 40));
        QVERIFY(view.minimumSizeHint().width() < 120);
        QScrollBar* bar = view.horizontalScrollBar();
        // With a viewport of 120 the range is 300 - 120 = 180. The bar's range and visibility are
        // polled, as they may settle only once events are processed.
        QTRY_COMPARE(bar->maximum(), 300 - view.viewport()->width());
        QTRY_VERIFY(bar->isVisible());
        bar->setValue(bar->maximum());
        // Scrolled by 180, viewport x = 119 is content x = 299, the last pixel of the tile.
        QCOMPARE(view.indexAt(QPoint(view.viewport()->width() - 1, 5)).row(), 0);
        QCOMPARE(view.indexAt(QPoint(5, 45)).row(), 1);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view.viewport()->width() - 1, 45));
        QCOMPARE(view.currentTile(), grid.model.index(1, 0));
        // The "+" key widens the tile and the range with it.
        QTest::keyClick(&view, Qt::Key_Plus);
        QTRY_COMPARE(bar->maximum(), view.cellSize().width() - view.viewport()->width());
        // Room for a whole tile: no sideways scrolling.
        view.resize(view.cellSize().width() + 20, 300);
        QTRY_COMPARE(bar->maximum(), 0);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(view.indexAt(QPoint(5, 5)).row(), 0);
    }

    // Scrolled to its end, a tile wider than the view shows its right part,
    // and what lies past that part is no tile: a press that ends beyond
    // the tile's right edge (the mouse held and moved out of the view)
    // clicks nothing, nor does a press there.
    void scrolledTileEndsAtItsRightEdge()
    {
        Grid grid(5, 120);
        TrmGridView& view = grid.view;
        view.setCellSize(QSize(300, 40));
        QScrollBar* bar = view.horizontalScrollBar();
        QTRY_COMPARE(bar->maximum(), 300 - view.viewport()->width());
        bar->setValue(bar->maximum());
        const int width = view.viewport()->width();

        // The tile's frame two pixels in from its right edge, its fill where
        // its left frame would be unscrolled.
        const QImage image = view.viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(width - 3, 35), QColor(Qt::black));
        QCOMPARE(image.pixelColor(2, 35), QColor(0x20, 0xa0, 0x40));

        QSignalSpy clicks(&view, &QAbstractItemView::clicked);
        QWidget* viewport = view.viewport();
        // With a viewport of 120 scrolled by 180, this is content x = 290, inside the 300 pixel
        // tile, while the point below is content x = 320, past it.
        const QPoint onTile(width - 10, 20);
        const QPoint pastTile(width + 20, 20);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onTile);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pastTile);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(view.indexAt(pastTile), QModelIndex());
        // The press that ended outside must leave nothing behind: the next whole click on the tile
        // counts, and counts once.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onTile);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).value<QModelIndex>(), grid.model.index(0, 0));
        QCOMPARE(view.currentTile(), grid.model.index(0, 0));

        // The second line's tile, beyond its right edge.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pastTile + QPoint(0, 40));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pastTile + QPoint(0, 40));
        // Had the point been taken for the second line's tile, row 1 would be current now.
        QCOMPARE(view.currentTile(), grid.model.index(0, 0));
        QCOMPARE(clicks.count(), 1);
    }

    void fewTilesCollapseTheScrollBar()
    {
        Grid grid(4, 3 * 196, 200);
        grid.view.viewport()->repaint();
        QCOMPARE(grid.view.verticalScrollBar()->maximum(), 0);
        // Two lines make 80 pixels of content in a viewport of 200; the page step is the content's
        // height here, not the viewport's.
        QCOMPARE(grid.view.verticalScrollBar()->pageStep(), 80);
    }

    // A key moves the height by 2 within 14 to 130, and the width follows in proportion.
    void zoomKeys_data()
    {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QSize>("end");
        QTest::newRow("+") << QSize(196, 40) << QStringLiteral("+") << QSize(205, 42);
        // The width must come back exactly: scaling the rounded 205 by 40 / 42 would give 195, and
        // repeated zooming would then narrow the tile.
        QTest::newRow("+-") << QSize(196, 40) << QStringLiteral("+-") << QSize(196, 40);
        QTest::newRow("- at 16") << QSize(196, 16) << QStringLiteral("-") << QSize(172, 14);
        // At the limit a further key changes neither side, so the width doesn't go on shrinking
        // while the height stands still.
        QTest::newRow("-- at 16") << QSize(196, 16) << QStringLiteral("--") << QSize(172, 14);
        QTest::newRow("+ at 128") << QSize(196, 128) << QStringLiteral("+") << QSize(199, 130);
        QTest::newRow("++ at 128") << QSize(196, 128) << QStringLiteral("++") << QSize(199, 130);
        QTest::newRow("other keys") << QSize(196, 40) << QStringLiteral("a=") << QSize(196, 40);
    }

    void zoomKeys()
    {
        QFETCH(QSize, start);
        QFETCH(QString, keys);
        QFETCH(QSize, end);
        Grid grid(3, 600);
        grid.view.setCellSize(start);
        QCOMPARE(grid.view.cellSize(), start);
        for (QChar key : keys) {
            // Any character other than the three named is sent with the key code of A, so a new
            // data row with another key needs its own case here.
            const Qt::Key code = key == QLatin1Char('+') ? Qt::Key_Plus
                : key == QLatin1Char('-')               ? Qt::Key_Minus
                : key == QLatin1Char('=')               ? Qt::Key_Equal
                                                        : Qt::Key_A;
            press(grid.view.viewport(), code, QString(key));
        }
        QCOMPARE(grid.view.cellSize(), end);
        QCOMPARE(grid.view.tileFont().pointSize(), expectedPointSize(end.height()));
    }

    // A side of zero or less discards the whole size, so 0 x 50 becomes 196 x 40 and not 196 x 50.
    // With both sides positive, only the height is brought into 14 to 130 and the width is kept.
    void storedSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("applied");
        QTest::newRow("0 x 0") << QSize(0, 0) << QSize(196, 40);
        QTest::newRow("width 0") << QSize(0, 50) << QSize(196, 40);
        QTest::newRow("negative height") << QSize(200, -4) << QSize(196, 40);
        QTest::newRow("too tall") << QSize(300, 400) << QSize(300, 130);
        QTest::newRow("too flat") << QSize(300, 3) << QSize(300, 14);
        QTest::newRow("kept") << QSize(250, 60) << QSize(250, 60);
    }

    void storedSizes()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, applied);
        Grid grid(5, 600);
        grid.view.setCellSize(size);
        QCOMPARE(grid.view.cellSize(), applied);
        grid.view.viewport()->repaint();
        QVERIFY(grid.view.columnCount() >= 1);
    }

    void fontFitsTheHeight_data()
    {
        QTest::addColumn<int>("height");
        for (int h : {14, 20, 40, 42, 80, 130})
            QTest::newRow(qPrintable(QString::number(h))) << h;
    }

    void fontFitsTheHeight()
    {
        QFETCH(int, height);
        QFont font;
        TrmGridView::fitFont(font, height);
        QCOMPARE(font.pointSize(), expectedPointSize(height));
        TrmGridView view;
        // The font follows from the cell size alone, so this view needs neither a model nor to be
        // shown.
        view.setCellSize(QSize(196, height));
        QCOMPARE(view.tileFont().pointSize(), expectedPointSize(height));
    }

    void tileIsFilledWithTheStateColour()
    {
        Grid grid(2, 2 * 196);
        grid.model.setData(grid.model.index(1, 10), QVariant(), Qt::BackgroundRole);
        const QImage image = grid.view.viewport()->grab().toImage();
        // Points between the frame and the text: x = 3 is just inside the left frame at x = 2, and
        // x = 192 just inside the right one at 193.
        for (const QPoint& p : {QPoint(3, 35), QPoint(192, 3), QPoint(100, 36)})
            QCOMPARE(image.pixelColor(p), QColor(0x20, 0xa0, 0x40));
        // Without a colour: the black frame and no fill.
        QCOMPARE(image.pixelColor(196 + 3, 35), grid.view.viewport()->palette().color(QPalette::Base));
        QCOMPARE(image.pixelColor(196 + 2, 20), QColor(Qt::black));
        QCOMPARE(image.pixelColor(2, 20), QColor(Qt::black));
    }

    // Texts longer than the tile stay on their lines, cut with "…": each
    // line is inked to the tile's right edge (a wrapped line shows only its
    // first words), and nothing is painted outside the tile.
    void longTextsStayOnTheirLines()
    {
        // The viewport is twice as wide as the single tile, which leaves empty ground beside and
        // below it where stray ink would show.
        Grid grid(1, 2 * 196);
        const QString state = QStringLiteral("Диспенсер: нет связи, кассета 1 пуста, кассета 2 пуста, "
                                             "принтер чеков: мало бумаги\nкартридер: сбой");
        grid.model.setData(grid.model.index(0, 10), state);
        grid.model.setData(grid.model.index(0, 1), QStringLiteral("Очень длинное название организации банка"));
        // With no fill, every pixel that differs from the base colour is frame or text, which is
        // what the scan below relies on.
        grid.model.setData(grid.model.index(0, 10), QVariant(), Qt::BackgroundRole);
        const QImage image = grid.view.viewport()->grab().toImage();
        const QColor base = grid.view.viewport()->palette().color(QPalette::Base);
        const QSize cell = grid.view.cellSize();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == base)
                    continue;
                QVERIFY2(x < cell.width() && y < cell.height(), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                ++ink;
            }
        }
        QVERIFY(ink > 0);
        // Inside the frame and its 3-pixel margin, per line.
        const int half = (cell.height() - 10) / 2;
        for (int top : {5, 5 + half}) {
            int rightmost = -1;
            for (int y = top; y < top + half; ++y)
                for (int x = 6; x < cell.width() - 6; ++x)
                    if (image.pixelColor(x, y) != base)
                        rightmost = qMax(rightmost, x);
            // The ink has to pass x = 147 in a tile of 196. The scan stays 6 pixels off both
            // sides, so the frame can't pass for text.
            QVERIFY2(rightmost > cell.width() * 3 / 4, qPrintable(QString::number(rightmost)));
        }

        const QFontMetrics metrics(grid.view.tileFont());
        const QString line = TrmGridView::tileLine(metrics, state, 100);
        QVERIFY(line.startsWith(QStringLiteral("Дисп")));
        QVERIFY(line.endsWith(QChar(0x2026)));
        // The limit covers the ellipsis too, not just the text kept before it.
        QVERIFY(metrics.horizontalAdvance(line) <= 100);
        QVERIFY(!line.contains(QLatin1Char('\n')));
    }
};

QTEST_MAIN(TestTrmGridView)
#include "tst_trmgridview.moc"
