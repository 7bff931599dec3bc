#ifndef TASKWINDOWS_H
#define TASKWINDOWS_H

// Registers the request windows: the request card as the TaskCard window
// kind and the request list as the main window's "Заявки" page.
void registerTaskWindows();

#endif // TASKWINDOWS_H
