#ifndef TRMGRIDVIEW_H
#define TRMGRIDVIEW_H

#include <QAbstractItemView>
#include <QFont>
#include <QFontMetrics>
#include <QMap>
#include <QSize>

// The terminals of the monitoring grid as equal tiles in reading order,
// scrolled vertically, and sideways only when the view is narrower than a
// tile. A tile is filled with the background of column 10 (the state
// colour) and shows two lines: "wdha: number organisation city" and the
// state text. Only the visible lines are painted, and each tile asks
// the model for at most seven values, so a status feed of thousands of
// records per second costs only what is on screen.
class TrmGridView : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int DefaultCellWidth = 196;
    static constexpr int DefaultCellHeight = 40;
    static constexpr int MinCellHeight = 14;
    static constexpr int MaxCellHeight = 130;
    static constexpr int BlinkInterval = 1500;

    // Model columns the view reads.
    enum Column {
        IdColumn = 0,
        OrgColumn = 1,
        PcnumColumn = 5,
        CityColumn = 7,
        WdhaColumn = 9,
        StateColumn = 10
    };

    explicit TrmGridView(QWidget* parent = nullptr);
    ~TrmGridView() override;

    QSize cellSize() const { return QSize(m_cellWidth, m_cellHeight); }
    // A width or height of 0 or less gives the default size, and the height
    // is kept within MinCellHeight..MaxCellHeight, so that no division or
    // font fit sees an empty tile. No repaint.
    void setCellSize(const QSize& size);
    const QFont& tileFont() const { return m_font; }

    // The largest point size whose line fits the height, times 0.4.
    static void fitFont(QFont& font, int height);
    // A tile line as painted: on one line, cut with "…" to the width.
    static QString tileLine(const QFontMetrics& metrics, const QString& text, int width);

    int columnCount() const;
    // Index of the given column for the tile under a point in content
    // coordinates; invalid right of the last column or past the last tile.
    QModelIndex tileIndexAt(const QPoint& contentPoint, int column) const;
    // The column-0 index of the tile last clicked; keeps its row number
    // across model resets.
    QModelIndex currentTile() const { return m_current; }

    void setBlink(int trmId, bool on);

    QSize sizeHint() const override;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHorizontalScrollBar();
    void updateScrollBar(int contentHeight);
    void paintTile(QPainter& painter, int row, const QRect& tile);

    int m_cellWidth = DefaultCellWidth;
    int m_cellHeight = DefaultCellHeight;
    QFont m_font;
    QModelIndex m_current;
    QMap<int, int> m_blinkPhases;
    int m_blinkTimerId = 0;
    int m_blinkInterval = BlinkInterval;
};

#endif // TRMGRIDVIEW_H
