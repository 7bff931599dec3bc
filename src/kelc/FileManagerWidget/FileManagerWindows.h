#ifndef FILEMANAGERWINDOWS_H
#define FILEMANAGERWINDOWS_H

// Installs the file manager for the run of the program: its boxes and the
// desktop shell, its registration as the handler of device 29 for every
// session, its progress and upload wait in the main window, and the
// "&Менеджер файлов" window.
void registerFileManagerWindows();

#endif // FILEMANAGERWINDOWS_H
