#ifndef USERVIEWMODEL_H
#define USERVIEWMODEL_H

#include "CheckIdLists.h"
#include "JsonListModel.h"
#include "MoxModel.h"
#include "TableModel.h"
#include "UserTable.h"

#include <QFont>
#include <QMap>
#include <QStringList>
#include <QVector>

class GroupTableModel;
class MoxIntListModel;
class QJsonObject;

// The users a list shows, as the server's user list (device 8) gives them:
// with the current user's rights on each and its creator, which the
// replicated table lacks. The shown rows pass the filters and are sorted;
// every model takes every list answer and rebuilds with its own filters.
// A push of the replicated users or groups asks for the list again; the
// list asked for by a filter or a refresh is loaded, refused and asked for
// again after an outage as JsonListModel says. With check lists set,
// column 0 carries a check box per user.
class UserViewModel : public JsonListModel
{
    Q_OBJECT
public:
    enum Column { IdColumn, NameColumn, EmailColumn, OwnerColumn, LoginColumn, JobColumn, CityColumn,
                  PhoneColumn, CoordinatesColumn, RateColumn };
    enum Role { IdRole = Qt::UserRole + 1, NameRole = Qt::UserRole + 2, PermissionRole = Qt::UserRole + 3 };

    UserViewModel();
    ~UserViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // None: the users page builds its own drag data.
    QStringList mimeTypes() const override;

    // Null outside the shown rows; valid until the next rebuild.
    const UserTableRow* rowAt(const QModelIndex& index) const;
    const UserTableRow* rowAt(int row) const;
    QVariant cellData(int row, int column) const;

    // False asks the server for the list, from its first request; true
    // builds the shown rows from the last answer.
    void reload(bool rebuild);

    // Each setter asks for the list again; the rows change with the answer.
    void setIdFilter(const QList<int>& ids);
    void setOrgFilter(int orgId);
    void setRateFilter(bool on);
    // Id, organisation and terminal filters off; the rate filter stays.
    void clearFilter();
    // The users bound to a terminal; asks device 20 and waits for its answer.
    void setTrmFilter(int trmId);
    void emptyAndAskAgain() override;
    void reloadTrmFilter();

    void setCheckLists(const CheckIdLists& lists);
    const CheckIdLists& checkLists() const { return m_checks; }
    void setRowsChecked(const QList<int>& rows, bool checked);

    // Name → id of the shown users the current user may write (a later
    // namesake replaces an earlier one).
    QMap<QString, int> writableUsersByName() const;
    // Id → name of the same users, namesakes kept apart.
    QMap<int, QString> writableUsers() const;

    void setHeaderLabels(const QStringList& labels) { m_headers = labels; }

    int sortColumn() const { return m_sortColumn; }
    int sortOrder() const { return m_sortOrder; }
    int orgFilter() const { return m_orgFilter; }
    bool rateFilter() const { return m_rateFilter; }
    bool idFilterOn() const { return m_idFilter; }
    const QList<int>& filterIds() const { return m_filterIds; }

    // The row of one user object of the list; keys that are missing give 0
    // or an empty text. The organisation, which the list lacks, comes from
    // the replicated row of the same id.
    static UserTableRow rowFromJson(const QJsonObject& object);

signals:
    void signal_loadUser(const QMap<int, QString>& users);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void takeList(const QJsonArray& list) override;
    void readOtherMessage(RxCommMsg& message) override;

private:
    void readTrmUsers(MoxIStream& body);
    bool passes(const UserTableRow& row) const;
    void sortRows();
    void askAgain();
    QString label(const UserTableRow& row) const;

    QVector<UserTableRow> m_received;
    int m_sortColumn = NameColumn;
    int m_sortOrder = 0;
    QVector<UserTableRow> m_shown;
    int m_orgFilter = 0;
    int m_trmFilter = 0;
    bool m_idFilter = false;
    bool m_rateFilter = false;
    QList<int> m_filterIds;
    QStringList m_headers;
    MoxTModelPtr<UserTableModel> m_users;
    MoxTModelPtr<GroupTableModel> m_groups;
    MoxTModelPtr<MoxIntListModel> m_online;
    CheckIdLists m_checks;
    QFont m_boldFont;
};

#endif // USERVIEWMODEL_H
