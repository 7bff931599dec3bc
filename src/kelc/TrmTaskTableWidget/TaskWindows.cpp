#include "TaskWindows.h"

#include "ShellRegistry.h"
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
        card->setAttribute(Qt::WA_DeleteOnClose);
        card->setWindowModality(modality);
        card->show();
        return true;
    });
    ShellRegistry::setPageFactory(ShellPage::TrmTaskTable, [](QWidget* parent) -> QWidget* {
        return new TrmTaskTableWidget(parent, QStringLiteral("TrmTaskTableWidget"), 0);
    });
}
