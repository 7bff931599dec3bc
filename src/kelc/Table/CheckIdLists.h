#ifndef CHECKIDLISTS_H
#define CHECKIDLISTS_H

#include <QList>

class MoxOStream;

// Check state of a picker in check mode: the ids checked when it opened and
// what the user changed since. A picker hands the record to its caller,
// which sends the added and removed ids to the server.
struct CheckIdLists
{
    // True while check mode is off; pickers set it false.
    bool off = true;
    // Checked when the picker opened.
    QList<int> ids;
    // Checked since, not in ids.
    QList<int> added;
    // From ids, unchecked since.
    QList<int> removed;

    bool isChecked(int id) const;
    void check(int id);
    void uncheck(int id);
    void setChecked(int id, bool checked) { checked ? check(id) : uncheck(id); }
    bool hasChanges() const { return !added.isEmpty() || !removed.isEmpty(); }

    bool operator==(const CheckIdLists& other) const
    {
        return off == other.off && ids == other.ids && added == other.added && removed == other.removed;
    }
};

// Writes an id list the way change requests carry it: each id as int32,
// then int32 0. An id 0 would end the list early for the server and shift
// every later field, so it is left out.
void writeZeroEndedIds(MoxOStream& stream, const QList<int>& ids);

#endif // CHECKIDLISTS_H
