#ifndef STANDINLOOKUPS_H
#define STANDINLOOKUPS_H

#include <QtGlobal>

#include <atomic>

// How many objects the stand-in has looked up for what requests name: a
// request pays one look-up (or a few) per object it names, so what a list
// costs can be told by counting instead of timing. Counted where a named
// object is found: a tree node, an issue-store user, a terminal or person
// row of a binding.
class StandinLookups
{
public:
    static void count() { s_total.fetch_add(1, std::memory_order_relaxed); }
    // Since the process started; tests take differences.
    static quint64 total() { return s_total.load(std::memory_order_relaxed); }

    // Rows of a replicated table read into values (StandinSchema::Values):
    // a request that names a few rows reads those, not the whole table.
    static void countRowsRead(int rows) { s_rowsRead.fetch_add(quint64(qMax(0, rows)), std::memory_order_relaxed); }
    static quint64 rowsRead() { return s_rowsRead.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<quint64> s_total{0};
    static inline std::atomic<quint64> s_rowsRead{0};
};

#endif // STANDINLOOKUPS_H
