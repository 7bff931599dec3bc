#ifndef TRMTASKTABLEVIEWMODEL_H
#define TRMTASKTABLEVIEWMODEL_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "PageProbe.h"
#include "PagedViewModel.h"
#include "RequestCoalescer.h"
#include "TaskTableCvdh.h"
#include "TaskTableRow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

class IssueProjectTableModel;
class ListLoad;
class MoxFixedBufModel;
class StaticTableModel;
class TaskStateTableModel;
class TaskTypeTableModel;
class TrmTableModel;
class TrmTableRow;
class UserTableModel;

// One request of the list as the server sends it: the values of the row
// layout by index. Reads outside the row give a null value.
class TaskValueRow
{
public:
    explicit TaskValueRow(int size = 0) : m_values(qMax(0, size)) {}

    int size() const { return m_values.size(); }
    const QVariant& value(int index) const
    {
        return index >= 0 && index < m_values.size() ? m_values.at(index) : nullValue();
    }
    void setValue(int index, const QVariant& value)
    {
        if (index >= 0 && index < m_values.size())
            m_values[index] = value;
    }
    // Keeps the storage; every value becomes null.
    void reset(int size);
    QVector<QVariant>& values() { return m_values; }

    // Texts of the time columns, made once per row: they depend on the
    // row's values alone, and making them means local-time conversions.
    static constexpr int FirstTimeColumn = 1;
    static constexpr int TimeColumnCount = 6;
    const QVariant* cachedTimeText(int column) const;
    void cacheTimeText(int column, const QVariant& text) const;

private:
    static const QVariant& nullValue();

    QVector<QVariant> m_values;
    mutable std::array<QVariant, TimeColumnCount> m_timeTexts;
    mutable quint8 m_timeTextsMade = 0;
};

// The item model of every list of service requests. The server filters,
// sorts and counts; the model pages through the result as the view asks for
// rows (fetchMore), one request at a time, and shows 23 columns by looking
// the ids up in the replicated dictionaries. A page that is refused (its
// numbers do not fit the request) or not answered in time is asked for
// again, up to PageAttempts::Max requests, before the model says NoAnswer.
// A view then asks no more until the list is reset; fetchMore called
// directly asks anew, and the model itself asks once more every time as
// long as those requests took, so it comes back once the server answers
// again. A page refused with a result code is said (Refused) and probed
// the same way. A change notice (command 13) asks for the first page
// again through a RequestCoalescer: one request out, a few a second, the
// last notice always read; the rows and the count stay on show until that
// page replaces them.
class TrmTaskTableViewModel : public QAbstractTableModel, public MoxHandler
{
    Q_OBJECT
public:
    enum State {
        RequestSent = 0,
        // The server did not answer a page in time.
        NoAnswer = 1,
        PageStored = 2,
        // The server refused the page with a result code (refusal()).
        Refused = 3
    };
    Q_ENUM(State)

    // Values of layout B by meaning.
    enum Value {
        ValueId = 0,
        ValueChanged = 1,
        ValueRegistered = 2,
        ValueAssigned = 3,
        ValueCompleted = 4,
        ValueType = 5,
        ValueState = 6,
        ValueCreator = 7,
        ValueExecutor = 8,
        ValueLiability = 9,
        ValueTrm = 10,
        ValueProject = 11,
        ValueRights = 12,
        ValueDescription = 13,
        ValueWorks = 14,
        ValueNote = 15,
        ValueParts = 16
    };

    enum Role {
        DescriptionRole = Qt::UserRole + 2,
        RightsRole = Qt::UserRole + 3
    };

    static constexpr int ColumnCount = 23;
    static constexpr int MaxPageSize = 60;
    static constexpr int DefaultPageSize = 50;
    static constexpr int RequestTimeoutMs = 5000;
    static constexpr int ReloadDelayMs = 100;

    explicit TrmTaskTableViewModel(QObject* parent = nullptr);
    ~TrmTaskTableViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void changeModelEvent(MoxChangeModelEvent* event) override;

    void setPageSize(int n);
    int pageSize() const { return m_pageSize; }
    void setFilters(const TaskRequestFilter& filter);
    const TaskRequestFilter& filters() const { return m_filter; }
    void scheduleReload();
    void reqFilterList();

    int total() const { return m_total; }
    int loaded() const { return m_loaded; }
    quint8 sortByte() const { return m_sort; }
    quint8 prevSortByte() const { return m_prevSort; }
    qint32 cookie() const { return m_cookie; }
    // The result code of the last page refused; 0 when none was.
    qint32 refusal() const { return m_refusal; }
    bool isRequestPending() const { return m_requestTimer != 0; }
    // A notice waits to be read, or the first page it asked for is out.
    bool isPushReloadPending() const
    {
        return m_pushReloads.isPending() || (m_requestTimer != 0 && m_asked.replacesRows);
    }
    // Counts the loads started (every filter, sort or reload); tests tell
    // one reload from several by it.
    quint64 loadGeneration() const { return m_generation; }
    // The row's values; null outside the rows shown.
    const TaskValueRow* valueRow(int row) const;

