#ifndef FINDFIELDBUTTONS_H
#define FINDFIELDBUTTONS_H

#include <functional>

class QLineEdit;
class QWidget;

// The row both find widgets are: the edit field, then its clear and find
// buttons.
namespace FindFieldButtons {

// Lays `owner` out as that row around `field` (a child of `owner`) and
// names the field and the buttons. Return in `edit` (the field's line edit)
// and the find button call `find`; the clear button calls `clear`.
void layOut(QWidget* owner, QWidget* field, QLineEdit* edit,
            const std::function<void()>& find, const std::function<void()>& clear);

} // namespace FindFieldButtons

#endif // FINDFIELDBUTTONS_H
