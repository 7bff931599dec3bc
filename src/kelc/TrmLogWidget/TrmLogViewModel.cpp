#include "TrmLogViewModel.h"

#include "CommClientModel.h"
#include "CommMsg.h"
#include "RequestCookie.h"
#include "RootModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TrmLogCvdh.h"
#include "TrmStateText.h"
#include "VirtualDevHandler.h"

#include <QColor>
#include <QTimerEvent>

namespace {

QVariant byteReading(qint8 value)
{
    return value == TrmLogTableRow::NoByteReading ? QVariant() : QVariant(int(value));
}

QVariant nonNegative(int value)
{
    return value < 0 ? QVariant() : QVariant(value);
}

// Hundredths as a text with two decimals.
QVariant hundredths(qint16 value)
{
    return value < 0 ? QVariant() : QVariant(QString::number(value / 100.0, 'f', 2));
}

QVariant counter(qint32 value)
{
    return value == TrmLogTableRow::NoCounter ? QVariant() : QVariant(value);
}

QString errorCodeProblem(qint32 code)
{
    return QStringLiteral("Error code: %1").arg(code);
}

QString unreadableLog()
{
    return TrmLogViewModel::tr("Не удалось прочитать журнал");
}

QString noAnswer()
{
    return TipLabel::stateText(TipLabel::NoAnswer);
}

} // namespace

TrmLogViewModel::TrmLogViewModel(RTableView* view, const MoxTModelPtr<CommClientModel>& commClient, int trmId)
    : RTableModel(view)
    , m_trmId(trmId)
    , m_commClient(commClient)
    , m_changes([this] { return isRequestPending(); }, [this] { reloadForChange(); })
    , m_newLogin([this] {
        reload();
        announceReset();
    })
{
    m_request.trmId = trmId;
    m_changes.setPushKind(RequestCoalescer::pushKind(KelcDev::TrmLog, TrmLogCvdh::LogChanged));
    if (DataModel* data = dataModel()) {
        if (StaticTableModel* tables = data->staticTableModel.typed()) {
            m_userTable = tables->userTableModel;
            m_trmEventTable = tables->trmEventTableModel;
        }
    }
    m_columnTitles = QStringList{
        tr("#"),       tr("Дата"),     tr("Источник"), tr("Н,t°"),   tr("В,t°"),   tr("AC"),     tr("DC1"),
        tr("DC2"),     tr("БАТ"),      tr("RSSI"),     tr("Статус"), tr("Событие"), tr("Описание"), tr("Трн"),
        tr("Трнд"),    tr("Касс 1"),   tr("Касс 2"),   tr("Касс 3"), tr("Касс 4"), tr("Касс 5"), tr("Касс 6"),
        tr("Касс 7"),  tr("Касс 8"),   tr("AS"),       tr("SHD"),    tr("SF"),     tr("SR"),
    };
}

TrmLogViewModel::~TrmLogViewModel() = default;

int TrmLogViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shownRows;
}

int TrmLogViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags TrmLogViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant TrmLogViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return RTableModel::headerData(section, orientation, role);
}

const TrmLogTableRow* TrmLogViewModel::rowAt(int position) const
{
    const auto it = m_rows.find(position);
    return it == m_rows.end() ? nullptr : it->second.get();
}

bool TrmLogViewModel::isLoaded(int position) const
{
    return m_rows.find(position) != m_rows.end();
}

qint32 TrmLogViewModel::eventTypeIdAt(int position) const
{
    const TrmLogTableRow* row = rowAt(position);
    return row ? row->eventTypeId : 0;
}

QVariant TrmLogViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return QVariant();
    const TrmLogTableRow* row = rowAt(index.row());
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ShownText::bounded(cellValue(*row, index.column()));
    case Qt::BackgroundRole:
        return QColor::fromRgba(trmLogRowColor(TrmState(row->trmState)));
    default:
        return QVariant();
    }
}

QVariant TrmLogViewModel::cellValue(const TrmLogTableRow& row, int column) const
{
    switch (column) {
    case 0:
        return row.id;
    case 1:
        return row.dateTime.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case 2: {
        UserTableModel* users = m_userTable.typed();
        const UserTableRow* user = users ? users->table()->rowById(row.sourceUserId) : nullptr;
        return user ? QVariant(user->name) : QVariant();
    }
    case 3:
        return byteReading(row.tempOut);
    case 4:
        return byteReading(row.tempIn);
    case 5:
        return row.ac < 0 ? QVariant() : QVariant(QString::number(double(row.ac), 'f', 0));
    case 6:
        return hundredths(row.dc1);
    case 7:
        return hundredths(row.dc2);
    case 8:
        return byteReading(row.battery);
    case 9:
        return byteReading(row.rssi);
    case 10:
        return row.status;
    case 11:
        return row.event;
    case 12:
        return row.description;
    case 13:
        return counter(row.trn);
    case 14:
        return counter(row.trnd);
    case 23:
        return hundredths(row.asValue);
    case 24:
        return nonNegative(row.shdValue);
    case 25:
        return nonNegative(row.sfValue);
    case 26:
        return nonNegative(row.srValue);
    default:
        if (column >= 15 && column < 15 + TrmLogTableRow::CassetteCount) {
            const qint16 count = row.cassettes[size_t(column - 15)];
            return count == TrmLogTableRow::NoCassette ? QVariant() : QVariant(int(count));
        }
        return QVariant();
    }
}

