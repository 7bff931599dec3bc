#ifndef ORGDICTIONARYPAGE_H
#define ORGDICTIONARYPAGE_H

#include "DictionaryTablePage.h"
#include "MoxModel.h"

#include <memory>

class QAbstractItemModel;
class QMenu;

// What the pages of an organisation's service dictionaries (contracts,
// service-level terms) share: every row (organisation 0) or those of one
// organisation on its card; users with cfgEdit or trmEdit add, edit and
// delete rows, others only look. Return and a double click edit the current
// row; the header's state is kept under the view's name.
class OrgDictionaryPage : public DictionaryTablePage, public MoxHandler
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 20;

    int orgId() const { return m_orgId; }

    // Always a menu: "Добавить", "Редактировать" (bold), "Удалить" and what
    // the page adds; all but the first only over a row, none of them
    // without the right.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    // Opens the row's dialog for a user with the right.
    void editRow(const QModelIndex& index);
    void tableViewCustomContextMenuRequested(const QPoint& pos) override;
    void tableViewDoubleClicked(const QModelIndex& index) override;
    void tableViewKeyPress(QKeyEvent* event) override;

protected:
    OrgDictionaryPage(QWidget* parent, int orgId, const QString& objectName, const QString& title,
                      const QString& viewName);

    // Puts the page's model (which the page then owns) into the view and
    // restores the header; a sortable page starts from column 0 ascending.
    void setUpModel(QAbstractItemModel* model, bool sortable);

    // The id of the replicated row at the index, 0 where there is none.
    virtual int rowIdAt(const QModelIndex& index) const = 0;
    // The row's dialog; id 0 adds a row.
    virtual void runEditDialog(int id) = 0;
    virtual void sendDelete(int id) = 0;
    // Entries of the page after the shared ones, shown over a row with the right.
    virtual void addRowActions(QMenu* menu, bool shown);
    // A chosen entry the shared ones do not handle.
    virtual void runRowAction(int action, int id);

    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void editRowId(int id);

    int m_orgId;
};

#endif // ORGDICTIONARYPAGE_H
