#ifndef USEROFTRMTABLEMODEL_H
#define USEROFTRMTABLEMODEL_H

#include "ListLoad.h"
#include "NewLogin.h"
#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "Tetmask.h"
#include "UserTable.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>

class CommClientModel;
class GroupTableModel;
class MoxIntListModel;

// The users bound to one terminal, joined with the replicated user table:
// who they are and which event types reach them by SMS and by e-mail. The
// bindings come from the server (device 20 reply 6); every change of the
// user or group table or of the online list redraws the rows from them.
// The bindings are a ListLoad: asked again when not answered in time, said
// unanswered after PageAttempts::Max requests, refused with the server's
// code, until the next reload(). Replies for other terminals, and replies
// that cannot be read, are passed over.
class UserOfTrmTableModel : public QAbstractTableModel, public MoxHandler
{
    Q_OBJECT
public:
    enum Column { IdColumn, NameColumn, OrgColumn, JobColumn, CityColumn, PhoneColumn, EmailColumn,
                  SmsColumn, EmailMaskColumn, ColumnCount };

    UserOfTrmTableModel();
    ~UserOfTrmTableModel() override;

    int trmId() const { return m_trmId; }
    // Asks the server for the terminal's users; nothing for the terminal
    // already shown. The rows stay until the reply.
    void setTerminal(int trmId);
    // Asks again for the current terminal, from its first request.
    void reload();
    bool isWaiting() const { return m_load->state() == ListLoad::Loading; }
    ListLoad* load() const { return m_load; }

    // 0 or less lists the users of every organisation.
    void setOrgFilter(int orgId);

    // The user's SMS mask; empty for a user without a binding.
    Tetmask smsMaskOf(int userId) const;
    const QList<int>& boundIds() const { return m_boundIds; }
    // The user shown in the row; null outside.
    const UserTableRow* userAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    int sortOrder() const { return m_sortOrder; }

    QVariant cellData(int row, int column) const;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void parseUsersReply();
    void emptyAndAskAgain();
    // Within a model reset: the rows again from the bindings, then sorted.
    void refresh();
    void rebuild();
    void sortRows();

    int m_sortColumn = NameColumn;
    int m_sortOrder = 0;
    QVector<UserTableRow> m_users;
    int m_orgFilter = 0;
    QMap<int, QPair<Tetmask, Tetmask>> m_notifyMasks;
    int m_trmId = 0;
    QList<int> m_boundIds;
    QStringList m_titles;
    MoxTModelPtr<CommClientModel> m_commClient;
    MoxModelPtr m_rxBuf;
    MoxTModelPtr<UserTableModel> m_userTable;
    MoxTModelPtr<GroupTableModel> m_groupTable;
    MoxTModelPtr<MoxIntListModel> m_onlineUsers;
    QFont m_boldFont;
    ListLoad* m_load;
    // The previous login's bindings go at a new one.
    NewLogin m_newLogin;
};

#endif // USEROFTRMTABLEMODEL_H
