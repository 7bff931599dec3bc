#include "JsonListModel.h"

#include "CommClientModel.h"
#include "CommMsg.h"
#include "JsonHandler.h"
#include "RootModel.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QtDebug>

#include <utility>

JsonListModel::JsonListModel(quint8 devId, quint8 replyId, std::function<bool()> send, QObject* parent)
    : QAbstractTableModel(parent)
    , m_devId(devId)
    , m_replyId(replyId)
    , m_pushReloads(send, RequestCoalescer::sessionReplyTimeout(), this, RequestCoalescer::ReloadGap)
    , m_load(new ListLoad(std::move(send), this))
    , m_newLogin([this] { emptyAndAskAgain(); })
{
    m_load->setReplyKind(devId, replyId, &AwaitedReply::namesNothing);
    m_load->keepTrying();
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    attach(m_rxBuf);
}

JsonListModel::~JsonListModel()
{
    detach(m_rxBuf);
}

void JsonListModel::emptyAndAskAgain()
{
    takeList(QJsonArray());
    refresh();
}

void JsonListModel::readOtherMessage(RxCommMsg& message)
{
    Q_UNUSED(message)
}

void JsonListModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf || buf->buffer().len < CommMsgHeader::Size)
        return;
    RxCommMsg message(&buf->buffer());
    if (message.devId() == m_devId && message.msgId() == m_replyId)
        readList(message);
    else
        readOtherMessage(message);
}

void JsonListModel::readList(RxCommMsg& message)
{
    QString errorText;
    QJsonValue data;
    const int status = JsonHandler::parseReply(errorText, message, data);
    if (status != 0 || !data.isArray()) {
        qDebug() << "incorrect response from server";
        // The rows shown stay; the refusal is said over them by the list
        // that asked.
        if (m_load->takesRefusal())
            m_load->refused(status != 0 ? status : JsonHandler::StatusBadFormat);
    } else {
        takeList(data.toArray());
        // Whoever asked, the rows are the list; the load ends with the
        // answer to its own latest request.
        m_load->answered();
    }
    // Whoever asked, the answer reads every change pushed before it.
    m_pushReloads.answered();
}
