#ifndef USERPAGEWINDOWS_H
#define USERPAGEWINDOWS_H

// Registers the users page (WindowKind::UserPage): mode 0 builds the page
// into the parent, mode 1 builds it as a check picker on the context's
// shared checks. Either way the page is added to the parent's layout.
void registerUserPageWindow();

#endif // USERPAGEWINDOWS_H
