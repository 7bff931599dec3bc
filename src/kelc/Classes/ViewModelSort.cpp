#include "ViewModelSort.h"

#include "ShownText.h"

#include <QStringRef>

#include <algorithm>
#include <vector>

namespace {

template<class T>
struct Keyed
{
    T key;
    int row;
};

// Sorts one block of keys stably in the requested direction and appends
// its rows.
template<class T>
void appendSorted(std::vector<Keyed<T>>& block, bool descending, QVector<int>& rows)
{
    if (descending) {
        std::stable_sort(block.begin(), block.end(),
                         [](const Keyed<T>& a, const Keyed<T>& b) { return b.key < a.key; });
    } else {
        std::stable_sort(block.begin(), block.end(),
                         [](const Keyed<T>& a, const Keyed<T>& b) { return a.key < b.key; });
    }
    for (const Keyed<T>& keyed : block)
        rows.append(keyed.row);
}

} // namespace

QVector<int> viewModelSortOrder(const QVector<QVariant>& cells, int order)
{
    const int n = cells.size();
    QVector<int> rows;
    rows.reserve(n);
    if (order != 0 && order != 1) {
        for (int row = 0; row < n; ++row)
            rows.append(row);
        return rows;
    }

    // One pass takes each cell's key; a column is nearly always of one
    // type, so the blocks keep the comparisons free of type tests.
    // Each block is allocated once, at its size: growing it would move
    // every key again.
    int intCount = 0;
    int textCount = 0;
    for (const QVariant& cell : cells) {
        const int type = cell.userType();
        intCount += type == QMetaType::Int;
        textCount += type == QMetaType::QString;
    }
    std::vector<Keyed<int>> ints;
    // A text's key is its first SortKeyLength characters, read in place.
    std::vector<Keyed<QStringRef>> texts;
    std::vector<int> others;
    ints.reserve(size_t(intCount));
    texts.reserve(size_t(textCount));
    others.reserve(size_t(n - intCount - textCount));
    for (int row = 0; row < n; ++row) {
        // The type is known, so the value is read in place rather than
        // through the conversions of toInt() and toString().
        const QVariant& cell = cells.at(row);
        switch (cell.userType()) {
        case QMetaType::Int:
            ints.push_back({*static_cast<const int*>(cell.constData()), row});
            break;
        case QMetaType::QString:
            texts.push_back({static_cast<const QString*>(cell.constData())->leftRef(ShownText::SortKeyLength), row});
            break;
        default:
            others.push_back(row);
            break;
        }
    }

    const bool descending = order == 1;
    if (descending) {
        appendSorted(texts, true, rows);
        appendSorted(ints, true, rows);
    } else {
        appendSorted(ints, false, rows);
        appendSorted(texts, false, rows);
    }
    for (int row : others)
        rows.append(row);
    return rows;
}

int compareSortValues(const QVariant& a, const QVariant& b)
{
    const int typeA = a.userType();
    const int typeB = b.userType();
    if (typeA == QMetaType::Int && typeB == QMetaType::Int) {
        const int x = a.toInt();
        const int y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (typeA == QMetaType::QString && typeB == QMetaType::QString) {
        const int result = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    return 0;
}
