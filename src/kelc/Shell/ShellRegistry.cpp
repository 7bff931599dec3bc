/*
 * Keeps the factories, tool openers and file transfers in one process-wide object behind static
 * setters and getters. The function getters return copies, and an entry nobody registered comes
 * back as an empty std::function, which has to be tested before it is called.
 */
#include "ShellRegistry.h"

#include <QPointer>

namespace {

struct Registry
{
    ShellRegistry::WidgetFactory pages[ShellPageCount];
    ShellRegistry::WidgetFactory monitoring;
    ShellRegistry::ToolOpener tools[ShellToolCount];
    // Becomes null by itself when the transfers object is destroyed elsewhere.
    QPointer<ShellFileTransfers> transfers;
};

Registry& registry()
{
    // Built on first use, so a registration does not depend on the order of static initialisation.
    static Registry r;
    return r;
}

} // namespace

void ShellRegistry::setPageFactory(ShellPage page, WidgetFactory factory)
{
    // The enumerator is the index, unchecked: IssueTable is 0 and Settlements 6, so ShellPageCount
    // must grow with the enum.
    registry().pages[int(page)] = std::move(factory);
}

ShellRegistry::WidgetFactory ShellRegistry::pageFactory(ShellPage page)
{
    return registry().pages[int(page)];
}

void ShellRegistry::setMonitoringFactory(WidgetFactory factory)
{
    registry().monitoring = std::move(factory);
}

ShellRegistry::WidgetFactory ShellRegistry::monitoringFactory()
{
    return registry().monitoring;
}

void ShellRegistry::setToolOpener(ShellTool tool, ToolOpener opener)
{
    registry().tools[int(tool)] = std::move(opener);
}

ShellRegistry::ToolOpener ShellRegistry::toolOpener(ShellTool tool)
{
    return registry().tools[int(tool)];
}

void ShellRegistry::setFileTransfers(ShellFileTransfers* transfers)
{
    registry().transfers = transfers;
}

ShellFileTransfers* ShellRegistry::fileTransfers()
{
    return registry().transfers;
}

void ShellRegistry::clear()
{
    // Drops the pointer to the transfers; the object itself is not deleted.
    registry() = Registry();
}
