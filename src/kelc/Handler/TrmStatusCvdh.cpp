#include "TrmStatusCvdh.h"

#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "RequestCoalescer.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TrmListModel.h"
#include "TrmTable.h"

#include <utility>

namespace {

TrmTableModel* trmTableOf(DataModel* data)
{
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    return tables ? tables->trmTableModel.typed() : nullptr;
}

QPointer<ListLoad>& lastStatesLoad()
{
    static QPointer<ListLoad> load;
    return load;
}

} // namespace

TrmStatusCvdh::TrmStatusCvdh(const MoxTModelPtr<DataModel>& data)
    : VirtualDevHandler(KelcDev::TrmStatus)
    , m_data(data)
    , m_statesLoad(new ListLoad([this] { return m_loadSocket && sendReqStates(m_loadSocket); }, this))
{
    m_statesLoad->setProbing(true);
    lastStatesLoad() = m_statesLoad;
    DataModel* model = m_data.typed();
    if (StaticTableModel* tables = model ? model->staticTableModel.typed() : nullptr)
        attach(tables->trmTableModel);
}

TrmStatusCvdh::~TrmStatusCvdh() = default;

ListLoad* TrmStatusCvdh::sessionStatesLoad()
{
    return lastStatesLoad();
}

void TrmStatusCvdh::loadStates(CommTcpSocket* socket)
{
    m_loadSocket = socket;
    m_statesLoad->setReplyTimeout(RequestCoalescer::sessionReplyTimeout());
    m_statesLoad->start();
}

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
        m_statesLoad->answered();
        return true;
    case ResStates:
        m_statesLoad->answered();
        return recvStates(socket);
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

bool TrmStatusCvdh::isKnown(const TrmListModel* list, const TrmTable* table, qint32 trmId)
{
    return (table && table->rowById(trmId)) || list->findTrm(trmId);
}

TrmStatusCvdh::Targets TrmStatusCvdh::targets() const
{
    Targets to;
    DataModel* data = m_data.typed();
    if (!data)
        return to;
    ChangedTrmStateContainerModel* times = data->changedTrmStateContainerModel.typed();
    to.list = data->trmListModelPtr.typed();
    to.changedId = data->trmIdTrmStateChanged.typed();
    to.times = times ? &times->container() : nullptr;
    return to;
}

bool TrmStatusCvdh::readStates(MoxIStream& in)
{
    DataModel* data = m_data.typed();
    if (!data)
        return false;
    // Looked up once: a checked cast per record costs as much as reading it.
    const Targets to = targets();
    TrmListModel* list = to.list;
    MoxIntModel* stamp = data->lastTrmStatusDateTime32.typed();
    if (!list || !stamp || !to.changedId || !to.times)
        return false;

    // Every read below is bounds-checked by the stream: the body says
    // nothing about its record count, records simply run to its end.
    qint32 timeStamp = 0;
    if (!in.readInt32(timeStamp))
        return false;
    stamp->setValue(timeStamp, this);

    TrmTableModel* tableModel = trmTableOf(data);
    const TrmTable* table = tableModel ? tableModel->table() : nullptr;
    while (in.remaining() > 0) {
        qint32 trmId = 0;
        if (!in.readInt32(trmId))
            return false;
        // The same test as isKnown, with the live model kept for the record.
        TrmModel* trm = list->findTrm(trmId);
        if (trm || (table && table->rowById(trmId))) {
            if (!readRecord(to, trm, trmId, in))
                return false;
            continue;
        }
        // Skipped as far as a known terminal's record would be read: to
        // the end of its state at least, then whole change times.
        constexpr int rest = RecordSize - 4;
        constexpr int beforeTimes = 4 + 1 + 8;
        const int remaining = in.remaining();
        if (remaining < beforeTimes)
            return false;
        if (remaining >= rest) {
            const char* bytes = in.buffer()->data.constData() + in.pos();
            auto held = m_held.find(trmId);
            if (held != m_held.end())
                *held = QByteArray(bytes, rest);
            else if (m_held.size() < HeldLimit)
                m_held.insert(trmId, QByteArray(bytes, rest));
        }
        in.setPos(in.pos() + qMin(rest, beforeTimes + (remaining - beforeTimes) / 4 * 4));
    }
    list->emitChanged(this);
    return true;
}

bool TrmStatusCvdh::readRecord(const Targets& to, TrmModel* trm, qint32 trmId, MoxIStream& in)
{
    if (!trm)
        trm = to.list->findOrCreateTrm(trmId).typed();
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
    ChangedTrmStateContainer::readTimes(to.times->trmTimes(trmId), in);

    // Announced for every record, also when it repeats the id before.
    to.changedId->setValueQuietly(trmId);
    to.changedId->emitChanged(this);
    return true;
}

void TrmStatusCvdh::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!m_held.isEmpty() && event->model.get() == trmTableOf(m_data.typed()))
        applyHeld();
}

void TrmStatusCvdh::applyHeld()
{
    // The table as it now stands decides: what it still lacks is dropped,
    // so that the held set never outlives one table.
    const QHash<qint32, QByteArray> held = std::exchange(m_held, {});
    DataModel* data = m_data.typed();
    const Targets to = targets();
    if (!to.list || !to.changedId || !to.times)
        return;
    TrmTableModel* tableModel = trmTableOf(data);
    const TrmTable* table = tableModel ? tableModel->table() : nullptr;
    bool applied = false;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!isKnown(to.list, table, it.key()))
            continue;
        MoxFixedBuf buf;
        buf.data = it.value();
        buf.len = buf.data.size();
        MoxIStream in(&buf, 0);
        applied = readRecord(to, nullptr, it.key(), in) || applied;
    }
    if (applied)
        to.list->emitChanged(this);
}
