/*
 * Pages a server-side list into a Qt table model and turns the ids in each row into names and
 * texts when a cell is read. A request leaves through askPage, which notes it in m_asked and
 * starts the answer timer; the reply shows up as a change of the receive buffer and goes through
 * recvReply to recvPage, which checks it against that note before storing rows. A non-zero
 * m_requestTimer means a page is out and holds back further ones. Each new load raises
 * m_generation, which makes an older page stale, and m_pushReloads is told when a load step ends
 * so that a waiting notice can run.
 */
#include "TrmTaskTableViewModel.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "Holidays.h"
#include "ListLoad.h"
#include "MoxHelpers.h"
#include "RequestCookie.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TaskReadMarks.h"
#include "TaskTableCvdh.h"
#include "VirtualDevHandler.h"

#include <QColor>
#include <QFont>
#include <QTimerEvent>

#include <limits>

namespace {

// General rights bit of users of the service company itself.
constexpr quint64 InternalUserRight = quint64(1) << 3;

// Must stay the column that displayValue fills from ValueExecutor, as the foreground colour is
// tied to it.
constexpr int ExecutorColumn = 10;

// Made once: every painted cell asks for its font and background.
const QVariant& unreadFont()
{
    // Built on the first call and not at program start, because a QFont needs the application
    // object to exist.
    static const QVariant font = [] {
        QFont f;
        f.setWeight(75);
        return QVariant(f);
    }();
    return font;
}

// Several state codes share a colour: 505 is tinted like 500. The fourth number of each colour is
// its alpha. An unknown code, or the 0 that a missing value turns into, gives a null variant,
// which leaves the view's own background.
QVariant stateColour(int state)
{
    static const QVariant registered = QColor(0, 255, 127, 64);
    static const QVariant assigned = QColor(29, 24, 255, 80);
    static const QVariant suspended = QColor(255, 255, 0, 80);
    static const QVariant done = QColor(128, 128, 128, 48);
    static const QVariant cancelled = QColor(188, 143, 143, 80);
    switch (state) {
    case 100:
        return registered;
    case 200:
    case 300:
    case 400:
        return assigned;
    case 500:
    case 505:
    case 510:
    case 550:
        return suspended;
    case 600:
    case 700:
    case 710:
    case 750:
        return done;
    case 900:
        return cancelled;
    default:
        return QVariant();
    }
}

// A missing or unreadable date becomes a null variant, so the cell stays empty.
QVariant dateCell(const QVariant& value)
{
    const QDateTime t = value.toDateTime();
    return t.isValid() ? QVariant(dateTimeText(t)) : QVariant();
}

// Gives null both when the dictionary is absent and when it has no such id, so callers need just
// one check.
template<class Model>
auto* rowIn(const MoxTModelPtr<Model>& model, int id)
{
    Model* m = model.typed();
    return m ? m->table()->rowById(id) : nullptr;
}

template<class Model>
QVariant nameIn(const MoxTModelPtr<Model>& model, int id)
{
    const auto* row = rowIn(model, id);
    return row ? QVariant(row->name) : QVariant();
}

} // namespace

void TaskValueRow::reset(int size)
{
    m_values.fill(QVariant(), qMax(0, size));
    // Clearing the mask is what drops the cached texts; the old strings stay in m_timeTexts but
    // cannot be reached until their bit is set again. Without this a reused row would show the
    // times of the request it held before.
    m_timeTextsMade = 0;
}

// Bit k of the mask stands for column FirstTimeColumn + k: column 4 tests bit 3, the value 8. A
// null pointer means not made yet, while a pointer to a null variant means made and found empty.
const QVariant* TaskValueRow::cachedTimeText(int column) const
{
    const int k = column - FirstTimeColumn;
    if (k < 0 || k >= TimeColumnCount || !(m_timeTextsMade & (1u << k)))
        return nullptr;
    return &m_timeTexts[size_t(k)];
}

// Const because it is reached while painting. Only reset clears the mask, so a row's values have
// to be in place before its first time text is asked for.
void TaskValueRow::cacheTimeText(int column, const QVariant& text) const
{
    const int k = column - FirstTimeColumn;
    if (k < 0 || k >= TimeColumnCount)
        return;
    m_timeTexts[size_t(k)] = text;
    m_timeTextsMade |= quint8(1u << k);
}

// A static object, because value() returns a reference that must outlive the call.
const QVariant& TaskValueRow::nullValue()
{
    static const QVariant null;
    return null;
}

