#ifndef KELCCLIENTHANDLER_H
#define KELCCLIENTHANDLER_H

#include "CommTcpSocket.h"
#include "MoxModel.h"
#include "RootModel.h"

#include <QList>
#include <QObject>

#include <memory>

class CachePreload;
class TableDataCvdh;
class TrmStatusCvdh;
class TrmTableCvdh;
class VirtualDevHandler;

// The session controller: owns the socket and the device handlers, turns
// the connection switches into connecting, socket states into the
// application state, runs the fixed sequence connected -> update check ->
// login -> logged in, keeps the session alive and dispatches every message.
class KelcClientHandler : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    // Time the keepalive answer may take before the connection is dropped.
    static constexpr int KeepaliveAnswerTimeout = 10000;
    // Retry interval of the socket while the session connects.
    static constexpr int ConnectRetryInterval = 3600;

    KelcClientHandler(QObject* parent, const MoxTModelPtr<CommClientModel>& commClientModel,
                      const MoxTModelPtr<DataModel>& dataModel);
    ~KelcClientHandler() override;

    CommTcpSocket* socket() const { return m_socket; }
    const QList<VirtualDevHandler*>& handlers() const { return m_handlers; }

    void connectToServer();

    // The table cache being read while this session logs in: its tables
    // take it on the login, before anything is asked of the server, so that
    // no reply can meet the tables before the cache has reached them.
    void setCachePreload(std::weak_ptr<CachePreload> preload) { m_cachePreload = std::move(preload); }

    // The address the session connects to: the "--host=" value when it is
    // valid, else the configured one.
    static MoxHostAddressPort serverAddress(const CommClientModel* comm);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private slots:
    void socketStateChanged(CommTcpSocket::State state);
    void socketRecvPacket();

private:
    void appStateModelChanged();
    void answerUpdateOffer(const QString& installer, quint32 connection);
    void stopTimer(int& timerId);
    void restartTimer(int& timerId, int interval);

    MoxTModelPtr<CommClientModel> m_comm;
    MoxTModelPtr<DataModel> m_data;
    CommTcpSocket* m_socket = nullptr;
    int m_keepaliveTimerId = 0;
    int m_answerTimerId = 0;
    // Bounds the wait for the update answer and for the login answer.
    int m_replyTimerId = 0;
    QList<VirtualDevHandler*> m_handlers;
    // Of m_handlers, those whose login requests are loads of their own.
    TrmTableCvdh* m_trmTable = nullptr;
    TrmStatusCvdh* m_trmStatus = nullptr;
    TableDataCvdh* m_tableData = nullptr;
    // Counts the connections made, so that work deferred for one of them
    // is dropped once another has taken its place.
    quint32 m_connectionGeneration = 0;
    bool m_updateQuestionPending = false;
    std::weak_ptr<CachePreload> m_cachePreload;
};

#endif // KELCCLIENTHANDLER_H
