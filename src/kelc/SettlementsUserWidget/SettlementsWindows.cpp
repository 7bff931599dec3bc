#include "SettlementsWindows.h"

#include "SettlementsUserWidget.h"
#include "ShellRegistry.h"

void registerSettlementsWindows()
{
    // Every user sees the tab: the server decides what a confirmation may do.
    ShellRegistry::setPageFactory(ShellPage::Settlements,
                                  [](QWidget* parent) -> QWidget* { return new SettlementsUserWidget(parent); });
}