// The first callback given to m_pushReloads says whether a page is out or a reload is waiting, the
// second starts the notice's reload. The models attached here report their changes to
// changeModelEvent, which is how replies, logins and user changes reach this class.
TrmTaskTableViewModel::TrmTaskTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_cookie(nextRequestCookie())
    , m_pushReloads([this] { return m_requestTimer != 0 || m_reloadTimer != 0; }, [this] { reloadForPush(); },
                    this, RequestCoalescer::ReloadGap)
    , m_filterListsLoad(new ListLoad([] { return TaskTableCvdh::sendReqFilterLists(); }, this))
{
    m_filterListsLoad->setProbing(true);
    m_pushReloads.setPushKind(RequestCoalescer::pushKind(KelcDev::TaskTable, TaskTableCvdh::PushChanged));
    Holidays::fill();
    if (StaticTableModel* set = tables()) {
        // While one of these is empty, rowIn finds nothing and the cells that depend on it stay
        // blank.
        m_taskTypes = set->taskTypeTableModel;
        m_projects = set->issueProjectTableModel;
        m_taskStates = set->taskStateTableModel;
        m_users = set->userTableModel;
        m_terminals = set->trmTableModel;
    }
    // The position in this list is the column number used in displayValue and timeText, 0 to 22. A
    // column added here needs its case there and a higher ColumnCount.
    m_headers = QStringList{
        tr("#"), tr("Созданно"), tr("Обновлено"), tr("Дата\nназнач."), tr("Время\nназнач."), tr("Дата\nвыполн."),
        tr("Время\nвыполн."), tr("Тип\nзаявки"), tr("Статус\nзаявки"), tr("Создал"), tr("Исполнитель"),
        tr("Организация"), tr("УВР"), tr("Область"), tr("Город"), tr("Адрес"), tr("Модель\nоборуд."), tr("СР №"),
        tr("ПЦ №"), tr("Описание\nзаявки"), tr("Проведенные\nработы"), tr("Использованные\nзапчасти"), tr("Проект"),
    };
    beginResetModel();
    endResetModel();
    if (DataModel* data = dataModel()) {
        m_appState = data->appStateModel;
        m_userId = data->userId;
        attach(m_appState);
        attach(m_userId);
    }
    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = comm->rxBuf;
        attach(m_rxBuf);
    }
    reqFilterList();
}

TrmTaskTableViewModel::~TrmTaskTableViewModel() = default;

// May return null; callers check before using a table.
StaticTableModel* TrmTaskTableViewModel::tables() const
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

int TrmTaskTableViewModel::rowCount(const QModelIndex& parent) const
{
    // Counts by m_loaded and not by m_rows, which never shrinks and can still hold rows of a
    // longer, earlier load.
    return parent.isValid() ? 0 : m_loaded;
}

int TrmTaskTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

Qt::ItemFlags TrmTaskTableViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool TrmTaskTableViewModel::canFetchMore(const QModelIndex& parent) const
{
    // While a reload waits, its timer asks for the first page: a view that
    // asked meanwhile would have that page in when the timer fires, and the
    // timer would then ask for the next one, unasked by the user.
    if (parent.isValid() || m_gaveUp || m_reloadTimer != 0)
        return false;
    // A total of -1 means that no page has told it yet, so the first page may always be asked for.
    // With 120 in total and 50 loaded there is more; at 120 there is not.
    return m_total < 0 || m_loaded < m_total;
}

void TrmTaskTableViewModel::fetchMore(const QModelIndex& parent)
{
    // A call made while a page is out is dropped, not queued.
    if (parent.isValid() || !isCommConnected() || appState() <= 16 || m_requestTimer != 0)
        return;
    m_gaveUp = false;
    m_probe.stop();
    m_attempts.restart();
    askPage();
}

// Must not be called while a request timer runs: its id would be overwritten here and the old
// timer could no longer be killed. The next offset equals the number of rows held, as offsets
// start at 0: with 50 rows held, the page from offset 50 is asked for. What goes into m_asked has
// to match what was sent, since recvPage judges the reply by it.
void TrmTaskTableViewModel::askPage(bool replacesRows)
{
    m_attempts.asked();
    TaskTableVD::ReqListHeader page;
    page.cookie = m_cookie;
    page.offset = replacesRows ? 0 : m_loaded;
    page.pageSize = m_pageSize;
    page.sort = m_sort;
    page.prevSort = m_prevSort;
    TaskTableCvdh::sendReqNextPage(page, m_filter);

    m_asked.valid = true;
    m_asked.offset = page.offset;
    m_asked.pageSize = page.pageSize;
    m_asked.generation = m_generation;
    m_asked.replacesRows = replacesRows;
    m_requestTimer = startTimer(m_requestTimeout, Qt::CoarseTimer);
    // Asking again is part of the same load: the tip already says so. A
    // notice's reload keeps the rows on show and says nothing unless it fails.
    if (m_attempts.isFirst() && !replacesRows)
        emit stateChaged(RequestSent);
}

