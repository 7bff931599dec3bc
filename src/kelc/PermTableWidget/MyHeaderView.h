#ifndef MYHEADERVIEW_H
#define MYHEADERVIEW_H

#include <QColor>
#include <QHeaderView>

class QStandardItemModel;

// Horizontal header of the rights trees: the first section's text lies
// flat, the names of the rights stand upright so that narrow check-box
// columns can carry them. The texts come from the header's own item model,
// not from the view's.
class MyHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    MyHeaderView(const QString& firstSectionText, QWidget* parent = nullptr);
    ~MyHeaderView() override;

    QStandardItemModel* itemModel() const { return m_items; }
    QString sectionText(int section) const;

    void setModel(QAbstractItemModel* model) override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QColor m_background;
    QStandardItemModel* m_items;
};

#endif // MYHEADERVIEW_H
