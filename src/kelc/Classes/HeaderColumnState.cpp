/*
 * Keeps a record of hidden columns and their widths next to a QHeaderView and turns both into a
 * byte blob and back. Hiding and showing go through setColumnHidden, which updates the record and
 * the header together; restore writes both directly instead. save takes the hidden flags from the
 * record, not from the header, so the two have to change together. restore first reads and checks
 * the whole blob and only then touches the header.
 */
#include "HeaderColumnState.h"

#include "MoxWindowFit.h"

#include <QBitArray>
#include <QDataStream>
#include <QHeaderView>

bool HeaderColumnState::isRecordedHidden(int column) const
{
    // The bit array grows only as far as the highest column ever recorded, so a column past its
    // end counts as shown.
    return column >= 0 && column < m_hidden.size() && m_hidden.testBit(column);
}

void HeaderColumnState::setRecordedHidden(int column, bool hidden)
{
    // The array never shrinks; new bits start as false. The column must not be negative, which
    // setColumnHidden checks before it calls this.
    if (column >= m_hidden.size())
        m_hidden.resize(column + 1);
    m_hidden.setBit(column, hidden);
}

void HeaderColumnState::setColumnHidden(QHeaderView* header, int column, bool hide)
{
    if (!header || column < 0)
        return;
    // The width has to be read before the section is hidden, because a hidden section reports size
    // 0.
    if (hide)
        m_widths.insert(column, header->sectionSize(column));
    // The record is made even for a column the header does not have yet; only the header call
    // below needs an existing section.
    setRecordedHidden(column, hide);
    // Showing leaves the width to the header, which kept it for the section.
    if (column < header->count())
        header->setSectionHidden(column, hide);
}

void HeaderColumnState::setFixedHiddenColumns(QHeaderView* header, const QList<int>& columns)
{
    // The list is kept whole, even without a header, since isFixedHidden reads it later. Columns
    // that were only in the previous list are not shown again here.
    m_fixedHidden = columns;
    if (!header)
        return;
    for (int column : columns) {
        if (column >= 0 && column < header->count())
            setColumnHidden(header, column, true);
    }
}

void HeaderColumnState::showAll(QHeaderView* header)
{
    for (int column = 0; column < header->count(); ++column) {
        if (!isFixedHidden(column))
            setColumnHidden(header, column, false);
    }
}

void HeaderColumnState::hideAllButFirstVisible(QHeaderView* header)
{
    bool keptOne = false;
    // The walk is in logical order, so the kept column need not be the leftmost one on screen.
    // With column 0 hidden and 1, 2 and 3 shown, 1 stays and 2 and 3 are hidden.
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        if (!keptOne)
            keptOne = true;
        else
            setColumnHidden(header, column, true);
    }
}

QByteArray HeaderColumnState::save(const QHeaderView* header) const
{
    if (!header)
        return QByteArray();
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    // Four 32-bit numbers come first, then 9 bytes per column: a one-byte flag, the width and the
    // visual position. Three columns give 16 + 27 = 43 bytes. restore reads the fields in this
    // same order.
    const qint32 count = header->count();
    out << BlobTag << count << qint32(header->sortIndicatorOrder())
        << qint32(header->sortIndicatorSection());
    for (int column = 0; column < count; ++column) {
        const bool hidden = isRecordedHidden(column);
        // The header would give 0 for a hidden section, so the remembered width is written
        // instead.
        const qint32 width = hidden ? rememberedWidth(column) : header->sectionSize(column);
        out << hidden << width << qint32(header->visualIndex(column));
    }
    return blob;
}

bool HeaderColumnState::restore(QHeaderView* header, const QByteArray& blob)
{
    if (!header)
        return false;
    QDataStream in(blob);
    qint32 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok || tag != BlobTag)
        return false;
    qint32 savedCount = 0;
    in >> savedCount;
    // A blob of a narrower model cannot say anything about the new columns.
    if (in.status() != QDataStream::Ok || savedCount < header->count())
        return false;
    qint32 order = 0;
    qint32 sortColumn = 0;
    in >> order >> sortColumn;

    struct Column
    {
        bool hidden = false;
        // The width as the blob had it, kept for the record, while width below is the bounded one
        // for the header.
        qint32 saved = 0;
        int width = 0;
        qint32 visual = 0;
    };
    QVector<Column> columns;
    QVector<int> widths;
    QBitArray hiddenColumns(header->count());
    for (int column = 0; column < header->count(); ++column) {
        bool hidden = false;
        qint32 width = 0;
        qint32 visual = 0;
        in >> hidden >> width >> visual;
        // A blob that ends early leaves only the columns read in full; the later ones keep their
        // present state.
        if (in.status() != QDataStream::Ok)
            break;
        // With a minimum section size of 20, a saved 0 becomes 20 and a saved 5000 becomes 1024.
        const int restored = qBound(header->minimumSectionSize(), int(width), MaxRestoredWidth);
        columns.append({hidden, width, restored, visual});
        widths.append(restored);
        // This must be the same test as keepHidden below, so that the title check sees the columns
        // that will really be hidden.
        hiddenColumns.setBit(column, hidden || (m_policy == KeepFixedHidden && isFixedHidden(column)));
    }
    if (MoxWindowFit::widthsCutTitles(header, widths, hiddenColumns))
        return false;
    header->setSortIndicator(sortColumn, Qt::SortOrder(order));

    // For saved positions 2, 0, 1 and a header in order 0 1 2, column 0 swaps to give 2 1 0,
    // column 1 swaps to give 1 2 0, and column 2 is already at position 1.
    for (int column = 0; column < columns.size(); ++column) {
        const bool hidden = columns.at(column).hidden;
        const int width = columns.at(column).width;
        const qint32 visual = columns.at(column).visual;

        const bool keepHidden = hidden || (m_policy == KeepFixedHidden && isFixedHidden(column));
        if (keepHidden) {
            setRecordedHidden(column, true);
            // The unbounded width goes into the record, so the next save writes back the same
            // number.
            m_widths.insert(column, columns.at(column).saved);
            header->setSectionHidden(column, true);
        } else {
            setRecordedHidden(column, false);
            header->setSectionHidden(column, false);
        }

        // A hidden section keeps the size for when it is shown again.
        header->resizeSection(column, width);

        // Placing the columns in ascending logical order never moves one that
        // is already in place, so the saved order comes back.
        header->swapSections(header->visualIndex(column), visual);

        if (keepHidden)
            header->setSectionHidden(column, true);
    }
    return true;
}
