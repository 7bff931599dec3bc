#include "DictionaryWindows.h"

#include "CityTableWidget.h"
#include "OrgWidget.h"
#include "WindowOpeners.h"

#include <QLayout>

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
    // Built into its place; the place's layout takes it.
    WindowOpeners::setOpener(WindowKind::OrgPage,
                             [](QWidget* parent, int, int, Qt::WindowModality, const WindowContext&) {
                                 if (!parent)
                                     return false;
                                 auto* page = new OrgWidget(parent);
                                 page->setObjectName(QStringLiteral("orgTable"));
                                 if (parent->layout())
                                     parent->layout()->addWidget(page);
                                 return true;
                             });
}
