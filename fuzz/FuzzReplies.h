#ifndef FUZZREPLIES_H
#define FUZZREPLIES_H

// What the targets that play a hostile server share: the program object
// with the client's model tree, the input cut into records (uint8
// operation, uint16 length, body) and the replies put in a receive buffer
// as the socket leaves them there.

#include "CommMsg.h"
#include "CommTcpSocket.h"
#include "RootModel.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fuzz {

inline void silent(QtMsgType, const QMessageLogContext&, const QString&)
{
}

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The program object (widgets on the offscreen platform when App is
// QApplication) and the model tree the models find through rootModelPtr.
// Made once and never destroyed, so that what Qt caches for the process
// stays reachable rather than counted as leaked.
template<class App>
struct ModelTree
{
    explicit ModelTree(const char* name)
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(name), nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(silent);
        app = std::make_unique<App>(argc, argv);
        root = std::make_unique<RootModel>();
        rootModelPtr = root.get();
    }
    std::unique_ptr<App> app;
    std::unique_ptr<RootModel> root;
};

// Keeps the accepted end of a loopback connection as a descriptor.
class DescriptorServer : public QTcpServer
{
public:
    qintptr descriptor = -1;

protected:
    void incomingConnection(qintptr handle) override { descriptor = handle; }
};

// Models and windows ask only over a connected session: a loopback
// connection made the session's socket, whose far end reads and drops what
// the client sends once events are processed. Logged in.
struct Loopback
{
    Loopback()
    {
        check(server.listen(QHostAddress::LocalHost, 0));
        peer.connectToHost(QHostAddress::LocalHost, server.serverPort());
        check(peer.waitForConnected(5000) && server.waitForNewConnection(5000) && server.descriptor >= 0);
        QObject::connect(&peer, &QTcpSocket::readyRead, [this] { peer.readAll(); });
        socket = std::make_unique<CommTcpSocket>(nullptr, QStringLiteral("fuzz"), server.descriptor, false);
        setCommSocket(socket.get());
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
    }
    DescriptorServer server;
    QTcpSocket peer;
    std::unique_ptr<CommTcpSocket> socket;
};

// Runs what the input left to the event loop and deletes the objects it
// left to deleteLater(). processEvents() alone never runs those deletions
// (they wait for a return to an outer event loop, and the fuzzer has none),
// so they would pile up over the runs, and every run that ends with more
// allocations than it freed costs libFuzzer a whole leak scan.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The session's connection goes and comes back, as the client sees a
// reconnect: the socket is told so (the loopback itself stays), and the
// requests asked on the old connection are forgotten when their kind is
// next asked or answered. A target whose models ask per run and die before
// their answers come ends each run so: otherwise each request left waits
// for its time-out, and how many had expired by the end of a run goes by
// the clock, not by the input.
inline void newConnection()
{
    QTcpSocket* connection = commSocket() ? commSocket()->tcpSocket() : nullptr;
    if (!connection)
        return;
    emit connection->stateChanged(QAbstractSocket::UnconnectedState);
    emit connection->stateChanged(QAbstractSocket::ConnectedState);
}

// A drop and a new login, on a new connection as in the client. What the
// models asked is forgotten, as the session forgets it: among it the
// terminal lists' page requests, whose queue keeps an entry for a list that
// died waiting (its reply still has to be taken) until the reply comes or
// the session ends. A target that makes lists per run and answers none ends
// each run so; models that live on ask again (and their earlier requests,
// of the old connection, go when they do).
inline void newLogin()
{
    QTcpSocket* connection = commSocket() ? commSocket()->tcpSocket() : nullptr;
    if (connection)
        emit connection->stateChanged(QAbstractSocket::UnconnectedState);
    setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
    if (connection)
        emit connection->stateChanged(QAbstractSocket::ConnectedState);
    setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
}

