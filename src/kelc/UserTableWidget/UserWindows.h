#ifndef USERWINDOWS_H
#define USERWINDOWS_H

// Registers what other windows open of the users: the user dialog
// (WindowKind::UserCard) of a user id in its mode, 1 add (the id is not
// used), 2 password, 3 edit, 4 view; the users page (WindowKind::UserPage);
// and the main window's "Профиль" and "Сменить пароль": the own profile
// dialog of the current user.
void registerUserWindows();

#endif // USERWINDOWS_H
