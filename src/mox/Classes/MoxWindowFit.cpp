#include "MoxWindowFit.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QBitArray>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QObject>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QWindow>
#include <QWidget>

namespace MoxWindowFit {

QRect fitRect(const QRect& wanted, const QSize& minimum, const QRect& available)
{
    QSize size = wanted.size();
    if (size.width() <= 0)
        size.setWidth(minimum.width());
    if (size.height() <= 0)
        size.setHeight(minimum.height());
    size = size.expandedTo(minimum);
    if (!available.isValid())
        return QRect(wanted.topLeft(), size);
    size = size.boundedTo(available.size());

    const int left = qBound(available.left(), wanted.left(), available.right() + 1 - size.width());
    const int top = qBound(available.top(), wanted.top(), available.bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

QSize neededSize(const QWidget* window)
{
    return window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(QSize(0, 0));
}

QRect availableArea(const QWidget* window, const QRect& wanted)
{
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    // The geometry is the inside of the window: its frame, once the window
    // system has told it, goes inside the area too.
    const QWindow* handle = window->windowHandle();
    return screen->availableGeometry().marginsRemoved(handle ? handle->frameMargins() : QMargins());
}

void setGeometry(QWidget* window, const QRect& wanted)
{
    if (!window->isWindow()) {
        window->setGeometry(wanted);
        return;
    }
    window->setGeometry(fitRect(wanted, neededSize(window), availableArea(window, wanted)));
}

namespace {

void fitTo(QWidget* window, const QSize& needed)
{
    if (!window->isWindow())
        return;
    const QRect fitted = fitRect(window->geometry(), needed, availableArea(window, window->geometry()));
    // A window never placed keeps the placement it gets when shown.
    const bool moved = window->testAttribute(Qt::WA_Moved);
    if (moved || fitted.topLeft() != window->pos()) {
        window->setGeometry(fitted);
        window->setAttribute(Qt::WA_Moved, moved);
    } else {
        window->resize(fitted.size());
    }
}

} // namespace

void fit(QWidget* window)
{
    fitTo(window, neededSize(window));
}

void growToHint(QWidget* window)
{
    fitTo(window, neededSize(window).expandedTo(window->sizeHint()));
}

namespace {

// A tab bar along the top or the bottom, whose tabs take width.
bool runsAcross(const QTabBar* bar)
{
    switch (bar->shape()) {
    case QTabBar::RoundedNorth:
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularNorth:
    case QTabBar::TriangularSouth:
        return true;
    default:
        return false;
    }
}

} // namespace

int titlesShortfall(const QWidget* window)
{
    int shortfall = 0;
    for (const QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (bar->isVisibleTo(window) && runsAcross(bar))
            shortfall = qMax(shortfall, bar->sizeHint().width() - bar->width());
    }
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(header->parentWidget());
        if (view && header->orientation() == Qt::Horizontal && header->isVisibleTo(window))
            shortfall = qMax(shortfall, header->length() - view->viewport()->width());
    }
    return shortfall;
}

void growToTitles(QWidget* window)
{
    const int shortfall = titlesShortfall(window);
    if (shortfall > 0)
        fitTo(window, neededSize(window).expandedTo(QSize(window->width() + shortfall, window->height())));
}

namespace {

class GrowToTitlesOnShow : public QObject
{
public:
    explicit GrowToTitlesOnShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window's own show, not the window system's: it comes once
        // the children got their sizes, before the window is mapped and
        // before a dialog's show centres it over its parent.
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous())
            growToTitles(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void growToTitlesWhenShown(QWidget* window)
{
    new GrowToTitlesOnShow(window);
}

int columnsWidth(const QTableView* view)
{
    const QHeaderView* rows = view->verticalHeader();
    return view->horizontalHeader()->length() + (rows->isVisibleTo(view) ? rows->sizeHint().width() : 0)
           + 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

bool widthsCutTitles(const QHeaderView* header, const QVector<int>& widths, const QBitArray& hidden)
{
    const QAbstractItemModel* model = header->model();
    if (!model)
        return false;
    const QFontMetrics metrics(header->font());
    const int count = qMin(header->count(), widths.size());
    for (int section = 0; section < count; ++section) {
        if (section < hidden.size() && hidden.testBit(section))
            continue;
        const QString title = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        // A title of several lines is as wide as its widest line: measured
        // whole, a column fitted to what it shows (narrower than the lines
        // side by side) was taken for a collapsed one and its widths
        // dropped at the next opening.
        int titleWidth = 0;
        for (const QString& line : title.split(QLatin1Char('\n')))
            titleWidth = qMax(titleWidth, metrics.horizontalAdvance(line));
        // A default narrower than its title is the program's own choice.
        const int needed = qMin(titleWidth, header->sectionSize(section));
        if (widths.at(section) < needed)
            return true;
    }
    return false;
}

} // namespace MoxWindowFit
