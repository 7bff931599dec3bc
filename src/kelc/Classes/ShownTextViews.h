#ifndef SHOWNTEXTVIEWS_H
#define SHOWNTEXTVIEWS_H

#include "ShownText.h"

#include <QStyledItemDelegate>

class QClipboard;
class QComboBox;
class QLabel;

namespace ShownText {

// A label that shows a server text wraps it, so that a long one grows the
// label down, never its window wider.
void wrapLabel(QLabel* label);
// A combo box of server texts stays within its screen: its items are
// bounded, or, over a model of its own, its width no longer follows its
// longest item. Called after it is filled.
void fitCombo(QComboBox* combo);
// What the user copies out of a label, a document view or a message box
// carries none of the break opportunities that were put into its text: a
// link or a number pasted elsewhere is the one the server sent. Installed
// once, for the application's clipboard.
void cleanCopies(QClipboard* clipboard);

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

#endif // SHOWNTEXTVIEWS_H
