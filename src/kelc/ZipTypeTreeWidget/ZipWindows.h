#ifndef ZIPWINDOWS_H
#define ZIPWINDOWS_H

// Lets the main window open the spare-part types window (Alt+D) and the
// types tree (Alt+Z): application-modal, deleted when closed.
void registerZipWindows();

#endif // ZIPWINDOWS_H
