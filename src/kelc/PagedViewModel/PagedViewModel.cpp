#include "PagedViewModel.h"

#include "CommTcpSocket.h"
#include "RequestCookie.h"
#include "RootModel.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QTimer>
#include <QTimerEvent>

// Traces for a developer; QT_LOGGING_RULES="kelc.pages.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcPages, "kelc.pages", QtInfoMsg)
} // namespace

PagedViewModel::PagedViewModel(QObject* parent, CommMsgHeader::DevId devId, CommMsgHeader::MsgId pageReply,
                               CommMsgHeader::MsgId push, int columnCount, int pageSize, quint16 sortWord)
    : QAbstractTableModel(parent)
    , m_devId(devId)
    , m_pageReply(pageReply)
    , m_push(push)
    , m_columnCount(columnCount)
    , m_pageSize(pageSize)
    , m_sortWord(sortWord)
    , m_pushReloads([this] { return m_requestTimerId != 0 || m_resetTimerId != 0; }, [this] { reloadForPush(); },
                    this, RequestCoalescer::ReloadGap)
    , m_newLogin([this] { restart(); })
{
    // Queued connections and signal spies take the state by its name.
    static const int stateType = qRegisterMetaType<PagedViewModel::State>("PagedViewModel::State");
    Q_UNUSED(stateType)
    m_pushReloads.setPushKind(RequestCoalescer::pushKind(devId, push));
    if (RootModel* root = rootModelPtr.typed()) {
        m_comm = root->commClientModel;
        m_data = root->dataModel;
    }
    beginResetModel();
    endResetModel();
    if (DataModel* data = m_data.typed())
        attach(data->appStateModel);
    if (CommClientModel* comm = m_comm.typed())
        attach(comm->rxBuf);
    if (DataModel* data = m_data.typed())
        attach(data->userId);
}

PagedViewModel::~PagedViewModel() = default;

int PagedViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_loaded;
}

int PagedViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

Qt::ItemFlags PagedViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool PagedViewModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid() || m_resetTimerId || m_stalled)
        return false;
    return m_total < 0 || m_loaded < m_total;
}

void PagedViewModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || !isCommConnected() || appState() <= APPSTATE_NOT_AUTHORISE)
        return;
    // One request at a time; while a reload is pending the first page waits
    // for the reload timer (canFetchMore says no meanwhile), so that quick
    // filter changes cost one request.
    if (m_requestTimerId)
        return;
    m_attempts.restart();
    askPage();
}

void PagedViewModel::askPage()
{
    m_attempts.asked();
    m_cookie = nextRequestCookie();
    m_cookieValid = true;
    m_requestedPageSize = m_pageSize;
    sendPageRequest(m_cookie, m_pushReload ? 0 : m_loaded, m_pageSize);
    m_everAsked = true;
    if (CommClientModel* comm = m_comm.typed())
        attach(comm->rxBuf);
    // Also when the request could not be written: the view would otherwise
    // ask again at once, over and over.
    m_requestTimerId = startTimer(m_replyTimeout, Qt::CoarseTimer);
    // Asking again is part of the same load: the tip already says so. A
    // push's reload keeps the rows on show and says nothing unless it fails.
    if (m_attempts.isFirst() && !m_pushReload)
        emit stateChaged(Loading);
}

void PagedViewModel::reloadForPush()
{
    if (!isCommConnected() || appState() <= APPSTATE_NOT_AUTHORISE)
        return;
    forgetRequest();
    m_stalled = false;
    m_pushReload = true;
    askPage();
}

void PagedViewModel::pageNotAnswered()
{
    stopRequestTimer();
    if (m_attempts.mayAskAgain() && isCommConnected() && appState() > APPSTATE_NOT_AUTHORISE) {
        askPage();
        return;
    }
    qCDebug(lcPages).noquote() << QStringLiteral("no page after %1 requests.").arg(PageAttempts::Max);
    // A view would otherwise ask again at its next layout, and again after
    // that. A late answer to the newest request still counts.
    m_stalled = true;
    m_probe.start();
    emit stateChaged(NoAnswer);
}

void PagedViewModel::setPageSize(int size)
{
    m_pageSize = qBound(1, size, int(MaxPageSize));
}

void PagedViewModel::pageAccepted()
{
}

void PagedViewModel::readOtherReply(RxCommMsg& body)
{
    Q_UNUSED(body)
}

void PagedViewModel::pageReplyRead()
{
}

void PagedViewModel::appStateChanged(int state)
{
    Q_UNUSED(state)
}

void PagedViewModel::scheduleReload()
{
    forgetRequest();
    beginResetModel();
    emptyRows();
    endResetModel();
    if (m_resetTimerId)
        killTimer(m_resetTimerId);
    m_resetTimerId = startTimer(ReloadDelay, Qt::CoarseTimer);
}

void PagedViewModel::restart()
{
    forgetRequest();
    beginResetModel();
    emptyRows();
    endResetModel();
    // From the event loop, as a view would ask. A model that never asked
    // leaves its first page to its first filters or its view.
    if (m_everAsked)
        QTimer::singleShot(0, this, &PagedViewModel::fetchFirstPage);
}

