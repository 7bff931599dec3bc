#include "TrmCardWindows.h"

#include "MainWindow.h"
#include "ShellRegistry.h"
#include "TrmEditWidget.h"
#include "TrmPropWidget.h"
#include "WindowOpeners.h"

void registerTrmCardWindows()
{
    WindowOpeners::setOpener(WindowKind::TrmCard, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                     const WindowContext& context) {
        Q_UNUSED(mode)
        if (id <= 0)
            return false;
        auto* card = new TrmPropWidget(context.projects, parent, id);
        card->setAttribute(Qt::WA_DeleteOnClose);
        card->setWindowModality(modality);
        card->show();
        return true;
    });
    // The editor runs modally and returns once closed.
    WindowOpeners::setOpener(WindowKind::TrmEditor, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                       const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(modality)
        if (TrmEditWidget::runModal(parent, id, context.projects) && context.onAccepted)
            context.onAccepted();
        return true;
    });
    ShellRegistry::setToolOpener(ShellTool::NewTerminal, [](MainWindow* window) {
        TrmEditWidget::runModal(window, 0, window->projectList());
    });
}
