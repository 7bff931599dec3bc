#ifndef TRMTABLECVDH_H
#define TRMTABLECVDH_H

#include "VirtualDevHandler.h"

#include "MoxModelPtr.h"
#include "RequestCoalescer.h"

#include <QPointer>

class ListLoad;
class TrmTableModel;
class TrmTableRow;

// Device 7: the table of all terminals. The server sends it in command 8
// pages after command 7 and announces every change with command 11, on
// which the whole table is asked for again. Changes may come far faster
// than a whole table travels: the requests go through a RequestCoalescer,
// one out at a time, the next no sooner than MinReloadInterval after the
// one before, and notices that come meanwhile make one more request, so
// that the last change is always read. The other commands are the requests of the terminal windows; their
// replies go to the windows through the receive buffer.
//
// The table asked for at login is a ListLoad: three tries, then NoAnswer,
// then a request now and then until the table comes, so that the grid and
// every window over the table come back by themselves after an outage.
class TrmTableCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqAdd = 1,
        ResAdd = 2,
        ReqEdit = 3,
        ResEdit = 4,
        ReqDelete = 5,
        ResDelete = 6,
        ReqTable = 7,
        ResTable = 8,
        ReqPage = 9,
        ResPage = 10,
        PushChanged = 11
    };

    // Least time between two requests of the table on change notices.
    static constexpr int MinReloadInterval = 300;
    // A table asked for that has not come whole by then is asked again
    // when a change is still to be read.
    static constexpr int ReloadReplyTimeout = 30000;

    // Tests shorten the wait for a lost table.
    explicit TrmTableCvdh(const MoxTModelPtr<TrmTableModel>& model, int reloadReplyTimeout = ReloadReplyTimeout);
    ~TrmTableCvdh() override;

    // Claims command 8 always and command 11 when the table request went
    // out or waits for its turn; leaves everything else to the
    // receive-buffer observers.
    bool recvMsg(CommTcpSocket* socket) override;

    // A null socket means commSocket(); false without one.
    static bool sendReqTable(CommTcpSocket* socket = nullptr);
    static bool sendReqAdd(const TrmTableRow& row);
    static bool sendReqEdit(const TrmTableRow& row);
    static bool sendReqDelete(int trmId);
    // One page of the JSON terminal list: the first project and organisation
    // ids of the filter (0 for none), the service status byte (255 all,
    // 0 in service, 1 out of service) and how many terminals the asker holds.
    static bool sendReqPage(qint32 projectId, qint32 orgId, quint8 blocked, qint32 offset);

    // Whether a table asked for on a change notice is still on its way.
    bool isReloadPending() const { return m_reloads.isInFlight(); }

    // Asks for the whole table on this socket, as at login.
    void loadTable(CommTcpSocket* socket);
    ListLoad* tableLoad() const { return m_tableLoad; }
    // The table load of the handler alive last; null without one.
    static ListLoad* sessionTableLoad();

private:
    bool recvTable(CommTcpSocket* socket);
    bool changeNoticed(CommTcpSocket* socket);
    bool askReload();

    MoxTModelPtr<TrmTableModel> m_model;
    QPointer<CommTcpSocket> m_socket;
    RequestCoalescer m_reloads;
    QPointer<CommTcpSocket> m_loadSocket;
    ListLoad* m_tableLoad;
};

#endif // TRMTABLECVDH_H
