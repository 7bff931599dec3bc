#ifndef TRMSTATUSCVDH_H
#define TRMSTATUSCVDH_H

#include "VirtualDevHandler.h"

#include "MoxModel.h"
#include "MoxModelPtr.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>

class ChangedTrmStateContainer;
class DataModel;
class ListLoad;
class MoxIntModel;
class MoxIStream;
class TrmListModel;
class TrmModel;
class TrmTable;

// Device 3: the live status of the terminals. After every login the client
// asks for all of them; the server answers with a status set and later
// pushes further sets on its own. Each record updates the terminal's live
// models under DataModel and is announced through trmIdTrmStateChanged.
//
// Only terminals of the terminal table (or whose models a view already
// made) get a model: a status set names any ids it likes, and a model per
// unknown id would let one message cost the GUI thread seconds and the
// process memory without bound. A terminal may be reported just before the
// table that lists it arrives, so the latest record of a few unknown ids is
// held and applied when the table changes.
//
// The status set asked for at login is a ListLoad: three tries, then
// NoAnswer, then a request now and then until a set comes.
class TrmStatusCvdh : public VirtualDevHandler, public MoxHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ResStatesNone = 2,   // claimed and ignored
        ReqStates = 3,
        ResStates = 4,
        PushStates = 5
    };

    // Bytes of one status record: id, last connection, temperature, state
    // and fourteen change times.
    static constexpr int RecordSize = 4 + 4 + 1 + 8 + 14 * 4;
    // Terminals whose records wait for the terminal table; more unknown
    // ids in the meantime are dropped.
    static constexpr int HeldLimit = 4096;

    explicit TrmStatusCvdh(const MoxTModelPtr<DataModel>& data);
    ~TrmStatusCvdh() override;

    bool recvMsg(CommTcpSocket* socket) override;
    // Applies the status set in the socket's receive buffer; true when the
    // whole body was read.
    bool recvStates(CommTcpSocket* socket);
    // The same for a body standing at in's position.
    bool readStates(MoxIStream& in);

    // The request for the status of every terminal (header only). A null
    // socket means commSocket(); false without one.
    static bool sendReqStates(CommTcpSocket* socket);

    int heldCount() const { return m_held.size(); }

    // Asks for the status of every terminal on this socket, as at login.
    void loadStates(CommTcpSocket* socket);
    ListLoad* statesLoad() const { return m_statesLoad; }
    // The states load of the handler alive last; null without one.
    static ListLoad* sessionStatesLoad();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    // The models a status set writes to, looked up once per set.
    struct Targets
    {
        TrmListModel* list = nullptr;
        MoxIntModel* changedId = nullptr;
        ChangedTrmStateContainer* times = nullptr;
    };
    Targets targets() const;

    static bool isKnown(const TrmListModel* list, const TrmTable* table, qint32 trmId);
    // The record after its id, which stands before in's position; trm is
    // the terminal's live model when the caller has found it already.
    bool readRecord(const Targets& to, TrmModel* trm, qint32 trmId, MoxIStream& in);
    void applyHeld();

    MoxTModelPtr<DataModel> m_data;
    QHash<qint32, QByteArray> m_held;
    QPointer<CommTcpSocket> m_loadSocket;
    ListLoad* m_statesLoad;
};

#endif // TRMSTATUSCVDH_H
