#ifndef SETTLEMENTSVIEWMODEL_H
#define SETTLEMENTSVIEWMODEL_H

#include "ListLoad.h"
#include "NewLogin.h"
#include "MoxModel.h"
#include "RequestCoalescer.h"
#include "SettlementsTable.h"

#include <QAbstractTableModel>
#include <QStringList>

class CommClientModel;
class QJsonObject;

// The settlement lines of the last list device 34 sent, in the list's
// order. The replicated "settlements" table is only the signal that the
// lines changed: each change asks for the list again, and every list that
// reaches the receive buffer replaces all lines, whoever asked for it. A
// list not answered in time is asked for again (ListLoad), and said
// unanswered until the next refresh() or page.
class SettlementsViewModel : public QAbstractTableModel, public MoxHandler
{
    Q_OBJECT
public:
    enum Column { IdColumn, UserIdColumn, UserNameColumn, TaskIdColumn, HoursColumn, RateColumn, AmountColumn,
                  CreateDateColumn, PaidUpColumn };
    enum Role { UserIdRole = Qt::UserRole, LineIdRole = Qt::UserRole + 1 };

    // Date-times of the list: dots between the date parts.
    static const QString ListDateFormat;
    static const QString ShownDateFormat;

    SettlementsViewModel();
    ~SettlementsViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The lines keep the list's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Null outside the lines; valid until the next list.
    const SettlementsTableRow* rowAt(int row) const;
    const SettlementsTableRow* rowAt(const QModelIndex& index) const;

    // The line of one list element; missing keys and keys of another JSON
    // type give the defaults.
    static SettlementsTableRow rowFromJson(const QJsonObject& object);

    ListLoad* load() const { return m_load; }
    // Asks for the list again, from its first request.
    void refresh() { m_load->start(); }

    // A push waits to be read, or the list it asked for is out.
    bool isPushReloadPending() const { return m_pushReloads.isPending() || m_pushReloads.isInFlight(); }

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void readList();
    void emptyAndAskAgain();

    MoxTModelPtr<CommClientModel> m_comm;
    MoxModelPtr m_rxBuf;
    MoxTModelPtr<SettlementsTableModel> m_replicated;
    SettlementsTable m_lines;
    QStringList m_headers;
    // The pushes of the replicated table ask for the list: one request
    // out, a few a second, the last push read.
    RequestCoalescer m_pushReloads;
    ListLoad* m_load;
    // The previous login's lines go at a new one.
    NewLogin m_newLogin;
};

#endif // SETTLEMENTSVIEWMODEL_H
