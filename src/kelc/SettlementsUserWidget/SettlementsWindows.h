#ifndef SETTLEMENTSWINDOWS_H
#define SETTLEMENTSWINDOWS_H

// Registers the "Пользователи/Взаиморасчеты" page of the main window.
void registerSettlementsWindows();

#endif // SETTLEMENTSWINDOWS_H
