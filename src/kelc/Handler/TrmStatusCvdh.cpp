#include "TrmStatusCvdh.h"

#include "CommTcpSocket.h"
#include "RootModel.h"
#include "TrmListModel.h"

TrmStatusCvdh::TrmStatusCvdh(const MoxTModelPtr<DataModel>& data)
    : VirtualDevHandler(KelcDev::TrmStatus)
    , m_data(data)
{
}

TrmStatusCvdh::~TrmStatusCvdh() = default;

bool TrmStatusCvdh::sendReqStates(CommTcpSocket* socket)
{
    if (!socket)
        socket = commSocket();
    if (!socket)
        return false;
    socket->txMsg()->setMsgHeader(KelcDev::TrmStatus, ReqStates);
    return socket->sendTxMsg();
}

bool TrmStatusCvdh::recvMsg(CommTcpSocket* socket)
{
    switch (socket->rxMsg().msgId()) {
    case ResStatesNone:
        return true;
    case ResStates:
    case PushStates:
        return recvStates(socket);
    default:
        return false;
    }
}

bool TrmStatusCvdh::recvStates(CommTcpSocket* socket)
{
    RxCommMsg in = socket->rxMsg();
    return readStates(in);
}

bool TrmStatusCvdh::readStates(MoxIStream& in)
{
    DataModel* data = m_data.typed();
    if (!data)
        return false;
    TrmListModel* list = data->trmListModelPtr.typed();
    MoxIntModel* stamp = data->lastTrmStatusDateTime32.typed();
    MoxIntModel* changedId = data->trmIdTrmStateChanged.typed();
    ChangedTrmStateContainerModel* times = data->changedTrmStateContainerModel.typed();
    if (!list || !stamp || !changedId || !times)
        return false;

    // Every read below is bounds-checked by the stream: the body says
    // nothing about its record count, records simply run to its end.
    qint32 timeStamp = 0;
    if (!in.readInt32(timeStamp))
        return false;
    stamp->setValue(timeStamp, this);

    while (in.remaining() > 0) {
        qint32 trmId = 0;
        if (!in.readInt32(trmId))
            return false;
        TrmModel* trm = list->findTrm(trmId);
        if (!trm)
            trm = list->findOrCreateTrm(trmId).typed();
        // The children are fixed members of the terminal model.
        auto* lastConnect = static_cast<MoxDateTimeModel*>(trm->lastConnect.get());
        auto* temperature = static_cast<MoxIntModel*>(trm->temperature.get());
        auto* state = static_cast<TrmStateModel*>(trm->trmState.get());

        quint32 seconds = 0;
        if (!in.readInt32(seconds))
            return false;
        const qint64 msecs = qint64(seconds) * 1000;
        const QDateTime& held = lastConnect->value();
        if (!held.isValid() || held.toMSecsSinceEpoch() != msecs)
            lastConnect->setValue(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), this);

        qint8 degrees = 0;
        if (!in.readInt8(degrees))
            return false;
        temperature->setValue(degrees, this);

        if (!state->readFromStream(in, this))
            return false;

        // Incomplete times still count as read; the codes read are kept.
        ChangedTrmStateContainer::readTimes(times->container().trmTimes(trmId), in);

        // Announced for every record, also when it repeats the id before.
        changedId->setValueQuietly(trmId);
        changedId->emitChanged(this);
    }
    list->emitChanged(this);
    return true;
}
