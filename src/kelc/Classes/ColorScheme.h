#ifndef COLORSCHEME_H
#define COLORSCHEME_H

#include <QBrush>
#include <QColor>

// Colours and brushes of the painted views. Each user keeps its own copy,
// e.g. a file-level static.
struct ColorScheme
{
    QColor white{Qt::white};
    QColor nearBlack{16, 16, 16, 240};
    QColor black{Qt::black};
    QColor greyLine{160, 160, 160, 96};
    QColor yellowTint{255, 255, 0, 32};
    QColor buttonFace{214, 211, 206};
    QColor greenTint{208, 224, 208, 48};
    QColor green{0, 255, 0};
    QBrush greenBrush{QColor(0, 255, 0, 63), Qt::SolidPattern};
    QColor blue{144, 156, 218};
    QBrush blueBrush{QColor(144, 156, 218, 63), Qt::SolidPattern};
};

#endif // COLORSCHEME_H
