#ifndef TASKWINDOWS_H
#define TASKWINDOWS_H

// Registers the request windows: the request card as the TaskCard window
// kind, the new-request dialog as the TaskNew kind and the request list as
// the main window's "Заявки" page.
void registerTaskWindows();

#endif // TASKWINDOWS_H
