// A hostile server answering the paged lists: the issue table and the issue
// list (25/10, their filter lists 25/17 and the push 25/15), the executors'
// calendar (33/2, push 33/5) and the list of service requests (11/8, 11/10,
// the filter lists 11/15 and the push 11/13). The record readers have their
// own target; this one drives the models' paging: cookies, offsets, counts
// and totals. Each record of the input (uint8 operation, uint16 length,
// body) becomes one reply in the shared receive buffer; the page operations
// put the model's own cookie and offset into the header unless the high bit
// is set, so that the model takes the page. After every record each model
// must hold no more rows than the replies carried, and its rows are read
// the way a view reads them.
//
// The models are made once: a model made per input would leave a pending
// single-shot timer of its own behind each time, and a run that ends with
// more allocations than it freed costs libFuzzer a whole leak scan. Each
// input starts as after a fresh login instead, which empties every model and
// asks for its first page again.

#include "FuzzReplies.h"
#include "IssueCalendarViewModel.h"
#include "IssueListViewModel.h"
#include "IssueTableViewModel.h"
#include "TaskTableCvdh.h"
#include "TrmTaskTableViewModel.h"

#include <QApplication>

namespace {

enum Operation {
    IssueTablePage,   // 25/10 for the issue table
    IssueListPage,    // 25/10 for the issue list
    CalendarPage,     // 33/2
    TaskPageA,        // 11/8
    TaskPageB,        // 11/10
    Other,            // the device (25, 33, 11) and the command from the first two bytes
    Fetch,            // the views ask for more
    OperationCount
};

// Where the cookie and the offset stand in each list header: after the
// length word of the header block.
constexpr int IssueCookieAt = 4 + 24;
constexpr int CalendarCookieAt = 4 + 8;
constexpr int TaskCookieAt = 4 + 12;

// Smallest rows on the wire: an issue, a calendar row, a request's value
// list (its count word).
constexpr int MinIssueRowBytes = 114;
constexpr int MinCalendarRowBytes = 8;
constexpr int MinTaskRowBytes = 4;

using fuzz::check;

void fetch(QAbstractItemModel& model)
{
    if (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
}

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_pagedreplies")
    {
        fetch(table);
        fetch(list);
        fetch(calendar);
        fetch(tasks);
    }

    // A drop and a new login: the request models forget what they asked and
    // ask again; the calendar follows its device's push.
    void restart()
    {
        setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        fuzz::announce(root->commClientModel->rxBuf.typed(), KelcDev::CalendarTable, 5, QByteArray());
        fuzz::settle();
    }

    fuzz::Loopback session;
    IssueTableViewModel table;
    IssueListViewModel list;
    IssueCalendarViewModel calendar;
    TrmTaskTableViewModel tasks;
};

void patch(QByteArray& body, int cookieAt, qint32 cookie, qint32 offset)
{
    if (body.size() < cookieAt + 8)
        return;
    qToLittleEndian<qint32>(cookie, body.data() + cookieAt);
    qToLittleEndian<qint32>(offset, body.data() + cookieAt + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    env.restart();
    IssueTableViewModel& table = env.table;
    IssueListViewModel& list = env.list;
    IssueCalendarViewModel& calendar = env.calendar;
    TrmTaskTableViewModel& tasks = env.tasks;
    {
        fuzz::Records records(data, size);
        quint8 operation = 0;
        QByteArray body;
        while (records.next(&operation, &body)) {
            const bool own = !(operation & 0x80);
            switch ((operation & 0x7F) % OperationCount) {
            case IssueTablePage:
                if (own)
                    patch(body, IssueCookieAt, table.requestCookie(), table.rowCount());
                fuzz::announce(rxBuf, KelcDev::IssueTable, 10, body);
                break;
            case IssueListPage:
                if (own)
                    patch(body, IssueCookieAt, list.requestCookie(), list.rowCount());
                fuzz::announce(rxBuf, KelcDev::IssueTable, 10, body);
                break;
            case CalendarPage:
                if (own)
                    patch(body, CalendarCookieAt, calendar.requestCookie(), calendar.rowCount());
                fuzz::announce(rxBuf, KelcDev::CalendarTable, 2, body);
                break;
            case TaskPageA:
            case TaskPageB:
                if (own)
                    patch(body, TaskCookieAt, tasks.cookie(), tasks.loaded());
                fuzz::announce(rxBuf, KelcDev::TaskTable,
                               (operation & 0x7F) % OperationCount == TaskPageA ? TaskTableCvdh::ResList
                                                                                : TaskTableCvdh::ResNextPage,
                               body);
                break;
            case Other: {
                if (body.size() < 2)
                    break;
                static const quint8 devices[] = {KelcDev::IssueTable, KelcDev::CalendarTable, KelcDev::TaskTable};
                fuzz::announce(rxBuf, devices[quint8(body.at(0)) % 3], quint8(body.at(1)), body.mid(2));
                break;
            }
            case Fetch:
                fetch(table);
                fetch(list);
                fetch(calendar);
                fetch(tasks);
                break;
            }
            check(qint64(table.rowCount()) * MinIssueRowBytes <= qint64(size));
            check(qint64(list.rowCount()) * MinIssueRowBytes <= qint64(size));
            check(qint64(calendar.rowCount()) * MinCalendarRowBytes <= qint64(size));
            check(qint64(tasks.rowCount()) * MinTaskRowBytes <= qint64(size));
            check(tasks.rowCount() == tasks.loaded());
            fuzz::readAll(table);
            fuzz::readAll(list);
            fuzz::readAll(calendar);
            fuzz::readAll(tasks);
        }
    }
    // What the models sent reaches the far end and is dropped there.
    fuzz::settle();
    return 0;
}
