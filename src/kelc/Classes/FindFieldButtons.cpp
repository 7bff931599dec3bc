/*
 * Builds the row of a find widget and ties its signals to two callbacks, so both find widgets look
 * and react alike while each keeps its own search logic.
 */
#include "FindFieldButtons.h"

#include "MoxWidgetCreator.h"

#include <QIcon>
#include <QLineEdit>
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

void layOut(QWidget* owner, QWidget* field, QLineEdit* edit,
            const std::function<void()>& find, const std::function<void()>& clear)
{
    MoxWidgetCreator creator(owner, -1, 10);
    creator.setContentsMargins(0, 0, 0, 0);
    creator.setSpacing(0);
    creator.addWidget(field);
    field->setObjectName(QStringLiteral("_findTextWidget"));
    // The edit must exist: an editable combo box has one, others return null. With the owner as
    // context the connections end with it, so callbacks that use the owner cannot run after its
    // destruction.
    QObject::connect(edit, &QLineEdit::returnPressed, owner, find);

    QToolButton* clearButton = addButton(creator, "_clearButtonWidget", ":/Icon/clear.png");
    QToolButton* findButton = addButton(creator, "_findButtonWidget", ":/Icon/search.png");
    QObject::connect(clearButton, &QToolButton::clicked, owner, clear);
    QObject::connect(findButton, &QToolButton::clicked, owner, find);
}

} // namespace FindFieldButtons
