/*
 * Serves the issues as a table of text cells, from records that PagedViewModel loads page by page.
 * A page reply is read in steps: its header goes to m_replyHeader, pageAccepted copies that to
 * m_lastHeader, the rows go to m_rows, and pageReplyRead announces the row to focus again. Sorting
 * and filtering are left to the server, which gets the sort word and the filters with each page
 * request. The filter ids come by a separate request, first sent a short while after construction
 * and again after login.
 */
#include "IssueTableViewModel.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "IssueRowLooks.h"
#include "IssueTableCvdh.h"
#include "IssueVocabulary.h"
#include "ListLoad.h"
#include "RootModel.h"
#include "ShownText.h"
#include "ShellHelpers.h"

#include <QTimer>

IssueTableViewModel::IssueTableViewModel(QObject* parent)
    : PagedViewModel(parent, 25, 10, 15, ColumnCount, DefaultPageSize, DefaultSortWord)
    , m_filterListsLoad(new ListLoad([] { return IssueTableCvdh::sendReqFilterLists(); }, this))
{
    m_filterListsLoad->setProbing(true);
    m_headers = QStringList{tr("#"),           tr("Очерёдность"), tr("Создано"),   tr("Обновлено"),
                            tr("Начало"),      tr("Оценка времени, ч"), tr("Выполнить до"), tr("Выполнено"),
                            tr("Проект"),      tr("Доступ"),      tr("Статус"),    tr("Проритет"),
                            tr("Создал"),      tr("Исполнитель"), tr("Задача")};
    resetView();
    // With the model as the timer's context, the call is dropped if the model is destroyed before
    // the delay ends.
    QTimer::singleShot(FilterListDelay, this, &IssueTableViewModel::refreshFilterLists);
}

IssueTableViewModel::~IssueTableViewModel() = default;

QModelIndex IssueTableViewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= loaded() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    // The index also carries the record's pointer, but rowOf looks the record up by row number, so
    // an old index does not lead data() to a record that is gone.
    return createIndex(row, column, m_rows.at(row));
}

IssueTableRow* IssueTableViewModel::rowAt(int row) const
{
    return row >= 0 && row < loaded() ? m_rows.at(row) : nullptr;
}

IssueTableRow* IssueTableViewModel::rowOf(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, gives null instead of the record that happens to
    // have the same row number.
    return index.isValid() && index.model() == this ? rowAt(index.row()) : nullptr;
}

QString IssueTableViewModel::estimateText(qint32 seconds)
{
    // Widened before qAbs, since the lowest qint32 has no positive counterpart. Leftover seconds
    // are dropped: 5430 seconds are 90 minutes and show as "1:30", and -300 shows as "-0:05".
    const qint64 minutes = qAbs(qint64(seconds)) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString IssueTableViewModel::shownText(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return ShownText::bounded(text);
    QString shown = text;
    shown.remove(QLatin1Char('\\'));
    return ShownText::bounded(shown);
}

QString IssueTableViewModel::displayText(const IssueTableRow& row, int column) const
{
    const auto dateText = [](const QDateTime& t, bool compact) {
        if (!t.isValid())
            return QString();
        return compact ? compactDateTimeText(t) : shortDateText(t);
    };
    QString name;
    switch (column) {
    case 0:
        return QString::number(row.id);
    case 1:
        // Twenty significant digits are enough to tell any two doubles apart, and the 'g' format
        // drops trailing zeros, so 1.5 stays "1.5".
        return QString::number(row.order, 'g', 20);
    case 2:
        return dateText(row.created, true);
    case 3:
        return dateText(row.updated, true);
    case 4:
        return dateText(row.start, false);
    case 5:
        return estimateText(row.estimate);
    case 6:
        return dateText(row.deadline, false);
    case 7:
        return dateText(row.done, true);
    case 8:
        return shownText(row.projectName);
    case 9:
        return row.access != 0 ? tr("Приватная") : tr("Публичная");
    case 10:
        // The result can be ignored: when the id is not in the table, name stays empty and so does
        // the cell. The user columns below work the same way.
        IssueRowLooks::stateName(row.state, name);
        return name;
    case 11:
        return issuePriorityName(row.priority);
    case 12:
        IssueRowLooks::userName(row.creatorId, name);
        return name;
    case 13:
        IssueRowLooks::userName(row.executorId, name);
        return name;
    case 14:
        return shownText(row.subject);
    default:
        return QString();
    }
}

QVariant IssueTableViewModel::data(const QModelIndex& index, int role) const
{
    const IssueTableRow* row = rowOf(index);
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Bounded once more here because the state and user names do not pass through shownText.
        return ShownText::bounded(displayText(*row, index.column()));
    case Qt::BackgroundRole:
        // The focused issue's colour takes the place of its state colour.
        if (row->id == m_focusIssueId)
            return QColor(QStringLiteral("#98DD98"));
        return IssueRowLooks::stateBackground(row->state);
    case Qt::ForegroundRole: {
        const int me = currentUserId();
        // Marks the user's own name: column 12 is the creator and column 13 the executor, so the
        // numbers must follow the order of m_headers.
        if ((index.column() == 12 && row->creatorId == me) || (index.column() == 13 && row->executorId == me))
            return QColor(Qt::blue);
        return QVariant();
    }
    case Qt::FontRole:
        if (row->isReadBy(currentUserId()))
            return QVariant();
        return IssueRowLooks::unreadFont();
    default:
        return QVariant();
    }
}

