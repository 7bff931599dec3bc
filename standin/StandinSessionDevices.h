#ifndef STANDINSESSIONDEVICES_H
#define STANDINSESSIONDEVICES_H

#include "StandinDevice.h"

#include <QHash>
#include <QSet>
#include <QString>

class StandinData;

// Device 1: answers keepalives, pushes error texts.
class StandinSystemDevice : public StandinDevice
{
public:
    StandinSystemDevice();

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Tests: let keepalives go unanswered.
    void setAnswerKeepalive(bool on) { m_answerKeepalive = on; }
    static bool pushError(StandinConnection* connection, const QString& text);

private:
    bool m_answerKeepalive = true;
};

// Device 2: checks the login against the accounts' password hashes and
// answers with the user's group row, or a refusal. A refusal, like a
// logout, ends the connection's session: a session that was logged in
// before loses its table subscriptions too.
class StandinAuthDevice : public StandinDevice
{
public:
    static constexpr int DefaultKeepalive = 60000;

    explicit StandinAuthDevice(StandinData* data);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;
    void connectionClosed(StandinConnection* connection) override;

    bool isLoggedIn(const StandinConnection* connection) const { return m_sessions.contains(connection); }
    int userId(const StandinConnection* connection) const { return m_sessions.value(connection); }

    // Tests: the keepalive period sent with the login reply; refusing every
    // login (an empty reason sends an empty text); not answering at all.
    void setKeepalive(int ms) { m_keepalive = ms; }
    void setRefuseAll(bool on, const QString& reason = QString()) { m_refuseAll = on; m_refuseReason = reason; }
    void setSilent(bool on) { m_silent = on; }
    // Ends the connection's session the way the server does (command 4).
    bool pushLogout(StandinConnection* connection);

private:
    // Ends the connection's session and what it subscribed to.
    void endSession(StandinConnection* connection);
    void refuse(StandinConnection* connection, const QString& reason);

    StandinData* m_data;
    QHash<const StandinConnection*, int> m_sessions;
    int m_keepalive = DefaultKeepalive;
    bool m_refuseAll = false;
    QString m_refuseReason;
    bool m_silent = false;
};

// Device 19: the update-information file. By default it names the client's
// own version, so there is no update.
class StandinUpdateDevice : public StandinDevice
{
public:
    StandinUpdateDevice();

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    void setOffer(const QString& version, const QString& installer);
    void setSilent(bool on) { m_silent = on; }
    QByteArray fileContent() const;

private:
    QString m_version;
    QString m_installer;
    bool m_silent = false;
};

#endif // STANDINSESSIONDEVICES_H
