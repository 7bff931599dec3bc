#ifndef VIEWMODELSORT_H
#define VIEWMODELSORT_H

#include <QVariant>
#include <QVector>

// The sort of the dictionary view models, on the cells of the sort column:
// for j from the last row down to 1 and i from 0 to j - 1, rows i and j
// trade places when compareVariants(cell j, cell i) is negative (order 0,
// ascending) or positive (order 1, descending); any other order keeps the
// rows. compareVariants is no strict weak order (an empty cell equals
// everything), so no library sort may stand in for this pass: rows end up
// exactly where it puts them.
//
// Returns the original row indexes in their new order.
QVector<int> viewModelSortOrder(QVector<QVariant> cells, int order);

// The comparison of the pass: -1, 0 or 1 for (cell j, cell i).
using ViewModelCompare = int (*)(const QVariant& a, const QVariant& b);
// The same pass with another comparison in place of compareVariants.
QVector<int> viewModelSortOrder(QVector<QVariant> cells, int order, ViewModelCompare compare);

// The term table's comparison: two ints by value; two texts 0 only when
// exactly equal, else by case-sensitive QString order (texts that differ
// only in case are not equal); any other pair, an empty cell included, 0.
int compareSortValues(const QVariant& a, const QVariant& b);

#endif // VIEWMODELSORT_H
