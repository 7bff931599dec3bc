/*
 * Ties the system parameters entry of the shell to its window, which deletes itself when closed.
 */
#include "ServerConfigWindows.h"

#include "MainWindow.h"
#include "ServerConfigWidget.h"
#include "ShellRegistry.h"

void registerServerConfigWindows()
{
    ShellRegistry::setToolOpener(ShellTool::SystemParameters, [](MainWindow* window) {
        auto* parameters = new ServerConfigWidget(window);
        parameters->show();
    });
}
