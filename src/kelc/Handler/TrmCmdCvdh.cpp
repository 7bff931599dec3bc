/*
 * Sends a command code to one terminal and accepts the answer without keeping its contents.
 * sendTrmCmd() is static and works through the shared request helpers, while recvMsg() claims an
 * answer only if its whole block can be read. items() supplies the codes that can be offered, with
 * their captions and groups.
 */
#include "TrmCmdCvdh.h"

#include "CommTcpSocket.h"

#include <QtEndian>

TrmCmdCvdh::TrmCmdCvdh()
    : VirtualDevHandler(KelcDev::TrmCmd)
{
}

bool TrmCmdCvdh::recvMsg(CommTcpSocket* socket)
{
    if (!socket || socket->rxMsg().msgId() != ResCmd)
        return false;
    return recvCmdAnswer(socket);
}

bool TrmCmdCvdh::recvCmdAnswer(CommTcpSocket* socket)
{
    RxCommMsg in = socket->rxMsg();
    char answer[AnswerSize];
    // The read serves only as a length test: a shorter block returns false and leaves the message
    // unclaimed.
    return in.readData(answer, AnswerSize);
}

bool TrmCmdCvdh::sendTrmCmd(int trmId, TrmCmdCode code)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmCmd, ReqCmd);
    if (!msg)
        return false;
    // Two little-endian 32-bit values, whatever the host's byte order: terminal 1 with code 20005
    // (0x4E25) goes out as 01 00 00 00 25 4E 00 00.
    char block[8];
    qToLittleEndian<qint32>(trmId, block);
    qToLittleEndian<qint32>(code, block + 4);
    msg->writeData(block, sizeof block);
    return sendCommRequest();
}

// Builds the table on the first call and returns the same one afterwards, so the reference stays
// valid. Entries of one group stand together, and a new one belongs inside its group's run,
// because list order is menu order.
const QVector<TrmCmdItem>& TrmCmdCvdh::items()
{
    // The alarm captions write "АС" in Cyrillic, the power-line captions
    // "AC" in Latin letters, as the operators know them. No item sends 20001.
    static const QVector<TrmCmdItem> table = {
        {TrmCmdItem::OnlineFlag, "Уставить OFFLINE", 20005},
        {TrmCmdItem::OnlineFlag, "Уставить ONLINE", 20004},
        {TrmCmdItem::CommonAcLine, "Перезагрузить по питанию (AC common)", 20002},
        {TrmCmdItem::CommonAcLine, "Выключить питание (AC common)", 20009},
        {TrmCmdItem::CommonAcLine, "Включить питание (AC common)", 20008},
        {TrmCmdItem::MainAcLine, "Перезагрузить по питанию (AC main)", 20012},
        {TrmCmdItem::MainAcLine, "Выключить питание (AC main)", 20016},
        {TrmCmdItem::MainAcLine, "Включить питание (AC main)", 20014},
        {TrmCmdItem::SecondaryAcLine, "Перезагрузить по питанию (AC sec)", 20013},
        {TrmCmdItem::SecondaryAcLine, "Выключить питание (AC sec)", 20017},
        {TrmCmdItem::SecondaryAcLine, "Включить питание (AC sec)", 20015},
        {TrmCmdItem::GuardAndAlarm, "Поставить на охрану", 20006},
        {TrmCmdItem::GuardAndAlarm, "Снять с охраны", 20007},
        {TrmCmdItem::GuardAndAlarm, "Выключать питание \u0410\u0421 при тревоге", 20010},
        {TrmCmdItem::GuardAndAlarm, "Не выключать питание \u0410\u0421 при тревоге", 20011},
        {TrmCmdItem::Resets, "Сброс ошибок устройств", 21001},
        {TrmCmdItem::Resets, "Сброс датчика удара и антискиммера", 21002},
        {TrmCmdItem::Unit, "Перезагрузить KMX", 20018},
        {TrmCmdItem::Unit, "Получить параметры входов KMX", 20019},
        {TrmCmdItem::Unit, "Установить параметры входов KMX", 20020},
    };
    return table;
}
