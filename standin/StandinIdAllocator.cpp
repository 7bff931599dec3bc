/*
 * Issues ids per kind by raising a stored highest mark, which never goes down; marks can also be
 * merged from another allocator or from JSON.
 */
#include "StandinIdAllocator.h"

#include <limits>

int StandinIdAllocator::take(const QString& kind, int floor)
{
    int& highest = m_highest[kind];
    // At the int maximum, 0 says that no id is left, since adding 1 would overflow.
    if (highest == std::numeric_limits<int>::max())
        return 0;
    // With the mark at 7, floor 5 gives 8 and floor 100 gives 100.
    const int id = qMax(floor, highest + 1);
    highest = id;
    return id;
}

void StandinIdAllocator::raiseTo(const StandinIdAllocator& other, const QStringList& kinds)
{
    for (const QString& kind : kinds)
        see(kind, other.highest(kind));
}

void StandinIdAllocator::see(const QString& kind, int id)
{
    if (id <= 0)
        return;
    int& highest = m_highest[kind];
    highest = qMax(highest, id);
}

QJsonObject StandinIdAllocator::toJson() const
{
    QJsonObject marks;
    for (auto it = m_highest.constBegin(); it != m_highest.constEnd(); ++it)
        marks.insert(it.key(), it.value());
    return marks;
}

bool StandinIdAllocator::raiseFrom(const QJsonObject& marks, QString* error)
{
    // All marks are checked before one is applied, so a failure changes nothing. The range test
    // must precede int(value), which is undefined outside int's range.
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
        const double value = it.value().toDouble(-1);
        if (!it.value().isDouble() || value < 0 || value > std::numeric_limits<int>::max() || value != int(value)) {
            if (error)
                *error = QStringLiteral("issuedIds: \"%1\" must be a whole number of 0 or more").arg(it.key());
            return false;
        }
    }
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it)
        see(it.key(), it.value().toInt());
    return true;
}
