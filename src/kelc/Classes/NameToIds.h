#ifndef NAMETOIDS_H
#define NAMETOIDS_H

#include <QList>
#include <QString>

class StaticTableModel;

// Turn the text of a FilterComboBox (names joined by ";") into the ids of
// the named dictionary rows, in the order found. Names compare ignoring
// case; a name that matches nothing adds nothing, a name given twice adds
// its ids twice. Without a table set the program's own is used (through the
// root model); with no tree only group names give ids.

// First matching row per name.
QList<int> orgNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
QList<int> regionNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
QList<int> taskTypeNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);

// Every matching row.
QList<int> cityNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
QList<int> trmTypeNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
QList<int> liabilityTypeNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
QList<int> userNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
QList<int> issueProjectNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);

// Request states: empty names are skipped; the group names "Открытые" and
// "В работе" (exact case) give -1 and -3 before any row is looked at.
QList<int> taskStateNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);
// Issue states: the same over the request state table, with only the group
// "Открытые" (-1).
QList<int> issueStateNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);

// Settlement row ids by the user name of the settlement.
QList<int> settlementsNamesToIds(const QString& text, const StaticTableModel* tables = nullptr);

#endif // NAMETOIDS_H
