#ifndef ISSUETABLEWINDOWS_H
#define ISSUETABLEWINDOWS_H

// Registers the issues tab "Задачи" with the main window.
void registerIssueTableWindows();

#endif // ISSUETABLEWINDOWS_H
