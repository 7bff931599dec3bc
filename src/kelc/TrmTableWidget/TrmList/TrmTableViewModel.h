#ifndef TRMTABLEVIEWMODEL_H
#define TRMTABLEVIEWMODEL_H

#include "JsonHandler.h"
#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "NewLogin.h"
#include "PageProbe.h"
#include "TrmTable.h"

#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

class StaticTableModel;
class TrmListModel;

// What the terminal list asks for. The server applies the first project,
// the first organisation and the status; the list applies everything again
// locally, all organisations included.
struct TrmTableFilter
{
    // 128 and above: all terminals; 0 in service; 1 out of service.
    quint8 blockedFilter = 255;
    QList<int> orgs;
    QList<int> regions;
    QList<int> cities;
    QList<int> trmTypes;
    QList<int> liabilityTypes;
    QList<int> projects;
    QString serial;

    bool operator==(const TrmTableFilter& o) const
    {
        return blockedFilter == o.blockedFilter && orgs == o.orgs && regions == o.regions && cities == o.cities
            && trmTypes == o.trmTypes && liabilityTypes == o.liabilityTypes && projects == o.projects
            && serial == o.serial;
    }
};

// The terminals of the list window, loaded from the server page by page as
// JSON, narrowed by the local filters and sorted. Page replies carry no tag
// of their request; on the one connection they come back in the order the
// requests went out, so each reply goes to the model that has waited
// longest; a request unanswered past the time-out is taken for lost, so that
// a list recovers once the server answers again: after a load that gave up
// the list loads again now and then (PageProbe), without saying Loading
// again, until a load ends with its pages. One load runs at a time: a
// filter or a refresh asked for during a load is kept and loaded as soon
// as the running load ends.
class TrmTableViewModel : public QAbstractTableModel, public MoxHandler, public JsonHandler
{
    Q_OBJECT
public:
    // A dictionary column's sort keys: each terminal's rank in the
    // dictionary's order, below count.
    struct RankKeys
    {
        std::vector<int> ranks;
        int count = 0;
    };

    static constexpr int ColumnCount = 16;
    static constexpr int PermissionRole = Qt::UserRole + 1;
    // How long a page may go unanswered before it is asked again, and how
    // often it is asked before the load gives up.
    static constexpr int ReplyTimeout = 5000;
    static constexpr int MaxPageAttempts = 3;

    enum Column {
        IdColumn = 0,
        CtsColumn = 1,
        OrgColumn = 2,
        ProjectColumn = 3,
        LiabilityColumn = 4,
        OwnerColumn = 5,
        TrmTypeColumn = 6,
        SrnumColumn = 7,
        PcnumColumn = 8,
        RegionColumn = 9,
        CityColumn = 10,
        AddressColumn = 11,
        WdhaColumn = 12,
        StateColumn = 13,
        LastConnectColumn = 14,
        TemperatureColumn = 15
    };

    explicit TrmTableViewModel(QObject* parent = nullptr);
    ~TrmTableViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const TrmTableFilter& filter() const { return m_filter; }
    // Loads the terminals of this filter from the first page; during a load
    // the filter waits for the load to end.
    void setFilter(const TrmTableFilter& filter);
    // true: load again (after the running load, when one runs); false: end
    // the load with the local filter pass over what arrived.
    bool requestPage(bool send);

    bool isLoading() const { return m_loading; }
    // The last load ended because a page did not come however often it
    // was asked; the list holds what came before it.
    bool hasFailed() const { return m_failed; }
    // The result code the server refused the last load's page with; 0 when
    // it was not refused. The list holds what came before the refusal.
    int refusal() const { return m_refusal; }
    bool hasPendingLoad() const { return m_pendingLoad; }
    // The load running is a probe after a load that gave up: the list
    // still says it has no answer.
    bool isProbing() const { return m_probing; }
    // How long a page may go unanswered; ReplyTimeout by default.
    int replyTimeout() const { return m_replyTimeout; }
    void setReplyTimeout(int ms) { m_replyTimeout = qMax(1, ms); }

