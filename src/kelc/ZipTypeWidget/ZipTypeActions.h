#ifndef ZIPTYPEACTIONS_H
#define ZIPTYPEACTIONS_H

#include <QString>

class MoxWidgetCreator;
class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QWidget;
class TableView;

// What the types window and the card share: the framed menu bar, the
// "Добавить" / "Редактировать" pair, the table's context menu and the run
// of the type dialog.
namespace ZipTypeActions {

struct Pair
{
    QAction* add = nullptr;
    QAction* edit = nullptr;
};

// A raised panel with a menu bar as the next cell of the grid: "Файл" with
// "Закрыть" (Alt+F4) and a menu of the given title with "Добавить" (Alt+N)
// and "Редактировать" (Alt+E), both children of the window. Without zipEdit
// the two actions are hidden and disabled.
Pair addMenuFrame(MoxWidgetCreator& grid, QWidget* window, const QString& actionsTitle);

// The id in column 0 of the index's row; 0 for an invalid index.
int idAt(const QModelIndex& index);

// The two actions, a separator and "Копировать \t Ctrl+C" (hidden where
// there is no type). The caller owns the menu.
QMenu* createContextMenu(TableView* view, const QPoint& pos, const Pair& actions);
// Runs it at the viewport point; "Копировать" copies the selection.
void runContextMenu(TableView* view, const QPoint& pos, const Pair& actions);

// Runs the type dialog for the action: "Добавить" with id 0, "Редактировать"
// with the current row's id, else with ownId (nothing when neither is
// above 0). True when it was accepted.
bool runTypeDialog(QWidget* parent, QAction* action, const Pair& actions, TableView* view, int ownId = 0);

} // namespace ZipTypeActions

#endif // ZIPTYPEACTIONS_H
