#ifndef CURRENTUSER_H
#define CURRENTUSER_H

#include "GroupTable.h"

// The logged-in user's group row, received with the login reply. It keeps
// the masks of the last accepted login until the next one replaces them.
const GroupTableRow& currentUserGroup();
void setCurrentUserGroup(const GroupTableRow& group);

int currentUserId();

quint64 generalRights();   // mask 0: admin, cfgEdit, cfgView, internalUser
quint64 trmRights();       // mask 2
quint64 taskRights();      // mask 3
quint64 zipRights();       // mask 4
quint64 issueRights();     // mask 5

// cfgEdit in the general mask or trmEdit in the terminal mask.
bool canEditCfgOrTrm();

// A member of the administrators' group, the system's own group 1: the
// server grants some things to it alone, whatever another group's masks.
bool inAdministratorsGroup();
// The administrators' group or cfgEdit: organisations are added so.
bool canAddOrgs();
// The admin or cfgEdit right: user accounts are added so.
bool canAddUsers();

// Start-up hook; nothing needs initialising.
void initSharedTypes();

#endif // CURRENTUSER_H
