// Reads the replies of the issue, issue project and calendar devices from
// hostile bytes; the first byte picks the reader. Nothing may crash, read
// outside the body or allocate beyond what the body holds.

#include "CalendarTable.h"
#include "IssueProjectVD.h"
#include "IssueTable.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

// Installed as Qt's message handler; the empty body drops whatever the readers log about malformed
// input.
void silent(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// A position equal to buf.len is valid: it means the body was read to its end.
void checkPosition(const MoxIStream& in, const MoxFixedBuf& buf)
{
    if (in.pos() < 0 || in.pos() > buf.len)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser installs the handler on the first call only; the comma makes its
    // value true.
    static const bool quiet = (qInstallMessageHandler(silent), true);
    Q_UNUSED(quiet);
    // At least one byte is needed for data[0], and the 1 MiB cap keeps the int casts below from
    // overflowing.
    if (size < 1 || size > (1u << 20))
        return 0;
    // Kinds 6 and 7 both reach the default branch: a first byte of 14 gives 6, issue rows, and 15
    // gives 7, steps.
    const int kind = data[0] % 8;

    MoxFixedBuf buf;
    buf.data = QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    buf.len = buf.data.size();
    MoxIStream in(&buf, 0);

    switch (kind) {
    case 0: {
        IssueTableVD::ResListHeader header;
        if (header.readFrom(in)) {
            QList<IssueTableRow> rows;
            IssueTableVD::readListRows(in, header, rows);
            // Every row takes at least 114 bytes.
            if (qint64(rows.size()) * 114 > buf.len)
                std::abort();
        }
        break;
    }
    // The bound is checked whether or not the read succeeded: from a 100-byte body two steps (72)
    // pass, three (108) abort.
    case 1: {
        qint32 code = 0;
        IssueTableRow row;
        QList<IssueStepTableRow> steps;
        IssueTableVD::readIssueWithSteps(in, code, row, steps);
        if (qint64(steps.size()) * 36 > buf.len)
            std::abort();
        break;
    }
    // The three lists share one body, so their sizes are summed before the check.
    case 2: {
        IssueTableVD::FilterLists lists;
        IssueTableVD::readFilterLists(in, lists);
        if (qint64(lists.projects.size() + lists.creators.size() + lists.executors.size()) * 4 > buf.len)
            std::abort();
        break;
    }
    // Both readers use one stream, so the comment reply starts where the delete reply stopped.
    case 3: {
        IssueTableVD::DeleteReply reply;
        IssueTableVD::readDeleteReply(in, reply);
        qint32 code = 0;
        IssueStepTableRow step;
        IssueTableVD::readCommentReply(in, code, step);
        break;
    }
    case 4: {
        qint32 code = 0;
        qint32 owner = 0;
        QList<int> ids;
        IssueProjectTableVD::readIdListReply(in, code, owner, ids);
        if (qint64(ids.size()) * 4 > buf.len)
            std::abort();
        break;
    }
    case 5: {
        CalendarTableVD::ResListHeader header;
        if (!header.readFrom(in))
            break;
        // The count comes from the input, so running out of bytes also ends the loop.
        for (qint32 i = 0; i < header.count && in.remaining() > 0; ++i) {
            CalendarTableRow row;
            if (!row.readDataFrom(in))
                break;
            // Every planned issue takes at least 42 bytes.
            if (qint64(row.issues.size()) * 42 > buf.len)
                std::abort();
        }
        break;
    }
    default: {
        // Rows back to back, as a body of rows would come.
        while (in.remaining() > 0) {
            const int before = in.pos();
            IssueTableRow row;
            IssueStepTableRow step;
            const bool ok = kind == 6 ? row.readDataFrom(in) : step.readDataFrom(in);
            checkPosition(in, buf);
            if (!ok)
                break;
            // A successful read that consumed nothing would repeat forever, so it aborts instead.
            if (in.pos() == before)
                std::abort();
        }
        break;
    }
    }
    // Reached by every kind, also after a refused read.
    checkPosition(in, buf);
    return 0;
}
