#ifndef PAGEDVIEWMODEL_H
#define PAGEDVIEWMODEL_H

#include "CommMsg.h"
#include "MoxModel.h"
#include "NewLogin.h"
#include "PageAttempts.h"
#include "PageProbe.h"
#include "RequestCoalescer.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class CommClientModel;
class DataModel;
class RxCommMsg;

// The number of rows a list tells: never fewer than the rows it shows,
// whatever total the server sent; -1 (not known yet) while it shows none.
inline int shownTotal(int total, int loaded)
{
    return loaded > 0 ? qMax(total, loaded) : total;
}

// Table model that loads a server list page by page as its view scrolls.
//
// At most one page request is under way; its reply is recognised by the
// cookie it carried, a fresh value per request, so a page asked for under
// earlier filters, or by another model of the same device, is never stored.
// Filter and sort changes empty the model at once and ask for the first
// page 100 ms later, so quick successive changes cost one request. A push
// of the device asks for the first page again through a RequestCoalescer
// (one request out, a few a second, the last push always read); the rows
// and the count stay on show until that page replaces them. The first page
// never waits for a view: a view on a hidden tab asks for nothing, yet its
// tab shows the count the first page brings.
//
// The server's numbers are taken only as far as they agree with the model:
// a page must start where the rows end, hold no more rows than were asked
// for, and only rows actually read are counted. A page that is refused
// (its numbers do not fit) or not answered in time is asked for again, up
// to PageAttempts::Max requests, and then the model says NoAnswer (a late
// answer to the newest request still counts). It then asks once more every
// time as long as those requests took, one request at a time and without
// saying Loading again, so that the list comes back by itself once the
// server answers again; a reset asks at once. The total never falls below
// the rows held. A page refused with a result code is not asked again at
// once: the model says Refused and probes as after NoAnswer. A successful
// login empties the model at once and asks for the first page again: the
// rows of the previous session never show as the new one's.
class PagedViewModel : public QAbstractTableModel, public MoxHandler
{
    Q_OBJECT

public:
    // The values of TipLabel::State; the model itself emits Loading and Loaded.
    enum State : int {
        Loading = 0,
        NoAnswer = 1,
        Loaded = 2,
        // The server refused the page with a result code (refusal()).
        Refused = 3
    };
    Q_ENUM(State)

    static constexpr int ReplyTimeout = 5000;
    static constexpr int ReloadDelay = 100;
    static constexpr int MaxPageSize = 60;

    ~PagedViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Rows matching the filters as the server last said; -1 until it has.
    int total() const { return m_total; }
    int loaded() const { return m_loaded; }
    int pageSize() const { return m_pageSize; }
    // At most MaxPageSize, at least 1.
    void setPageSize(int size);
    quint16 sortWord() const { return m_sortWord; }

    // "Обновить" with the filters as they are: the first page is asked for
    // again as a push asks for it; the rows stay on show until it replaces
    // them, and a refused reload says so over them.
    void refresh() { refreshRows(); }

    // How long a page request may go unanswered; ReplyTimeout by default.
    int replyTimeout() const { return m_replyTimeout; }
    void setReplyTimeout(int ms) { m_replyTimeout = qMax(1, ms); }

    bool isRequestPending() const { return m_requestTimerId != 0; }
    // The result code of the last page refused; 0 when none was.
    qint32 refusal() const { return m_refusal; }
    bool isReloadPending() const { return m_resetTimerId != 0; }
    // A push waits to be read, or the first page it asked for is out.
    bool isPushReloadPending() const { return m_pushReloads.isPending() || (m_pushReload && m_requestTimerId != 0); }
    // Cookie of the newest request whose page still counts; 0 when none.
    qint32 requestCookie() const { return m_cookieValid ? m_cookie : 0; }

    // What the core reads from the header block of a list reply.
    struct PageHeader
    {
        qint32 error = 0;
        qint32 total = 0;
        qint32 cookie = 0;
        qint32 offset = 0;
        qint32 count = 0;
    };

    // Reads a device's list header block (a struct with readFrom and the
    // five fields) and copies what the core needs.
    template<class ListHeader>
    static bool readListHeader(MoxIStream& body, ListHeader& list, PageHeader& header)
    {
        if (!list.readFrom(body))
            return false;
        header.error = list.error;
        header.total = list.total;
        header.cookie = list.cookie;
        header.offset = list.offset;
        header.count = list.count;
        return true;
    }

signals:
    void stateChaged(PagedViewModel::State state);

protected:
    PagedViewModel(QObject* parent, CommMsgHeader::DevId devId, CommMsgHeader::MsgId pageReply,
                   CommMsgHeader::MsgId push, int columnCount, int pageSize, quint16 sortWord);