// Leaves m_loaded and m_total alone, unlike forgetLoad, so the view keeps its rows while the page
// is out.
void TrmTaskTableViewModel::reloadForPush()
{
    if (!isCommConnected() || appState() <= 16)
        return;
    m_gaveUp = false;
    m_probe.stop();
    m_attempts.restart();
    // A load of its own; nothing is out that it would make stale.
    ++m_generation;
    askPage(true);
}

// Reached when the timer runs out and when a reply does not fit its request. The timer is killed
// first because askPage starts a new one.
void TrmTaskTableViewModel::pageNotAnswered()
{
    killRequestTimer();
    if (m_attempts.mayAskAgain() && isCommConnected() && appState() > 16) {
        // Sends the filter, sort and generation of this moment, so a timed-out request of an
        // earlier load is followed by one for the current load.
        askPage(m_asked.replacesRows);
        return;
    }
    // A late answer to the newest request still counts.
    m_gaveUp = true;
    m_probe.start();
    emit stateChaged(NoAnswer);
}

QVariant TrmTaskTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    // Vertical headers count from 1: row 0 shows "1".
    return QString::number(section + 1);
}

const TaskValueRow* TrmTaskTableViewModel::valueRow(int row) const
{
    // The check against m_loaded hides leftover rows that m_rows still stores beyond the current
    // load.
    if (row < 0 || row >= m_loaded || size_t(row) >= m_rows.size())
        return nullptr;
    return m_rows[size_t(row)].get();
}

QVariant TrmTaskTableViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TaskValueRow* row = valueRow(index.row());
    if (!row)
        return QVariant();

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ShownText::bounded(displayValue(*row, index.column()));
    case Qt::FontRole: {
        const int id = row->value(ValueId).toInt();
        // A row without a positive id is never drawn as unread.
        return id > 0 && !isTaskRead(id) ? unreadFont() : QVariant();
    }
    case Qt::BackgroundRole:
        return stateColour(row->value(ValueState).toInt());
    case Qt::ForegroundRole: {
        if (index.column() != ExecutorColumn)
            return QVariant();
        DataModel* data = dataModel();
        const int me = data && data->userId ? data->userId->value() : 0;
        return row->value(ValueExecutor).toInt() == me ? QVariant(QColor(Qt::blue)) : QVariant();
    }
    case DescriptionRole:
        return row->size() > ValueDescription ? ShownText::bounded(row->value(ValueDescription)) : QVariant();
    case RightsRole:
        return row->value(ValueRights);
    default:
        return QVariant();
    }
}

const TrmTableRow* TrmTaskTableViewModel::terminalOf(const TaskValueRow& row) const
{
    return rowIn(m_terminals, row.value(ValueTrm).toInt());
}

// Works in two steps because the address and the two numbers stand in the terminal's own row and
// can be shown without further dictionaries. The region takes two lookups, from the terminal to
// its city and from the city to its region.
QVariant TrmTaskTableViewModel::terminalValue(const TaskValueRow& row, int column) const
{
    const TrmTableRow* trm = terminalOf(row);
    if (!trm)
        return QVariant();
    switch (column) {
    case 15:
        return QVariant(trm->cityAddr);
    case 17:
        return QVariant(trm->srnum);
    case 18:
        return QVariant(trm->pcnum);
    default:
        break;
    }
    // The names come from the dictionaries, which may not be in yet.
    StaticTableModel* set = tables();
    if (!set)
        return QVariant();
    switch (column) {
    case 11:
        return nameIn(set->orgTableModel, trm->orgId);
    case 13: {
        const CityTableRow* city = rowIn(set->cityTableModel, trm->cityId);
        return city ? nameIn(set->regionTableModel, city->region) : QVariant();
    }
    case 14:
        return nameIn(set->cityTableModel, trm->cityId);
    case 16:
        return nameIn(set->trmTypeTableModel, trm->trmTypeId);
    default:
        return QVariant();
    }
}

