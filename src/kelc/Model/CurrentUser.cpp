/*
 * Holds the logged-in user's group row and answers questions about rights from it. One static row
 * backs all the mask getters, so replacing it at a login changes their answers at once; the user
 * id comes from the model tree instead.
 */
#include "CurrentUser.h"

#include "RootModel.h"

namespace {

GroupTableRow& group()
{
    static GroupTableRow row;
    return row;
}

} // namespace

const GroupTableRow& currentUserGroup()
{
    return group();
}

void setCurrentUserGroup(const GroupTableRow& row)
{
    GroupTableRow& current = group();
    current.id = row.id;
    current.name = row.name;
    for (int i = 0; i < GroupTableRow::MaskCount; ++i)
        current.masks[i] = row.masks[i];
}

int currentUserId()
{
    DataModel* data = dataModel();
    // 0 also when there is no model tree.
    return data ? data->userId->value() : 0;
}

quint64 generalRights() { return group().masks[0]; }
quint64 trmRights() { return group().masks[2]; }
quint64 taskRights() { return group().masks[3]; }
quint64 zipRights() { return group().masks[4]; }
quint64 issueRights() { return group().masks[5]; }

bool canEditCfgOrTrm()
{
    return (generalRights() & 0x2) || (trmRights() & 0x2);
}

void initSharedTypes()
{
}

namespace {
constexpr int GroupOfAdministrators = 1;
constexpr quint64 GeneralAdminBit = 0x1;   // general rights
constexpr quint64 GeneralCfgEditBit = 0x2; // general rights
} // namespace

bool inAdministratorsGroup() { return group().id == GroupOfAdministrators; }
bool canAddOrgs() { return inAdministratorsGroup() || (generalRights() & GeneralCfgEditBit); }
// A general mask of 0x1 outside group 1 is enough here but not for canAddOrgs, which looks at 0x2
// alone.
bool canAddUsers() { return inAdministratorsGroup() || (generalRights() & (GeneralAdminBit | GeneralCfgEditBit)); }