    // The ids that occur in the requests the user can see (reply 15), for
    // the filter pop-ups of the list window.
    const QList<qint32>& presentOrgIds() const { return m_present[0]; }
    const QList<qint32>& presentRegionIds() const { return m_present[1]; }
    const QList<qint32>& presentCityIds() const { return m_present[2]; }
    const QList<qint32>& presentTrmTypeIds() const { return m_present[3]; }
    const QList<qint32>& presentLiabilityTypeIds() const { return m_present[4]; }
    const QList<qint32>& presentTaskStateIds() const { return m_present[5]; }
    const QList<qint32>& presentExecutorIds() const { return m_present[6]; }
    const QList<qint32>& presentTaskTypeIds() const { return m_present[7]; }
    const QList<qint32>& presentExtraIds() const { return m_present[8]; }
    // The request of those ids: three tries, then NoAnswer and a probe now
    // and then, so that the filter pop-ups fill by themselves after an outage.
    ListLoad* filterListsLoad() const { return m_filterListsLoad; }

    // Tests shorten the wait for a page.
    void setRequestTimeout(int ms) { m_requestTimeout = ms; }

signals:
    void stateChaged(TrmTaskTableViewModel::State state);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The page request that is out, or was last sent.
    struct AskedPage
    {
        bool valid = false;
        qint32 offset = 0;
        qint32 pageSize = 0;
        quint64 generation = 0;
        // The first page asked again on a notice: its rows replace those held.
        bool replacesRows = false;
    };

    void recvReply();
    void recvPage(MoxIStream& in, TaskTableVD::RowLayout layout);
    void recvFilterLists(MoxIStream& in);
    // Drops the rows shown and starts a new load: a page asked for before
    // is stale from now on.
    void resetToEmpty();
    // Forgets the load under way, its rows counted and its attempts: a
    // page of it that still comes is stale.
    void forgetLoad();
    // Asks for the first page of an empty list now.
    void fetchFirstPage();
    void killRequestTimer();
    // Sends the request for the page after the rows held (the first page
    // on a notice's reload).
    void askPage(bool replacesRows = false);
    void reloadForPush();
    // The page asked for was refused or not answered: asks again while
    // attempts are left, else says NoAnswer.
    void pageNotAnswered();

    QVariant displayValue(const TaskValueRow& row, int column) const;
    QVariant timeText(const TaskValueRow& row, int column) const;
    QString workingTimeText(const TaskValueRow& row) const;
    const TrmTableRow* terminalOf(const TaskValueRow& row) const;
    // The columns that show the request's terminal (11, 13 to 18): empty
    // while the terminal, or the dictionary a name comes from, is not in.
    QVariant terminalValue(const TaskValueRow& row, int column) const;
    StaticTableModel* tables() const;

    int m_columnCount = ColumnCount;
    int m_total = -1;
    int m_loaded = 0;
    int m_pageSize = DefaultPageSize;
    QStringList m_headers;
    std::vector<std::unique_ptr<TaskValueRow>> m_rows;
    MoxTModelPtr<TaskTypeTableModel> m_taskTypes;
    MoxTModelPtr<IssueProjectTableModel> m_projects;
    MoxTModelPtr<TaskStateTableModel> m_taskStates;
    MoxTModelPtr<UserTableModel> m_users;
    MoxTModelPtr<TrmTableModel> m_terminals;
    TaskTableVD::FilterLists m_present;
    int m_requestTimer = 0;
    int m_reloadTimer = 0;
    qint32 m_refusal = 0;
    TaskRequestFilter m_filter;
    quint8 m_sort = TaskTableVD::SortAscending;
    quint8 m_prevSort = 0;

    const qint32 m_cookie;
    quint64 m_generation = 0;
    AskedPage m_asked;
    PageAttempts m_attempts;
    // The page went unanswered PageAttempts::Max times: a view asks no
    // more until the list is reset or a page comes after all.
    bool m_gaveUp = false;
    int m_requestTimeout = RequestTimeoutMs;
    // After NoAnswer or a refusal: one more request now and then until a
    // page comes, so the list comes back by itself.
    PageProbe m_probe{[this] { return m_requestTimeout; },
                      [this] { return m_gaveUp && !m_requestTimer && !m_reloadTimer; },
                      [this] { askPage(m_asked.replacesRows); }};
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
    MoxModelPtr m_appState;
    MoxModelPtr m_userId;
    RequestCoalescer m_pushReloads;
    ListLoad* m_filterListsLoad;
};

#endif // TRMTASKTABLEVIEWMODEL_H
