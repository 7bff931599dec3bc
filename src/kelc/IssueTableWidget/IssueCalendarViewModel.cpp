/*
 * Feeds executor rows to Qt's item views from replies that arrive page by page. The overrides at
 * the end serve the paging base class: one sends a request with the current filters, the others
 * read the reply's header and rows into m_replyHeader and m_rows. The accessors and data() all
 * reach a row through rowAt(), so its null result is the one place where an unusable index turns
 * into an empty value.
 */
#include "IssueCalendarViewModel.h"

#include "CalendarTableCvdh.h"
#include "CommTcpSocket.h"
#include "ShownText.h"

#include <QDebug>
#include <QLoggingCategory>

// Traces for a developer; QT_LOGGING_RULES="kelc.pages.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcPages, "kelc.pages", QtInfoMsg)
} // namespace

IssueCalendarViewModel::IssueCalendarViewModel(QObject* parent)
    : PagedViewModel(parent, 33, 2, 5, ColumnCount, DefaultPageSize, 0)
{
    m_headers = QStringList{tr("Исполнитель"), tr("График")};
}

IssueCalendarViewModel::~IssueCalendarViewModel() = default;

QModelIndex IssueCalendarViewModel::index(int row, int column, const QModelIndex& parent) const
{
    // Bounded by loaded(), so m_rows.at() is not reached with a row past that count: with 1024
    // loaded, row 1023 gets an index and row 1024 an invalid one.
    if (parent.isValid() || row < 0 || row >= loaded() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

CalendarTableRow* IssueCalendarViewModel::rowAt(const QModelIndex& index) const
{
    // An index can outlive the rows it was made for, so its row is checked against loaded() again.
    // An index of another model, such as a proxy's, gives null too and must be mapped to this
    // model first.
    if (!index.isValid() || index.model() != this || index.row() >= loaded())
        return nullptr;
    return m_rows.at(index.row());
}

int IssueCalendarViewModel::executorIdAt(const QModelIndex& index) const
{
    const CalendarTableRow* row = rowAt(index);
    return row ? row->executorId : 0;
}

QString IssueCalendarViewModel::executorNameAt(const QModelIndex& index) const
{
    const CalendarTableRow* row = rowAt(index);
    return row ? ShownText::bounded(row->executorName) : QString();
}

quint8 IssueCalendarViewModel::executorFlagAt(const QModelIndex& index) const
{
    const CalendarTableRow* row = rowAt(index);
    return row ? row->executorFlag : 0;
}

QList<CalendarTableRow::Issue> IssueCalendarViewModel::issuesAt(const QModelIndex& index) const
{
    const CalendarTableRow* row = rowAt(index);
    // Returned by value: QList shares its data until one side changes it, so the copy is cheap and
    // the caller's list stays valid after the row is gone.
    return row ? row->issues : QList<CalendarTableRow::Issue>();
}

QVariant IssueCalendarViewModel::data(const QModelIndex& index, int role) const
{
    const CalendarTableRow* row = rowAt(index);
    if (!row)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The row keeps the whole name; a view lays out a bounded one.
        if (index.column() == 0)
            return ShownText::bounded(row->executorName);
        if (index.column() == 1)
            return QString();
        qWarning("data: invalid display value column %d", index.column());
        return QVariant();
    }
    if (role == Qt::UserRole) {
        if (index.column() == 0)
            return row->executorId;
        if (index.column() == 1)
            return QString();
        qWarning("data: invalid user value column %d", index.column());
        return QVariant();
    }
    return QVariant();
}

QVariant IssueCalendarViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    // Vertical headers count from one, so section 0 shows "1"; a horizontal section outside
    // m_headers gets its number as well.
    return QStringLiteral("%1").arg(section + 1);
}

void IssueCalendarViewModel::setFilters(CalendarTableVD::Filters filters)
{
    if (m_filters.projects != filters.projects)
        m_filters.projects = filters.projects;
    if (m_filters.executors != filters.executors)
        m_filters.executors = filters.executors;
    scheduleReload();
}

void IssueCalendarViewModel::saveFocusItem(const QModelIndex& index)
{
    Q_UNUSED(index)
}

void IssueCalendarViewModel::saveFocusItem(const QModelIndex& index, const QModelIndex& previous)
{
    Q_UNUSED(index)
    Q_UNUSED(previous)
}

bool IssueCalendarViewModel::sendPageRequest(qint32 cookie, int offset, int pageSize)
{
    CalendarTableVD::ReqListHeader header;
    header.cookie = cookie;
    header.offset = offset;
    header.pageSize = pageSize;
    // The filters are read at the moment of sending, so a change made between two pages already
    // applies to the next request.
    return CalendarTableCvdh::sendReqList(header, m_filters);
}

bool IssueCalendarViewModel::readPageHeader(RxCommMsg& body, PageHeader& header)
{
    // Parsed into a member because pageAccepted() gets no arguments. Until that call m_lastHeader
    // keeps the previously accepted header.
    return readListHeader(body, m_replyHeader, header);
}

void IssueCalendarViewModel::pageAccepted()
{
    m_lastHeader = m_replyHeader;
}

int IssueCalendarViewModel::readPageRows(RxCommMsg& body, int offset, int count)
{
    const int read = m_rows.read(body, offset, count);
    // A short read is only traced here; the caller learns of it from the returned count.
    if (read < count)
        qCDebug(lcPages) << "Calendar tableRow->readDataFrom(rxMsg) == false: ";
    return read;
}
