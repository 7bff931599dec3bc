#ifndef SHOWNTEXT_H
#define SHOWNTEXT_H

#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>

// Texts from the server as views and labels show them. Painting a text
// lays all of it out, however little of it fits: a text of hundreds of
// thousands of characters would hold the window for seconds at every
// repaint. Cells and labels therefore get a bounded prefix, ended by "…"
// when cut; the whole text stays with its row for the windows that open it
// to be read or edited.
namespace ShownText {

// Far more than any cell or label line has room for.
constexpr int MaxLength = 1000;

QString bounded(const QString& text);
// Strings are bounded; any other value is returned as it is.
QVariant bounded(const QVariant& value);

} // namespace ShownText

// The default delegate of the client's table and tree views: whatever model
// a view shows, a cell is painted and measured from its bounded text.
class ShownTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

#endif // SHOWNTEXT_H
