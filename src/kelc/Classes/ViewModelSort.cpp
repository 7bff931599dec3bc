#include "ViewModelSort.h"

#include "TableView.h"

#include <numeric>
#include <utility>

QVector<int> viewModelSortOrder(QVector<QVariant> cells, int order)
{
    return viewModelSortOrder(std::move(cells), order, &compareVariants);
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

QVector<int> viewModelSortOrder(QVector<QVariant> cells, int order, ViewModelCompare compare)
{
    const int n = cells.size();
    QVector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    if (order != 0 && order != 1)
        return rows;
    for (int j = n - 1; j >= 1; --j) {
        for (int i = 0; i < j; ++i) {
            const int result = compare(cells.at(j), cells.at(i));
            if ((order == 0 && result < 0) || (order == 1 && result > 0)) {
                std::swap(cells[i], cells[j]);
                std::swap(rows[i], rows[j]);
            }
        }
    }
    return rows;
}
