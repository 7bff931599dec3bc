#ifndef LIABILITYWIDGET_H
#define LIABILITYWIDGET_H

#include "LiabilityTables.h"
#include "MoxModel.h"

#include <QWidget>

#include <memory>
#include <optional>

class LiabilityViewModel;
class QMenu;
class TableView;

// The contract page "Условия выполнения работ": every contract (organisation 0), or the
// contracts of one organisation on its card. Users with cfgEdit or trmEdit
// add, edit and delete them; others only look.
class LiabilityWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "LiabilityWidget"
    static const QString WindowTitle;  // "Условия выполнения работ"
    static const QString ViewName;     // "LiabilityTableView"
    static constexpr int RowHeight = 20;

    explicit LiabilityWidget(QWidget* parent = nullptr, int orgId = 0);
    ~LiabilityWidget() override;

    int orgId() const { return m_orgId; }
    TableView* view() const { return m_view; }
    LiabilityViewModel* viewModel() const { return m_model; }

    std::optional<LiabilityTableRow> rowAt(const QModelIndex& index) const;

    // Always a menu: "Добавить", "Редактировать" (bold), "Удалить" and
    // "Выбор оборудования"; the last three only over a term, none of them
    // without the right.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    // Opens the term's dialog for a user with the right.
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
    LiabilityViewModel* m_model = nullptr;
};

#endif // LIABILITYWIDGET_H
