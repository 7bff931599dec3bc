#ifndef TREEVIEW_H
#define TREEVIEW_H

#include "HeaderColumnState.h"

#include <QTreeView>

// Tree counterpart of TableView: the same header menu, hidden-column record,
// header blob and Ctrl+C copy. A restored blob decides every column's
// visibility, fixed hidden columns included.
class TreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TreeView(QWidget* parent = nullptr, const QString& objectName = QString());

    void setColumnHidden(int column, bool hide);
    void setFixedHiddenColumns(const QList<int>& columns);
    const QList<int>& fixedHiddenColumns() const { return m_columns.fixedHiddenColumns(); }
    bool isColumnRecordedHidden(int column) const { return m_columns.isRecordedHidden(column); }
    int rememberedColumnWidth(int column) const { return m_columns.rememberedWidth(column); }

    QByteArray saveHeaderState() const;
    // False when the blob held nothing the header could take.
    bool restoreHeaderState(const QByteArray& blob);

    // Line breaks flattened, nothing quoted.
    QString selectionText() const;

public slots:
    void copySelection();
    void headerViewCustomContextMenuRequested(const QPoint& pos);

signals:
    void keyPress(QKeyEvent* event);
    void mousePress(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HeaderColumnState m_columns{HeaderColumnState::IgnoreFixedHidden};
};

#endif // TREEVIEW_H
