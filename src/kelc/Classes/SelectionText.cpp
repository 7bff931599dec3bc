#include "SelectionText.h"

#include <QHeaderView>
#include <QVector>

#include <algorithm>
#include <utility>

namespace SelectionText {

QString formatCell(QString text, CellFormat format)
{
    switch (format) {
    case CellFormat::QuoteMultiline:
        if (text.contains(QLatin1Char('\r'))) {
            text.replace(QLatin1Char('"'), QLatin1Char('\''));
            text.prepend(QLatin1Char('"'));
            text.append(QLatin1Char('"'));
        }
        break;
    case CellFormat::FlattenLines:
        text.remove(QLatin1Char('\r'));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        break;
    }
    return text;
}

QString fromIndexes(const QModelIndexList& indexes, const QHeaderView* header, CellFormat format)
{
    constexpr qint64 RowStride = 10000000000LL;

    using Cell = std::pair<qint64, int>;   // sort key, position in indexes
    QVector<Cell> cells;
    cells.reserve(indexes.size());
    for (int i = 0; i < indexes.size(); ++i) {
        const QModelIndex& index = indexes.at(i);
        const int visual = header ? header->visualIndex(index.column()) : index.column();
        cells.append(Cell(qint64(index.row()) * RowStride + visual, i));
    }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.first < b.first; });

    QString text;
    int previousRow = -1;
    for (int i = 0; i < cells.size(); ++i) {
        // Of several cells on one place the last one listed wins.
        if (i + 1 < cells.size() && cells.at(i + 1).first == cells.at(i).first)
            continue;
        const QModelIndex& index = indexes.at(cells.at(i).second);
        if (previousRow != -1)
            text += index.row() == previousRow ? QLatin1Char('\t') : QLatin1Char('\n');
        previousRow = index.row();
        text += formatCell(index.data(Qt::DisplayRole).toString(), format);
    }
    return text;
}

} // namespace SelectionText
