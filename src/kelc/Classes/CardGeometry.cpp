/*
 * Works out a card window's first rectangle from the screen's size in whole pixels: 1920 by 1080
 * gives left 560, top 240, 800 by 600.
 */
#include "CardGeometry.h"

QRect cardGeometry(const QRect& screen)
{
    const int w = screen.width();
    const int h = screen.height();
    int left = w / 4;
    int top = h / 4;
    int width = w / 2;
    int height = 2 * h / 3;
    if (width > CardMaxWidth) {
        width = CardMaxWidth;
        left = w / 2 - CardMaxWidth / 2;
    }
    if (height > CardMaxHeight) {
        height = CardMaxHeight;
        top = h / 2 - CardMaxHeight / 2;
    }
    return QRect(left, top, width, height);
}