QString TrmTaskTableViewModel::workingTimeText(const TaskValueRow& row) const
{
    const QDateTime registered = row.value(ValueRegistered).toDateTime();
    const QDateTime completed = row.value(ValueCompleted).toDateTime();
    if (!registered.isValid() || !completed.isValid())
        return QString();
    // The result is taken as seconds in spite of the function's name: 7200 becomes 7200000 ms. The
    // figure in brackets is the plain time between the two dates, which msecsTo already gives in
    // milliseconds.
    const qint64 working = Holidays::calcMsecWithHolidays(registered, completed);
    // Seconds of working time; anything that would not fit milliseconds is
    // no real span.
    const qint64 workingMs = working > std::numeric_limits<qint64>::max() / 1000 ? 0 : working * 1000;
    return formatDurationHours(workingMs) + QStringLiteral(" (")
        + formatDuration(registered.msecsTo(completed)) + QStringLiteral(")");
}

QVariant TrmTaskTableViewModel::displayValue(const TaskValueRow& row, int column) const
{
    switch (column) {
    case 0:
        return row.value(ValueId).toInt();
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return timeText(row, column);
    case 6:
        // Checked before the cached text is looked at: the text depends on the row alone, but the
        // right to see it depends on the current user.
        if (!(generalRights() & InternalUserRight))
            return QVariant();
        return timeText(row, column);
    case 7:
        return nameIn(m_taskTypes, row.value(ValueType).toInt());
    case 8:
        return nameIn(m_taskStates, row.value(ValueState).toInt());
    case 9:
        return nameIn(m_users, row.value(ValueCreator).toInt());
    case 10:
        return nameIn(m_users, row.value(ValueExecutor).toInt());
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
        return terminalValue(row, column);
    case 12: {
        StaticTableModel* set = tables();
        // Two lookups: the row holds the id of a liability, whose type id then leads to the name
        // shown.
        const LiabilityTableRow* liability = set ? rowIn(set->liabilityTableModel, row.value(ValueLiability).toInt())
                                                 : nullptr;
        return liability ? nameIn(set->liabilityTypeTableModel, liability->typeId) : QVariant();
    }
    case 19:
        return row.value(ValueDescription);
    case 20:
        return row.value(ValueWorks);
    case 21:
        return row.value(ValueParts);
    case 22:
        return nameIn(m_projects, row.value(ValueProject).toInt());
    default:
        return QVariant();
    }
}

QVariant TrmTaskTableViewModel::timeText(const TaskValueRow& row, int column) const
{
    if (const QVariant* cached = row.cachedTimeText(column))
        return *cached;
    QVariant text;
    switch (column) {
    case 1:
        // Falls back on the assignment date when the registration date is missing.
        text = dateCell(row.value(ValueRegistered).toDateTime().isValid() ? row.value(ValueRegistered)
                                                                           : row.value(ValueAssigned));
        break;
    case 2:
        // Takes the first valid date in this order, so a request that was never changed shows its
        // registration date, and failing that its assignment date.
        for (int k : {ValueChanged, ValueRegistered, ValueAssigned}) {
            if (row.value(k).toDateTime().isValid()) {
                text = dateCell(row.value(k));
                break;
            }
        }
        break;
    case 3:
        text = dateCell(row.value(ValueAssigned));
        break;
    case 4: {
        const QDateTime registered = row.value(ValueRegistered).toDateTime();
        const QDateTime assigned = row.value(ValueAssigned).toDateTime();
        if (registered.isValid() && assigned.isValid())
            text = formatDuration(registered.msecsTo(assigned));
        break;
    }
    case 5:
        text = dateCell(row.value(ValueCompleted));
        break;
    case 6: {
        const QString working = workingTimeText(row);
        if (!working.isEmpty())
            text = working;
        break;
    }
    default:
        break;
    }
    // An empty result is cached as well, so a row without dates is not worked out again at each
    // repaint.
    row.cacheTimeText(column, text);
    return text;
}

// Packs the column and a direction flag into one byte. The old byte moves to m_prevSort only when
// the column changes: after column 3, then 8, then 8 the other way round, m_prevSort still holds
// column 3. A column out of range, such as -1, keeps the sort but still reloads.
void TrmTaskTableViewModel::sort(int column, Qt::SortOrder order)
{
    if (column >= 0 && column <= TaskTableVD::SortColumnMask) {
        if (column != (m_sort & TaskTableVD::SortColumnMask))
            m_prevSort = m_sort;
        quint8 byte = quint8(column);
        if (order == Qt::AscendingOrder)
            byte |= TaskTableVD::SortAscending;
        else if (order == Qt::DescendingOrder)
            byte |= TaskTableVD::SortDescending;
        m_sort = byte;
    }
    scheduleReload();
}

