/*
 * Fills the opener tables so that other code can open terminal windows by WindowKind or ShellTool.
 * Nothing is built until a lambda is called; the card and the log then stay open on their own,
 * while the editor blocks its caller. The returned boolean says whether the request was handled,
 * not what the user did.
 */
#include "TrmCardWindows.h"

#include "MainWindow.h"
#include "ShellRegistry.h"
#include "TrmEditWidget.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "WindowOpeners.h"

void registerTrmCardWindows()
{
    WindowOpeners::setOpener(WindowKind::TrmCard, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                     const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(context)
        if (id <= 0)
            return false;
        auto* card = new TrmPropWidget(parent, id);
        card->setAttribute(Qt::WA_DeleteOnClose);
        // Set before show(), as a modality change on a visible window has no effect until it is
        // shown again.
        card->setWindowModality(modality);
        card->show();
        return true;
    });
    // The editor runs modally and returns once closed.
    WindowOpeners::setOpener(WindowKind::TrmEditor, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                       const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(modality)
        if (TrmEditWidget::runModal(parent, id) && context.onAccepted)
            context.onAccepted();
        // True even after a cancel; acceptance is told only through onAccepted.
        return true;
    });
    // The log of a terminal as a window of its own, as the list opens it.
    WindowOpeners::setOpener(WindowKind::TrmLog, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                    const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(context)
        if (id <= 0)
            return false;
        auto* log = new TrmLogWidget(parent, id);
        // Qt::Dialog makes the log a top-level window despite its parent.
        log->setWindowFlags(Qt::Dialog);
        log->setAttribute(Qt::WA_DeleteOnClose);
        log->setWindowModality(modality);
        log->show();
        return true;
    });
    ShellRegistry::setToolOpener(ShellTool::NewTerminal, [](MainWindow* window) {
        TrmEditWidget::runModal(window, 0);
    });
}
