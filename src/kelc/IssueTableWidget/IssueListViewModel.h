#ifndef ISSUELISTVIEWMODEL_H
#define ISSUELISTVIEWMODEL_H

#include "IssueTable.h"
#include "PagedViewModel.h"

#include <QStringList>

class ListLoad;

// The issues of the issue list tab, loaded page by page from the issue
// device. Every column hands out the whole record, which the card painter
// draws; the model also keeps the ids the tab's filter popups offer.
class IssueListViewModel : public PagedViewModel
{
    Q_OBJECT

public:
    using State = PagedViewModel::State;

    static constexpr int ColumnCount = 12;
    static constexpr int DefaultPageSize = 50;
    static constexpr quint16 DefaultSortWord = 0x0080;

    explicit IssueListViewModel(QObject* parent = nullptr);
    ~IssueListViewModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    IssueTableRow* rowAt(int row) const;
    // Marks the issue of the row read by the current user, locally.
    void markRead(int row);

    const IssueTableVD::Filters& filters() const { return m_filters; }
    void setFilters(const IssueTableVD::Filters& filters);
    void scheduleReset() { scheduleReload(); }
    // Empties the model and asks the server which ids the filters offer.
    void reqFilterList();
    void resetColumns() { resetView(); }

    const QList<int>& presentProjectIds() const { return m_presentProjectIds; }
    const QList<int>& defaultStateIds() const { return m_defaultStateIds; }
    const QList<int>& presentCreatorIds() const { return m_presentCreatorIds; }
    const QList<int>& presentExecutorIds() const { return m_presentExecutorIds; }
    // The request of the ids above: three tries, then NoAnswer and a probe
    // now and then, so that the filters fill by themselves after an outage.
    ListLoad* filterListsLoad() const { return m_filterListsLoad; }

protected:
    bool sendPageRequest(qint32 cookie, int offset, int pageSize) override;
    bool readPageHeader(RxCommMsg& body, PageHeader& header) override;
    int readPageRows(RxCommMsg& body, int offset, int count) override;
    void readOtherReply(RxCommMsg& body) override;
    void appStateChanged(int state) override;

private:
    QStringList m_columnNames;
    PagedRows<IssueTableRow> m_rows;
    QList<int> m_presentProjectIds;
    QList<int> m_defaultStateIds;
    QList<int> m_presentCreatorIds;
    QList<int> m_presentExecutorIds;
    IssueTableVD::Filters m_filters;
    ListLoad* m_filterListsLoad;
};

#endif // ISSUELISTVIEWMODEL_H
