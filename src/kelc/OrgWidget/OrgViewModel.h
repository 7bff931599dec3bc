#ifndef ORGVIEWMODEL_H
#define ORGVIEWMODEL_H

#include "MoxModel.h"
#include "OrgTable.h"
#include "ListLoad.h"
#include "NewLogin.h"
#include "RequestCoalescer.h"

#include <QAbstractTableModel>
#include <QStringList>

class CommClientModel;
class MoxIStream;
class QJsonObject;

// The organisations of the organisations page, as the server's list
// (device 9) gives them: with each one's creator and the session user's
// rights word, which the replicated table lacks. Asks for the list when
// built, whenever the replicated table changes (through a RequestCoalescer:
// one request out, a few a second, the last push read) and after every login (the
// table may come unchanged from the cache while the user, and so every
// rights word, is another); every answer that arrives replaces the whole
// list, whoever asked. Nothing sorts it. A list it asked for and not
// answered in time is asked for again, up to PageAttempts::Max requests;
// then the model says NoAnswer until the next refresh() or page.
class OrgViewModel : public QAbstractTableModel, public MoxHandler
{
    Q_OBJECT
public:
    enum Role { PermissionRole = Qt::UserRole, IdRole = Qt::UserRole + 1 };

    OrgViewModel();
    ~OrgViewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Column 0 the id, then name, creator, phone, e-mail, site; role 256
    // the rights word (qulonglong), 257 the id.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The list keeps the server's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const OrgTable& list() const { return m_list; }
    // A push waits to be read, or the list it asked for is out.
    bool isPushReloadPending() const { return m_pushReloads.isPending() || m_pushReloads.isInFlight(); }

    ListLoad* load() const { return m_load; }
    // Asks for the list again, from its first request.
    void refresh() { m_load->start(); }

    // Reads an answer 8 from its body (after the header); the list is
    // emptied first, and stays empty when the answer is not a good one.
    void readList(MoxIStream& body);

    // One organisation object of the list; missing keys give 0 or empty.
    static OrgTableRow rowFromJson(const QJsonObject& object);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void emptyAndAskAgain();

    MoxTModelPtr<CommClientModel> m_comm;
    MoxModelPtr m_rxBuf;
    MoxTModelPtr<OrgTableModel> m_replicated;
    OrgTable m_list;
    QStringList m_headers;
    RequestCoalescer m_pushReloads;
    ListLoad* m_load;
    // The previous login's organisations go at a new one.
    NewLogin m_newLogin;
};

#endif // ORGVIEWMODEL_H