    // Sends the list request; the reply is expected with this cookie.
    virtual bool sendPageRequest(qint32 cookie, int offset, int pageSize) = 0;
    // Reads the reply's header block; false when it is malformed.
    virtual bool readPageHeader(RxCommMsg& body, PageHeader& header) = 0;
    // Reads up to count rows into the positions from offset on (offset is
    // never beyond the rows held) and returns how many were read whole.
    virtual int readPageRows(RxCommMsg& body, int offset, int count) = 0;
    // A page of the newest request passed the checks; its rows follow.
    virtual void pageAccepted();
    // A message of the device that is neither a page reply nor the push.
    virtual void readOtherReply(RxCommMsg& body);
    // After every page reply of the device, whatever became of it.
    virtual void pageReplyRead();
    // After the core's own reaction: a successful login has emptied the
    // model already and asks for its first page again.
    virtual void appStateChanged(int state);

    // Empties the model at once (the views hear of it now), forgets the
    // request under way, and asks for the first page ReloadDelay ms later;
    // calls within the delay are coalesced.
    void scheduleReload();
    // Empties the model at once and asks for the first page.
    void restart();
    // Asks for the first page again as a push does, for a reason of the
    // model's own (not the user's nor a new login's): the rows and the count
    // stay on show until the page replaces them. A model that holds no rows
    // starts over.
    void refreshRows();
    // Announces a reset without touching the rows.
    void resetView();
    void stopRequestTimer();

    // Low byte: column + 0x40 ascending / 0x80 descending (the column alone
    // for another order); the previous low byte moves up when the column
    // changes. Columns of 64 and above change nothing. Returns true when
    // the column was taken.
    bool applySort(int column, Qt::SortOrder order);

    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    MoxTModelPtr<CommClientModel> m_comm;
    MoxTModelPtr<DataModel> m_data;

private:
    void readReply();
    void fetchFirstPage();
    // Asks for the first page again on a push, keeping the rows on show.
    void reloadForPush();
    void readPage(RxCommMsg& body);
    // Sends the request for the page after the rows held.
    void askPage();
    // The page asked for was refused or not answered: asks again while
    // attempts are left, else says NoAnswer.
    void pageNotAnswered();
    void forgetRequest();
    void emptyRows();

    const CommMsgHeader::DevId m_devId;
    const CommMsgHeader::MsgId m_pageReply;
    const CommMsgHeader::MsgId m_push;
    int m_columnCount;
    int m_total = -1;
    int m_loaded = 0;
    int m_pageSize;
    quint16 m_sortWord;
    int m_replyTimeout = ReplyTimeout;
    int m_requestTimerId = 0;
    int m_resetTimerId = 0;
    qint32 m_refusal = 0;
    qint32 m_cookie = 0;
    bool m_cookieValid = false;
    int m_requestedPageSize = 0;
    PageAttempts m_attempts;
    // A page held a row that could not be read, or went unanswered
    // PageAttempts::Max times: fetching it again would only meet the same
    // fault, so fetching waits for the next reset.
    bool m_stalled = false;
    // A page was asked for at least once.
    bool m_everAsked = false;
    // The request out is the first page asked again on a push: its rows
    // replace those held.
    bool m_pushReload = false;
    // After NoAnswer or a refusal: one more request now and then until a
    // page comes, so the list comes back by itself.
    PageProbe m_probe{[this] { return m_replyTimeout; },
                      [this] { return m_stalled && !m_requestTimerId && !m_resetTimerId; }, [this] { askPage(); }};
    RequestCoalescer m_pushReloads;
    // Before the model's own reaction to the state: the rows are gone when
    // a subclass hears of the login.
    NewLogin m_newLogin;
};

// Row objects of a paged model by position. Positions beyond the rows
// loaded may keep records of an earlier load; they are read again in place
// when a later page reaches them. Slots are made only for rows that were
// read whole, so nothing is sized from a count the server sent.
template<class Row>
class PagedRows
{
public:
    int size() const { return int(m_rows.size()); }
    Row* at(int position) const
    {
        return position >= 0 && position < size() ? m_rows[size_t(position)].get() : nullptr;
    }

    int read(MoxIStream& body, int offset, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int position = offset + i;
            if (position < size()) {
                if (!m_rows[size_t(position)]->readDataFrom(body))
                    return i;
                continue;
            }
            auto row = std::make_unique<Row>();
            if (!row->readDataFrom(body))
                return i;
            m_rows.push_back(std::move(row));
        }
        return count;
    }

private:
    std::vector<std::unique_ptr<Row>> m_rows;
};

#endif // PAGEDVIEWMODEL_H
