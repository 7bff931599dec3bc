#ifndef TRMCELLVALUES_H
#define TRMCELLVALUES_H

#include <QVariant>

class StaticTableModel;
class TrmListModel;
class TrmTableRow;

// Cell values that every terminal view shows alike: names looked up in the
// dictionaries and the live state of the terminal.
namespace TrmCells {

enum class Name { Org, TrmType, Region, City };

// The name the dictionary gives the row's id; no value when unknown.
QVariant dictionaryName(StaticTableModel* tables, const TrmTableRow& row, Name name);
// The same from the id alone: the organisation's for Org, the model's for
// TrmType, the city's for Region and City. Views that keep only a few fields
// of a row look names up without it.
QVariant dictionaryName(StaticTableModel* tables, int id, Name name);

enum class Live { State, LastConnect, Temperature };

// Display role: the state text (terminals with a unit only), the last
// connection in lastConnectFormat (empty: the shell's date-time text) when
// one is known, the temperature when it is a reading. Background role of
// State: the state colour. The terminal's live model is made when missing.
QVariant liveValue(TrmListModel* list, const TrmTableRow& row, Live live, int role,
                   const QString& lastConnectFormat = QString());
// The same from the terminal's id and watchdog unit alone.
QVariant liveValue(TrmListModel* list, int trmId, int wdha, Live live, int role,
                   const QString& lastConnectFormat = QString());

} // namespace TrmCells

#endif // TRMCELLVALUES_H
