#include "DictionaryWindows.h"

#include "CityTableWidget.h"
#include "WindowOpeners.h"

CityTableWidget* openCityTableWindow(QWidget* parent, Qt::WindowModality modality)
{
    auto* window = new CityTableWidget(parent, Qt::Window | Qt::Dialog);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(modality);
    window->show();
    return window;
}

void registerDictionaryWindows()
{
    WindowOpeners::setOpener(WindowKind::CityTableWindow,
                             [](QWidget* parent, int, int, Qt::WindowModality modality, const WindowContext&) {
                                 openCityTableWindow(parent, modality);
                                 return true;
                             });
}
