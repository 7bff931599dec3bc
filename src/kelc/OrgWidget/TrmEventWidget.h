#ifndef TRMEVENTWIDGET_H
#define TRMEVENTWIDGET_H

#include "DictionaryTablePage.h"
#include "TrmEventTable.h"

#include <memory>
#include <optional>

class QMenu;
class TrmEventViewModel;

// The terminal event page "АТМ События", a page of the system parameters
// window. Everybody may open an event; the dialog opens locked for a user
// who may not change the configuration.
class TrmEventWidget : public DictionaryTablePage
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "TrmEventWidget"
    static const QString WindowTitle;  // "АТМ События"
    static const QString ViewName;     // "TrmEventTableView"
    static constexpr int RowHeight = 20;

    explicit TrmEventWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    TrmEventViewModel* viewModel() const { return m_model; }

    // A copy of the replicated event shown in the index's row.
    std::optional<TrmEventTableRow> rowAt(const QModelIndex& index) const;
    // Opens the event's dialog, unlocked for a user who may edit.
    void editRow(const QModelIndex& index);

    // The menu for the point of the viewport: "Добавить", and over an event
    // "Редактировать" (bold) and "Удалить"; every entry hidden for a user
    // who may not edit.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos) override;
    void tableViewDoubleClicked(const QModelIndex& index) override;
    void tableViewKeyPress(QKeyEvent* event) override;

private:
    void deleteEvent(int eventId);

    TrmEventViewModel* m_model = nullptr;
};

#endif // TRMEVENTWIDGET_H
