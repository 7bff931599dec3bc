#ifndef TRMLOGVIEWMODEL_H
#define TRMLOGVIEWMODEL_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "NewLogin.h"
#include "PageAttempts.h"
#include "RTableView.h"
#include "RequestCoalescer.h"
#include "TipLabel.h"
#include "TrmLogTableRow.h"

#include <memory>
#include <unordered_map>

class CommClientModel;
class RxCommMsg;
class TrmEventTableModel;
class UserTableModel;

// The event log of one terminal as a table of the log's full length, of
// which only the rows looked at are held. The view reports its visible
// range; 50 ms after the range settles the model asks the server (device 6)
// for the missing part of it, trimmed of loaded rows at both ends, one
// request at a time. The server sorts; a sort change starts over. A "log
// changed" push for the terminal asks for the visible window again, the rows
// on show staying until its reply replaces them; pushes are coalesced: a
// busy terminal pushes hundreds a second, and each would cost a request.
//
// Replies are taken only for the newest request's cookie and only when
// they answer the window asked for: from its first position, inside the log
// and no larger than asked. Any other reply is asked again once at most.
// Rows are held by position in a hash, and the view is told of at most
// MaxShownRows rows, so a hostile total or position never sizes anything.
//
// A window not answered in time is asked for again, up to PageAttempts::Max
// requests; then the log says it has no answer. A log that cannot be read
// (no answer, an error code, a reply that does not fit) is a problem the
// view says until the log is read; the user's next refresh asks again.
class TrmLogViewModel : public RTableModel, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 27;
    static constexpr int ReplyTimeout = 5000;
    static constexpr int RangeDelay = 50;
    // Rows asked for before the view has reported a range: 0 .. 50.
    static constexpr int FirstWindowLast = 50;
    // Rows the view is told of at most, whatever total the server reports.
    // The view keeps a header section per row and its height in pixels in an
    // int, so the server's total must not size them: a total of 2^31 - 1
    // made the header allocate without bound. A busy terminal logs a few
    // hundred events a day, some 100,000 a year; a million rows hold a
    // decade of it and cost the header some 10 MB at most.
    static constexpr int MaxShownRows = 1000000;

    TrmLogViewModel(RTableView* view, const MoxTModelPtr<CommClientModel>& commClient, int trmId);
    ~TrmLogViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the record number (0) and the time (1) sort; other columns are
    // ignored.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void reload() override;
    void setVisibleRange(int first, int last) override;

    // Requests go out from now on; the first one at once.
    void resume();

    int trmId() const { return m_trmId; }
    // -1 until the server has answered since the last reload; as the server
    // reported it, rowCount is bounded by MaxShownRows.
    int total() const { return m_total; }
    quint8 sortByte() const { return m_sortByte; }
    quint8 prevSortByte() const { return m_prevSortByte; }
    bool isPaused() const { return m_paused; }
    bool isRequestPending() const { return m_replyTimer != 0; }
    // The request sent last (or being built).
    const TrmLogVD::ReqListHeader& lastRequest() const { return m_request; }
    // The row at the position; null when it is not loaded.
    const TrmLogTableRow* rowAt(int position) const;
    int loadedCount() const { return int(m_rows.size()); }
    // 0 when the position is not loaded.
    qint32 eventTypeIdAt(int position) const;

    // Why the log is not shown: "Не отвечает", "Error code: <code>" or "Не
    // удалось прочитать журнал"; empty once rows or an empty log are in place.
    const QString& problem() const { return m_problem; }
    // A "log changed" push waits for the request in flight or the gap.
    bool isChangePending() const { return m_changes.isPending(); }

    // The text of a cell as the display role gives it, without a model
    // index; null outside the known columns.
    QVariant cellValue(const TrmLogTableRow& row, int column) const;

    // Tests shorten the wait for a reply.
    void setReplyTimeout(int ms) { m_replyTimeout = qMax(1, ms); }

signals:
    void stateChaged(TipLabel::State state);
    // Each time a request ends in a problem, and once it is gone (empty).
    void problemChanged(const QString& text);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void computeFetchRange();
    // Asks for the visible window again after a "log changed" push,
    // keeping the rows on show.
    void reloadForChange();
    // The reply to that request: its rows replace all held.
    void replaceRows(RxCommMsg& body, qint32 total, qint32 first, qint32 count);
    // Asks for the window computed last; a repeat of an unanswered request
    // counts as another attempt at the same window.
    enum class Attempt { New, Repeat };
    void fetch(Attempt attempt = Attempt::New);
    // The request in flight went unanswered: asks again while attempts are
    // left, else says so.
    void replyTimedOut();
    void parseLogReply(RxCommMsg& body);
    // Reads up to count rows from position first on, while bytes remain;
    // the number read, or -1 when a row came short (the rows before it stay).
    int readRows(RxCommMsg& body, qint32 first, qint32 count);
    // The rows of a reply are read (readRows()'s count): an unreadable log
    // is told, an empty window is asked once more, else the log is loaded
    // and what the view still lacks is asked for.
    void windowRead(int read);
    // A reply that brought nothing for the asked window.
    void windowFailed();
    // The log cannot be shown now, for this reason; empty: it is shown.
    void setProblem(const QString& text);
    bool isLoaded(int position) const;
    void dropRows();
    // Tells the view of the rows and the new length.
    void announceReset();
    // The total as far as the view may show it.
    int shownTotal() const;
    void killTimer(int& id);

    bool m_paused = true;
    const int m_trmId;
    MoxTModelPtr<CommClientModel> m_commClient;
    qint32 m_total = -1;
    // The length the view was last told of; it follows total only at a
    // reset, so the view never sees the row count change unannounced.
    int m_shownRows = 0;
    std::unordered_map<int, std::unique_ptr<TrmLogTableRow>> m_rows;
    MoxTModelPtr<UserTableModel> m_userTable;
    MoxTModelPtr<TrmEventTableModel> m_trmEventTable;
    int m_replyTimer = 0;
    int m_debounceTimer = 0;
    int m_replyTimeout = ReplyTimeout;
    int m_reqFirst = -1;
    int m_reqLast = -1;
    int m_fetchFirst = -1;
    int m_fetchLast = -1;
    quint8 m_sortByte = 0;
    quint8 m_prevSortByte = 0;
    TrmLogVD::ReqListHeader m_request;
    // The newest request's cookie counts until a newer one is sent.
    bool m_cookieValid = false;
    // A reply that brings no rows of the asked window (empty, from another
    // position, or not fitting the log) is followed by one more request;
    // then the model waits for the view or a reload instead of asking in a
    // loop.
    int m_failedRepeats = 0;
    // The rows held are of the log before a change: the next reply with
    // rows replaces them all.
    bool m_changeReload = false;
    PageAttempts m_attempts;
    bool m_attached = false;
    QString m_problem;
    // Pushes reload with one request in flight at most, some time apart,
    // and the last one always read.
    RequestCoalescer m_changes;
    // The previous login's records go at a new one.
    NewLogin m_newLogin;
};

#endif // TRMLOGVIEWMODEL_H
