#ifndef ORGVIEWMODEL_H
#define ORGVIEWMODEL_H

#include "JsonListModel.h"
#include "MoxModel.h"
#include "OrgTable.h"

#include <QStringList>

class QJsonObject;

// The organisations of the organisations page, as the server's list
// (device 9) gives them: with each one's creator and the session user's
// rights word, which the replicated table lacks. Asks for the list when
// built, whenever the replicated table changes and after every login (the
// table may come unchanged from the cache while the user, and so every
// rights word, is another); every answer that arrives replaces the whole
// list, whoever asked. Nothing sorts it. Loaded, refused and asked for
// again after an outage as JsonListModel says.
class OrgViewModel : public JsonListModel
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

    // One organisation object of the list; missing keys give 0 or empty.
    static OrgTableRow rowFromJson(const QJsonObject& object);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void takeList(const QJsonArray& list) override;

private:
    MoxTModelPtr<OrgTableModel> m_replicated;
    MoxModelPtr m_appState;
    OrgTable m_list;
    QStringList m_headers;
};

#endif // ORGVIEWMODEL_H
