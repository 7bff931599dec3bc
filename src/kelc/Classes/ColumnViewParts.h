#ifndef COLUMNVIEWPARTS_H
#define COLUMNVIEWPARTS_H

#include <functional>

class HeaderColumnState;
class QAbstractItemModel;
class QAbstractItemView;
class QHeaderView;
class QKeyEvent;
class QPoint;
class QString;
class QWidget;

// What TableView and TreeView do alike. Their Qt base classes keep the two
// views apart; these steps keep them equal.
namespace ColumnViewParts {

// The object name, the delegate that bounds the texts shown, and a header
// that asks for its context menu (the view connects to the request).
void setUp(QAbstractItemView* view, QHeaderView* header, const QString& objectName);

// Opens the show/hide menu of the header's columns at `pos` (header
// coordinates); nothing for no model, or one without columns.
void execColumnMenu(const QAbstractItemModel* model, QHeaderView* header, HeaderColumnState* columns,
                    QWidget* parent, const QPoint& pos);

// Whether the view's base class is to handle the key after the owner has
// seen it: not when the owner ignored it, nor for Ctrl+C, which copies and
// is passed on ignored so that the window sees the shortcut too.
bool keyLeftToView(QKeyEvent* event, const std::function<void()>& copy);

} // namespace ColumnViewParts

#endif // COLUMNVIEWPARTS_H
