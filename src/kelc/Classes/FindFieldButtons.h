#ifndef FINDFIELDBUTTONS_H
#define FINDFIELDBUTTONS_H

class MoxWidgetCreator;
class QToolButton;

// The clear and find buttons that follow the edit field of both find widgets.
namespace FindFieldButtons {

struct Buttons
{
    QToolButton* clear;
    QToolButton* find;
};

Buttons add(MoxWidgetCreator& creator);

} // namespace FindFieldButtons

#endif // FINDFIELDBUTTONS_H
