#ifndef FILTERPROJECTS_H
#define FILTERPROJECTS_H

#include "TreeItem.h"

// The projects of a delivered projects tree as the project filters show
// them. The server's tree starts with organisations and teams, which hand
// their rights down: the projects inside them come up in their place, each
// with its sub-projects, the parent pointers rebuilt.
NodeInfoList filterProjectsOf(const NodeInfoList& nodes);

#endif // FILTERPROJECTS_H
