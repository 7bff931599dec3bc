#ifndef TEAMUSERWINDOWS_H
#define TEAMUSERWINDOWS_H

// Registers the "Пользователи/Группы" page with the main window.
void registerTeamUserWindows();

#endif // TEAMUSERWINDOWS_H
