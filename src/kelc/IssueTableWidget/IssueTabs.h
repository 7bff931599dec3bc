#ifndef ISSUETABS_H
#define ISSUETABS_H

#include "PagedViewModel.h"

#include <QPointer>
#include <QString>

class StaticTableModel;
class TipLabel;
class QWidget;

// What the two issue tabs ("Задачи" and "Задачи Список") share: the
// properties of their quick buttons and their load state.
namespace IssueTabs {

// A quick button's state text, and whether it names the current user as
// creator or executor.
extern const char* const TaskStateProperty;
extern const char* const TaskFromUserProperty;
extern const char* const TaskToUserProperty;
// The value of a user property that stands for the current user.
QString me();

// The replicated tables; null while there is no model tree.
StaticTableModel* staticTables();

// The load-state label of a tab, made on first need: shown while a page is
// asked for or unanswered, hidden once one arrived.
void showLoadState(QWidget* tab, QPointer<TipLabel>& label, const PagedViewModel* model, PagedViewModel::State state);

} // namespace IssueTabs

#endif // ISSUETABS_H
