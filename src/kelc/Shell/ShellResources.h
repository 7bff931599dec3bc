#ifndef SHELLRESOURCES_H
#define SHELLRESOURCES_H

// Registers the embedded icons and the change history. The resources live in
// a static library, so nothing pulls them in unless this runs; main() calls
// it before the first window, the shell's windows call it again (cheaply).
void initShellResources();

class QCoreApplication;

// Installs Qt's own Russian catalogs ("qtbase_ru", then "qt_ru") from Qt's
// translations folder, so that file dialogs and standard buttons speak the
// language of the rest of the program. A missing catalog is skipped and
// those texts stay English. Returns how many were installed.
int installQtTranslations(QCoreApplication* app);

#endif // SHELLRESOURCES_H
