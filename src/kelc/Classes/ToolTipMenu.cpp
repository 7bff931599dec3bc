/*
 * Turns a tooltip event over an active entry into that entry's tip; any other event hides the tip
 * before QMenu handles it.
 */
#include "ToolTipMenu.h"

#include <QHelpEvent>
#include <QToolTip>

ToolTipMenu::~ToolTipMenu() = default;

bool ToolTipMenu::event(QEvent* event)
{
    const QAction* action = activeAction();
    if (event->type() == QEvent::ToolTip && action)
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), action->toolTip());
    else
        QToolTip::hideText();
    return QMenu::event(event);
}
