#ifndef ZIPDIALOGPARTS_H
#define ZIPDIALOGPARTS_H

#include <QPointer>

#include <functional>

class ListLoad;
class MoxWidgetCreator;
class QDialog;
class QPushButton;
class ReplyWaiter;
class TipLabel;

// What the catalogue's edit dialogs share.
namespace ZipDialogParts {

// The wait for the result code of an add or change: a fixed 5000 ms, a body
// too short for a code passed over; code 0 accepts the dialog, another one
// shows "Ошибка <code>", no reply "Сервер не отвечает".
ReplyWaiter* createChangeWaiter(QDialog* dialog);

// The button row as the next cell of the grid: a spacer, "&ОК" (the default
// button, returned for the caller to connect) and "&Отмена", which rejects.
QPushButton* addOkCancelRow(MoxWidgetCreator& outer, QDialog* dialog);

// Gives the fields and the OK button of a dialog built with addOkCancelRow
// input, or takes it from them while the dialog waits for its row. The
// dialog keeps its own: Escape and "Отмена" close it, also when the row
// never comes.
void setFormEnabled(QDialog* dialog, QPushButton* ok, bool enabled);

// The load of the row an edit dialog changes, started at once: asked again
// when not answered within the session's reply time-out, then
// "Не отвечает" rather than a wait without end. Its state is said on the
// button row of a dialog built with addOkCancelRow (in the room left of the
// buttons, which stay enabled while the fields wait), and the fields stay
// disabled until the row comes (the dialog calls answered()).
ListLoad* loadRow(QDialog* dialog, QPushButton* ok, std::function<bool()> send, QPointer<TipLabel>& tip);

} // namespace ZipDialogParts

#endif // ZIPDIALOGPARTS_H
