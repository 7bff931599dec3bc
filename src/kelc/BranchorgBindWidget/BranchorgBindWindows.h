#ifndef BRANCHORGBINDWINDOWS_H
#define BRANCHORGBINDWINDOWS_H

// Registers the dialogs that bind terminals and users to a branch id
// (WindowKind::BranchTerminals, WindowKind::BranchUsers); they run modally
// and open nothing for a branch the table lacks.
void registerBranchorgBindWindows();

#endif // BRANCHORGBINDWINDOWS_H
