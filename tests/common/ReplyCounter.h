#ifndef REPLYCOUNTER_H
#define REPLYCOUNTER_H

#include "CommMsg.h"
#include "MoxModel.h"
#include "MoxValueModels.h"

#include <QByteArray>
#include <QList>

// Counts the messages of one device and command the client has read: once
// the count moves, every window has read the message.
class ReplyCounter : public MoxHandler
{
public:
    ReplyCounter(const MoxModelPtr& rxBuf, int dev, int cmd)
        : m_rxBuf(rxBuf)
        , m_dev(dev)
        , m_cmd(cmd)
    {
        attach(m_rxBuf);
    }
    ~ReplyCounter() override { detach(m_rxBuf); }

    ReplyCounter(const ReplyCounter&) = delete;
    ReplyCounter& operator=(const ReplyCounter&) = delete;

    int count = 0;
    // Their bodies, in the order read.
    QList<QByteArray> bodies;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
        if (event->type != MOX_MODEL_CHANGED || !buf || !(event->model == m_rxBuf))
            return;
        const RxCommMsg message(&buf->buffer());
        if (message.devId() != m_dev || message.msgId() != m_cmd)
            return;
        ++count;
        const MoxFixedBuf& bytes = buf->buffer();
        if (int(bytes.len) >= HeaderSize)
            bodies.append(QByteArray(bytes.data.constData() + HeaderSize, int(bytes.len) - HeaderSize));
    }

private:
    static constexpr int HeaderSize = 8;
    MoxModelPtr m_rxBuf;
    int m_dev;
    int m_cmd;
};

#endif // REPLYCOUNTER_H