void TrmLogViewModel::sort(int column, Qt::SortOrder order)
{
    if (column != 0 && column != 1)
        return;
    if (column != (m_sortByte & TrmLogVD::SortColumnMask))
        m_prevSortByte = m_sortByte;
    m_sortByte = quint8(column | (order == Qt::AscendingOrder ? TrmLogVD::SortAscending : TrmLogVD::SortDescending));
    reload();
}

void TrmLogViewModel::resume()
{
    m_paused = false;
    // Settles the window the first reply must cover (0..50 until the view
    // reports), so that it is kept rather than asked for twice.
    computeFetchRange();
    fetch();
}

void TrmLogViewModel::reload()
{
    m_changeReload = false;
    dropRows();
    m_total = -1;
    m_failedRepeats = 0;
    // The request in flight was made for the rows and order just dropped:
    // its reply no longer counts, and the new one need not wait for it.
    m_cookieValid = false;
    killTimer(m_replyTimer);
    computeFetchRange();
    fetch();
}

void TrmLogViewModel::reloadForChange()
{
    if (m_paused)
        return;
    // The rows on show stay until the reply replaces them: a busy terminal
    // pushes many times a second, and the log must not blank each time.
    m_failedRepeats = 0;
    m_cookieValid = false;
    killTimer(m_replyTimer);
    m_changeReload = true;
    computeFetchRange();
    fetch();
}

void TrmLogViewModel::setVisibleRange(int first, int last)
{
    if (first > last || first == -1)
        return;
    if (first != m_reqFirst || last != m_reqLast)
        m_failedRepeats = 0;
    m_reqFirst = first;
    m_reqLast = last;
    computeFetchRange();
    if (m_fetchFirst > m_fetchLast)
        return;
    killTimer(m_debounceTimer);
    m_debounceTimer = startTimer(RangeDelay);
}

void TrmLogViewModel::computeFetchRange()
{
    if (m_reqFirst < 0 || m_reqLast < 0) {
        m_reqFirst = 0;
        m_reqLast = FirstWindowLast;
    }
    m_fetchFirst = m_reqFirst;
    m_fetchLast = m_reqLast;
    // The rows held are those of the log before the change: all of the
    // window is asked again.
    if (m_fetchFirst > m_fetchLast || m_changeReload)
        return;
    while (m_fetchFirst <= m_fetchLast && isLoaded(m_fetchFirst))
        ++m_fetchFirst;
    while (m_fetchLast >= m_fetchFirst && isLoaded(m_fetchLast))
        --m_fetchLast;
}

void TrmLogViewModel::fetch(Attempt attempt)
{
    // An empty log asks again only when told it changed.
    if (m_paused || m_replyTimer != 0 || (m_total == 0 && !m_changeReload))
        return;
    // After a change the log may have grown: the server trims the window.
    if (m_total > 0 && !m_changeReload && m_fetchLast >= shownTotal())
        m_fetchLast = shownTotal() - 1;
    if (m_fetchFirst < 0 || m_fetchLast < 0) {
        m_fetchFirst = 0;
        m_fetchLast = FirstWindowLast;
    }
    if (m_fetchFirst > m_fetchLast)
        return;

    if (attempt == Attempt::New)
        m_attempts.restart();
    m_attempts.asked();
    m_request.cookie = nextRequestCookie();
    m_request.trmId = m_trmId;
    m_request.first = m_fetchFirst;
    m_request.count = m_fetchLast - m_fetchFirst + 1;
    m_request.sort = m_sortByte;
    m_request.prevSort = m_prevSortByte;
    m_cookieValid = true;

    CommClientModel* comm = m_commClient.typed();
    if (comm && !m_attached) {
        attach(comm->rxBuf);
        m_attached = true;
    }
    m_replyTimer = startTimer(m_replyTimeout);
    TrmLogCvdh::sendReqLog(m_request);
    // A reload for a change keeps the rows on show and says nothing unless
    // it fails.
    if (!m_changeReload)
        emit stateChaged(TipLabel::Loading);
}

void TrmLogViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    CommClientModel* comm = m_commClient.typed();
    if (!comm || event->model != comm->rxBuf)
        return;
    RxCommMsg body(&comm->rxBuf->buffer());
    if (body.buffer()->len < CommMsgHeader::Size || body.devId() != KelcDev::TrmLog)
        return;
    if (body.msgId() == TrmLogCvdh::ResLog) {
        parseLogReply(body);
        // A push that came while the request was in flight is read now
        // that it has ended (or once the gap has passed).
        m_changes.idle();
    } else if (body.msgId() == TrmLogCvdh::LogChanged) {
        qint32 trmId = 0;
        if (body.readInt32(trmId) && trmId == m_trmId)
            m_changes.changed();
    }
}

