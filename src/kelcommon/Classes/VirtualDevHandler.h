#ifndef VIRTUALDEVHANDLER_H
#define VIRTUALDEVHANDLER_H

#include "CommMsg.h"

#include <QObject>

class CommTcpSocket;

// Virtual device numbers (header byte 6). 14, 16 and 28 carry nothing.
namespace KelcDev {
enum : CommMsgHeader::DevId {
    System = 1,
    Auth = 2,
    TrmStatus = 3,
    TableData = 4,
    TrmCmd = 5,
    TrmLog = 6,
    TrmTable = 7,
    UserTable = 8,
    OrgTable = 9,
    BranchorgTable = 10,
    TaskTable = 11,
    GroupTable = 12,
    JobTable = 13,
    Contract = 15,
    Liability = 17,
    TrmEvent = 18,
    AppUpdate = 19,
    TrmUserTable = 20,
    ZipType = 21,
    ZipVendor = 22,
    ZipCategory = 23,
    CityTable = 24,
    IssueTable = 25,
    IssueProjectTable = 26,
    FileTransfer = 27,
    FileManager = 29,
    ProjectTree = 30,
    TeamTree = 31,
    Rights = 32,
    CalendarTable = 33,
    SettlementsTable = 34
};
}

// Base of the device handlers. The session controller offers every received
// message to the handlers of its device in registration order; the first
// that claims it ends the dispatch.
class VirtualDevHandler : public QObject
{
    Q_OBJECT
public:
    explicit VirtualDevHandler(CommMsgHeader::DevId devId);
    ~VirtualDevHandler() override;

    CommMsgHeader::DevId devId() const { return m_devId; }

    // The message stands in the socket's receive buffer: the command is
    // header byte 7, the body is read through a copy of socket->rxMsg().
    // True claims it.
    virtual bool recvMsg(CommTcpSocket* socket) = 0;

private:
    CommMsgHeader::DevId m_devId;
};

#endif // VIRTUALDEVHANDLER_H
