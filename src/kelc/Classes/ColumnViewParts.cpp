/*
 * Steps shared by the table and tree views: set-up at construction, the column menu when the
 * header asks for it, and a verdict on each key press once the owner has seen it.
 */
#include "ColumnViewParts.h"

#include "HeaderColumnMenu.h"
#include "KeyMatcher.h"
#include "ShownTextViews.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QString>

namespace ColumnViewParts {

void setUp(QAbstractItemView* view, QHeaderView* header, const QString& objectName)
{
    view->setObjectName(objectName);
    view->setItemDelegate(new ShownTextDelegate(view));
    header->setContextMenuPolicy(Qt::CustomContextMenu);
}

void execColumnMenu(const QAbstractItemModel* model, QHeaderView* header, HeaderColumnState* columns,
                    QWidget* parent, const QPoint& pos)
{
    if (!model || model->columnCount() == 0)
        return;
    HeaderColumnMenu menu(model, header, columns, parent);
    menu.exec(header->mapToGlobal(pos));
}

bool keyLeftToView(QKeyEvent* event, const std::function<void()>& copy)
{
    if (!event->isAccepted())
        return false;
    if (isCopyKeyEvent(event)) {
        copy();
        // Ignored, the event travels on to the parent widgets, while false keeps the base class
        // from acting on the same key.
        event->ignore();
        return false;
    }
    return true;
}

} // namespace ColumnViewParts
