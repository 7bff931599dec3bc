/*
 * Counts keepalive answers in the client model and shows error texts pushed by the server;
 * recvMsg() picks the reader by message id and returns false for any other id.
 */
#include "SystemCvdh.h"

#include "CommTcpSocket.h"
#include "RootModel.h"
#include "SessionUi.h"

SystemCvdh::SystemCvdh()
    : VirtualDevHandler(KelcDev::System)
{
}

bool SystemCvdh::recvMsg(CommTcpSocket* socket)
{
    switch (socket->rxMsg().msgId()) {
    case ResKeepalive: return recvKeepalive();
    case ServerError: return recvServerError(socket);
    default: return false;
    }
}

bool SystemCvdh::sendReqKeepalive(CommTcpSocket* socket)
{
    if (!socket)
        return false;
    return socket->sendEmptyTxMsg(KelcDev::System, ReqKeepalive);
}

bool SystemCvdh::recvKeepalive()
{
    if (CommClientModel* comm = commClientModel())
        comm->pingCount->setValue(comm->pingCount->value() + 1, this);
    return true;
}

bool SystemCvdh::recvServerError(CommTcpSocket* socket)
{
    RxCommMsg msg = socket->rxMsg();
    QString text;
    if (!msg.readString(text))
        return false;
    // The message counts as handled even when there is no SessionUi to show it; only an unreadable
    // string returns false.
    if (SessionUi* ui = SessionUi::instance())
        ui->showServerError(text);
    return true;
}
