#ifndef ZIPDIALOGPARTS_H
#define ZIPDIALOGPARTS_H

class MoxWidgetCreator;
class QDialog;
class QPushButton;
class ReplyWaiter;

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

} // namespace ZipDialogParts

#endif // ZIPDIALOGPARTS_H
