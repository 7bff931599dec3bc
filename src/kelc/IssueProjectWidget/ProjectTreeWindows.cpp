/*
 * Hands the shell a factory that builds the projects tree page under whatever parent the shell
 * passes in.
 */
#include "ProjectTreeWindows.h"

#include "IssueProjectTreeWidget.h"
#include "ShellRegistry.h"

void registerProjectTreeWindows()
{
    ShellRegistry::setPageFactory(ShellPage::IssueProjectTree, [](QWidget* parent) -> QWidget* {
        auto* page = new IssueProjectTreeWidget(parent);
        page->setObjectName(QStringLiteral("IssueProjectTreeWidget"));
        return page;
    });
}
