#ifndef ISSUECALENDARVIEWMODEL_H
#define ISSUECALENDARVIEWMODEL_H

#include "CalendarTable.h"
#include "PagedViewModel.h"

#include <QStringList>

// The executors' calendar: one row per executor with the issues planned
// for them, loaded page by page from the calendar device. The first column
// carries the name; the view reads the planned issues through issuesAt().
class IssueCalendarViewModel : public PagedViewModel
{
    Q_OBJECT

public:
    using State = PagedViewModel::State;

    static constexpr int ColumnCount = 2;
    static constexpr int DefaultPageSize = 1024;

    explicit IssueCalendarViewModel(QObject* parent = nullptr);
    ~IssueCalendarViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Empty values for an invalid index.
    int executorIdAt(const QModelIndex& index) const;
    QString executorNameAt(const QModelIndex& index) const;
    quint8 executorFlagAt(const QModelIndex& index) const;
    QList<CalendarTableRow::Issue> issuesAt(const QModelIndex& index) const;
    CalendarTableRow* rowAt(const QModelIndex& index) const;

    const CalendarTableVD::Filters& filters() const { return m_filters; }
    const CalendarTableVD::ResListHeader& lastHeader() const { return m_lastHeader; }

    using PagedViewModel::resetView;
    using PagedViewModel::stopRequestTimer;

signals:
    void signal_changeRow(int row);
    void signal_changeFocusRow(const QModelIndex& index);
    void signal_changeFocusRow(const QModelIndex& index, const QModelIndex& previous);

public slots:
    // Always reloads, also with the filters unchanged.
    void setFilters(CalendarTableVD::Filters filters);
    void saveFocusItem(const QModelIndex& index);
    void saveFocusItem(const QModelIndex& index, const QModelIndex& previous);

protected:
    bool sendPageRequest(qint32 cookie, int offset, int pageSize) override;
    bool readPageHeader(RxCommMsg& body, PageHeader& header) override;
    void pageAccepted() override;
    int readPageRows(RxCommMsg& body, int offset, int count) override;

private:
    QStringList m_headers;
    PagedRows<CalendarTableRow> m_rows;
    CalendarTableVD::Filters m_filters;
    CalendarTableVD::ResListHeader m_replyHeader;
    CalendarTableVD::ResListHeader m_lastHeader;
};

#endif // ISSUECALENDARVIEWMODEL_H
