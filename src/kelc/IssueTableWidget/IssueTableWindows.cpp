#include "IssueTableWindows.h"

#include "IssueTableWidget.h"
#include "ShellRegistry.h"

void registerIssueTableWindows()
{
    // The main window always builds this tab; its "Окно" entries "Задачи"
    // and "Задача" switch the tab and the issue pane.
    ShellRegistry::setPageFactory(ShellPage::IssueTable, [](QWidget* parent) -> QWidget* {
        return new IssueTableWidget(parent, QStringLiteral("IssueTableWidget"));
    });
}