void TrmLogViewModel::parseLogReply(RxCommMsg& body)
{
    TrmLogVD::ResListHeader head;
    if (!head.readFrom(body))
        return;
    if (!m_cookieValid || head.req.cookie != m_request.cookie || head.req.trmId != m_trmId)
        return;
    killTimer(m_replyTimer);
    m_cookieValid = false;
    if (head.error != 0) {
        m_changeReload = false;
        showToolTip(errorCodeProblem(head.error));
        setProblem(errorCodeProblem(head.error));
        return;
    }
    const qint32 first = head.req.first;
    const qint32 count = head.req.count;
    // No log has such a total: say so rather than show an empty table.
    if (head.total < 0 || (head.total == 0 && count != 0)) {
        m_changeReload = false;
        showToolTip(unreadableLog());
        setProblem(unreadableLog());
        emit stateChaged(TipLabel::Loaded);
        return;
    }
    if (head.total == 0) {
        m_changeReload = false;
        m_total = 0;
        dropRows();
        announceReset();
        setProblem(QString());
        emit stateChaged(TipLabel::Loaded);
        return;
    }
    // Only the window asked for, from its first position on, no larger than
    // asked and inside the log; anything else fails like an empty window.
    if (first != m_request.first || count < 0 || count > m_request.count
        || qint64(first) + qint64(count) > qint64(head.total)) {
        windowFailed();
        return;
    }

    if (m_changeReload) {
        replaceRows(body, head.total, first, count);
        return;
    }

    if (head.total != m_total) {
        m_total = head.total;
        if (!(first == m_reqFirst && qint64(first) + count - 1 == m_reqLast)) {
            // The log changed under a window that no longer fits the view:
            // start over on what is visible now.
            dropRows();
            windowFailed();
            return;
        }
    }

    const int read = readRows(body, first, count);
    if (read > 0)
        announceReset();
    windowRead(read);
}

void TrmLogViewModel::replaceRows(RxCommMsg& body, qint32 total, qint32 first, qint32 count)
{
    // The window asked for after a change: its rows take the place of all
    // held, which belong to the log as it was; the rest of the view is
    // asked for again.
    m_changeReload = false;
    m_total = total;
    dropRows();
    const int read = readRows(body, first, count);
    announceReset();
    windowRead(read);
}

void TrmLogViewModel::windowRead(int read)
{
    if (read < 0) {
        setProblem(unreadableLog());
        return;
    }
    if (read == 0) {
        windowFailed();
        return;
    }
    m_failedRepeats = 0;
    setProblem(QString());
    emit stateChaged(TipLabel::Loaded);
    computeFetchRange();
    fetch();
}

void TrmLogViewModel::windowFailed()
{
    // Asked once more; after that the model waits for the view to move or
    // for a reload instead of asking in a loop, and the loading has ended.
    if (m_failedRepeats++ == 0) {
        computeFetchRange();
        fetch();
        return;
    }
    setProblem(unreadableLog());
    emit stateChaged(TipLabel::Loaded);
}

void TrmLogViewModel::setProblem(const QString& text)
{
    // Told again when it repeats: the request that met it has ended too.
    if (text.isEmpty() && m_problem.isEmpty())
        return;
    m_problem = text;
    emit problemChanged(m_problem);
}

int TrmLogViewModel::readRows(RxCommMsg& body, qint32 first, qint32 count)
{
    qint32 read = 0;
    for (; read < count && body.remaining() > 0; ++read) {
        // Read aside: a row cut short must not leave a half-filled row
        // behind as if it were loaded.
        auto row = std::make_unique<TrmLogTableRow>();
        if (!row->readDataFrom(body))
            return -1;
        m_rows[first + read] = std::move(row);
    }
    return read;
}

void TrmLogViewModel::dropRows()
{
    m_rows.clear();
}

void TrmLogViewModel::announceReset()
{
    beginResetModel();
    m_shownRows = shownTotal();
    endResetModel();
}

int TrmLogViewModel::shownTotal() const
{
    return qBound(0, m_total, MaxShownRows);
}

void TrmLogViewModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_debounceTimer) {
        killTimer(m_debounceTimer);
        fetch();
    } else if (event->timerId() == m_replyTimer) {
        replyTimedOut();
    } else {
        RTableModel::timerEvent(event);
    }
}

void TrmLogViewModel::replyTimedOut()
{
    killTimer(m_replyTimer);
    // A server that lost one answer is asked again, the same window; a late
    // answer to the newest request still counts.
    if (m_attempts.mayAskAgain()) {
        fetch(Attempt::Repeat);
        if (isRequestPending())
            return;
    }
    showToolTip(noAnswer());
    setProblem(noAnswer());
    m_changes.idle();
}

void TrmLogViewModel::killTimer(int& id)
{
    if (id != 0) {
        QObject::killTimer(id);
        id = 0;
    }
}
