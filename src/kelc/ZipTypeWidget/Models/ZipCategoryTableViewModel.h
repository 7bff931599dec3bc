#ifndef ZIPCATEGORYTABLEVIEWMODEL_H
#define ZIPCATEGORYTABLEVIEWMODEL_H

#include "NewLogin.h"
#include "PageAttempts.h"
#include "PageProbe.h"
#include "PagedViewModel.h"
#include "ZipCatalog.h"
#include "ZipReplyWait.h"

#include <QAbstractTableModel>

class RxCommMsg;

// The spare-part categories of device 23 headed by "Все" (id 0). The list
// is asked for once, whatever its length, and kept as the server sent it;
// refresh() empties it so that the view asks again. A list not answered in
// time is asked for again, up to PageAttempts::Max requests; then the model
// says NoAnswer, and asks once more now and then (PageProbe) until the list
// comes, so that it comes back by itself once the server answers again.
class ZipCategoryTableViewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int RequestCount = 100;

    explicit ZipCategoryTableViewModel(QObject* parent = nullptr);
    ~ZipCategoryTableViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int total() const { return m_total; }
    bool isRequestPending() const { return m_wait->isPending(); }
    void setReplyTimeout(int ms)
    {
        m_replyTimeout = qMax(1, ms);
        m_wait->setTimeout(ms);
    }

public slots:
    void refresh();

signals:
    // The values of TipLabel::State, as the paged lists say them.
    void stateChaged(PagedViewModel::State state);

private:
    void ask();
    void notAnswered();
    void readReply();
    void readList(RxCommMsg& body);

    ZipReplyWait* m_wait;
    int m_total = -1;
    QVector<ZipNamedRow> m_rows;
    PageAttempts m_attempts;
    // Unanswered PageAttempts::Max times: waits for the next refresh or
    // probe.
    bool m_gaveUp = false;
    // The previous login's categories go at a new one.
    NewLogin m_newLogin;
    int m_replyTimeout = ZipReplyWait::Timeout;
    PageProbe m_probe{[this] { return m_replyTimeout; }, [this] { return m_gaveUp && !m_wait->isPending(); },
                      [this] { ask(); }};
};

#endif // ZIPCATEGORYTABLEVIEWMODEL_H
