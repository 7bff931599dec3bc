#ifndef CALENDARTABLE_H
#define CALENDARTABLE_H

// Records of the calendar device (33): the executors' plans, one row per
// executor with the issues planned for that executor.

#include "TableRow.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

class CalendarTableRow : public TableRow
{
public:
    // One planned issue.
    struct Issue
    {
        qint32 issueId = 0;
        QString title;
        MoxTimestamp start;
        MoxTimestamp end;
        // When valid, a resize cannot move the end past it.
        MoxTimestamp endLimit;
        qint32 aux1 = 0;
        // 0: the user may not see the issue.
        quint8 visible = 0;
        // 1: the user may move and resize it.
        quint8 editable = 0;
        qint32 aux2 = 0;

        bool readFrom(MoxIStream& stream);
        void writeTo(MoxOStream& stream) const;
        bool operator==(const Issue& other) const;
    };

    qint32 executorId = 0;
    QString executorName;
    quint8 executorFlag = 0;
    QList<Issue> issues;

    void writeDataTo(MoxOStream& stream) const override;
    // Empties issues before it reads them. A count of 0 or less reads as no
    // issues; an issue is kept only when all its fields were read, and the
    // first one that runs short fails the row. The count never sizes
    // anything: a huge one fails when the bytes run out.
    bool readDataFrom(MoxIStream& stream) override;
};

namespace CalendarTableVD {

struct Filters
{
    QList<int> projects;
    QList<int> executors;

    bool operator==(const Filters& other) const
    {
        return projects == other.projects && executors == other.executors;
    }
};

// Opens a list request (command 1), as a counted block of 12 bytes.
struct ReqListHeader
{
    static constexpr int BlockSize = 12;
    static constexpr qint32 DefaultPageSize = 1024;

    qint32 cookie = 0;
    qint32 offset = 0;
    qint32 pageSize = DefaultPageSize;

    void writeTo(MoxOStream& stream) const;
};

// Opens a list reply (command 2), as a counted block of exactly 20 bytes.
struct ResListHeader
{
    static constexpr int BlockSize = 20;

    qint32 error = 0;
    qint32 total = 0;
    qint32 cookie = 0;
    qint32 offset = 0;
    qint32 count = 0;

    // False, and nothing changed, when the block is missing or of another size.
    bool readFrom(MoxIStream& stream);
};

// The body of command 1: the header block, then each list count-prefixed.
void writeListRequest(MoxOStream& stream, const ReqListHeader& header, const Filters& filters);

} // namespace CalendarTableVD

Q_DECLARE_METATYPE(CalendarTableVD::Filters)

#endif // CALENDARTABLE_H
