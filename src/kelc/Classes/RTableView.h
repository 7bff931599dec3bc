#ifndef RTABLEVIEW_H
#define RTABLEVIEW_H

#include "TableView.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

// Model of a table too long to fetch whole: the view tells it which rows are
// visible and the subclass fetches what it lacks. Row count and cell data
// are the subclass's.
class RTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The parent is also the view that shows the model.
    explicit RTableModel(QObject* parent);
    ~RTableModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Start over.
    virtual void reload() {}
    // Rows first .. last are visible now; the same range comes many times,
    // so a subclass coalesces before it fetches.
    virtual void setVisibleRange(int first, int last) { Q_UNUSED(first) Q_UNUSED(last) }

    // A tooltip near the view's top-left corner that goes when the mouse
    // leaves the view.
    void showToolTip(const QString& text);

    // The rows at the top and bottom of the view's viewport; both -1 when no
    // row is at the top.
    void visibleRows(int* first, int* last) const;

    const QStringList& columnTitles() const { return m_columnTitles; }
    void setColumnTitles(const QStringList& titles) { m_columnTitles = titles; }

protected:
    QStringList m_columnTitles;

private:
    QPointer<QWidget> m_view;
};

// TableView that reports the visible row range to its RTableModel on every
// resize and scroll step.
class RTableView : public TableView
{
    Q_OBJECT

public:
    explicit RTableView(QWidget* parent = nullptr, const QString& objectName = QString());

    using TableView::setModel;
    // Only a model set here gets visible ranges and reloads.
    virtual void setModel(RTableModel* model);
    RTableModel* rangeModel() const;

    void reload();
    void setColumnWidths(const QList<int>& widths);
    void setDefaultRowHeight(int height);

    // Visual rows from the top to the bottom of the viewport, the partly
    // visible ones included; left unchanged when the view has no cells.
    void visibleRowRange(int* first, int* last) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void requestVisibleRows();

    QPointer<RTableModel> m_rangeModel;
};

#endif // RTABLEVIEW_H
