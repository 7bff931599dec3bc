#ifndef STANDINREQUESTPAGES_H
#define STANDINREQUESTPAGES_H

// The service requests a bare session on the stand-in
// (StandinSessionFrames.h) is listed by its request list (11/9), read back
// from the pages.

#include "StandinSessionFrames.h"
#include "StandinTaskDevice.h"
#include "StreamTestUtil.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtEndian>

namespace wire {

// One listed request: its id and its int32 values in the order of the
// page (type, state, creator, executor, term, terminal, project, rights).
struct ListedRequest
{
    qint32 id = 0;
    qint32 values[8] = {};
};

// The filter of the request list that lets every request through.
inline QByteArray openRequestFilter()
{
    QByteArray filter = le32(0);
    for (int list = 0; list < 10; ++list)
        filter += le32(0);
    return filter + text(QString()) + text(QString()) + hex("00") + le64(0) + le64(0) + hex("00") + le64(0) + le64(0);
}

// Every request the session's list holds, page after page; what came
// before a page that does not read back.
inline QVector<ListedRequest> listedRequests(RawClient& client)
{
    QVector<ListedRequest> requests;
    const QByteArray filter = openRequestFilter();
    for (;;) {
        const QByteArray block =
            le32(7) + le32(requests.size()) + le32(StandinTaskDevice::MaxPageRows) + hex("00 00 00 00");
        Reader reader(ask(client, 11, 9, le32(16) + block + filter, 10).body);
        qint32 size = 0;
        char head[28];
        if (!reader.in.readInt32(size) || size != 28 || !reader.in.readRawBytes(head, 28))
            return requests;
        const qint32 total = qFromLittleEndian<qint32>(head + 4);
        const qint32 count = qFromLittleEndian<qint32>(head + 20);
        for (int i = 0; i < count; ++i) {
            ListedRequest request;
            qint64 time = 0;
            QString textValue;
            bool read = reader.in.readInt32(request.id);
            for (int t = 0; t < 4; ++t)
                read = read && reader.in.readInt64(time);
            for (qint32& value : request.values)
                read = read && reader.in.readInt32(value);
            for (int t = 0; t < 4; ++t)
                read = read && reader.in.readString(textValue);
            if (!read)
                return requests;
            requests.append(request);
        }
        if (count == 0 || requests.size() >= total)
            return requests;
    }
}

} // namespace wire

#endif // STANDINREQUESTPAGES_H
