#ifndef STANDINDEVICE_H
#define STANDINDEVICE_H

#include "CommMsg.h"

class StandinConnection;
class StandinServer;

// One virtual device of the stand-in server. The server owns its devices
// and hands each message to the device registered under its number.
class StandinDevice
{
public:
    explicit StandinDevice(CommMsgHeader::DevId devId) : m_devId(devId) {}
    virtual ~StandinDevice() = default;

    StandinDevice(const StandinDevice&) = delete;
    StandinDevice& operator=(const StandinDevice&) = delete;

    CommMsgHeader::DevId devId() const { return m_devId; }
    // Set when the device is registered.
    StandinServer* server() const { return m_server; }

    // body stands at the first body byte of the (decompressed) message and
    // is only valid during the call. Anything in it may be hostile.
    virtual void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) = 0;

    // Per-connection state must go with the connection.
    virtual void connectionClosed(StandinConnection* connection) { Q_UNUSED(connection) }

private:
    friend class StandinServer;

    CommMsgHeader::DevId m_devId;
    StandinServer* m_server = nullptr;
};

#endif // STANDINDEVICE_H
