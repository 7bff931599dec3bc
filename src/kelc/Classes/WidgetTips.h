#ifndef WIDGETTIPS_H
#define WIDGETTIPS_H

#include <QString>

class QLabel;
class QWidget;

// Tooltip at the widget's top-left corner that closes once the mouse leaves
// the widget. A null widget shows nothing.
void showWidgetTip(QWidget* widget, const QString& text);

// A tooltip shows rich text whenever its text looks like markup; text that
// may come from the server goes through this first, so it shows as typed.
QString plainToolTipText(const QString& text);
// The same with the "fill in the required field" text.
void showRequiredFieldTip(QWidget* widget);

// A framed label centred over a waiting dialog; later calls reuse it.
void showMessageLabel(QWidget* dialog, const QString& text);

// Turns a label into a read-only, selectable information field.
void styleInfoLabel(QLabel* label);

#endif // WIDGETTIPS_H
