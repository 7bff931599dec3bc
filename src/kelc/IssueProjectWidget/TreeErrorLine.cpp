/*
 * Shows a text in a label as a red, wrapped line; a null label is ignored.
 */
#include "TreeErrorLine.h"

#include "ShownTextViews.h"

#include <QLabel>

void showTreeError(QLabel* label, const QString& text)
{
    if (!label)
        return;
    ShownText::wrapLabel(label);
    label->setText(QStringLiteral("<font color='red'>%1</font>").arg(ShownText::escaped(text)));
    label->setVisible(!text.isEmpty());
}
