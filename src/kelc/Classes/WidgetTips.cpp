/*
 * Gives widgets and dialogs their feedback: tips, required-field checks, a centred message label,
 * and refused actions and buttons. The tip functions end in showWidgetTip(), which passes its text
 * through plainToolTipText(), or in showWidgetTipAt(), which shows it as given, so callers of the
 * latter must prepare server text themselves. The field checks return true when the dialog may go
 * on.
 */
#include "WidgetTips.h"

#include "MoxHelpers.h"
#include "ShownText.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

namespace {

const char* const MessageLabelName = "MessageLabel";

} // namespace

void showWidgetTip(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    // A window's position is on the screen already, also for a dialog that
    // has a parent; only a child's is mapped through its parent.
    const QWidget* parent = widget->parentWidget();
    // A child at (30, 40) in a parent whose top-left corner is at (500, 300) on the screen gets
    // its tip at (530, 340).
    const QPoint position = parent && !widget->isWindow() ? parent->mapToGlobal(widget->pos()) : widget->pos();
    QToolTip::showText(position, plainToolTipText(text), widget, QRect(0, 0, widget->width(), widget->height()));
}

QString plainToolTipText(const QString& text)
{
    return ShownText::toolTip(text);
}

void showRequiredFieldTip(QWidget* widget)
{
    showWidgetTip(widget, requiredFieldText());
}

void refuseRequiredField(QWidget* field)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    showRequiredFieldTip(field);
}

bool requireFilled(QLineEdit* field)
{
    // isHidden() tells the field's own state, not its parents': a field merely out of view on
    // another tab page is still checked.
    if (field->isHidden() || !field->text().trimmed().isEmpty())
        return true;
    refuseRequiredField(field);
    return false;
}

bool requireChosen(QComboBox* field)
{
    // The index is -1 without a choice, so entry 0 counts as chosen.
    if (field->isHidden() || field->currentIndex() >= 0)
        return true;
    refuseRequiredField(field);
    return false;
}

void showWidgetTipAt(QWidget* widget, const QPoint& at, const QString& text)
{
    if (!widget)
        return;
    QToolTip::showText(widget->mapToGlobal(at), text, widget, QRect(0, 0, widget->width(), widget->height()));
}

QString replyErrorText(int code)
{
    return QStringLiteral("Ошибка %1").arg(code);
}

QString errorCodeText(int code)
{
    return QStringLiteral("Error code: %1").arg(code);
}

void showReplyErrorTip(QWidget* dialog, int code)
{
    showWidgetTip(dialog, replyErrorText(code));
}

void showNoReplyTip(QWidget* dialog)
{
    showWidgetTip(dialog, serverNoAnswerText());
}

void showErrorCodeTip(QWidget* dialog, int code)
{
    showWidgetTipAt(dialog, QPoint(ErrorCodeTipX, ErrorCodeTipY), errorCodeText(code));
}

void showMessageLabel(QWidget* dialog, const QString& text)
{
    if (!dialog)
        return;
    auto* label = dialog->findChild<QLabel*>(QLatin1String(MessageLabelName));
    if (label) {
        label->setTextFormat(Qt::PlainText);
        label->setText(ShownText::wrappable(text));
        // findChild() also searches nested widgets, but move() below works in the dialog's
        // coordinates, so the label must be its direct child. A change of parent hides it until
        // show().
        label->setParent(dialog);
    } else {
        label = new QLabel(dialog);
        // Callers pass server texts: never markup or links.
        label->setTextFormat(Qt::PlainText);
        label->setText(ShownText::wrappable(text));
        label->setWordWrap(true);
        label->setObjectName(QLatin1String(MessageLabelName));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setAlignment(Qt::AlignCenter);
    }
    // The size is set first because the position is worked out from it. A 400 by 200 dialog gives
    // 256 by 60 at (72, 70); a 200 by 50 one gives 180 by 40 at (10, 5).
    label->setFixedSize(qMin(dialog->width() - 20, 256), qMin(dialog->height() - 10, 60));
    label->move(dialog->width() / 2 - label->width() / 2, dialog->height() / 2 - label->height() / 2);
    label->show();
}

void styleInfoLabel(QLabel* label)
{
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Info labels show server texts: selectable, never markup or links.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setFrameShape(QFrame::Box);
    // Without the fill the white Window brush set below would not be painted.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    label->setPalette(palette);
}

void refuseAction(QAction* action, const QString& reason)
{
    if (!action || reason.isEmpty())
        return;
    // Nothing here enables the action again, unlike refuseButton(), which does so on an empty
    // reason.
    action->setEnabled(false);
    // A reason may name a server's object.
    action->setToolTip(ShownText::toolTip(reason));
    // A QMenu shows no action tips by default. It is found as the action's parent, so for an
    // action owned by another object no menu is switched on.
    if (auto* menu = qobject_cast<QMenu*>(action->parent()))
        menu->setToolTipsVisible(true);
}

void refuseButton(QAbstractButton* button, const QString& reason)
{
    if (!button)
        return;
    button->setEnabled(reason.isEmpty());
    button->setToolTip(reason.isEmpty() ? QString() : ShownText::toolTip(reason));
}

void refuseAction(QAction* action, bool allowed, const QString& reason)
{
    // When allowed is true nothing is touched: an action refused earlier stays disabled.
    if (!allowed)
        refuseAction(action, reason);
}
