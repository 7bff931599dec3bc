#ifndef SHELLRESOURCES_H
#define SHELLRESOURCES_H

// Registers the embedded icons and the change history. The resources live in
// a static library, so nothing pulls them in unless this runs; main() calls
// it before the first window, the shell's windows call it again (cheaply).
void initShellResources();

#endif // SHELLRESOURCES_H