void PagedViewModel::refreshRows()
{
    if (m_loaded > 0)
        m_pushReloads.changed();
    else
        restart();
}

void PagedViewModel::fetchFirstPage()
{
    // A view that is shown asks as well; the request under way then
    // answers both, and a pending reload asks itself.
    fetchMore(QModelIndex());
}

void PagedViewModel::resetView()
{
    beginResetModel();
    endResetModel();
}

void PagedViewModel::stopRequestTimer()
{
    if (m_requestTimerId) {
        killTimer(m_requestTimerId);
        m_requestTimerId = 0;
    }
}

bool PagedViewModel::applySort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= 64)
        return false;
    const quint8 low = quint8(m_sortWord & 0xFF);
    quint16 word = m_sortWord;
    if ((low & 0x3F) != column)
        word = quint16(low) << 8;
    else
        word &= 0xFF00;
    quint8 newLow = quint8(column);
    if (order == Qt::AscendingOrder)
        newLow |= 0x40;
    else if (order == Qt::DescendingOrder)
        newLow |= 0x80;
    m_sortWord = word | newLow;
    return true;
}

void PagedViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    CommClientModel* comm = m_comm.typed();
    if (comm && event->model == comm->rxBuf) {
        readReply();
        return;
    }
    DataModel* data = m_data.typed();
    if (!data)
        return;
    if (event->model == data->appStateModel)
        appStateChanged(data->appStateModel->value());
    else if (event->model == data->userId)
        resetView();
}

void PagedViewModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_requestTimerId) {
        // A late reply with the same cookie still counts until a newer
        // request is sent.
        pageNotAnswered();
        m_pushReloads.idle();
        return;
    }
    if (event->timerId() == m_resetTimerId) {
        killTimer(m_resetTimerId);
        m_resetTimerId = 0;
        resetView();
        // A model that never asked leaves its first page to its view: while
        // a window is being built, its saved filters may come after this
        // timer, and the first request must carry them.
        if (m_everAsked)
            fetchFirstPage();
        m_pushReloads.idle();
        return;
    }
    QAbstractTableModel::timerEvent(event);
}

void PagedViewModel::readReply()
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;
    RxCommMsg body(&comm->rxBuf->buffer());
    if (body.buffer()->len < CommMsgHeader::Size || body.devId() != m_devId)
        return;
    const CommMsgHeader::MsgId command = body.msgId();
    if (command == m_pageReply) {
        readPage(body);
        pageReplyRead();
        m_pushReloads.idle();
    } else if (command == m_push) {
        // A model that never asked leaves its first page to its filters or
        // its view, as at a restart.
        if (m_everAsked)
            m_pushReloads.changed();
    } else {
        readOtherReply(body);
    }
}

void PagedViewModel::readPage(RxCommMsg& body)
{
    PageHeader header;
    if (!readPageHeader(body, header))
        return;
    if (!m_cookieValid || header.cookie != m_cookie)
        return;
    m_cookieValid = false;
    // Numbers that do not fit the request: the page is refused and asked again.
    const int expectedOffset = m_pushReload ? 0 : m_loaded;
    if (header.error == 0
        && (header.total < 0 || header.count < 0 || header.count > m_requestedPageSize
            || header.offset != expectedOffset)) {
        qCDebug(lcPages).noquote() << QStringLiteral("page refused: total %1, offset %2, count %3.")
                                          .arg(header.total)
                                          .arg(header.offset)
                                          .arg(header.count);
        pageNotAnswered();
        return;
    }

    stopRequestTimer();
    const bool replacesRows = m_pushReload;
    m_pushReload = false;
    if (header.error != 0) {
        // Said, and asked again now and then: a refusal may be passing.
        qCDebug(lcPages).noquote() << QStringLiteral("page refused with code %1.").arg(header.error);
        m_refusal = header.error;
        m_stalled = true;
        m_probe.start();
        emit stateChaged(Refused);
        return;
    }

    m_refusal = 0;
    pageAccepted();
    m_stalled = false;
    m_probe.stop();
    if (replacesRows) {
        // The rows of the push's reload take the place of all held.
        beginResetModel();
        const int read = readPageRows(body, 0, header.count);
        m_loaded = read;
        if (read < header.count)
            m_stalled = true;
        m_total = shownTotal(header.total, m_loaded);
        endResetModel();
    } else if (header.count > 0) {
        beginResetModel();
        const int read = readPageRows(body, header.offset, header.count);
        m_loaded = header.offset + read;
        if (read < header.count)
            m_stalled = true;
        m_total = shownTotal(header.total, m_loaded);
        endResetModel();
    } else {
        m_total = shownTotal(header.total, m_loaded);
    }
    qCDebug(lcPages).noquote() << QStringLiteral("all: %1, count: %2.").arg(m_total).arg(m_loaded);
    emit stateChaged(Loaded);
}

void PagedViewModel::forgetRequest()
{
    stopRequestTimer();
    m_probe.stop();
    m_cookieValid = false;
    m_pushReload = false;
    m_attempts.restart();
}

void PagedViewModel::emptyRows()
{
    m_total = -1;
    m_loaded = 0;
    m_stalled = false;
}
