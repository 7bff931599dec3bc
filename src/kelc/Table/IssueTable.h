#ifndef ISSUETABLE_H
#define ISSUETABLE_H

// Records of the issue device (25): the issue, its steps and comments, the
// filter and the headers of the paged issue lists, and readers of the
// device's replies. Readers take the stream positioned at the body.

#include "TableRow.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One issue. The fields are declared in the order the windows think of
// them; on the wire the estimate follows the completion time and the
// project name comes last (see writeDataTo).
class IssueTableRow : public TableRow
{
public:
    // What the issue dialogs let through into a subject or a description.
    static constexpr int SubjectMaxLength = 255;
    static constexpr int DescriptionMaxLength = 4095;
    // The notify byte for the choice "Нет".
    static constexpr quint8 NotifyNone = 0xFF;
    static constexpr quint8 NotifySms = 1;

    qint32 id = 0;
    // Carried for the server, sent back as received.
    qint32 keptWordA = 0;
    // In a step message: the comment being edited, 0 for a new step.
    qint32 commentId = 0;
    // Place in the manual order; negative: none.
    double order = 0;
    MoxTimestamp created;
    MoxTimestamp updated;
    MoxTimestamp start;
    // Estimated work in seconds.
    qint32 estimate = 0;
    MoxTimestamp deadline;
    MoxTimestamp done;
    qint32 projectId = 0;
    quint8 access = 0;
    qint32 keptWordB = 0;
    qint32 state = 0;
    qint32 priority = 0;
    qint32 creatorId = 0;
    qint32 executorId = 0;
    quint8 notify = 0;
    QString subject;
    QString projectName;
    // HTML; in a step message the step's comment.
    QString description;
    // "[id]" of every user who has read the issue, concatenated.
    QString readers;
    // The current user's rights word on the issue, filled by the server.
    quint64 rights = 0;

    // Writes exactly the fields as they are: a row read and written back
    // stays byte for byte the same.
    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;

    bool isReadBy(int userId) const;
    // Appends the user's mark when it is missing.
    void markReadBy(int userId);

    // A text the user typed, made fit for an issue: trimmed, cut to
    // maxLength characters (none when 0) and with every apostrophe turned
    // into a double quote, which the server does not take. Windows apply it
    // when they put user text into a row.
    static QString userText(const QString& text, int maxLength = 0);

    bool operator==(const IssueTableRow& other) const;
    bool operator!=(const IssueTableRow& other) const { return !(*this == other); }
};

// One step or comment in the history of an issue.
class IssueStepTableRow : public TableRow
{
public:
    // flags bit: a comment only the staff sees.
    static constexpr quint64 InternalFlag = 2;

    qint32 id = 0;
    MoxTimestamp time;
    quint64 flags = 0;
    qint32 keptWord = 0;
    // 2 a comment, 3 a change, otherwise the state the issue moved to.
    qint32 code = 0;
    qint32 authorId = 0;
    QString text;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;

    bool isInternal() const { return flags & InternalFlag; }

    bool operator==(const IssueStepTableRow& other) const;
    bool operator!=(const IssueStepTableRow& other) const { return !(*this == other); }
};

namespace IssueTableVD {

// Filter of the paged issue lists. On the wire every list ends with an
// int32 0, so ids 0 are left out when it is written.
struct Filters
{
    QList<int> projects;
    // State codes; the groups -1 and -3 included.
    QList<int> states;
    QList<int> creators;
    QList<int> executors;
    bool searchInComments = false;
    QString searchText;

    void writeTo(MoxOStream& stream) const;

    bool operator==(const Filters& other) const;
    bool operator!=(const Filters& other) const { return !(*this == other); }
};

// Sort word of a list request: the low byte is the column (bits 0 to 5)
// plus one of these; the high byte keeps the previous low byte.
enum SortOrder : quint8 { SortAscending = 0x40, SortDescending = 0x80 };
constexpr quint8 SortColumnMask = 0x3F;

// Opens a list request (command 9), as a counted block of 16 bytes.
struct ReqListHeader
{
    static constexpr int BlockSize = 16;

    qint32 cookie = 0;
    qint32 offset = 0;
    qint32 pageSize = 0;
    quint16 sort = 0;

    void writeTo(MoxOStream& stream) const;
};

// Opens a list reply (command 10), as a counted block of exactly 40 bytes.
struct ResListHeader
{
    static constexpr int BlockSize = 40;

    qint32 error = 0;
    qint32 total = 0;
    qint32 keptWord8 = 0;
    // Open issues the user created ("Мои задачи").
    qint32 myIssuesCount = 0;
    // Of the open issues the user executes, those the user has not read.
    qint32 toMeUnreadCount = 0;
    // Open issues the user executes ("Задачи мне").
    qint32 toMeCount = 0;
    qint32 cookie = 0;
    qint32 offset = 0;
    qint32 count = 0;
    qint32 keptWord36 = 0;

    // False, nothing changed and nothing consumed beyond the block, when
    // the block is missing or of another size.
    bool readFrom(MoxIStream& stream);
};

// Replies 2, 6, 8 and the code that opens 12, 14, 23 and 25.
bool readCode(MoxIStream& stream, qint32& code);

// Reply 4.
struct DeleteReply
{
    qint32 issueId = 0;
    qint32 code = 0;
    QString text;
};
bool readDeleteReply(MoxIStream& stream, DeleteReply& reply);

// Reply 10 after its header: up to header.count rows, stopping at the first
// row that does not read whole. Rows go to the end of rows.
void readListRows(MoxIStream& stream, const ResListHeader& header, QList<IssueTableRow>& rows);

// Reply 12: true when the code is 0 and the whole row was read. A non-zero
// code leaves row as it was.
bool readIssueReply(MoxIStream& stream, qint32& code, IssueTableRow& row);

// Reply 14: as reply 12, then the steps to the end of the body; steps is
// emptied first and gets every step that reads whole.
bool readIssueWithSteps(MoxIStream& stream, qint32& code, IssueTableRow& row, QList<IssueStepTableRow>& steps);

// Reply 17: the ids the filters offer. Each list ends at a negative value
// or at the end of the body; lists the body does not reach stay empty.
struct FilterLists
{
    QList<int> projects;
    QList<int> creators;
    QList<int> executors;
};
void readFilterLists(MoxIStream& stream, FilterLists& lists);

// Reply 23: true when the code is 0 and the whole step was read.
bool readCommentReply(MoxIStream& stream, qint32& code, IssueStepTableRow& step);

// Reply 25.
bool readDeleteCommentReply(MoxIStream& stream, qint32& code, qint32& commentId);

} // namespace IssueTableVD

Q_DECLARE_METATYPE(IssueTableVD::Filters)

#endif // ISSUETABLE_H
