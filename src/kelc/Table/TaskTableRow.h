#ifndef TASKTABLEROW_H
#define TASKTABLEROW_H

#include "TableRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One service request: sent to create a request, received at the head of a
// request's log. aux, auxText1 and auxText2 are carried, never interpreted.
class TaskTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxTimestamp registered;
    MoxTimestamp planned;
    qint32 aux = 0;
    qint32 type = 0;
    qint32 state = 0;
    qint32 creatorId = 0;
    qint32 executorId = 0;
    qint32 trmId = 0;
    QString description;
    QString auxText1;
    QString auxText2;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

// One step of a request's log: sent by every step dialog, received as the
// body of the log.
class TaskLogTableRow : public TableRow
{
public:
    enum Flag : quint64 {
        OpenStep = 1,
        InternalStep = 2
    };

    qint32 id = 0;
    MoxTimestamp time;
    MoxTimestamp planned;
    quint64 flags = 0;
    qint32 taskId = 0;
    qint32 step = 0;
    qint32 authorId = 0;
    QString text;
    // Each user id in decimal followed by ";".
    QString emailUsers;
    QString smsUsers;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

// The filter of the request list, sent with every page request; the client
// never reads one. An empty list puts no restriction on its field.
class TaskRequestFilter
{
public:
    // State group codes that the server expands.
    enum StateGroup : qint32 {
        OpenStates = -1,
        InWorkStates = -3
    };

    qint32 trmId = 0;
    QList<qint32> orgIds;
    QList<qint32> regionIds;
    QList<qint32> cityIds;
    QList<qint32> trmTypeIds;
    QList<qint32> liabilityTypeIds;
    QList<qint32> taskTypeIds;
    QList<qint32> taskStateIds;
    QList<qint32> executorIds;
    // Never filled by the client.
    QList<qint32> extraIds1;
    QList<qint32> extraIds2;
    QString taskNum;
    QString srnum;
    bool isRegFilter = false;
    QDateTime regFrom;
    QDateTime regTo;
    bool isSuccessFilter = false;
    QDateTime successFrom;
    QDateTime successTo;

    // Each list is its ids followed by an int32 0, so 0 itself can never be
    // sent as an id: it is left out rather than cutting the list short.
    void writeTo(MoxOStream& stream) const;
};

#endif // TASKTABLEROW_H
