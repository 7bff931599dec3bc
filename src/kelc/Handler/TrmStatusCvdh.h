#ifndef TRMSTATUSCVDH_H
#define TRMSTATUSCVDH_H

#include "VirtualDevHandler.h"

#include "MoxModelPtr.h"

class DataModel;
class MoxIStream;

// Device 3: the live status of the terminals. After every login the client
// asks for all of them; the server answers with a status set and later
// pushes further sets on its own. Each record updates the terminal's live
// models under DataModel and is announced through trmIdTrmStateChanged.
class TrmStatusCvdh : public VirtualDevHandler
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

private:
    MoxTModelPtr<DataModel> m_data;
};

#endif // TRMSTATUSCVDH_H