void TrmTaskTableViewModel::setPageSize(int n)
{
    // 0 becomes 1 and 200 becomes 60. The new size counts from the next request; a page already
    // out is checked against the size kept in m_asked.
    m_pageSize = qBound(1, n, MaxPageSize);
}

void TrmTaskTableViewModel::setFilters(const TaskRequestFilter& filter)
{
    m_filter = filter;
    scheduleReload();
}

// Sets the row count to 0 without telling the views, so each caller owes them a model reset:
// resetToEmpty wraps this call in one, scheduleReload leaves it to the timer. A request still out
// keeps its timer, which holds back the new load until that request is answered or times out.
void TrmTaskTableViewModel::forgetLoad()
{
    m_attempts.restart();
    m_gaveUp = false;
    m_probe.stop();
    m_total = -1;
    m_loaded = 0;
    ++m_generation;
}

void TrmTaskTableViewModel::scheduleReload()
{
    forgetLoad();
    if (m_reloadTimer)
        killTimer(m_reloadTimer);
    // Each call starts the wait again, so a filter and a sort changed in quick succession lead to
    // one request.
    m_reloadTimer = startTimer(ReloadDelayMs);
}

void TrmTaskTableViewModel::resetToEmpty()
{
    beginResetModel();
    // A request of the load before counts as the new load's first.
    forgetLoad();
    endResetModel();
}

void TrmTaskTableViewModel::fetchFirstPage()
{
    // Not left to the view: a list on a hidden tab (the main window's, the
    // terminal card's) would otherwise show no count until it is opened.
    // A view that is shown asks as well; the request under way answers both.
    if (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

// Empties the request list too, not just the filter ids, so the first page has to be asked for
// again afterwards, by the view or through fetchFirstPage.
void TrmTaskTableViewModel::reqFilterList()
{
    resetToEmpty();
    m_filterListsLoad->start();
}

void TrmTaskTableViewModel::killRequestTimer()
{
    if (m_requestTimer) {
        killTimer(m_requestTimer);
        // Zero is the mark for no request out that fetchMore, the probe and m_pushReloads test, so
        // it has to go together with the killed timer.
        m_requestTimer = 0;
    }
}

void TrmTaskTableViewModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_reloadTimer) {
        killTimer(m_reloadTimer);
        // Cleared before the reset, since canFetchMore refuses while it is set and a view may ask
        // for rows as soon as the reset ends.
        m_reloadTimer = 0;
        beginResetModel();
        endResetModel();
        fetchFirstPage();
        // Told after fetchFirstPage, so that a waiting notice finds the new request already out
        // and does not send a second one.
        m_pushReloads.idle();
        return;
    }
    if (event->timerId() == m_requestTimer) {
        pageNotAnswered();
        m_pushReloads.idle();
        return;
    }
    QAbstractTableModel::timerEvent(event);
}

void TrmTaskTableViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf) {
        recvReply();
    } else if (event->model == m_appState) {
        if (appState() == APPSTATE_LOGIN_SUCCESS) {
            // A page asked for on the previous connection never comes.
            killRequestTimer();
            // From here recvPage ignores a reply to the old request, even one with the right
            // cookie.
            m_asked.valid = false;
            reqFilterList();
            fetchFirstPage();
        }
    } else if (event->model == m_userId) {
        // The executor colour and the working-time column follow the user.
        beginResetModel();
        m_columnCount = ColumnCount;
        endResetModel();
    }
}

void TrmTaskTableViewModel::recvReply()
{
    MoxFixedBufModel* model = m_rxBuf.typed();
    if (!model)
        return;
    MoxFixedBuf* buf = &model->buffer();
    CommMsgHeader::MsgId command = 0;
    // The receive buffer carries other messages too; those that are not for the task list end
    // here.
    if (!TaskTableCvdh::isTaskMessage(buf, &command))
        return;
    RxCommMsg in(buf);
    switch (command) {
    case TaskTableCvdh::ResList:
        recvPage(in, TaskTableVD::RowLayout::A);
        // Comes after recvPage, which has by then ended the request or sent another, so the busy
        // test sees the true state.
        m_pushReloads.idle();
        break;
    case TaskTableCvdh::ResNextPage:
        recvPage(in, TaskTableVD::RowLayout::B);
        m_pushReloads.idle();
        break;
    case TaskTableCvdh::PushChanged:
        m_pushReloads.changed();
        break;
    case TaskTableCvdh::ResFilterLists:
        recvFilterLists(in);
        break;
    default:
        break;
    }
}

