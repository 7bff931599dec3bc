#include "DictionaryWindows.h"

#include "CityTableWidget.h"
#include "LinkOpeners.h"

CityTableWidget* openCityTableWindow(QWidget* parent)
{
    auto* window = new CityTableWidget(parent, Qt::Window | Qt::Dialog);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}

void registerDictionaryWindows()
{
    LinkOpeners::setOpener(CityTableWidget::ObjectName, [](QWidget* parent) { openCityTableWindow(parent); });
}
