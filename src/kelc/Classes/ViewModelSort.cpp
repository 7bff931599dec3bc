#include "ViewModelSort.h"

#include "TableView.h"

#include <numeric>
#include <utility>

QVector<int> viewModelSortOrder(QVector<QVariant> cells, int order)
{
    const int n = cells.size();
    QVector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    if (order != 0 && order != 1)
        return rows;
    for (int j = n - 1; j >= 1; --j) {
        for (int i = 0; i < j; ++i) {
            const int result = compareVariants(cells.at(j), cells.at(i));
            if ((order == 0 && result < 0) || (order == 1 && result > 0)) {
                std::swap(cells[i], cells[j]);
                std::swap(rows[i], rows[j]);
            }
        }
    }
    return rows;
}
