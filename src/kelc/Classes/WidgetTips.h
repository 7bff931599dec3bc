#ifndef WIDGETTIPS_H
#define WIDGETTIPS_H

#include <QPoint>
#include <QString>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Tooltip at the widget's top-left corner that closes once the mouse leaves
// the widget. A null widget shows nothing.
void showWidgetTip(QWidget* widget, const QString& text);

// An entry the server would refuse whatever the user chose: disabled, its
// tip (shown by the menu that holds it) saying why. An empty reason leaves
// the entry as it is.
void refuseAction(QAction* action, const QString& reason);
// The same for an entry the user lacks the right for: refused with the
// reason unless allowed.
void refuseAction(QAction* action, bool allowed, const QString& reason);
// A button that follows what the user may do: disabled with its tip saying
// why while there is a reason, enabled without a tip once there is none.
void refuseButton(QAbstractButton* button, const QString& reason);

// A tooltip shows rich text whenever its text looks like markup; text that
// may come from the server goes through this first, so it shows as typed.
QString plainToolTipText(const QString& text);
// The same with the "fill in the required field" text.
void showRequiredFieldTip(QWidget* widget);
// The same at a point of the widget (its own coordinates).
void showWidgetTipAt(QWidget* widget, const QPoint& at, const QString& text);

// Checks of a dialog's required fields before it sends. A refused field
// gets the focus first and then the required-field tip, so that the focus
// change, which closes any tip, cannot take the tip away; a check never
// refuses in silence.
void refuseRequiredField(QWidget* field);
// False, after refusing it, when a shown field holds nothing (blanks count
// as nothing).
bool requireFilled(QLineEdit* field);
// False, after refusing it, when a shown combo box has no choice.
bool requireChosen(QComboBox* field);

// Tips of a dialog waiting for the result code of a change request.
// "Ошибка <code>" at the dialog's top-left corner: the server refused.
void showReplyErrorTip(QWidget* dialog, int code);
// "Сервер не отвечает" at the dialog's top-left corner: no reply in time.
void showNoReplyTip(QWidget* dialog);
// "Error code: <code>" at the point (10, 10) of the dialog: the older
// dialogs' words for no reply in time, always with the code 2.
void showErrorCodeTip(QWidget* dialog, int code = 2);
constexpr int ErrorCodeTipX = 10;
constexpr int ErrorCodeTipY = 10;

QString replyErrorText(int code);
QString errorCodeText(int code);

// A framed label centred over a waiting dialog; later calls reuse it.
void showMessageLabel(QWidget* dialog, const QString& text);

// Turns a label into a read-only, selectable information field.
void styleInfoLabel(QLabel* label);

#endif // WIDGETTIPS_H
