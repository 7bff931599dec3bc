/*
 * Gives the shell a factory for the tab, replacing the object name that the widget's constructor
 * set.
 */
#include "TeamUserWindows.h"

#include "ShellRegistry.h"
#include "TeamUserWidget.h"

void registerTeamUserWindows()
{
    ShellRegistry::setPageFactory(ShellPage::TeamUser, [](QWidget* parent) -> QWidget* {
        auto* page = new TeamUserWidget(parent);
        page->setObjectName(QStringLiteral("IssueProjectTabWidget"));
        return page;
    });
}
