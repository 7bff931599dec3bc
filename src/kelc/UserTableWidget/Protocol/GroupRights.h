#ifndef GROUPRIGHTS_H
#define GROUPRIGHTS_H

#include "GroupTable.h"

#include <QString>
#include <QVector>

// The named rights of a group: which bit of which mask each key is, and the
// row, category and caption the group dialog shows it under. Every window
// that names a right uses these keys.
namespace GroupRights {

struct Entry
{
    const char* key;       // empty for the one row that has no key
    int mask;
    int bit;
    int row;               // row of the group dialog, -1 when it has none
    const char* category;  // empty when there is no row
    const char* caption;   // empty when there is no row

    quint64 bitValue() const { return quint64(1) << bit; }
    bool isSet(const GroupTableRow& group) const { return group.masks[mask] & bitValue(); }
    void set(GroupTableRow& group, bool on) const;
};

// Every entry, keyed or not, in the order of the rights text.
const QVector<Entry>& entries();

// The entries that the group dialog shows, indexed by their row.
const QVector<Entry>& dialogRows();
constexpr int DialogRowCount = 30;

// The category titles of the dialog; "Запчасти" has no row yet.
QStringList categories();

// "[admin=1][cfgEdit=0]..." for all 32 keys. Bits without a key never show.
QString rightsToText(const GroupTableRow& group);

} // namespace GroupRights

using GroupRights::rightsToText;

#endif // GROUPRIGHTS_H
