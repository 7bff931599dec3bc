#ifndef FILTERPAGEPARTS_H
#define FILTERPAGEPARTS_H

#include "FilterComboBox.h"
#include "MoxModelPtr.h"
#include "MoxWidgetCreator.h"

#include <QLatin1String>
#include <QString>

class MoxSettings;
class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QIcon;
class QSplitter;
class QToolButton;
class QWidget;

// Parts that the list pages with a quick-filter row and a filter panel
// share.

// An auto-raised tool button with its text beside the icon, as the next
// cell of the row.
QToolButton* addQuickFilterButton(MoxWidgetCreator& creator, const QString& text, const QIcon& icon);

// A filter combo box under its label as the creator's next row: named (the
// name keys its saved text) and listing the names of the table's rows.
template<class ListModel, class Table>
void addFilterCombo(MoxWidgetCreator& creator, const QString& label, const char* name, FilterComboBox*& combo,
                    const MoxTModelPtr<Table>& table)
{
    creator.addLabel(label);
    creator.create(combo);
    combo->setObjectName(QLatin1String(name));
    combo->setModel(new ListModel(combo, table));
}

// A date-range group across two columns: a "Включить" check box over "От"
// and "До" editors with calendar pop-ups; the box switches both editors.
// It starts off, over the month up to now. Returns the group.
QGroupBox* addDateFilterGroup(MoxWidgetCreator& creator, const QString& title, const char* checkName,
                        const char* fromName, const char* toName, QCheckBox*& check, QDateTimeEdit*& from,
                        QDateTimeEdit*& to);

// The filter pane beside a page's table: as the user left it (the state kept
// under the key), else 200 wide against 1024 for the table. Watched, so that
// only sizes once shown are kept. True when the kept state was taken.
bool restoreFilterPane(QSplitter* splitter, const MoxSettings& settings, const QString& key);

// The page's title: its dock's window title when it sits in a dock,
// otherwise its tab's text in the nearest tab widget that holds it.
void showPageTitle(QWidget* page, const QString& text);

#endif // FILTERPAGEPARTS_H
