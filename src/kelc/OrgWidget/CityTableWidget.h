#ifndef CITYTABLEWIDGET_H
#define CITYTABLEWIDGET_H

#include "CityTable.h"
#include "DictionaryTablePage.h"

#include <memory>
#include <optional>

class CityTableViewModel;
class QMenu;

// The city page "Населенные пункты": the cities with their regions, opened,
// added, changed and deleted from its menu and keys. A page of the system
// parameters window, or a window of its own.
class CityTableWidget : public DictionaryTablePage
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "CityTableWidget"
    static const QString WindowTitle;  // "Населенные пункты"
    static const QString ViewName;     // "CityTableView"
    static constexpr int RowHeight = 24;

    explicit CityTableWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CityTableWidget() override;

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
    void tableViewCustomContextMenuRequested(const QPoint& pos) override;
    void tableViewDoubleClicked(const QModelIndex& index) override;
    void tableViewKeyPress(QKeyEvent* event) override;

private:
    void runEditDialog(int cityId, int mode);
    void deleteCity(int cityId);
    bool isWindowPage() const;

    CityTableViewModel* m_model = nullptr;
};

#endif // CITYTABLEWIDGET_H
