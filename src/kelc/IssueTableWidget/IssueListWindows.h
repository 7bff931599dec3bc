#ifndef ISSUELISTWINDOWS_H
#define ISSUELISTWINDOWS_H

// Registers the issue list tab with the main window.
void registerIssueListWindows();

#endif // ISSUELISTWINDOWS_H
