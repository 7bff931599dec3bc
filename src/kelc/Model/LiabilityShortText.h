#ifndef LIABILITYSHORTTEXT_H
#define LIABILITYSHORTTEXT_H

#include <QString>

// The short text of a service-level term from the replicated "Liability" and
// "LiabilityType" tables (see the table overload); empty while there is no
// model tree.
QString liabilityShortText(int id);

#endif // LIABILITYSHORTTEXT_H
