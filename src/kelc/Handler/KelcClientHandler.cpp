#include "KelcClientHandler.h"

#include "AuthCvdh.h"
#include "LastVersion.h"
#include "MoxApplication.h"
#include "NewLogin.h"
#include "SessionUi.h"
#include "SharedDevHandlers.h"
#include "SystemCvdh.h"
#include "TableCache.h"
#include "TableDataCvdh.h"
#include "TrmCmdCvdh.h"
#include "TrmLogCvdh.h"
#include "TrmStatusCvdh.h"
#include "TrmTableCvdh.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

// Traces for a developer; QT_LOGGING_RULES="kelc.session.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcSession, "kelc.session", QtInfoMsg)
} // namespace

KelcClientHandler::KelcClientHandler(QObject* parent, const MoxTModelPtr<CommClientModel>& commClientModel,
                                     const MoxTModelPtr<DataModel>& dataModel)
    : QObject(parent)
    , m_comm(commClientModel)
    , m_data(dataModel)
{
    CommClientModel* comm = m_comm.typed();
    DataModel* data = m_data.typed();
    Q_ASSERT(comm && data);

    m_trmTable = new TrmTableCvdh(data->staticTableModel->trmTableModel);
    m_handlers.append(m_trmTable);
    m_trmStatus = new TrmStatusCvdh(m_data);
    m_handlers.append(m_trmStatus);
    m_tableData = new TableDataCvdh(data->staticTableModel);
    m_handlers.append(m_tableData);
    m_handlers.append(new SystemCvdh);
    m_handlers.append(new AuthCvdh);
    m_handlers.append(new TrmCmdCvdh);
    m_handlers.append(new TrmLogCvdh);

    m_socket = new CommTcpSocket(this, QStringLiteral("KelcTcpClient"), &comm->rxBuf->buffer(),
                                 &comm->txBuf->buffer(), comm->isLogEnable->value(), comm->txCount,
                                 comm->rxCount, comm->txFullCount, comm->rxFullCount);
    setCommSocket(m_socket);

    connect(m_socket, &CommTcpSocket::stateChanged, this, &KelcClientHandler::socketStateChanged);
    connect(m_socket, &CommTcpSocket::recvPacket, this, &KelcClientHandler::socketRecvPacket);

    attach(comm->isEnable);
    attach(comm->hostAddressPort);
    attach(comm->isLogEnable);
    attach(comm->txBuf);
    attach(comm->pingCount);
    attach(data->appStateModel);
}

KelcClientHandler::~KelcClientHandler()
{
    stopTimer(m_keepaliveTimerId);
    stopTimer(m_answerTimerId);
    stopTimer(m_replyTimerId);
    if (commSocket() == m_socket)
        setCommSocket(nullptr);
    // The socket dies with this controller, possibly before it reported the
    // close: the next controller must not find a connection that is gone.
    if (CommClientModel* comm = m_comm.typed()) {
        if (comm->state->value() != CommTcpSocket::Disconnected && comm->state->value() != 0)
            comm->state->setValue(CommTcpSocket::Disconnected, this);
    }
    // A handler deleted here must not be offered a message any more.
    const QList<VirtualDevHandler*> handlers = m_handlers;
    m_handlers.clear();
    qDeleteAll(handlers);
}

void KelcClientHandler::stopTimer(int& timerId)
{
    if (timerId) {
        QObject::killTimer(timerId);
        timerId = 0;
    }
}

void KelcClientHandler::restartTimer(int& timerId, int interval)
{
    stopTimer(timerId);
    timerId = startTimer(interval);
}

void KelcClientHandler::changeModelEvent(MoxChangeModelEvent* event)
{
    CommClientModel* comm = m_comm.typed();
    DataModel* data = m_data.typed();
    if (!comm || !data)
        return;

    if (event->model == data->appStateModel) {
        appStateModelChanged();
    } else if (event->model == comm->txBuf) {
        m_socket->sendTxMsg();
    } else if (event->model == comm->pingCount) {
        stopTimer(m_answerTimerId);
    } else if (event->model == comm->isEnable) {
        if (comm->isEnable->value())
            connectToServer();
        else
            m_socket->disconnectFromHost();
    } else if (event->model == comm->hostAddressPort) {
        m_socket->disconnectFromHost();
        connectToServer();
    } else if (event->model == comm->isLogEnable) {
        m_socket->setLogEnabled(comm->isLogEnable->value());
    }
}

