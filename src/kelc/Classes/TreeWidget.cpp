/*
 * A tree whose header state goes to the user settings on destruction but comes back only when
 * restoreHeaderState() is called. The object name is part of the key, so both must run under the
 * same name.
 */
#include "TreeWidget.h"

#include "MoxSettings.h"
#include "ShownOnce.h"

#include <QHeaderView>
#include <QMouseEvent>

TreeWidget::TreeWidget(QWidget* parent, const QString& objectName)
    : QTreeWidget(parent)
{
    setObjectName(objectName);
    ShownOnce::watch(this);
}

TreeWidget::~TreeWidget()
{
    saveHeaderState();
}

QRect TreeWidget::itemRect(QTreeWidgetItem* item) const
{
    return visualRect(indexFromItem(item, 0));
}

QString TreeWidget::headerStateKey() const
{
    return objectName() + QLatin1String("/headerState");
}

void TreeWidget::restoreHeaderState()
{
    MoxUserSettings settings;
    // With nothing stored the default is the header's current state, so restoring changes nothing.
    header()->restoreState(settings.value(headerStateKey(), header()->saveState()).toByteArray());
}

void TreeWidget::saveHeaderState()
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, headerStateKey(), this, header()->saveState());
}

void TreeWidget::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so slots see the selection the press has made; over empty space
    // itemAt() gives them null.
    QTreeWidget::mousePressEvent(event);
    emit mousePress(itemAt(event->pos()), event);
}

void TreeWidget::keyPressEvent(QKeyEvent* event)
{
    emit keyPress(currentItem(), event);
    QTreeWidget::keyPressEvent(event);
}
