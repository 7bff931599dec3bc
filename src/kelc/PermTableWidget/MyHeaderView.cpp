/*
 * Draws a header whose first caption lies flat and whose other captions stand upright over narrow
 * columns. The constructor puts the captions in one row of m_items, from which sectionText and
 * paintSection take them, so the view's model supplies only the number of sections. setModel then
 * sizes the sections through sectionSizeFromContents.
 */
#include "MyHeaderView.h"

#include "Permission.h"

#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

MyHeaderView::MyHeaderView(const QString& firstSectionText, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_background(palette().color(QPalette::Current, QPalette::Window))
    , m_items(new QStandardItemModel(this))
{
    setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3)")
                      .arg(m_background.red())
                      .arg(m_background.green())
                      .arg(m_background.blue()));
    // The right columns are only as wide as a check box.
    setMinimumSectionSize(15);
    QList<QStandardItem*> row{new QStandardItem(firstSectionText)};
    for (quint64 right : Permission::editableRights())
        row.append(new QStandardItem(Permission::rightName(int(right))));
    row.append(new QStandardItem(QString()));
    m_items->appendRow(row);
}

MyHeaderView::~MyHeaderView() = default;

QString MyHeaderView::sectionText(int section) const
{
    // A section beyond the header's own row gives an empty text rather than an error.
    const QStandardItem* item = m_items ? m_items->item(0, section) : nullptr;
    return item ? item->text() : QString();
}

void MyHeaderView::setModel(QAbstractItemModel* model)
{
    QHeaderView::setModel(model);
    // Setting the resize mode of section 0 needs that section to exist, so a model without columns
    // stops here.
    if (count() == 0)
        return;
    // The sections exist only once the view's model is known.
    setSectionResizeMode(0, QHeaderView::Stretch);
    resizeSections(QHeaderView::ResizeToContents);
}

QSize MyHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    // The widths ignore the text: 130 for the first section, 30 for the last, 15 between.
    if (logicalIndex == 0)
        return QSize(130, 75);
    if (logicalIndex == count() - 1)
        return QSize(30, 75);
    return QSize(15, 75);
}

void MyHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_items || !rect.isValid())
        return;
    const QString text = sectionText(logicalIndex);
    if (logicalIndex == 0) {
        painter->drawText(rect.adjusted(0, 0, 0, -10), Qt::AlignHCenter | Qt::AlignBottom, text);
        return;
    }
    QPixmap pixmap(rect.size());
    pixmap.fill(m_background);
    {
        QPainter p(&pixmap);
        p.setFont(painter->font());
        p.setPen(painter->pen());
        // Reads upwards: the line starts 5 pixels above the bottom edge.
        p.translate(0, rect.height());
        p.rotate(-90);
        p.drawText(QRect(5, 0, rect.height() - 5, rect.width()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->drawPixmap(rect.topLeft(), pixmap);
}
