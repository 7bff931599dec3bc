#ifndef TESTAPPLICATION_H
#define TESTAPPLICATION_H

#include "MoxApplication.h"

// The program object of the client's tests. Window titles and settings
// paths the tests check follow from its name and version.
inline MoxApplication* newTestApplication()
{
    return new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8",
                              6717);
}

#endif // TESTAPPLICATION_H
