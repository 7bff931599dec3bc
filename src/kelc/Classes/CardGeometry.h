#ifndef CARDGEOMETRY_H
#define CARDGEOMETRY_H

#include <QRect>

// Where a card window first opens on a screen of this size: half its width
// up to 800 and two thirds of its height up to 600, a quarter in from the
// left and top, centred on the screen along a capped side. The screen's own
// origin is not added. A saved geometry replaces this.
QRect cardGeometry(const QRect& screen);

constexpr int CardMaxWidth = 800;
constexpr int CardMaxHeight = 600;

#endif // CARDGEOMETRY_H
