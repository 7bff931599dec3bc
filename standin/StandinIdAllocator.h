#ifndef STANDINIDALLOCATOR_H
#define STANDINIDALLOCATOR_H

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QString>

#include <limits>

// Gives the ids of new objects, one rule for every kind the stand-in
// numbers (table rows, tree nodes, requests, issues, files, ...): a new id
// lies above every id of its kind ever given or seen, so an id is never given
// twice, not even after its object was removed. Whatever still names a
// removed object (a right, a binding, a client's cache) can then never come
// to name a new one. The marks are part of the data: a data file may carry
// them ("issuedIds"), so that a stand-in restarted on data it kept goes on
// above them.
class StandinIdAllocator
{
public:
    // The next id of a kind, at least floor; 0 once the kind has given the
    // last id of the range (an id is never given twice, nor wraps round):
    // the request that wanted it is refused.
    int take(const QString& kind, int floor = 1);
    // Whether the kind has an id left to give.
    bool hasLeft(const QString& kind) const { return highest(kind) < std::numeric_limits<int>::max(); }
    // An id that exists without this allocator having given it (loaded,
    // generated): no later id of the kind is at or below it.
    void see(const QString& kind, int id);
    // The highest id given or seen, 0 when none.
    int highest(const QString& kind) const { return m_highest.value(kind); }

    // The marks as {"kind": highest, ...}, and back; a mark only ever rises,
    // so loading never lowers one. False (nothing changed) for a value that
    // is not a positive whole number.
    QJsonObject toJson() const;
    // Raises the marks of the kinds to those of another allocator (a store
    // numbering on its own goes on above the data's marks).
    void raiseTo(const StandinIdAllocator& other, const QStringList& kinds);
    bool raiseFrom(const QJsonObject& marks, QString* error = nullptr);

private:
    QHash<QString, int> m_highest;
};

#endif // STANDINIDALLOCATOR_H
