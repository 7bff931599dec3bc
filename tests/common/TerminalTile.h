#ifndef TERMINALTILE_H
#define TERMINALTILE_H

#include "MainWindow.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"

#include <QAbstractItemModel>
#include <QDockWidget>
#include <QModelIndex>
#include <QtTest>

// The main window's monitoring grid, or null before it has one.
inline TrmGridWidget* monitoringGridOf(const MainWindow* window)
{
    QDockWidget* dock = window ? window->monitoringDock() : nullptr;
    return dock ? qobject_cast<TrmGridWidget*>(dock->widget()) : nullptr;
}

// The tile of a terminal in the grid: invalid until the grid holds it.
inline QModelIndex tileOf(const TrmGridWidget* grid, int terminalId)
{
    const QAbstractItemModel* tiles = grid->model();
    for (int row = 0; tiles && row < tiles->rowCount(); ++row) {
        if (tiles->index(row, TrmGridViewModel::IdColumn).data().toInt() == terminalId)
            return tiles->index(row, 0);
    }
    return QModelIndex();
}

// Double clicks the terminal's tile once the grid holds it, as the grid
// reports a double click to its page (the tiles are laid out as they are
// painted, so a mouse position is not known to the test). False when the
// tile never came.
inline bool doubleClickTileOf(const MainWindow* window, int terminalId)
{
    TrmGridWidget* grid = monitoringGridOf(window);
    if (!grid || !QTest::qWaitFor([&] { return tileOf(grid, terminalId).isValid(); }, 30000))
        return false;
    emit grid->view()->doubleClicked(tileOf(grid, terminalId));
    return true;
}

#endif // TERMINALTILE_H