QVariant IssueTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QString::number(section + 1);
}

void IssueTableViewModel::sort(int column, Qt::SortOrder order)
{
    // Reloads whatever applySort returns, unlike IssueListViewModel, which reloads only when it
    // returns true.
    applySort(column, order);
    scheduleReload();
}

void IssueTableViewModel::markRead(int row)
{
    if (IssueTableRow* issue = rowAt(row))
        issue->markReadBy(currentUserId());
}

void IssueTableViewModel::setFilters(const IssueTableVD::Filters& filters)
{
    m_filters = filters;
    scheduleReload();
}

void IssueTableViewModel::saveFocusItem(const QModelIndex& index, const QModelIndex& previous)
{
    // The previous row is preferred, and row 0 is not remembered. Moving from row 7 to row 3 saves
    // 7, moving from row 0 to row 3 saves 3, and with both at 0 the earlier value stays.
    if (previous.isValid() && previous.row() != 0)
        m_savedFocusRow = previous.row();
    else if (index.isValid() && index.row() != 0)
        m_savedFocusRow = index.row();
}

void IssueTableViewModel::reqFilterList()
{
    restart();
    m_filterListsLoad->start();
}

void IssueTableViewModel::refreshFilterLists()
{
    // The first page has often come by now, on a slow server while pushes
    // keep asking again: it stays on show, and the tab's count with it.
    refreshRows();
    // Sent directly and not through m_filterListsLoad, so this call does not start its retries;
    // the reply still ends in readOtherReply.
    IssueTableCvdh::sendReqFilterLists();
}

bool IssueTableViewModel::sendPageRequest(qint32 cookie, int offset, int pageSize)
{
    return IssueTableCvdh::sendReqList(cookie, offset, pageSize, sortWord(), m_filters);
}

bool IssueTableViewModel::readPageHeader(RxCommMsg& body, PageHeader& header)
{
    // The header waits in m_replyHeader, so a reply that is not accepted leaves m_lastHeader as it
    // was.
    return readListHeader(body, m_replyHeader, header);
}

void IssueTableViewModel::pageAccepted()
{
    // Only the own filter's counts: other models share the device.
    m_lastHeader = m_replyHeader;
}

int IssueTableViewModel::readPageRows(RxCommMsg& body, int offset, int count)
{
    return m_rows.read(body, offset, count);
}

void IssueTableViewModel::readOtherReply(RxCommMsg& body)
{
    if (body.msgId() != 17)
        return;
    IssueTableVD::readFilterLists(body, m_filterLists);
    m_filterListsLoad->answered();
}

void IssueTableViewModel::pageReplyRead()
{
    // The saved row is not cleared, so the signal goes out again after later replies. If that row
    // is not loaded, index() gives an invalid index, which the receiver has to expect.
    if (m_savedFocusRow >= 0)
        emit signal_changeFocusRow(index(m_savedFocusRow, 0));
}

void IssueTableViewModel::appStateChanged(int state)
{
    // After a login the rows are started over through restart(), where refreshFilterLists keeps
    // them on show.
    if (state == APPSTATE_LOGIN_SUCCESS)
        reqFilterList();
}
