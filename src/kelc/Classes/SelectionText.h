#ifndef SELECTIONTEXT_H
#define SELECTIONTEXT_H

#include <QModelIndexList>
#include <QString>

class QHeaderView;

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

// Cells that fall on the same row number and visual column (in a tree, rows
// of different parents) are copied once.
QString fromIndexes(const QModelIndexList& indexes, const QHeaderView* header, CellFormat format);

QString formatCell(QString text, CellFormat format);

} // namespace SelectionText

#endif // SELECTIONTEXT_H
