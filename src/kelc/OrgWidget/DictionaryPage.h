#ifndef DICTIONARYPAGE_H
#define DICTIONARYPAGE_H

#include <QString>

class QAction;
class QKeyEvent;
class QMenu;
class QModelIndex;
class QWidget;
class TableView;

// Pieces shared by the dictionary pages.
namespace DictionaryPage {

// What a menu entry of a page does; kept in the action's data.
enum Action { AddAction = 1, EditAction, DeleteAction, PropertiesAction, RefreshAction, RightsAction, TrmsAction };

// Alternating rows, no vertical header, rows of the given height, no grid,
// whole rows selected, no Tab navigation, a custom context menu.
void setUpView(TableView* view, int rowHeight);

// The widths the user left under the settings key, or, at a first start,
// each column as wide as what it shows (ColumnFit).
void restoreOrFitColumns(TableView* view, const QString& headerKey);

// The id shown in column 0 of the index's row; 0 for an invalid index.
int idAt(const QModelIndex& index);

QAction* addAction(QMenu* menu, const QString& text, Action action);
// "Свойства", in bold.
QAction* addPropertiesAction(QMenu* menu);
// True when the menu holds something to choose.
bool hasVisibleEntry(const QMenu* menu);

// The question before a delete: "Предупреждение", "Вы хотите удалить" and
// the name on the next line (as plain text), Ok by default unless cancel
// is asked to be. True for Ok.
bool confirmDelete(QWidget* parent, const QString& name, bool cancelByDefault = false);

// The keys of the pages: Return opens the current row, Alt+E edits it.
enum class Key { Other, Open, Edit };
Key pageKey(const QKeyEvent* event);

// Runs a dictionary dialog modally and destroys it afterwards.
template<class Dialog>
int runDialog(QWidget* parent, int id, int mode)
{
    Dialog dialog(parent, id, mode);
    return dialog.exec();
}

} // namespace DictionaryPage

#endif // DICTIONARYPAGE_H
