#ifndef STANDINTERMINALRECORDS_H
#define STANDINTERMINALRECORDS_H

// The terminals a bare session on the stand-in (StandinSessionFrames.h) is
// given, read back from the bytes: the terminal table, the replicated
// table records and the status sets.

#include "StandinSessionFrames.h"
#include "StandinTrmStatusDevice.h"
#include "StreamTestUtil.h"

#include "MoxStream.h"
#include "TrmTable.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QtEndian>
#include <QtTest>

namespace wire {

// Reads a whole list into the table: a terminal table page (7/8) or a
// table record (4/4, 4/6 after the name). False when it is cut short.
template<class Table>
bool readRecord(const QByteArray& record, Table* table)
{
    MoxFixedBuf buf = bufferOf(record);
    MoxIStream in(&buf, 0);
    bool complete = false;
    return table->readList(in, &complete) && complete;
}

// The name of a table record, and the record after it.
inline QByteArray recordOf(const QByteArray& body, QByteArray* name)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    in.readByteArray(*name);
    return body.mid(in.pos());
}

inline QSet<int> idsOf(const TrmTable& table)
{
    QSet<int> ids;
    for (const TrmTableRow* row : table.rows())
        ids.insert(row->id);
    return ids;
}

// The terminal ids of a status set or reply (3/4, 3/5: after the 4-byte
// stamp).
inline QList<int> statusIds(const QByteArray& body)
{
    QList<int> ids;
    for (int at = 4; at + StandinTrmStatusDevice::RecordSize <= body.size(); at += StandinTrmStatusDevice::RecordSize)
        ids.append(qFromLittleEndian<qint32>(body.constData() + at));
    return ids;
}

// The ids of the session's terminal table (7/7 → 7/8); the test fails
// when no answer comes.
inline QSet<int> terminalIds(RawClient& client)
{
    client.send(frame(7, 7));
    [&] { QTRY_VERIFY(heard(client, 7, 8)); }();
    TrmTable table;
    return readRecord(take(client, 7, 8).body, &table) ? idsOf(table) : QSet<int>();
}

} // namespace wire

#endif // STANDINTERMINALRECORDS_H
