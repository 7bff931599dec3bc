#include "FindFieldButtons.h"

#include "MoxWidgetCreator.h"

#include <QIcon>
#include <QToolButton>

namespace FindFieldButtons {

namespace {

QToolButton* addButton(MoxWidgetCreator& creator, const char* objectName, const char* icon)
{
    QToolButton* button = creator.addToolButton();
    button->setObjectName(QLatin1String(objectName));
    button->setMaximumWidth(18);
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
}

} // namespace

Buttons add(MoxWidgetCreator& creator)
{
    Buttons buttons;
    buttons.clear = addButton(creator, "_clearButtonWidget", ":/Icon/clear.png");
    buttons.find = addButton(creator, "_findButtonWidget", ":/Icon/search.png");
    return buttons;
}

} // namespace FindFieldButtons
