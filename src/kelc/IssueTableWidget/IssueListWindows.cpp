#include "IssueListWindows.h"

#include "IssueListWidget.h"
#include "ShellRegistry.h"

void registerIssueListWindows()
{
    // The main window builds the tab only with issueRights bit 0 and the
    // flag isVisibleIssueListWidget; it has no entry in the "Окно" menu.
    ShellRegistry::setPageFactory(ShellPage::IssueList, [](QWidget* parent) -> QWidget* {
        return new IssueListWidget(parent, QStringLiteral("IssueListWidget"));
    });
}
