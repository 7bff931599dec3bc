/*
 * Connects the event table view with the edit dialog and the delete request. A double click, the
 * return key or a menu choice on an event leads to a lookup by id in the replicated table, and the
 * dialog works on the copy found, because the table may change while a menu or dialog runs. Rights
 * are asked for at each use; they hide menu entries and decide whether an event opens locked. A
 * sent change is not applied to the rows here: they follow the table.
 */
#include "TrmEventWidget.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "KeyMatcher.h"
#include "MoxSettings.h"
#include "ShownOnce.h"
#include "TableView.h"
#include "TrmEventCvdh.h"
#include "TrmEventEditWidget.h"
#include "TrmEventViewModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

const QString TrmEventWidget::ObjectName = QStringLiteral("TrmEventWidget");
const QString TrmEventWidget::WindowTitle = QStringLiteral("АТМ События");
const QString TrmEventWidget::ViewName = QStringLiteral("TrmEventTableView");

namespace {

bool mayEditEvents()
{
    return (generalRights() & 0x2) || canEditCfgOrTrm();
}

MoxTModelPtr<TrmEventTableModel> eventTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::trmEventTableModel);
}

} // namespace

TrmEventWidget::TrmEventWidget(QWidget* parent, Qt::WindowFlags flags)
    : DictionaryTablePage(parent, flags, ObjectName, WindowTitle, ViewName, 1)
    , m_model(new TrmEventViewModel)
{
    // The rows keep the server's order: no sorting.
    takeModel(m_model, RowHeight);

    // Column widths need the model's columns, so takeModel comes first; the saved header state is
    // restored afterwards and overrides these defaults.
    view()->setColumnWidth(0, 60);
    for (int column = 1; column <= 7; ++column)
        view()->setColumnWidth(column, 160);
    MoxUserSettings().restoreHeaderState(headerKey(), view()->horizontalHeader());
    ShownOnce::watch(view());
}

std::optional<TrmEventTableRow> TrmEventWidget::rowAt(const QModelIndex& index) const
{
    return DictionaryRows::copyById(eventTable(), DictionaryPage::idAt(index));
}

void TrmEventWidget::editRow(const QModelIndex& index)
{
    const auto event = rowAt(index);
    if (!event)
        return;
    // The pointer leads to the local copy, which outlives exec. A user without the right passes
    // false here, and the existing event opens locked.
    TrmEventEditWidget dialog(this, &*event, mayEditEvents());
    dialog.exec();
}

std::unique_ptr<QMenu> TrmEventWidget::createContextMenu(const QPoint& pos)
{
    const auto event = rowAt(view()->indexAt(pos));
    const bool mayEdit = mayEditEvents();
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(mayEdit);
    menu->addSeparator();
    DictionaryPage::addBoldAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction)->setVisible(mayEdit && event);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(mayEdit && event);
    // Away from an event the property stays unset and reads back as 0, but the two entries that
    // use it are hidden then.
    if (event)
        menu->setProperty("eventId", event->id);
    return menu;
}

void TrmEventWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // A menu of hidden entries would pop up as an empty frame.
    if (!DictionaryPage::hasVisibleEntry(menu.get()))
        return;
    // Read before the menu is moved into execMenu, which leaves this pointer null.
    const int eventId = menu->property("eventId").toInt();
    // 0 also when the page went while the menu ran.
    switch (DictionaryPage::execMenu(std::move(menu), view(), pos)) {
    case DictionaryPage::AddAction: {
        // A null row means a new event; passing true also keeps the edit button hidden.
        TrmEventEditWidget dialog(this, nullptr, true);
        dialog.exec();
        break;
    }
    case DictionaryPage::EditAction: {
        // Looked up again: the event may have gone while the menu ran.
        const auto event = DictionaryRows::copyById(eventTable(), eventId);
        if (event) {
            TrmEventEditWidget dialog(this, &*event, mayEditEvents());
            dialog.exec();
        }
        break;
    }
    case DictionaryPage::DeleteAction:
        deleteEvent(eventId);
        break;
    default:
        break;
    }
}

void TrmEventWidget::deleteEvent(int eventId)
{
    // An event that has gone in the meantime is dropped before the user is asked anything.
    if (!DictionaryRows::copyById(eventTable(), eventId))
        return;
    // The question names no event.
    if (DictionaryPage::confirmDelete(this, QString()))
        TrmEventCvdh::sendReqDelete(eventId);
}

void TrmEventWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void TrmEventWidget::tableViewKeyPress(QKeyEvent* event)
{
    // Works on the current cell and not on the selection, so several selected rows open one
    // dialog.
    if (isReturnKeyEvent(event))
        editRow(view()->currentIndex());
}
