/*
 * Lets the user tick entries on an embedded page and sends the changes. askMembers() opens the
 * page disabled and starts the load; changeModelEvent() hands each message of the receive buffer
 * to takeMessage(), and showPicker() receives the member ids. The dialog and the page are given
 * one shared CheckIdLists object, from which request() reads the changes. While ReplyWaiter waits
 * for the change reply the dialog is disabled; code 0 accepts it, and another code, an empty reply
 * or a time-out enables it again.
 */
#include "CheckPickerDialog.h"

#include "CardGeometry.h"
#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TipLabel.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

CheckPickerDialog::CheckPickerDialog(QWidget* parent, const QString& objectName, BeforeLoaded beforeLoaded)
    : QDialog(parent)
    , m_beforeLoaded(beforeLoaded)
    , m_waiter(new ReplyWaiter(this))
    , m_membersLoad(new ListLoad([this] { return sendMembersRequest(); }, this))
{
    setObjectName(objectName);

    MoxWidgetCreator grid(this, 0, 1);
    // The picker is built into this place; its opener adds it to the
    // place's layout.
    m_pickerPlace = grid.create<QWidget>();
    auto* pickerGrid = new QGridLayout(m_pickerPlace);
    pickerGrid->setContentsMargins(0, 0, 0, 0);
    auto* buttons = grid.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.addPushButton(tr("&ОК"));
    m_okButton->setDefault(true);
    m_closeButton = row.addPushButton(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &CheckPickerDialog::request);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));
    MoxUserSettings().restoreWidgetGeometry(this);

    connect(m_waiter, &ReplyWaiter::replied, this, &CheckPickerDialog::takeResultCode);
    // An empty reply only ends the wait, with no tip.
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &CheckPickerDialog::endWait);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        endWait();
    });
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
}

CheckPickerDialog::~CheckPickerDialog()
{
    stopObserving();
    MoxUserSettings().saveWidgetGeometry(this);
}

bool CheckPickerDialog::isWaiting() const
{
    return m_waiter->isWaiting();
}

QString CheckPickerDialog::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

void CheckPickerDialog::askMembers()
{
    // The list is there from the start, so that the members' load is said
    // over it; nothing is ticked on it until the members are known.
    m_pageChecks.reset(new CheckIdLists);
    m_pageChecks->off = false;
    WindowContext context;
    // Handed over as a shared object, so that showPicker() can fill it later without opening the
    // page again.
    context.checks = m_pageChecks;
    context.checksFilled = m_checksFilled;
    WindowOpeners::open(WindowKind::UserPage, m_pickerPlace, 0, UserPageCheckMode, Qt::NonModal, context);
    m_pickerPlace->setEnabled(false);
    // The tip goes over the page's item view when it has one, else over the whole place.
    QWidget* list = m_pickerPlace->findChild<QAbstractItemView*>();
    TipLabel::followLoad(m_membersLoad, this, list ? list : m_pickerPlace, m_loadTip);

    // Read from before the question: the answer may come at once.
    observeReplies();
    m_membersLoad->start();
}

void CheckPickerDialog::membersRefused(int error)
{
    if (m_membersLoad->takesRefusal())
        m_membersLoad->refused(error);
}

void CheckPickerDialog::observeReplies()
{
    // The flag keeps a repeated call from attaching twice; stopObserving() detaches once for it.
    if (!m_observing && m_rxBuf) {
        m_observing = true;
        attach(m_rxBuf);
    }
}

void CheckPickerDialog::stopObserving()
{
    if (m_observing) {
        m_observing = false;
        detach(m_rxBuf);
    }
}

void CheckPickerDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !m_observing || !(event->model == m_rxBuf))
        return;
    if (auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get())) {
        RxCommMsg msg(&buf->buffer());
        takeMessage(msg);
    }
}

void CheckPickerDialog::showPicker(const QList<int>& ids)
{
    m_checks.reset(new CheckIdLists);
    m_checks->off = false;
    m_checks->ids = ids;
    m_membersLoad->answered();
    // Taken up from the event loop, not inside the receive buffer's
    // notification: the page observes models of its own. Until then the
    // list stays closed to ticks, which the members would overwrite.
    QTimer::singleShot(0, this, [this] {
        // Needed when showPicker() comes without askMembers() before it.
        if (!m_pageChecks)
            m_pageChecks.reset(new CheckIdLists);
        *m_pageChecks = *m_checks;
        // The order matters: the ids are first copied into the object the page was given, and only
        // then does m_checks point to it. From here request() reads that same object.
        m_checks = m_pageChecks;
        // The callback may be unset; when set, it runs after the copy, so it finds the members in
        // place.
        if (*m_checksFilled)
            (*m_checksFilled)();
        m_pickerPlace->setEnabled(true);
        pickerShown();
    });
}

void CheckPickerDialog::request()
{
    if (isWaiting())
        return;
    // m_checks is null until showPicker() has run. Before that nothing is sent:
    // BeforeLoaded::Accept closes the dialog as accepted, another value ignores the click.
    if (!m_checks) {
        if (m_beforeLoaded == BeforeLoaded::Accept)
            accept();
        return;
    }
    if (!m_checks->hasChanges()) {
        accept();
        return;
    }
    // Disabled before the wait starts, so that an outcome reported at once through endWait() still
    // leaves the dialog enabled.
    setEnabled(false);
    m_waiter->wait(sendChanges(*m_checks), replyDevice(), {replyCommand()});
}

void CheckPickerDialog::takeResultCode(int code)
{
    if (code == 0) {
        accept();
        return;
    }
    // The ticks stay as they are, so the user can press the button again.
    showReplyErrorTip(this, code);
    endWait();
}

void CheckPickerDialog::endWait()
{
    setEnabled(true);
}