MoxHostAddressPort KelcClientHandler::serverAddress(const CommClientModel* comm)
{
    const QString override = MoxApplication::variable("clHost").toString();
    if (!override.isEmpty()) {
        const MoxHostAddressPort fromCommandLine(override);
        if (fromCommandLine.isValid())
            return fromCommandLine;
    }
    return comm ? comm->hostAddressPort->value() : MoxHostAddressPort();
}

void KelcClientHandler::connectToServer()
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;
    if (!comm->isEnable->value()) {
        m_socket->disconnectFromHost();
        return;
    }

    // A late keepalive answer timer must not close the new connection.
    stopTimer(m_answerTimerId);

    if (comm->useProxy->value()) {
        const ProxySettings& proxy = comm->proxySettings->value();
        if (!proxy.host.isEmpty() && proxy.port != 0) {
            m_socket->tcpSocket()->setProxy(QNetworkProxy(QNetworkProxy::ProxyType(proxy.type), proxy.host,
                                                          proxy.port, proxy.user, proxy.password));
        }
    } else {
        m_socket->tcpSocket()->setProxy(QNetworkProxy());
    }

    const MoxHostAddressPort address = serverAddress(comm);
    if (address.isValid())
        m_socket->connectToHost(address.host(), address.port(), ConnectRetryInterval);
}

void KelcClientHandler::socketStateChanged(CommTcpSocket::State state)
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;
    comm->state->setValue(int(state), this);

    switch (state) {
    case CommTcpSocket::Connecting:
        setAppState(APPSTATE_CONNECTING_TO_SRV, this);
        return;
    case CommTcpSocket::Connected:
        // Timers of an earlier connection have no say over this one.
        ++m_connectionGeneration;
        stopTimer(m_keepaliveTimerId);
        stopTimer(m_answerTimerId);
        stopTimer(m_replyTimerId);
        setAppState(APPSTATE_CONNECTED_TO_SRV, this);
        return;
    case CommTcpSocket::Disconnected:
        break;
    }

    stopTimer(m_keepaliveTimerId);
    // The answer timer belongs to the connection that just dropped.
    stopTimer(m_answerTimerId);
    stopTimer(m_replyTimerId);
    comm->failConnectingCount->setValue(comm->failConnectingCount->value() + 1, this);

    const int current = appState();
    switch (current) {
    case APPSTATE_LOGOUT:
    case APPSTATE_SELF_LOGOUT:
    case APPSTATE_SELF_CHANGESERVER:
        comm->isEnable->setValue(false, this);
        return;
    case APPSTATE_CONNECTING_TO_SRV:
        setAppState(APPSTATE_CANNOT_CONNECT_TO_SRV, this);
        break;
    case APPSTATE_WAIT_LOGIN:
        setAppState(APPSTATE_NOT_LOGIN_ANSWER, this);
        break;
    case APPSTATE_DISCONNECTED_FROM_SRV:
        break;
    default:
        setAppState(APPSTATE_DISCONNECTED_FROM_SRV, this);
        break;
    }

    if (comm->failConnectingCount->value() <= 0) {
        connectToServer();
        return;
    }
    comm->isEnable->setValue(false, this);
}

void KelcClientHandler::socketRecvPacket()
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;

    if (appState() == APPSTATE_CHECK_APP_UPDATE) {
        if (m_updateQuestionPending)
            return;
        stopTimer(m_replyTimerId);
        const QString installer = parseLastVersionReply(m_socket);
        if (installer.isEmpty()) {
            setAppState(APPSTATE_REQ_LOGIN, this);
            return;
        }
        // The question is a modal box: it must not run inside the socket's
        // reading loop, so it is asked from the event loop.
        m_updateQuestionPending = true;
        const quint32 connection = m_connectionGeneration;
        QTimer::singleShot(0, this, [this, installer, connection] { answerUpdateOffer(installer, connection); });
        return;
    }

    const CommMsgHeader::DevId devId = m_socket->rxMsg().devId();
    const QList<VirtualDevHandler*> handlers = m_handlers;
    for (VirtualDevHandler* handler : handlers) {
        if (handler->devId() == devId && handler->recvMsg(m_socket))
            return;
    }
    // After the session's own: handlers that outlive it (the file manager).
    for (VirtualDevHandler* handler : SharedDevHandlers::list()) {
        if (handler->devId() == devId && handler->recvMsg(m_socket))
            return;
    }
    comm->rxBuf->emitChanged(this);
}

