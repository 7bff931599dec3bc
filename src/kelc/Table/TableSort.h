#ifndef TABLESORT_H
#define TABLESORT_H

#include <QVector>

#include <algorithm>
#include <numeric>

namespace TableSort {

// Order left by the exchange pass the dictionary sorts are defined by: for
// each i and each later j, the elements at i and j trade places when
// before(element at j, element at i). It is not stable, so rows with equal
// keys end up where that pass puts them, and the result must match it
// exactly. ranks: equal elements share a rank.
QVector<int> exchangePass(QVector<int> ranks);

// Original indexes in the order the exchange pass leaves them, for n
// elements and a strict weak order before(a, b) over original indexes.
// Without ties any sort gives the same result, so only ties pay for the
// quadratic pass (on plain integers).
template<class Before>
QVector<int> exchangeSort(int n, Before before)
{
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), before);
    QVector<int> ranks(n);
    bool ties = false;
    for (int k = 0; k < n; ++k) {
        if (k > 0 && !before(order.at(k - 1), order.at(k))) {
            ranks[order.at(k)] = ranks.at(order.at(k - 1));
            ties = true;
        } else {
            ranks[order.at(k)] = k;
        }
    }
    if (!ties)
        return order;
    return exchangePass(ranks);
}

// The ids of all rows in table order, rearranged by the exchange pass with
// before(row a, row b); each id's row is looked up through the id index, as
// the cached id orders of the dictionaries are defined.
template<class TableT, class Before>
QVector<int> idOrder(const TableT& table, Before before)
{
    using Row = typename TableT::RowType;
    const int n = table.size();
    QVector<int> ids(n);
    QVector<const Row*> keys(n);
    for (int k = 0; k < n; ++k) {
        ids[k] = table.rows().at(k)->id;
        keys[k] = table.rowById(ids.at(k));
    }
    const QVector<int> order = exchangeSort(n, [&](int a, int b) { return before(*keys.at(a), *keys.at(b)); });
    QVector<int> result(n);
    for (int k = 0; k < n; ++k)
        result[k] = ids.at(order.at(k));
    return result;
}

} // namespace TableSort

#endif // TABLESORT_H
