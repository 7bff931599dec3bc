#ifndef SETTLEMENTSVIEWMODEL_H
#define SETTLEMENTSVIEWMODEL_H

#include "JsonListModel.h"
#include "MoxModel.h"
#include "SettlementsTable.h"

#include <QStringList>

class QJsonObject;

// The settlement lines of the last list device 34 sent, in the list's
// order. The replicated "settlements" table is only the signal that the
// lines changed: each change asks for the list again, and every list that
// reaches the receive buffer replaces all lines, whoever asked for it.
// Loaded, refused and asked for again after an outage as JsonListModel
// says.
class SettlementsViewModel : public JsonListModel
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

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void takeList(const QJsonArray& list) override;

private:
    MoxTModelPtr<SettlementsTableModel> m_replicated;
    SettlementsTable m_lines;
    QStringList m_headers;
};

#endif // SETTLEMENTSVIEWMODEL_H
