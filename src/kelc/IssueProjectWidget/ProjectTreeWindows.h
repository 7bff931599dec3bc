#ifndef PROJECTTREEWINDOWS_H
#define PROJECTTREEWINDOWS_H

// Registers the "Проекты" page with the main window.
void registerProjectTreeWindows();

#endif // PROJECTTREEWINDOWS_H