// An observer that dies stays in its model's list until the model next
// speaks. A model made per run that observes the tables would leave one
// entry a run behind in each, and every such run costs libFuzzer a whole
// leak scan: the models of the tree that hold dead entries speak once after
// the run. The receive buffer is left out: the next message drops them.
inline void dropDeadObservers(MoxModel* model, const MoxModel* rxBuf)
{
    if (model != rxBuf) {
        const QVector<MoxHandler*> handlers = model->handlers();
        if (std::find(handlers.begin(), handlers.end(), nullptr) != handlers.end())
            model->emitChanged(nullptr);
    }
    for (MoxModel* child : model->children())
        dropDeadObservers(child, rxBuf);
}

inline void dropDeadObservers(RootModel* root)
{
    dropDeadObservers(root, root->commClientModel->rxBuf.typed());
}

// The receive buffer's dead entries, for a target whose per-run models
// observe it: an empty message makes it speak, and nobody takes one.
inline void dropDeadReceivers(MoxFixedBufModel* rxBuf)
{
    const QVector<MoxHandler*> handlers = rxBuf->handlers();
    if (std::find(handlers.begin(), handlers.end(), nullptr) == handlers.end())
        return;
    rxBuf->buffer().len = 0;
    rxBuf->emitChanged(nullptr);
}

// Every cell of the model read as a view reads it: text, tip and colour.
inline void readAll(const QAbstractItemModel& model)
{
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            model.data(index);
            model.data(index, Qt::ToolTipRole);
            model.data(index, Qt::ForegroundRole);
        }
    }
}

// The end of an input of a target whose windows are made once and made
// again when an input spoke to them: what they sent reaches the far end
// and is dropped there, renew() makes them again, and the entries of those
// that went are dropped from the models they observed, so that the input
// ends with as many allocations as it freed.
template<class Renew>
void endRun(RootModel* root, Renew renew)
{
    settle();
    renew();
    settle();
    dropDeadObservers(root);
    dropDeadReceivers(root->commClientModel->rxBuf.typed());
    settle();
}

// The input as records; at most 200 of them.
class Records
{
public:
    Records(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool next(quint8* operation, QByteArray* body)
    {
        if (m_count >= 200 || m_pos + 3 > m_size)
            return false;
        ++m_count;
        *operation = m_data[m_pos];
        const quint16 length = qFromLittleEndian<quint16>(m_data + m_pos + 1);
        m_pos += 3;
        const size_t take = qMin<size_t>(length, m_size - m_pos);
        *body = QByteArray(reinterpret_cast<const char*>(m_data + m_pos), int(take));
        m_pos += take;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    int m_count = 0;
};

// The message of dev and cmd with this body in the buffer; the header's
// length word stays as the header writer leaves it.
inline void putMessage(MoxFixedBuf& buf, quint8 dev, quint8 cmd, const QByteArray& body)
{
    buf.len = 0;
    TxCommMsg msg(&buf);
    msg.setMsgHeader(CommMsgHeader::DevId(dev), cmd);
    buf.append(body.constData(), body.size());
}

// Result code 0 and the given id in a reply's first two words, where the
// id lists and records of most devices say whose answer it is.
inline void patchHead(QByteArray& body, qint32 id)
{
    if (body.size() < 8)
        return;
    qToLittleEndian<qint32>(0, body.data());
    qToLittleEndian<qint32>(id, body.data() + 4);
}

// The replies of the file transfer device (27) start with an error byte,
// then the requester or the handle: no error and the given one put in.
inline void patchFileHead(QByteArray& body, qint32 id)
{
    if (body.size() < 5)
        return;
    body[0] = 0;
    qToLittleEndian<qint32>(id, body.data() + 1);
}

// The same, announced as the session announces a message nobody claimed.
inline void announce(MoxFixedBufModel* rxBuf, quint8 dev, quint8 cmd, const QByteArray& body)
{
    putMessage(rxBuf->buffer(), dev, cmd, body);
    rxBuf->emitChanged(nullptr);
}

} // namespace fuzz

#endif // FUZZREPLIES_H
