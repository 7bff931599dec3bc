#ifndef VIEWMODELSORT_H
#define VIEWMODELSORT_H

#include <QVariant>
#include <QVector>

// The order in which a view model shows its rows when sorted by one column:
// given the cells of that column, the original row indexes in their new
// order. Order 0 is ascending, 1 descending; any other keeps the rows.
//
// compareVariants is no strict weak order (an empty cell equals everything;
// "a" equals "A" yet "A" < "B" < "a"), so no sort can follow it pairwise.
// Instead each cell gets a key once: ints order by value and texts by their
// UTF-16 code units, which is compareVariants' own order wherever it tells
// two cells apart; texts equal but for case therefore fall in either order,
// with upper case first, as the term table's compareSortValues wants them.
// A text's key is its first ShownText::SortKeyLength characters: texts
// equal that far keep their order, whatever follows.
// Ints come before texts. Any other cell (empty, a date, a
// floating-point number) compares equal to everything, so such cells keep
// their order behind the ordered ones in both directions. The sort is
// stable: cells with equal keys keep the order they came in.
//
// The result lists every pair (i before j) in an order compareVariants and
// compareSortValues accept: neither says the later cell must come first,
// unless two texts differ only past their keys.
QVector<int> viewModelSortOrder(const QVector<QVariant>& cells, int order);

// A view model's rows sorted in place by one column in that order:
// cellAt(row) gives the cell of the row at that index, all read before any
// row moves.
template<class Row, class CellAt>
void sortRowsByCells(QVector<Row>& rows, int order, CellAt cellAt)
{
    QVector<QVariant> cells(rows.size());
    for (int row = 0; row < rows.size(); ++row)
        cells[row] = cellAt(row);
    QVector<Row> sorted;
    sorted.reserve(rows.size());
    for (int index : viewModelSortOrder(cells, order))
        sorted.append(rows.at(index));
    rows.swap(sorted);
}

// The term table's comparison: two ints by value; two texts 0 only when
// exactly equal, else by case-sensitive QString order (texts that differ
// only in case are not equal); any other pair, an empty cell included, 0.
int compareSortValues(const QVariant& a, const QVariant& b);

#endif // VIEWMODELSORT_H
