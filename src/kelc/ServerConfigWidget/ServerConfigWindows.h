#ifndef SERVERCONFIGWINDOWS_H
#define SERVERCONFIGWINDOWS_H

// Registers the main window's "Параметры системы": a new modeless window,
// a child of the main window, at every call.
void registerServerConfigWindows();

#endif // SERVERCONFIGWINDOWS_H
