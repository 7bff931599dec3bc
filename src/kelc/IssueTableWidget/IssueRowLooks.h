#ifndef ISSUEROWLOOKS_H
#define ISSUEROWLOOKS_H

#include "IssueTable.h"

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The issue lists hand their delegates the whole record in the display role.
Q_DECLARE_METATYPE(IssueTableRow*)

// What the issue lists share in showing an issue.
namespace IssueRowLooks {

// Registers "IssueTableRow*" once; the models and the delegate call it.
int issueRowMetaType();

// Row background by state; invalid for a state without colour.
QVariant stateBackground(int state);
// Weight 75 for issues the current user has not read.
const QFont& unreadFont();

// Names from the replicated dictionaries; false (and the text untouched)
// when the id is not in the table.
bool stateName(int state, QString& name);
bool userName(int userId, QString& name);

} // namespace IssueRowLooks

#endif // ISSUEROWLOOKS_H
