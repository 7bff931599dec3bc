#ifndef STANDINPROJECTTERMINALS_H
#define STANDINPROJECTTERMINALS_H

#include <QHash>
#include <QSet>
#include <QVector>

class TrmTable;

// Which terminals each project holds, by the terminals' rows as they are
// now: kept by StandinData at every put and removal of a terminal's row,
// so that the terminals of one project cost that project's terminals, not
// a pass over the whole network.
class StandinProjectTerminals
{
public:
    // Every row of the table, anew.
    void rebuild(const TrmTable& table);
    // The terminal's row now names this project (0: none).
    void put(int trmId, int projectId);
    void remove(int trmId);

    // By ascending id.
    QVector<int> terminalsOf(int projectId) const;
    int projectOf(int trmId) const { return m_projectOf.value(trmId); }

private:
    QHash<int, QSet<int>> m_terminals;
    QHash<int, int> m_projectOf;
};

#endif // STANDINPROJECTTERMINALS_H
