#ifndef ISSUEWIRE_H
#define ISSUEWIRE_H

// Messages of the issue (25) and calendar (33) devices built by hand from
// the protocol's field lists, for feeding the paged models replies.

#include "WireBytes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtEndian>

namespace IssueWire {

inline void putInt8(QByteArray& out, quint8 v) { out.append(char(v)); }
inline void putInt16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void putInt32(QByteArray& out, qint32 v) { out += wire::le32(v); }
inline void putInt64(QByteArray& out, qint64 v) { out += wire::le64(v); }
inline void putDouble(QByteArray& out, double v)
{
    qint64 bits;
    memcpy(&bits, &v, 8);
    putInt64(out, bits);
}
inline void putString(QByteArray& out, const QString& text) { out += wire::text(text); }
inline void putDateTime(QByteArray& out, const QDateTime& t) { putInt64(out, t.isValid() ? t.toMSecsSinceEpoch() : 0); }

inline QByteArray message(quint8 dev, quint8 cmd, const QByteArray& body) { return wire::frame(dev, cmd, body); }

struct Issue
{
    qint32 id = 0;
    qint32 state = 101;
    qint32 priority = 30;
    qint32 creator = 0;
    qint32 executor = 0;
    quint8 access = 0;
    qint32 estimate = 0;
    double order = -1;
    QDateTime created;
    QDateTime updated;
    QDateTime deadline;
    QString subject;
    QString projectName;
    QString readers;
};

// Wire order: id, kept A, comment id, order, created, updated, start,
// deadline, done, estimate, project, access, kept B, state, priority,
// creator, executor, notify, subject, description, readers, rights,
// project name.
inline QByteArray issueRow(const Issue& issue)
{
    QByteArray out;
    putInt32(out, issue.id);
    putInt32(out, 0);
    putInt32(out, 0);
    putDouble(out, issue.order);
    putDateTime(out, issue.created);
    putDateTime(out, issue.updated);
    putDateTime(out, QDateTime());
    putDateTime(out, issue.deadline);
    putDateTime(out, QDateTime());
    putInt32(out, issue.estimate);
    putInt32(out, 1);
    putInt8(out, issue.access);
    putInt32(out, 0);
    putInt32(out, issue.state);
    putInt32(out, issue.priority);
    putInt32(out, issue.creator);
    putInt32(out, issue.executor);
    putInt8(out, 0);
    putString(out, issue.subject);
    putString(out, QString());
    putString(out, issue.readers);
    putInt64(out, 30);
    putString(out, issue.projectName);
    return out;
}

inline QByteArray issueRow(qint32 id)
{
    Issue issue;
    issue.id = id;
    issue.subject = QStringLiteral("Задача %1").arg(id);
    return issueRow(issue);
}

// Reply 10: the counted 40-byte header, then the rows.
inline QByteArray issueListReply(qint32 error, qint32 total, qint32 cookie, qint32 offset, qint32 count,
                                 const QByteArray& rows, int blockSize = 40, qint32 myCount = 0,
                                 qint32 toMeUnread = 0, qint32 toMe = 0)
{
    QByteArray block;
    for (qint32 v : {error, total, 0, myCount, toMeUnread, toMe, cookie, offset, count, 0})
        putInt32(block, v);
    block.resize(blockSize);
    QByteArray body;
    putInt32(body, blockSize);
    body += block;
    return message(25, 10, body + rows);
}

// The filters of a list request with an empty search: four lists each
// ended by 0, the search-in-comments flag, the text.
inline QByteArray filterBytes(const QList<int>& projects, const QList<int>& states, const QList<int>& creators,
                              const QList<int>& executors)
{
    QByteArray out;
    for (const QList<int>& list : {projects, states, creators, executors}) {
        for (int id : list)
            putInt32(out, id);
        putInt32(out, 0);
    }
    putInt8(out, 0);
    putInt32(out, 0);
    return out;
}

inline QByteArray calendarRow(qint32 executorId, const QString& name, int issues = 1)
{
    QByteArray out;
    putInt32(out, executorId);
    putString(out, name);
    putInt8(out, 0);
    putInt32(out, issues);
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 0));
    for (int i = 0; i < issues; ++i) {
        putInt32(out, executorId * 100 + i);
        putString(out, QStringLiteral("План %1").arg(i));
        putDateTime(out, start.addDays(i));
        putDateTime(out, start.addDays(i + 1));
        putDateTime(out, QDateTime());
        putInt32(out, 0);
        putInt8(out, 1);
        putInt8(out, 1);
        putInt32(out, 0);
    }
    return out;
}

// Reply 2 of the calendar: the counted 20-byte header, then the rows.
inline QByteArray calendarListReply(qint32 error, qint32 total, qint32 cookie, qint32 offset, qint32 count,
                                    const QByteArray& rows, int blockSize = 20)
{
    QByteArray block;
    for (qint32 v : {error, total, cookie, offset, count})
        putInt32(block, v);
    block.resize(blockSize);
    QByteArray body;
    putInt32(body, blockSize);
    body += block;
    return message(33, 2, body + rows);
}

inline qint32 int32At(const QByteArray& bytes, int offset)
{
    return offset + 4 <= bytes.size() ? qFromLittleEndian<qint32>(bytes.constData() + offset) : 0;
}

} // namespace IssueWire

#endif // ISSUEWIRE_H
