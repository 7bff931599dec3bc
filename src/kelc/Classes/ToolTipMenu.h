#ifndef TOOLTIPMENU_H
#define TOOLTIPMENU_H

#include <QMenu>

// A menu that shows the tooltip of the hovered entry, which QMenu does not.
class ToolTipMenu : public QMenu
{
    Q_OBJECT

public:
    using QMenu::QMenu;
    ~ToolTipMenu() override;

protected:
    bool event(QEvent* event) override;
};

#endif // TOOLTIPMENU_H
