#ifndef ISSUETABTESTUTIL_H
#define ISSUETABTESTUTIL_H

// Helpers of the issues tab tests: object-tree nodes built in place of the
// projects and teams tabs, and mouse events with the buttons held.

#include "TreeItem.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace IssueTabTest {

inline NodeInfo node(const QString& type, int id, const QString& title, quint64 permission = 30)
{
    TreeItem::ItemInfo info;
    info.type = type;
    info.id = id;
    info.title = title;
    info.permission = permission;
    NodeInfo result(info, nullptr);
    result.loaded = true;
    return result;
}

inline NodeInfo& addChild(NodeInfo& parent, const NodeInfo& child)
{
    parent.info.children_count += 1;
    return parent.children.append(child);
}

// Sends a mouse event of this type to the widget with these buttons held.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& position, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace IssueTabTest

#endif // ISSUETABTESTUTIL_H
