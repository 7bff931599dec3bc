#ifndef DICTIONARYPAGE_H
#define DICTIONARYPAGE_H

#include "TableView.h"

#include <QAbstractItemView>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class QModelIndex;
class QPoint;
class QTableView;
class QWidget;

// Pieces shared by the dictionary pages.
namespace DictionaryPage {

// What a menu entry of a page does; kept in the action's data.
enum Action { AddAction = 1, EditAction, DeleteAction, PropertiesAction, RefreshAction, RightsAction, TrmsAction };

// Alternating rows, no vertical header, rows of the given height, no grid,
// a custom context menu.
void setUpRows(QTableView* view, int rowHeight);
// setUpRows, and whole rows selected, no Tab navigation.
void setUpView(QTableView* view, int rowHeight);

// Connects the page's doors to its view: the context menu, a double click
// and the keys reach the page's slots of those names.
template<class Page>
void connectView(TableView* view, Page* page)
{
    QObject::connect(view, &QWidget::customContextMenuRequested, page, &Page::tableViewCustomContextMenuRequested);
    QObject::connect(view, &QAbstractItemView::doubleClicked, page, &Page::tableViewDoubleClicked);
    QObject::connect(view, &TableView::keyPress, page, &Page::tableViewKeyPress);
}

// The widths the user left under the settings key, or, at a first start,
// each column as wide as what it shows (ColumnFit).
void restoreOrFitColumns(TableView* view, const QString& headerKey);

// The id shown in column 0 of the index's row; 0 for an invalid index.
int idAt(const QModelIndex& index);

// An entry whose data is the action: a value of Action, or of the page's own
// list of entries.
QAction* addAction(QMenu* menu, const QString& text, int action);
// The same in bold: the entry a double click runs.
QAction* addBoldAction(QMenu* menu, const QString& text, int action);
// "Свойства", in bold.
QAction* addPropertiesAction(QMenu* menu);
// True when the menu holds something to choose.
bool hasVisibleEntry(const QMenu* menu);
// Runs the menu at the point of the view's viewport and gives the chosen
// entry's action, 0 for none. The page, the menu's parent, may go while the
// menu runs (a session that ends closes its windows): then the menu went
// with it and 0 comes back; the caller must not touch the page.
int execMenu(std::unique_ptr<QMenu> menu, QAbstractItemView* view, const QPoint& pos);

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
