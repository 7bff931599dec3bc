#ifndef SELECTIONTEXT_H
#define SELECTIONTEXT_H

#include <QModelIndexList>
#include <QString>

class QHeaderView;
class QTableView;

// Clipboard text of selected cells: ordered by row, then by the column's
// visual position; cells of a row joined by TAB, rows by newline.
namespace SelectionText {

enum class CellFormat {
    // A cell with a carriage return is quoted, its double quotes turned into
    // apostrophes, so that spreadsheets keep it in one cell.
    QuoteMultiline,
    // Line breaks are flattened: CR dropped, LF turned into a blank.
    FlattenLines
};

// The visible selected cells of a table view (what its selectedIndexes()
// gives), read straight from the selection ranges: a copy of many rows
// builds no index lists.
QString fromTableView(const QTableView* view, CellFormat format);

// Cells that fall on the same row number and visual column (in a tree, rows
// of different parents) are copied once, the last one listed.
QString fromIndexes(const QModelIndexList& indexes, const QHeaderView* header, CellFormat format);

QString formatCell(QString text, CellFormat format);

} // namespace SelectionText

#endif // SELECTIONTEXT_H
