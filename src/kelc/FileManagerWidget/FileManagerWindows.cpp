#include "FileManagerWindows.h"

#include "FileListWidget.h"
#include "FileManagerCvdh.h"
#include "FileManagerTransfers.h"
#include "MainWindow.h"
#include "SharedDevHandlers.h"
#include "ShellRegistry.h"
#include "SystemDesktopShell.h"
#include "WidgetFileManagerUi.h"

#include <QCoreApplication>

void registerFileManagerWindows()
{
    static WidgetFileManagerUi ui;
    static SystemDesktopShell shell;
    FileManagerUi::setInstance(&ui);
    DesktopShell::setInstance(&shell);

    FileManagerCvdh* manager = FileManagerCvdh::instance();
    // Gone with the application object, after the last session.
    if (!manager->parent())
        manager->setParent(QCoreApplication::instance());
    SharedDevHandlers::add(manager);
    ShellRegistry::setFileTransfers(new FileManagerTransfers(manager, manager));

    ShellRegistry::setToolOpener(ShellTool::FileManager, [](MainWindow* window) {
        auto* files = new FileListWidget(window);
        files->setWindowFlags(Qt::Window);
        files->setAttribute(Qt::WA_DeleteOnClose);
        files->setWindowTitle(QStringLiteral("Менеджер файлов"));
        files->show();
    });
}
