/*
 * Supplies one add/edit action pair that the menu bar, the context menu and the keyboard share.
 * addMenuFrame creates the pair, the menu functions show it again, and runTypeDialog tells by
 * pointer which of the two was triggered. Callers therefore have to keep the returned Pair and
 * pass the same one back.
 */
#include "ZipTypeActions.h"

#include "MoxWidgetCreator.h"
#include "TableView.h"
#include "ZipCatalog.h"
#include "ZipTypeEditWidget.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>

namespace ZipTypeActions {

Pair addMenuFrame(MoxWidgetCreator& grid, QWidget* window, const QString& actionsTitle)
{
    auto* frame = grid.create<QFrame>();
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    MoxWidgetCreator inner(frame, 0, 1);
    auto* bar = inner.create<QMenuBar>();
    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    QAction* close = file->addAction(QStringLiteral("Закрыть"));
    close->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);

    Pair actions;
    QMenu* menu = bar->addMenu(actionsTitle);
    actions.add = new QAction(QStringLiteral("Добавить"), window);
    actions.add->setShortcut(QKeySequence(QStringLiteral("Alt+N")));
    actions.edit = new QAction(QStringLiteral("Редактировать"), window);
    actions.edit->setShortcut(QKeySequence(QStringLiteral("Alt+E")));
    const bool mayEdit = ZipCatalog::mayEdit();
    for (QAction* action : {actions.add, actions.edit}) {
        action->setShortcutVisibleInContextMenu(true);
        action->setVisible(mayEdit);
        action->setEnabled(mayEdit);
        menu->addAction(action);
        // The shortcuts work while the menu is closed.
        window->addAction(action);
    }
    return actions;
}

int idAt(const QModelIndex& index)
{
    // Whichever column was clicked, the id is read from column 0. Text that is no number also
    // gives 0, which callers treat as no type.
    return index.isValid() ? index.sibling(index.row(), 0).data(Qt::DisplayRole).toInt() : 0;
}

QMenu* createContextMenu(TableView* view, const QPoint& pos, const Pair& actions)
{
    const int id = idAt(view->indexAt(pos));
    auto* menu = new QMenu(view);
    menu->addAction(actions.add);
    menu->addAction(actions.edit);
    menu->addSeparator();
    QAction* copy = menu->addAction(QStringLiteral("Копировать \t Ctrl+C"));
    copy->setVisible(id > 0);
    QObject::connect(copy, &QAction::triggered, view, &TableView::copySelection);
    return menu;
}

void runContextMenu(TableView* view, const QPoint& pos, const Pair& actions)
{
    QMenu* menu = createContextMenu(view, pos, actions);
    menu->exec(view->viewport()->mapToGlobal(pos));
    // The pair belongs to the window and outlives the menu; the copy action belongs to the menu
    // and goes with it.
    delete menu;
}

bool runTypeDialog(QWidget* parent, QAction* action, const Pair& actions, TableView* view, int ownId)
{
    int id = 0;
    // With no current row and ownId 12, editing opens type 12; with ownId 0 it returns false and
    // no dialog appears. A current row with an id above 0 wins over ownId.
    if (action == actions.edit) {
        id = view ? idAt(view->currentIndex()) : 0;
        if (id <= 0)
            id = ownId;
        if (id <= 0)
            return false;
    } else if (action != actions.add) {
        // An action outside the pair opens nothing.
        return false;
    }
    ZipTypeEditWidget dialog(parent, id);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ZipTypeActions
