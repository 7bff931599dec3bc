#include "FileManagerWindows.h"

#include "CardGeometry.h"
#include "FileListWidget.h"
#include "FileManagerCvdh.h"
#include "FileManagerTransfers.h"
#include "MainWindow.h"
#include "MoxWindowFit.h"
#include "SharedDevHandlers.h"
#include "ShellRegistry.h"
#include "SystemDesktopShell.h"
#include "WidgetFileManagerUi.h"

#include <QCoreApplication>
#include <QScreen>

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
        // A window of a card's size over the main window, not a sliver in
        // the screen's corner over its menus: the save dialog it opens at
        // once stands over it.
        const QScreen* screen = window->screen();
        QRect wanted(QPoint(0, 0), cardGeometry(screen ? screen->availableGeometry() : window->geometry()).size());
        wanted.moveCenter(window->frameGeometry().center());
        MoxWindowFit::setGeometry(files, wanted);
        files->show();
    });
}
