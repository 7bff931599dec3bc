#ifndef CONTRACTWIDGET_H
#define CONTRACTWIDGET_H

#include "ContractTable.h"
#include "MoxModel.h"

#include <QWidget>

#include <memory>
#include <optional>

class ContractViewModel;
class QMenu;
class TableView;

// The contract page "Договоры": every contract (organisation 0), or the
// contracts of one organisation on its card. Users with cfgEdit or trmEdit
// add, edit and delete them; others only look.
class ContractWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "ContractWidget"
    static const QString WindowTitle;  // "Договоры"
    static const QString ViewName;     // "ContractTableView"
    static constexpr int RowHeight = 20;

    explicit ContractWidget(QWidget* parent = nullptr, int orgId = 0);
    ~ContractWidget() override;

    int orgId() const { return m_orgId; }
    TableView* view() const { return m_view; }
    ContractViewModel* viewModel() const { return m_model; }

    std::optional<ContractTableRow> rowAt(const QModelIndex& index) const;

    // Always a menu: "Добавить", "Редактировать" (bold) and "Удалить";
    // the last two only over a contract, none of them without the right.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    // Opens the contract's dialog for a user with the right.
    void editRow(const QModelIndex& index);
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void tableViewKeyPress(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    int m_orgId;
    TableView* m_view = nullptr;
    ContractViewModel* m_model = nullptr;
};

#endif // CONTRACTWIDGET_H
