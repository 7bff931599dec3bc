#ifndef ISSUETABLEVIEWMODEL_H
#define ISSUETABLEVIEWMODEL_H

#include "IssueTable.h"
#include "PagedViewModel.h"

#include <QStringList>

class ListLoad;

// The issues of the issues tab: fifteen columns, loaded page by page from
// the issue device with the tab's filter and the column sort of the view.
class IssueTableViewModel : public PagedViewModel
{
    Q_OBJECT

public:
    using State = PagedViewModel::State;

    static constexpr int ColumnCount = 15;
    static constexpr int DefaultPageSize = 50;
    static constexpr quint16 DefaultSortWord = 0x0040;
    static constexpr int FilterListDelay = 4000;
    static constexpr int EstimateColumn = 5;

    explicit IssueTableViewModel(QObject* parent = nullptr);
    ~IssueTableViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The record behind a valid index; null otherwise.
    IssueTableRow* rowOf(const QModelIndex& index) const;
    IssueTableRow* rowAt(int row) const;

    // Marks the issue of the row read by the current user, locally.
    void markRead(int row);

    // The issue the tab has opened; -1 for none.
    int focusIssueId() const { return m_focusIssueId; }
    void setFocusIssueId(int id) { m_focusIssueId = id; }
    int savedFocusRow() const { return m_savedFocusRow; }

    const IssueTableVD::Filters& filters() const { return m_filters; }

    // Header of the newest list reply, for the counts of the quick filters.
    const IssueTableVD::ResListHeader& lastHeader() const { return m_lastHeader; }
    int myIssuesCount() const { return m_lastHeader.myIssuesCount; }
    int toMeUnreadCount() const { return m_lastHeader.toMeUnreadCount; }
    int toMeCount() const { return m_lastHeader.toMeCount; }

    const IssueTableVD::FilterLists& filterLists() const { return m_filterLists; }
    // The request of those lists: three tries, then NoAnswer and a probe
    // now and then, so that they come by themselves after an outage.
    ListLoad* filterListsLoad() const { return m_filterListsLoad; }

    // "h:mm" of an estimate in seconds.
    static QString estimateText(qint32 seconds);
    // The subject or project name as the lists show it: without backslashes.
    static QString shownText(const QString& text);

signals:
    void signal_changeFocusRow(const QModelIndex& index);
    void signal_changeRow(int row);

public slots:
    void setFilters(const IssueTableVD::Filters& filters);
    // A row of 0 is never saved: the tab shows the first row anyway.
    void saveFocusItem(const QModelIndex& index, const QModelIndex& previous = QModelIndex());
    // Empties the model (a new login) and asks for the filter lists.
    void reqFilterList();

protected:
    bool sendPageRequest(qint32 cookie, int offset, int pageSize) override;
    bool readPageHeader(RxCommMsg& body, PageHeader& header) override;
    void pageAccepted() override;
    int readPageRows(RxCommMsg& body, int offset, int count) override;
    void readOtherReply(RxCommMsg& body) override;
    void pageReplyRead() override;
    void appStateChanged(int state) override;

private:
    QString displayText(const IssueTableRow& row, int column) const;
    // A while after the model is built: the filter lists, and the rows
    // asked again in place.
    void refreshFilterLists();

    QStringList m_headers;
    PagedRows<IssueTableRow> m_rows;
    IssueTableVD::Filters m_filters;
    IssueTableVD::ResListHeader m_replyHeader;
    IssueTableVD::ResListHeader m_lastHeader;
    IssueTableVD::FilterLists m_filterLists;
    int m_savedFocusRow = 0;
    int m_focusIssueId = -1;
    ListLoad* m_filterListsLoad;
};

#endif // ISSUETABLEVIEWMODEL_H
