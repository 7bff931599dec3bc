/*
 * Builds the pieces an edit dialog needs to load its row and send its change. loadRow locks the
 * form and starts the request; the dialog then reads the reply itself, unlocks the form with
 * setFormEnabled and ends the load. Locking and load tip both find the button row through the
 * parent of the OK button, so addOkCancelRow has to run before them.
 */
#include "ZipDialogParts.h"

#include "ListLoad.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RequestCoalescer.h"
#include "TipLabel.h"
#include "WidgetTips.h"
#include "ZipCatalog.h"

#include <QDialog>
#include <QPushButton>

#include <utility>

namespace ZipDialogParts {

ReplyWaiter* createChangeWaiter(QDialog* dialog)
{
    auto* waiter = new ReplyWaiter(dialog);
    waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
    waiter->setShortReply(ReplyWaiter::ShortReply::KeepWaiting);
    // The dialog is also the context object, so the captured pointer is not used once the dialog
    // is gone. A refused change leaves the dialog open with its input.
    QObject::connect(waiter, &ReplyWaiter::replied, dialog, [dialog](int code) {
        if (code == 0)
            dialog->accept();
        else
            showReplyErrorTip(dialog, code);
    });
    QObject::connect(waiter, &ReplyWaiter::timedOut, dialog, [dialog] { showNoReplyTip(dialog); });
    return waiter;
}

QPushButton* addOkCancelRow(MoxWidgetCreator& outer, QDialog* dialog)
{
    auto* row = outer.create<QWidget>();
    MoxWidgetCreator buttons(row, 0, 10);
    buttons.addSpacer();
    QPushButton* ok = buttons.addPushButton(QStringLiteral("&ОК"));
    QPushButton* cancel = buttons.addPushButton(QStringLiteral("&Отмена"));
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

void setFormEnabled(QDialog* dialog, QPushButton* ok, bool enabled)
{
    const QWidget* buttons = ok->parentWidget();
    // Direct children are enough, since disabling a widget disables what it contains.
    for (QWidget* part : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part != buttons && !part->isWindow())
            part->setEnabled(enabled);
    }
    ok->setEnabled(enabled);
}

ListLoad* loadRow(QDialog* dialog, QPushButton* ok, CommMsgHeader::DevId device, qint64 rowId,
                  std::function<bool()> send, QPointer<TipLabel>& tip)
{
    auto* load = new ListLoad(std::move(send), dialog);
    load->setReplyTimeout(RequestCoalescer::sessionReplyTimeout());
    // The row's reply names it: the load asks for the row, so that the
    // reply answers its request (one asking for nothing is answered by no
    // named reply, and would wait on over a filled form).
    load->setReplyKind(device, ZipCmd::ResGet, &rowReplyName, [rowId] { return rowId; });
    TipLabel::followLoad(load, dialog, ok->parentWidget(), tip);
    setFormEnabled(dialog, ok, false);
    load->start();
    return load;
}

// A body holding 7 and then more bytes gives of(7), 7 alone gives nothing(), and one without a
// whole number gives noReply().
AwaitedReply::Name rowReplyName(RxCommMsg message)
{
    qint32 first = 0;
    if (!message.readInt32(first))
        return AwaitedReply::Name::noReply();
    // Every row goes on past its id with at least its name.
    if (message.remaining() == 0)
        return AwaitedReply::Name::nothing();
    return AwaitedReply::Name::of(first);
}

bool takeRowRefusal(RxCommMsg body, ListLoad* load)
{
    qint32 code = 0;
    if (!body.readInt32(code) || body.remaining() != 0 || code == 0)
        return false;
    // The load is told only when it takes the refusal; the caller stops reading the body either
    // way.
    if (load && load->takesRefusal())
        load->refused(code);
    return true;
}

} // namespace ZipDialogParts
