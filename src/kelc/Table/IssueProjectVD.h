#ifndef ISSUEPROJECTVD_H
#define ISSUEPROJECTVD_H

// Readers of the replies of the issue project device (26). The projects
// themselves arrive as the replicated table "IssueProject".

#include "MoxStream.h"

#include <QList>

namespace IssueProjectTableVD {

// Replies 2, 4 and 13.
bool readCode(MoxIStream& stream, qint32& code);

// Replies 11 (members of a project) and 15 (projects of a user): the code;
// when it is 0, the id the reply is about and then ids to the end of the
// body (a trailing fragment of under 4 bytes is ignored). True only for a
// code 0 with its owner id; ids is emptied first.
bool readIdListReply(MoxIStream& stream, qint32& code, qint32& ownerId, QList<int>& ids);

} // namespace IssueProjectTableVD

#endif // ISSUEPROJECTVD_H
