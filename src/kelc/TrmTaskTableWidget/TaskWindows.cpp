/*
 * Puts three creation callbacks into two registries, so that a window or page can be built by kind
 * wherever it is asked for. Nothing is built at registration; a callback makes a new widget under
 * the given parent each time it runs, and the two openers return false for an id that is not
 * positive.
 */
#include "TaskWindows.h"

#include "ShellRegistry.h"
#include "TaskNewWidget.h"
#include "TaskWidget.h"
#include "TrmTaskTableWidget.h"
#include "WindowOpeners.h"

void registerTaskWindows()
{
    WindowOpeners::setOpener(WindowKind::TaskCard, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                      const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(context)
        if (id <= 0)
            return false;
        auto* card = new TaskWidget(parent, id);
        // Closing the card also deletes it, so no pointer to it may be kept past that.
        card->setAttribute(Qt::WA_DeleteOnClose);
        card->setWindowModality(modality);
        card->show();
        return true;
    });
    // Modal to its opener without a nested event loop, so that replies keep
    // flowing to the other windows while it is open.
    WindowOpeners::setOpener(WindowKind::TaskNew, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                     const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(modality)
        Q_UNUSED(context)
        if (id <= 0)
            return false;
        auto* dialog = new TaskNewWidget(parent, id);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // QDialog::open sets window modality itself, so the modality passed in is not used.
        dialog->open();
        return true;
    });
    ShellRegistry::setPageFactory(ShellPage::TrmTaskTable, [](QWidget* parent) -> QWidget* {
        return new TrmTaskTableWidget(parent, QStringLiteral("TrmTaskTableWidget"), 0);
    });
}
