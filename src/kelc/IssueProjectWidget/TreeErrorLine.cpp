#include "TreeErrorLine.h"

#include <QLabel>

void showTreeError(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setText(QStringLiteral("<font color='red'>%1</font>").arg(text.toHtmlEscaped()));
    label->setVisible(!text.isEmpty());
}