    // Check mode, for the pickers; nothing switches it off again.
    bool isCheckMode() const { return !m_checkLists.off; }
    const CheckIdLists& checkLists() const { return m_checkLists; }
    void setCheckLists(const CheckIdLists& lists);
    void markRows(const QModelIndexList& indexes, bool check);
    void markAll(bool check);

    QModelIndex indexOfId(int trmId) const;
    const TrmTableRow* rowAt(int row) const { return m_shown.row(row); }
    const TrmTable& loadedTerminals() const { return m_loaded; }

    // Values present among the terminals of the last local pass, each list
    // as far as the earlier tests let them through.
    const QList<int>& presentOrgs() const { return m_presentOrgs; }
    const QList<int>& presentRegions() const { return m_presentRegions; }
    const QList<int>& presentCities() const { return m_presentCities; }
    const QList<int>& presentTrmTypes() const { return m_presentTrmTypes; }
    const QList<int>& presentLiabilityTypes() const { return m_presentLiabilityTypes; }

    // Takes the table's values for the terminals the list holds, so that a
    // change the server pushed (an edit made in a card or by another
    // client) shows without loading the list again. The table carries no
    // project name: a changed project is named from the project dictionary,
    // else from the projects tree, else as the pages named it for other
    // terminals.
    void followTable(const TrmTable& table);
    // The names of the projects tree's projects: sub-projects and projects
    // made in the tree are not in the project dictionary.
    void setTreeProjectNames(const QHash<int, QString>& names) { m_treeProjectNames = names; }

    // A page reply meant for this model (the reply queue decides).
    void readPage(RxCommMsg message);
    // The queue forgot this model's requests (the session ended).
    void requestsDropped();

signals:
    void loadingChanged(bool loading);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool sendPage();
    bool askPage();
    void finishLoad();
    void applyLocalFilters();
    void sortShown();
    // Sort keys of the shown terminals for a view column; empty for a
    // column that keeps the order.
    QVector<QVariant> sortKeys(int column) const;
    // Whether the column sorts by a dictionary's order; the terminals'
    // ranks in it then, each below count.
    bool dictionaryRanks(int column, RankKeys* keys) const;
    static QVector<int> countedOrder(const RankKeys& keys, bool descending);
    bool passes(const TrmTableRow& row);
    QVariant displayValue(const TrmTableRow& row, int column) const;
    QVariant liveValue(const TrmTableRow& row, int column, int role) const;
    void setLoading(bool loading);
    // A new login: the previous login's terminals go, and the list is
    // asked for under the same filter.
    void emptyAndAskAgain();

    bool m_loading = false;
    bool m_pendingLoad = false;
    bool m_failed = false;
    int m_refusal = 0;
    // Requests sent for the page awaited; a reply to any of them answers it.
    int m_attempts = 0;
    qint32 m_offset = 0;
    // The terminals shown, put in the order of a sort.
    class ShownTable : public TrmTable
    {
    public:
        using TrmTable::TrmTable;
        void arrange(const QVector<int>& order) { reorder(order); }
    };

    TrmTable m_loaded;
    ShownTable m_shown;
    QStringList m_headers;
    MoxTModelPtr<StaticTableModel> m_tables;
    MoxTModelPtr<TrmListModel> m_trmList;
    QList<int> m_presentOrgs;
    QList<int> m_presentRegions;
    QList<int> m_presentCities;
    QList<int> m_presentTrmTypes;
    QList<int> m_presentLiabilityTypes;
    QHash<int, QString> m_treeProjectNames;
    int m_sortColumn = -1;
    int m_sortOrder = 0;
    TrmTableFilter m_filter;
    CheckIdLists m_checkLists;
    QBasicTimer m_replyTimer;
    NewLogin m_newLogin;
    int m_replyTimeout = ReplyTimeout;
    bool m_probing = false;
    PageProbe m_probe{[this] { return m_replyTimeout; }, [this] { return m_failed && !m_loading; },
                      [this] {
                          m_probing = true;
                          requestPage(true);
                      }};
};

#endif // TRMTABLEVIEWMODEL_H