void KelcClientHandler::answerUpdateOffer(const QString& installer, quint32 connection)
{
    SessionUi* ui = SessionUi::instance();
    const bool fetch = ui && ui->askForUpdate();
    m_updateQuestionPending = false;
    // The connection the offer came on may have dropped while the user
    // thought about it: its session is over either way.
    if (connection != m_connectionGeneration || appState() != APPSTATE_CHECK_APP_UPDATE)
        return;
    if (!fetch) {
        setAppState(APPSTATE_REQ_LOGIN, this);
        return;
    }
    disconnect(m_socket, nullptr, this, nullptr);
    const QUrl link = installerUrl(installer);
    if (link.isValid())
        ui->openUrl(link);
    setAppState(APPSTATE_QUIT, this);
}

void KelcClientHandler::appStateModelChanged()
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;

    const int state = appState();
    if (state != APPSTATE_CHECK_APP_UPDATE && state != APPSTATE_WAIT_LOGIN)
        stopTimer(m_replyTimerId);

    switch (state) {
    case APPSTATE_CONNECTED_TO_SRV:
        requestLastVersion(m_socket);
        setAppState(APPSTATE_CHECK_APP_UPDATE, this);
        break;
    case APPSTATE_CHECK_APP_UPDATE:
    case APPSTATE_WAIT_LOGIN:
        // A server that never answers must not leave the session waiting for ever.
        if (comm->rxTimeout->value() > 0)
            restartTimer(m_replyTimerId, comm->rxTimeout->value());
        break;
    case APPSTATE_REQ_LOGIN: {
        const bool sent = AuthCvdh::sendReqLogin(comm->login->value(), comm->password->value());
        qCDebug(lcSession).noquote() << QStringLiteral("AuthCvdh::sendReqLogin = ") + (sent ? QStringLiteral("true")
                                                                                  : QStringLiteral("false"));
        setAppState(APPSTATE_WAIT_LOGIN, this);
        break;
    }
    case APPSTATE_LOGOUT:
    case APPSTATE_SELF_CHANGESERVER:
        comm->isEnable->setValue(false, this);
        break;
    case APPSTATE_SELF_LOGOUT:
        comm->password->setValue(QString(), this);
        comm->isEnable->setValue(false, this);
        break;
    case APPSTATE_LOGIN_SUCCESS:
        restartTimer(m_keepaliveTimerId, comm->sessionKeepaliveTime->value());
        if (DataModel* data = m_data.typed()) {
            // Another user than the last: the rows the last user was given by
            // what they may see go before anything else reads the tables.
            if (NewLogin::otherUser())
                data->forgetUserRows(this);
            if (const std::shared_ptr<CachePreload> preload = m_cachePreload.lock())
                preload->finish(data->staticTableModel.typed(), data->userId->value());
        }
        // A login made again after a drop by the same user keeps the tables
        // as they are.
        m_cachePreload.reset();
        // Each a load of its own: asked again when its reply is lost, and
        // back by itself once the server answers again.
        m_tableData->subscribe(m_socket);
        m_trmTable->loadTable(m_socket);
        m_trmStatus->loadStates(m_socket);
        // The login loop opens the main window before the event loop runs
        // again: put the requests on the wire now.
        m_socket->flush();
        break;
    default:
        break;
    }
}

void KelcClientHandler::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == m_keepaliveTimerId) {
        SystemCvdh::sendReqKeepalive(m_socket);
        // The deadline runs from the oldest unanswered keepalive: restarting
        // it here would let a period of 10 s postpone it for ever.
        if (!m_answerTimerId)
            m_answerTimerId = startTimer(KeepaliveAnswerTimeout);
    } else if (id == m_answerTimerId) {
        stopTimer(m_answerTimerId);
        m_socket->disconnectFromHost();
    } else if (id == m_replyTimerId) {
        stopTimer(m_replyTimerId);
        const int state = appState();
        if (state == APPSTATE_CHECK_APP_UPDATE)
            setAppState(APPSTATE_REQ_LOGIN, this);   // as if the answer said "no update"
        else if (state == APPSTATE_WAIT_LOGIN)
            m_socket->disconnectFromHost();          // reported as "Сервер не отвечает"
    } else {
        QObject::timerEvent(event);
    }
}
