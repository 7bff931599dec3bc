#include "TableSort.h"

#include <climits>
#include <vector>

namespace {

// The least rank under each node of a binary tree over the positions, so
// that a pass finds the next position whose rank is below the one it
// carries without looking at the positions between.
class LeastRankTree
{
public:
    explicit LeastRankTree(int n) : m_n(n)
    {
        while (m_leaves < n) {
            m_leaves *= 2;
            ++m_depth;
        }
        m_least.assign(size_t(2 * m_leaves), INT_MAX);
    }

    int depth() const { return m_depth; }

    void build(const int* ranks)
    {
        std::copy(ranks, ranks + m_n, m_least.begin() + m_leaves);
        for (int node = m_leaves - 1; node > 0; --node)
            m_least[size_t(node)] = std::min(m_least[size_t(2 * node)], m_least[size_t(2 * node + 1)]);
    }

    void set(int position, int rank)
    {
        int node = position + m_leaves;
        m_least[size_t(node)] = rank;
        for (node /= 2; node > 0; node /= 2) {
            const int least = std::min(m_least[size_t(2 * node)], m_least[size_t(2 * node + 1)]);
            if (least == m_least[size_t(node)])
                break; // nothing above changes either
            m_least[size_t(node)] = least;
        }
    }

    // The first position from `from` on whose rank is below `rank`; n when
    // there is none.
    int firstBelow(int from, int rank) const
    {
        if (from >= m_n)
            return m_n;
        int node = from + m_leaves;
        if (m_least[size_t(node)] < rank)
            return from;
        // Up to the first right-hand subtree that holds a lower rank...
        for (;;) {
            if (node == 1)
                return m_n;
            if (!(node & 1) && m_least[size_t(node + 1)] < rank) {
                ++node;
                break;
            }
            node /= 2;
        }
        // ... and down to its first such position.
        while (node < m_leaves)
            node = m_least[size_t(2 * node)] < rank ? 2 * node : 2 * node + 1;
        return node - m_leaves;
    }

private:
    int m_n;
    int m_leaves = 1;
    int m_depth = 0;
    std::vector<int> m_least;
};

// The plain pass from position j on for the rank carried at i; returns the
// exchanges made. Kept apart so that the compiler keeps this loop as tight
// as the pass written out alone.
int scanFrom(int* r, int* o, int i, int j, int n)
{
    int current = r[i];
    int exchanges = 0;
    for (; j < n; ++j) {
        if (r[j] < current) {
            r[i] = r[j];
            r[j] = current;
            current = r[i];
            std::swap(o[i], o[j]);
            ++exchanges;
        }
    }
    return exchanges;
}

} // namespace

QVector<int> TableSort::exchangePass(QVector<int> ranks)
{
    const int n = ranks.size();
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    int* r = ranks.data();
    int* o = order.data();

    // With many equal keys a pass makes few exchanges among many positions
    // that hold no lower rank: the tree leads it from one exchange to the
    // next. A pass with many exchanges (keys mostly in reverse order) is
    // cheaper as a plain scan, which leaves the tree out of date until a
    // later pass rebuilds it. Either way every pass makes the same exchanges
    // in the same order as the scan over every position.
    LeastRankTree tree(n);
    // Steps of the plain scan that an exchange through the tree costs, about.
    const int exchangeCost = 4 * (tree.depth() + 1);
    // Positions looked at directly before asking the tree, as the next
    // exchange is often close.
    constexpr int Near = 16;
    bool treeCurrent = false;
    int lastExchanges = 0;
    for (int i = 0; i + 1 < n; ++i) {
        int j = i + 1;
        int exchanges = 0;
        const int budget = (n - i) / exchangeCost;
        if (lastExchanges <= budget) {
            if (!treeCurrent) {
                tree.build(r);
                treeCurrent = true;
            }
            int current = r[i];
            while (exchanges <= budget) {
                const int near = std::min(n, j + Near);
                while (j < near && r[j] >= current)
                    ++j;
                if (j == near) {
                    j = tree.firstBelow(j, current);
                    if (j >= n)
                        break;
                }
                r[i] = r[j];
                r[j] = current;
                current = r[i];
                std::swap(o[i], o[j]);
                ++exchanges;
                tree.set(j, r[j]);
                ++j;
            }
        }
        // The rest of a pass over its budget, or the whole pass.
        if (j < n) {
            const int scanned = scanFrom(r, o, i, j, n);
            if (scanned > 0)
                treeCurrent = false;
            exchanges += scanned;
        }
        lastExchanges = exchanges;
    }
    return order;
}
