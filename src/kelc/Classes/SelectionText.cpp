/*
 * Turns selected cells into tab and newline separated text. Both entry points reduce their input
 * to a list of cells with a sort key made of row and visual column, sort it, and let joinCells()
 * fetch, format and join the texts. They differ in where cells come from: fromTableView() walks
 * the selection ranges and filters out what the user cannot see or select, while fromIndexes()
 * takes the caller's list as it is.
 */
#include "SelectionText.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVector>

#include <algorithm>

namespace SelectionText {

namespace {

// Larger than any int column, so a key never runs into the next row: row 2, visual column 3 gives
// 20000000003. The product fits qint64 for rows up to about 922 million.
constexpr qint64 RowStride = 10000000000LL;

// Where a cell goes in the text, and how to find it again.
struct Cell
{
    qint64 key;
    int row;
    int column;
    int source;   // position in the caller's index list, or -1
};

void sortCells(QVector<Cell>& cells)
{
    // Must stay stable: cells with equal keys keep their listed order, which joinCells() relies on
    // to pick the last one.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.key < b.key; });
}

template<class TextOf>
QString joinCells(const QVector<Cell>& cells, CellFormat format, TextOf textOf)
{
    QString text;
    bool first = true;
    int previousRow = 0;
    for (int i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells.at(i);
        // Of several cells on one place the last one listed wins.
        if (i + 1 < cells.size() && cells.at(i + 1).key == cell.key)
            continue;
        // Gaps get no extra separators: cells in columns 0 and 2 of row 1 and one in row 3 give "a
        // TAB c newline d". The flag is needed because previousRow starts at 0, a real row.
        if (!first)
            text += cell.row == previousRow ? QLatin1Char('\t') : QLatin1Char('\n');
        first = false;
        previousRow = cell.row;
        text += formatCell(textOf(cell), format);
    }
    return text;
}

bool isSelectable(Qt::ItemFlags flags)
{
    return (flags & Qt::ItemIsSelectable) && (flags & Qt::ItemIsEnabled);
}

} // namespace

QString formatCell(QString text, CellFormat format)
{
    switch (format) {
    case CellFormat::QuoteMultiline:
        if (text.contains(QLatin1Char('\r'))) {
            // Inner quotes change before the outer pair is added, or the outer pair would change
            // too.
            text.replace(QLatin1Char('"'), QLatin1Char('\''));
            text.prepend(QLatin1Char('"'));
            text.append(QLatin1Char('"'));
        }
        break;
    case CellFormat::FlattenLines:
        // CR goes first, so a CR LF pair leaves one blank, not two.
        text.remove(QLatin1Char('\r'));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        break;
    }
    return text;
}

QString fromTableView(const QTableView* view, CellFormat format)
{
    const QAbstractItemModel* model = view->model();
    const QItemSelectionModel* selectionModel = view->selectionModel();
    if (!model || !selectionModel)
        return QString();
    const QModelIndex root = view->rootIndex();
    const QHeaderView* header = view->horizontalHeader();

    // Visual position per column; -1 for a hidden one.
    QVector<int> visualOf(header->count(), -1);
    for (int column = 0; column < visualOf.size(); ++column) {
        if (!view->isColumnHidden(column))
            visualOf[column] = header->visualIndex(column);
    }

    const QItemSelection selection = selectionModel->selection();
    QVector<Cell> cells;
    int total = 0;
    // An upper bound for the reserve; hidden and unselectable cells are counted too.
    for (const QItemSelectionRange& range : selection)
        total += range.width() * range.height();
    cells.reserve(total);
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != root)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (view->isRowHidden(row))
                continue;
            for (int column = range.left(); column <= range.right(); ++column) {
                // A column the header does not know is treated like a hidden one.
                const int visual = column < visualOf.size() ? visualOf.at(column) : -1;
                if (visual < 0 || !isSelectable(model->flags(model->index(row, column, root))))
                    continue;
                cells.append({qint64(row) * RowStride + visual, row, column, -1});
            }
        }
    }
    sortCells(cells);
    return joinCells(cells, format, [&](const Cell& cell) {
        return model->data(model->index(cell.row, cell.column, root), Qt::DisplayRole).toString();
    });
}

QString fromIndexes(const QModelIndexList& indexes, const QHeaderView* header, CellFormat format)
{
    QVector<Cell> cells;
    cells.reserve(indexes.size());
    for (int i = 0; i < indexes.size(); ++i) {
        const QModelIndex& index = indexes.at(i);
        const int visual = header ? header->visualIndex(index.column()) : index.column();
        cells.append({qint64(index.row()) * RowStride + visual, index.row(), index.column(), i});
    }
    sortCells(cells);
    // Reads through the caller's own index, since row and column alone do not tell a tree cell's
    // parent.
    return joinCells(cells, format, [&](const Cell& cell) {
        return indexes.at(cell.source).data(Qt::DisplayRole).toString();
    });
}

} // namespace SelectionText