void TrmTaskTableViewModel::recvPage(MoxIStream& in, TaskTableVD::RowLayout layout)
{
    TaskTableVD::ResListHeader head;
    // The cookie tells this model's pages from those of other lists that read the same buffer. A
    // page nobody waits for is dropped as well.
    if (!head.readFrom(in) || head.cookie != m_cookie || !m_asked.valid)
        return;

    // A page asked for at generation 4 is dropped once a new filter has made it 5. If the reload
    // timer is still waiting, fetchFirstPage does nothing and the timer asks instead.
    if (m_asked.generation != m_generation) {
        // The answer to a request of an earlier load: its rows belong to
        // another filter or sort. The new load could not ask while it was
        // out, so the view is told to ask now.
        m_asked.valid = false;
        killRequestTimer();
        if (m_loaded == 0) {
            beginResetModel();
            endResetModel();
            fetchFirstPage();
        }
        return;
    }
    // Only the page that was asked for, at most as long as asked, with a
    // total that can be told; anything else is asked for again.
    if (head.offset != m_asked.offset || head.count < 0 || head.count > m_asked.pageSize
        || (head.error == 0 && head.total < 0)) {
        // Uses up one attempt, so a run of misfit replies ends in NoAnswer like a run of timeouts.
        pageNotAnswered();
        return;
    }

    m_asked.valid = false;
    m_gaveUp = false;
    m_probe.stop();
    killRequestTimer();
    // Copied because the flag is cleared at once, while the reset opened below has to be closed
    // after the rows are read.
    const bool replacesRows = m_asked.replacesRows;
    m_asked.replacesRows = false;
    if (head.error != 0) {
        // Said, and asked again now and then: a refusal may be passing.
        m_refusal = head.error;
        m_gaveUp = true;
        m_probe.start();
        emit stateChaged(Refused);
        return;
    }
    m_refusal = 0;

    const qint64 offset = head.offset;
    // Added in 64 bits, so an offset near the top of the int range cannot wrap round before the
    // check.
    const qint64 end = offset + head.count;
    if (offset < 0 || end > std::numeric_limits<int>::max())
        return;
    // The rows held stay on show until those of the notice's reload are in.
    if (replacesRows)
        beginResetModel();
    // The reply's own figure is held between 0 and what the layout defines, so a wrong one cannot
    // blow up the rows.
    const int valuesPerRow = int(qBound<qint64>(0, head.valuesPerRow, TaskTableVD::layoutValueCount(layout)));
    if (m_rows.size() < size_t(end))
        m_rows.resize(size_t(end));

    // One past the last row read in full. If the page from 50 breaks off in row 72, this stays 72:
    // rows 0 to 71 are shown, the half-read one is not, and the next request starts at 72.
    qint64 read = offset;
    bool truncated = false;
    for (qint64 i = offset; i < end; ++i) {
        std::unique_ptr<TaskValueRow>& slot = m_rows[size_t(i)];
        if (!slot)
            slot.reset(new TaskValueRow(valuesPerRow));
        else
            slot->reset(valuesPerRow);
        if (!TaskTableVD::readRowValues(in, layout, slot->values())) {
            truncated = true;
            break;
        }
        read = i + 1;
    }

    // The count told never contradicts the rows shown: the title reads it
    // as the rows are inserted.
    m_total = shownTotal(head.total, int(read));
    if (replacesRows) {
        // With 120 rows held and a page of 50, the list shrinks to 50 here and the view fetches
        // the rest as it needs it.
        m_loaded = int(read);
        endResetModel();
    } else if (read > m_loaded) {
        // The last index is inclusive: a second page of 50 is announced as 50 to 99. m_loaded may
        // change only between the begin and end calls.
        beginInsertRows(QModelIndex(), m_loaded, int(read) - 1);
        m_loaded = int(read);
        endInsertRows();
    } else {
        // A page that brought no new rows must skip beginInsertRows, which does not accept an
        // empty range.
        m_loaded = int(read);
    }
    if (!truncated)
        emit stateChaged(PageStored);
}

void TrmTaskTableViewModel::recvFilterLists(MoxIStream& in)
{
    TaskTableVD::readFilterLists(in, m_present);
    // Reported after the lists are filled, so that whoever reacts to it finds the new ids.
    m_filterListsLoad->answered();
}
