#include "ShellResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerShellResources()
{
    Q_INIT_RESOURCE(kelc);
}

void initShellResources()
{
    static const bool registered = (registerShellResources(), true);
    Q_UNUSED(registered)
}
