#ifndef TABLEVIEW_H
#define TABLEVIEW_H

#include "HeaderColumnState.h"

#include <QTableView>

// The table view of the table windows: a header menu that shows and hides
// columns, a record of hidden columns with their widths, columns hidden for
// good, a header blob for the owner to keep, Ctrl+C copy of the selection,
// and signals that let the owner see input before the view handles it.
//
// The view never touches the settings: the owner restores the blob after
// setting the view up and saves it when it goes.
class TableView : public QTableView
{
    Q_OBJECT

public:
    explicit TableView(QWidget* parent = nullptr, const QString& objectName = QString());

    // Hides QTableView::setColumnHidden so that the record stays right.
    void setColumnHidden(int column, bool hide);
    void setFixedHiddenColumns(const QList<int>& columns);
    const QList<int>& fixedHiddenColumns() const { return m_columns.fixedHiddenColumns(); }
    bool isColumnRecordedHidden(int column) const { return m_columns.isRecordedHidden(column); }
    int rememberedColumnWidth(int column) const { return m_columns.rememberedWidth(column); }

    QByteArray saveHeaderState() const;
    // False when the blob held nothing the header could take.
    bool restoreHeaderState(const QByteArray& blob);

    // The clipboard text copySelection() puts there.
    QString selectionText() const;

public slots:
    void copySelection();
    void headerViewCustomContextMenuRequested(const QPoint& pos);

signals:
    void keyPress(QKeyEvent* event);
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HeaderColumnState m_columns{HeaderColumnState::KeepFixedHidden};
};

// Sort comparison of the dictionary view models: -1, 0 or 1. Two ints by
// value; two strings equal when equal upper-cased, else by UTF-16 code
// units; anything else compares equal.
int compareVariants(const QVariant& a, const QVariant& b);

#endif // TABLEVIEW_H
