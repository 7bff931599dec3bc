/*
 * Keeps a dialog open until the receive buffer holds the reply to one command of one device. Each
 * change of the buffer passes through changeModelEvent() to recvResult(), which drops what does
 * not match. Result code 0 accepts the dialog, while another code shows the server's message and
 * the close button. The timer only changes the text and offers the button, it does not end the
 * wait.
 */
#include "ResDeleteTableRowWidget.h"

#include "CommMsg.h"
#include "MoxHelpers.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShownText.h"

#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

ResDeleteTableRowWidget::ResDeleteTableRowWidget(QWidget* parent, int device, int command)
    : QDialog(parent)
    , m_device(device)
    , m_command(command)
{
    MoxWidgetCreator form(this, 0, 1);
    form.addLabel(m_label, tr("Удаление..."), 1, Qt::AlignCenter);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    // The message comes from the server: never rich text.
    m_label->setTextFormat(Qt::PlainText);
    form.addPushButton(m_close, tr("&Закрыть"));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    // Without a model there is nothing to attach to, and the timeout keeps its default of 5000 ms.
    if (CommClientModel* comm = commClientModel()) {
        m_timeout = comm->rxTimeout->value();
        m_rxBuf = comm->rxBuf;
        attach(m_rxBuf);
    }
}

ResDeleteTableRowWidget::~ResDeleteTableRowWidget()
{
    if (m_timerId)
        killTimer(m_timerId);
}

void ResDeleteTableRowWidget::setTexts(const QString& title, const QString& text)
{
    setWindowTitle(title);
    m_label->setText(text);
}

void ResDeleteTableRowWidget::startWaiting()
{
    // A second call keeps the running timer. A timeout of zero or less starts none, so the wait
    // then has no limit and waiting() stays false.
    if (!m_timerId && m_timeout > 0)
        m_timerId = startTimer(m_timeout);
}

int ResDeleteTableRowWidget::waitResult()
{
    startWaiting();
    return exec();
}

void ResDeleteTableRowWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf)
        recvResult();
}

void ResDeleteTableRowWidget::recvResult()
{
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != m_device || msg.msgId() != m_command)
        return;
    // The first number has no use here but must be read to reach the code behind it.
    qint32 unused = 0;
    qint32 code = 0;
    QString message;
    // A reply cut short answers nothing: the wait goes on, and its timer
    // still says so when no whole reply follows.
    if (!msg.readInt32(unused) || !msg.readInt32(code) || !msg.readString(message))
        return;
    // Stopped before the outcome is shown, or a later tick would replace the server's message with
    // the no-answer text.
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (code == 0) {
        accept();
        return;
    }
    m_label->setText(ShownText::wrappable(message));
    m_close->show();
}

void ResDeleteTableRowWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // The timer keeps running: a late reply still ends the wait.
    m_label->setText(serverNoAnswerText());
    m_close->show();
}
