#include "TreeView.h"

#include "HeaderColumnMenu.h"
#include "KeyMatcher.h"
#include "SelectionText.h"
#include "ShownTextViews.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

TreeView::TreeView(QWidget* parent, const QString& objectName)
    : QTreeView(parent)
{
    setObjectName(objectName);
    setItemDelegate(new ShownTextDelegate(this));
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested,
            this, &TreeView::headerViewCustomContextMenuRequested);
}

void TreeView::setColumnHidden(int column, bool hide)
{
    m_columns.setColumnHidden(header(), column, hide);
}

void TreeView::setFixedHiddenColumns(const QList<int>& columns)
{
    m_columns.setFixedHiddenColumns(header(), columns);
}

QByteArray TreeView::saveHeaderState() const
{
    return m_columns.save(header());
}

bool TreeView::restoreHeaderState(const QByteArray& blob)
{
    return m_columns.restore(header(), blob);
}

QString TreeView::selectionText() const
{
    return SelectionText::fromIndexes(selectedIndexes(), header(),
                                      SelectionText::CellFormat::FlattenLines);
}

void TreeView::copySelection()
{
    QGuiApplication::clipboard()->setText(selectionText());
}

void TreeView::headerViewCustomContextMenuRequested(const QPoint& pos)
{
    if (!model() || model()->columnCount() == 0)
        return;
    HeaderColumnMenu menu(model(), header(), &m_columns, this);
    menu.exec(header()->mapToGlobal(pos));
}

void TreeView::mousePressEvent(QMouseEvent* event)
{
    emit mousePress(event);
    QTreeView::mousePressEvent(event);
}

void TreeView::keyPressEvent(QKeyEvent* event)
{
    emit keyPress(event);
    if (!event->isAccepted())
        return;
    if (isCopyKeyEvent(event)) {
        copySelection();
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}
