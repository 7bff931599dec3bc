#ifndef ISSUECALENDARVIEW_H
#define ISSUECALENDARVIEW_H

#include "CalendarTable.h"

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTableView>

#include <functional>

class IssueCalendarViewModel;
class QDrag;
class QMimeData;

// The executors' calendar: one row per executor, a fixed column with the
// name and a stretched time column in which every planned issue is a box
// from its start to its end. The view owns the time scale (36 zoom steps
// from a minute to a day per pixel) and the ticks the ruler and the cells
// draw. Boxes are moved to another start or executor by dragging, their end
// is changed by dragging their right edge, an issue dragged in from the
// issue table is planned where it is dropped. The view keeps no plan of its
// own: it sends the change and redraws when the server's push reloads the
// model.
class IssueCalendarView : public QTableView
{
    Q_OBJECT

public:
    struct ScaleStep
    {
        qint32 secondsPerPixel;
        qint32 stepSeconds;
        qint32 stepDays;
        qint32 stepMonths;
        qint32 stepYears;
    };
    static const ScaleStep scaleSteps[];
    static constexpr int ZoomCount = 36;
    static constexpr int DefaultZoom = 11;
    static constexpr int NameColumnWidth = 216;
    static constexpr int RowHeight = 18;
    static constexpr int BandHeight = 18;
    static constexpr int RulerHeight = 36;

    enum TickKind : int { PlainTick = 0, WeekendTick = 1, TodayTick = 2 };

    struct Tick
    {
        int x = 0;
        int top = BandHeight;
        int width = 0;
        TickKind kind = PlainTick;
        QDateTime time;
        QString majorLabel;
        QString minorLabel;
    };

    // The painted part of an issue box in view coordinates (the viewport's
    // moved down by the ruler) with its own copy of the issue, so that it
    // stays valid when the model replaces its rows before the next paint.
    struct HitBox
    {
        QRect rect;
        bool elided = false;
        CalendarTableRow::Issue issue;
    };

    enum MouseState : int { Idle = 0, Pan = 1, DoubleClicked = 2, Move = 3, Resize = 4 };

    explicit IssueCalendarView(QWidget* parent = nullptr);
    ~IssueCalendarView() override;

    void setModel(QAbstractItemModel* model) override;
    IssueCalendarViewModel* calendarModel() const;

    // The scale, as the last rebuild left it.
    int zoomIndex() const { return m_zoomIndex; }
    const ScaleStep& step() const { return scaleSteps[m_zoomIndex]; }
    QDateTime leftTime() const { return m_leftTime; }
    QDateTime rightTime() const { return m_rightTime; }
    int scaleWidth() const { return m_scaleWidth; }
    const QList<Tick>& ticks() const { return m_ticks; }
    const QList<int>& weekLines() const { return m_weekLines; }
    QDateTime anchorTime() const { return m_anchorTime; }
    int anchorX() const { return m_anchorX; }

    // x of a moment in the time column; moments far outside the scale are
    // held a little beyond its edges, so pixel arithmetic cannot overflow.
    int xOf(const QDateTime& time) const;
    // The same for a moment given as milliseconds since the epoch; what the
    // painters use, which read many moments per repaint.
    int xOfMSecs(qint64 msecs) const;
    qint64 rightMSecs() const { return m_rightMSecs; }
    // The moment at column x.
    QDateTime timeAt(int x) const;

    // Zoom class: hours, days, months...; what ticks and labels follow.
    enum ZoomClass : int { Hours, WideDays, NarrowDays, Months, Quarters, HalfYears, Years };
    static ZoomClass zoomClass(int zoomIndex);

    // The text a box shows: the title, or a stand-in for an issue the
    // user may not see.
    static QString issueText(const CalendarTableRow::Issue& issue);
    // The tool tip over a viewport position: the full text of an elided
    // box, empty elsewhere.
    QString toolTipAt(const QPoint& position) const;

    // Texts of the ruler in Russian, whatever the system's locale.
    static QString dateText(const QDateTime& time, const QString& format);

    // For the painters.
    MouseState mouseState() const { return m_mouseState; }
    int dragIssueId() const { return m_dragIssueId; }
    QString dragTitle() const { return m_dragTitle; }
    QRect dragRect() const { return m_dragRect; }
    QPoint grabOffset() const { return m_grabOffset; }
    int resizeLimit() const { return m_resizeLimit; }
    void appendHitBox(const HitBox& box) { m_hitBoxes.append(box); }
    const QList<HitBox>& hitBoxes() const { return m_hitBoxes; }
    // The box on top at the point (view coordinates); null for none.
    const HitBox* hitTest(const QPoint& point) const;
    int rulerHeight() const;

    // Zoom and position; each schedules one rebuild.
    void zoomIn(int n);
    void zoomOut(int n);
    void centreOnNow();
    void stepAnchor(int direction);
    void setZoomIndex(int index);
    // Pins a moment at column x (-1: the middle of the column).
    void setAnchor(const QDateTime& time, int x = -1);
    // The width of the time column; normally the header tells it.
    void setScaleWidth(int width);
    // Rebuilds at once instead of on the next pass of the event loop.
    void rebuildScale();
    bool isRebuildPending() const { return m_scaleTimer != 0; }

    // Drops: whether a drag may be dropped at a viewport position, and the
    // drop itself (true when a move request went out).
    bool dropAllowedAt(const QMimeData* data, const QPoint& position) const;
    bool dropIssueAt(const QMimeData* data, const QPoint& position);

    // The image that follows the mouse while a box is dragged.
    QPixmap dragImage() const;
    // Runs a drag; QDrag::exec with Move by default. Tests put their own
    // runner here: a real drag runs a nested loop.
    void setDragRunner(std::function<void(QDrag*)> runner) { m_dragRunner = std::move(runner); }
    // The present moment; tests pin it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

signals:
    void scaleChanged();
    void issueDoubleClicked(int issueId);

public slots:
    void changeScale();

protected slots:
    // Same name as the table view's slot, which the header's resize signal
    // is connected to by name: the time column's width is the scale's.
    void columnResized(int column, int oldWidth, int newWidth);

protected:
    bool viewportEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QDateTime floorToTick(const QDateTime& time) const;
    QDateTime nextTick(const QDateTime& time) const;
    QDateTime appendTick(const QDateTime& time, bool first);
    void resetMouse();
    void startBoxDrag();

    int m_scaleTimer = 0;
    int m_zoomIndex = DefaultZoom;
    QDateTime m_anchorTime;
    int m_anchorX = -1;
    QDateTime m_pressAnchorTime;
    QDateTime m_leftTime;
    QDateTime m_rightTime;
    qint64 m_leftMSecs = 0;
    qint64 m_rightMSecs = 0;
    int m_scaleWidth = 1;
    QList<Tick> m_ticks;
    QList<int> m_weekLines;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_pressScroll = 0;
    MouseState m_mouseState = Idle;
    QList<HitBox> m_hitBoxes;
    int m_dragIssueId = 0;
    QString m_dragTitle;
    QRect m_dragRect;
    QPoint m_grabOffset;
    int m_resizeLimit = 0;
    std::function<void(QDrag*)> m_dragRunner;
    std::function<QDateTime()> m_clock;
};

#endif // ISSUECALENDARVIEW_H
