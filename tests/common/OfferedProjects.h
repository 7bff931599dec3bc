#ifndef OFFEREDPROJECTS_H
#define OFFEREDPROJECTS_H

#include "Permission.h"
#include "TerminalProjects.h"
#include "TreeItem.h"

// Gives the terminal editors these projects, as a projects tree with the
// right to create in each of them would: for windows tested without the
// projects tree of a server.
inline void offerTerminalProjects(const TerminalProjects::List& projects)
{
    NodeInfoList tree;
    for (const auto& project : projects) {
        TreeItem::ItemInfo info;
        info.id = project.first;
        info.title = project.second;
        info.type = QStringLiteral("project");
        info.permission = Permission::Read | Permission::Create;
        tree.append(NodeInfo(info, nullptr));
    }
    TerminalProjects::current()->takeTree(tree);
}

#endif // OFFEREDPROJECTS_H
