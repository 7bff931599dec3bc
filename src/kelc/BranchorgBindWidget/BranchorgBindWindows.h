#ifndef BRANCHORGBINDWINDOWS_H
#define BRANCHORGBINDWINDOWS_H

// Registers the dialog that binds users to a branch id
// (WindowKind::BranchUsers); it runs modally and opens nothing for a branch
// the table lacks.
void registerBranchorgBindWindows();

#endif // BRANCHORGBINDWINDOWS_H
