#include "TableSort.h"

QVector<int> TableSort::exchangePass(QVector<int> ranks)
{
    const int n = ranks.size();
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    int* r = ranks.data();
    int* o = order.data();
    for (int i = 0; i + 1 < n; ++i) {
        int current = r[i];
        for (int j = i + 1; j < n; ++j) {
            if (r[j] < current) {
                r[i] = r[j];
                r[j] = current;
                current = r[i];
                std::swap(o[i], o[j]);
            }
        }
    }
    return order;
}
