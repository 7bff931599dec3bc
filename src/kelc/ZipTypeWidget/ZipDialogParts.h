#ifndef ZIPDIALOGPARTS_H
#define ZIPDIALOGPARTS_H

#include "AwaitedReply.h"
#include "CommMsg.h"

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

// The load of the row an edit dialog changes (the device's row reply),
// started at once: asked again when not answered within the session's reply
// time-out, then "Не отвечает" rather than a wait without end. Its state is
// said on the button row of a dialog built with addOkCancelRow (in the room
// left of the buttons, which stay enabled while the fields wait), and the
// fields stay disabled until the row comes (the dialog calls answered()).
ListLoad* loadRow(QDialog* dialog, QPushButton* ok, CommMsgHeader::DevId device, qint64 rowId,
                  std::function<bool()> send, QPointer<TipLabel>& tip);

// A row reply names its row by the id it starts with; a refusal carries
// only its result code and names nothing.
AwaitedReply::Name rowReplyName(RxCommMsg message);

// A row reply that is a refusal (its result code alone, not zero): the
// load says "Ошибка <code>" at once when the refusal answers its own
// request. True for any refusal, whoever's: it holds no row to read.
bool takeRowRefusal(RxCommMsg body, ListLoad* load);

} // namespace ZipDialogParts

#endif // ZIPDIALOGPARTS_H
