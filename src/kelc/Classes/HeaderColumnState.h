#ifndef HEADERCOLUMNSTATE_H
#define HEADERCOLUMNSTATE_H

#include <QBitArray>
#include <QByteArray>
#include <QHash>
#include <QList>

class QHeaderView;

// What a view remembers about its columns beyond the header itself: which
// columns the user hid, the width each had when it was hidden, and columns
// that stay hidden for good. Also reads and writes the compact header blob
// (tag 28) that the owning windows keep in the user settings.
//
// Columns are hidden and shown on the header directly, which is exactly what
// QTableView::setColumnHidden and QTreeView::setColumnHidden do.
class HeaderColumnState
{
public:
    // Whether a restored blob may show a fixed hidden column.
    enum FixedHiddenPolicy { KeepFixedHidden, IgnoreFixedHidden };

    explicit HeaderColumnState(FixedHiddenPolicy policy) : m_policy(policy) {}

    void setColumnHidden(QHeaderView* header, int column, bool hide);
    void setFixedHiddenColumns(QHeaderView* header, const QList<int>& columns);

    const QList<int>& fixedHiddenColumns() const { return m_fixedHidden; }
    bool isFixedHidden(int column) const { return m_fixedHidden.contains(column); }
    // The view's own record: a column hidden behind its back counts as shown.
    bool isRecordedHidden(int column) const;
    // 0 when the column was never hidden.
    int rememberedWidth(int column) const { return m_widths.value(column, 0); }

    void showAll(QHeaderView* header);
    // Keeps the first visible column; the last one must never disappear.
    void hideAllButFirstVisible(QHeaderView* header);

    QByteArray save(const QHeaderView* header) const;
    // False, and the header as it was, when the blob holds nothing usable
    // (none, another model's, or widths that would cut the titles).
    bool restore(QHeaderView* header, const QByteArray& blob);

    static constexpr qint32 BlobTag = 28;
    static constexpr int MaxRestoredWidth = 1024;

private:
    void setRecordedHidden(int column, bool hidden);

    FixedHiddenPolicy m_policy;
    QBitArray m_hidden;
    QHash<int, int> m_widths;
    QList<int> m_fixedHidden;
};

#endif // HEADERCOLUMNSTATE_H
