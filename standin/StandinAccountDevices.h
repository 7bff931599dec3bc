#ifndef STANDINACCOUNTDEVICES_H
#define STANDINACCOUNTDEVICES_H

#include "StandinDevice.h"

#include <QByteArray>
#include <QList>

#include <optional>

class StandinRemoval;
class StandinServer;

// Device 8 (users) and device 9 (organisations): the removals that the
// object trees start; the rest of device 8 goes to StandinUserCommands, of
// device 9 to StandinOrgCommands. 8/15 removes a user and hands the user's objects to
// another user or deletes them (new owner 0); 9/5 removes an organisation
// with its node. Each is answered with the next command and an int32
// result code; what the removal takes along is StandinRemoval's.
class StandinAccountDevice : public StandinDevice
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5 };

    // What the device does instead of its work, for tests.
    struct Script
    {
        enum Kind { Normal, Silent, FixedCode };
        Kind kind = Normal;
        // FixedCode: the code of every change; the lists answer as usual.
        qint32 code = 0;
        // Not empty: the JSON that answers device 9's list request, as is.
        QByteArray listJson;
    };

    explicit StandinAccountDevice(CommMsgHeader::DevId devId) : StandinDevice(devId) {}

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;
    void setScript(const Script& script) { m_script = script; }

private:
    // A removal done is left in removal, to be finished after the reply.
    qint32 removeUser(StandinConnection* connection, MoxIStream& body, std::optional<StandinRemoval>& removal);
    qint32 removeOrg(StandinConnection* connection, MoxIStream& body, std::optional<StandinRemoval>& removal);
    int sessionUser(StandinConnection* connection) const;

    Script m_script;
};

// Registers devices 8 and 9.
void registerStandinAccountDevices(StandinServer* server);

#endif // STANDINACCOUNTDEVICES_H
