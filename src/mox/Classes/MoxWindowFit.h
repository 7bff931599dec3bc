#ifndef MOXWINDOWFIT_H
#define MOXWINDOWFIT_H

#include <QRect>
#include <QSize>
#include <QVector>

class QBitArray;
class QHeaderView;
class QTableView;
class QWidget;

// Where a window may go: inside the free area of its screen and no smaller
// than its layout needs. Saved geometries come from other screens and other
// users, computed ones ignore the layout, and both are mended here.
namespace MoxWindowFit {

// The wanted rectangle grown to the minimum, then shrunk and moved into
// the available area, which wins where the two disagree. An empty wanted
// size counts as the minimum.
QRect fitRect(const QRect& wanted, const QSize& minimum, const QRect& available);

// What the window's layout needs: its minimum size hint, at least the
// minimum size set on it.
QSize neededSize(const QWidget* window);

// The available area of the screen the rectangle lies on, else of the
// window's parent, else of the primary screen, less the window's frame
// where it is known; null without a screen.
QRect availableArea(const QWidget* window, const QRect& wanted);

// Sets the window's geometry to the wanted rectangle fitted to its screen
// and layout. A child widget takes the rectangle as it is.
void setGeometry(QWidget* window, const QRect& wanted);

// Fits the window's present geometry; a window never moved is only
// resized, so that it is still placed when shown.
void fit(QWidget* window);
// The same, first grown to the window's size hint: for a layout whose
// minimum cuts what it shows (the choices of combo boxes).
void growToHint(QWidget* window);

// How much wider the window must be, as it is laid out now, for each of
// its shown tab bars to show every tab without scroll arrows and each of
// its shown item views every column title without scrolling sideways; 0
// when nothing is cut.
int titlesShortfall(const QWidget* window);
// Widens the window by its titles' shortfall, as far as its screen has room.
void growToTitles(QWidget* window);
// The window grows to its titles each time it is shown: once its children
// are laid out, before the window system maps it and a dialog centres
// itself. A layout's minimum lets tabs hide behind scroll arrows and a
// table scroll sideways, and a first or saved size knows nothing of
// either.
void growToTitlesWhenShown(QWidget* window);

// The width a table needs to show all its shown columns: their sections,
// the row header when shown, the frame and a vertical scroll bar.
int columnsWidth(const QTableView* view);

// Whether restoring these section widths (by logical index; hidden ones
// left out) would cut a shown section's title further than the section's
// present width does. Such a state was saved from a collapsed view and is
// not applied.
bool widthsCutTitles(const QHeaderView* header, const QVector<int>& widths, const QBitArray& hidden);

} // namespace MoxWindowFit

#endif // MOXWINDOWFIT_H
