/*
 * Keeps the issue records of the list tab and fills in the issue-specific steps of the paged
 * loading in PagedViewModel. A changed sort or filter set schedules a reload; the next page
 * request carries the current sort word and filters, and the reply is read into m_rows. A separate
 * request, run by a ListLoad, brings the ids the filter popups offer and is answered through
 * readOtherReply. A successful login starts both again.
 */
#include "IssueListViewModel.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "IssueRowLooks.h"
#include "IssueTableCvdh.h"
#include "IssueVocabulary.h"
#include "ListLoad.h"
#include "RootModel.h"

IssueListViewModel::IssueListViewModel(QObject* parent)
    : PagedViewModel(parent, 25, 10, 15, ColumnCount, DefaultPageSize, DefaultSortWord)
    , m_filterListsLoad(new ListLoad([] { return IssueTableCvdh::sendReqFilterLists(); }, this))
{
    m_filterListsLoad->setProbing(true);
    IssueRowLooks::issueRowMetaType();
    // Eleven names for twelve columns: the last header is its number.
    m_columnNames = QStringList{tr("#"),       tr("Созданно"), tr("Обновлено"), tr("Выполнить до"),
                                tr("Выполнено"), tr("Доступ"),  tr("Статус"),    tr("Проритет"),
                                tr("Создал"),   tr("Исполнитель"), tr("Задача")};
    // The offered states are a fixed list set once here; readOtherReply replaces the other three
    // id lists but not this one.
    m_defaultStateIds = defaultIssueStates;
    reqFilterList();
}

IssueListViewModel::~IssueListViewModel() = default;

IssueTableRow* IssueListViewModel::rowAt(int row) const
{
    return row >= 0 && row < loaded() ? m_rows.at(row) : nullptr;
}

QVariant IssueListViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    IssueTableRow* row = rowAt(index.row());
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The record goes out as a pointer, not a copy, so a reader sees what markRead has changed
        // in it.
        return QVariant::fromValue(row);
    case Qt::FontRole:
        if (row->isReadBy(currentUserId()))
            return QVariant();
        return IssueRowLooks::unreadFont();
    case Qt::BackgroundRole:
        return IssueRowLooks::stateBackground(row->state);
    case Qt::ForegroundRole:
        if (index.column() == 10 && row->executorId == currentUserId())
            return QColor(Qt::blue);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant IssueListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columnNames.size())
        return m_columnNames.at(section);
    // With eleven names, section 10 still gets its name and section 11 shows "12". Vertical
    // headers number the rows from 1 in the same way.
    return QString::number(section + 1);
}

void IssueListViewModel::sort(int column, Qt::SortOrder order)
{
    if (applySort(column, order))
        scheduleReload();
}

void IssueListViewModel::markRead(int row)
{
    // Nothing is emitted after the change, so the caller has to repaint the row itself, as
    // IssueListWidget::openIssueAt does.
    if (IssueTableRow* issue = rowAt(row))
        issue->markReadBy(currentUserId());
}

void IssueListViewModel::setFilters(const IssueTableVD::Filters& filters)
{
    m_filters.projects = filters.projects;
    m_filters.states = filters.states;
    m_filters.creators = filters.creators;
    m_filters.executors = filters.executors;
    m_filters.searchInComments = filters.searchInComments;
    m_filters.searchText = filters.searchText;
    scheduleReload();
}

void IssueListViewModel::reqFilterList()
{
    restart();
    m_filterListsLoad->start();
}

bool IssueListViewModel::sendPageRequest(qint32 cookie, int offset, int pageSize)
{
    return IssueTableCvdh::sendReqList(cookie, offset, pageSize, sortWord(), m_filters);
}

bool IssueListViewModel::readPageHeader(RxCommMsg& body, PageHeader& header)
{
    IssueTableVD::ResListHeader list;
    return readListHeader(body, list, header);
}

int IssueListViewModel::readPageRows(RxCommMsg& body, int offset, int count)
{
    return m_rows.read(body, offset, count);
}

void IssueListViewModel::readOtherReply(RxCommMsg& body)
{
    // Message 17 carries the filter ids. They are stored before answered() is called, so whatever
    // reacts to the finished load already finds the new lists.
    if (body.msgId() != 17)
        return;
    IssueTableVD::FilterLists lists;
    IssueTableVD::readFilterLists(body, lists);
    m_presentProjectIds = lists.projects;
    m_presentCreatorIds = lists.creators;
    m_presentExecutorIds = lists.executors;
    m_filterListsLoad->answered();
}

void IssueListViewModel::appStateChanged(int state)
{
    if (state == APPSTATE_LOGIN_SUCCESS)
        reqFilterList();
}
