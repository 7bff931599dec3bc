/*
 * Registers with the shell how the part type table and the part type tree are opened, each as an
 * application-modal window over the main window.
 */
#include "ZipWindows.h"

#include "MainWindow.h"
#include "ShellRegistry.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeTreeWidget.h"

void registerZipWindows()
{
    ShellRegistry::setToolOpener(ShellTool::ZipTypeTable, [](MainWindow* window) {
        auto* types = new ZipTypeTableWidget(window, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
        types->setWindowModality(Qt::ApplicationModal);
        // show() returns at once, so the window outlives this function and deletes itself when
        // closed.
        types->setAttribute(Qt::WA_DeleteOnClose);
        types->show();
    });
    ShellRegistry::setToolOpener(ShellTool::ZipTypeTree, [](MainWindow* window) {
        auto* tree = new ZipTypeTreeWidget(window, QStringLiteral("ZipTypeTreeWidget"));
        tree->setWindowModality(Qt::ApplicationModal);
        tree->setAttribute(Qt::WA_DeleteOnClose);
        tree->show();
    });
}
