#ifndef CITYTABLEWIDGET_H
#define CITYTABLEWIDGET_H

#include "CityTable.h"

#include <QWidget>

#include <memory>
#include <optional>

class CityTableViewModel;
class QMenu;
class TableView;

// The city page "Населенные пункты": the cities with their regions, opened,
// added, changed and deleted from its menu and keys. A page of the system
// parameters window, or a window of its own.
class CityTableWidget : public QWidget
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "CityTableWidget"
    static const QString WindowTitle;  // "Населенные пункты"
    static const QString ViewName;     // "CityTableView"
    static constexpr int RowHeight = 24;

    explicit CityTableWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CityTableWidget() override;

    TableView* view() const { return m_view; }
    CityTableViewModel* viewModel() const { return m_model; }

    // A copy of the replicated city shown in the index's row; none when the
    // row or the city is gone.
    std::optional<CityTableRow> rowAt(const QModelIndex& index) const;
    // Opens the city in view mode; its edit dialog when the user may edit.
    void viewRow(const QModelIndex& index);
    void editRow(const QModelIndex& index);

    // The menu for the point of the viewport, null when none opens. Over a
    // city: "Добавить", "Редактировать\tAlt+E", "Удалить" (when the user may
    // edit) and "Свойства"; elsewhere "Добавить" alone, so that the first
    // city of an empty table can be added.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void tableViewKeyPress(QKeyEvent* event);

protected:
    // Keys that reach the page stop here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runEditDialog(int cityId, int mode);
    void deleteCity(int cityId);
    bool isWindowPage() const;

    TableView* m_view = nullptr;
    CityTableViewModel* m_model = nullptr;
};

#endif // CITYTABLEWIDGET_H
