#ifndef ORGCARDWINDOWS_H
#define ORGCARDWINDOWS_H

// Registers the organisation card with the window openers, so that links
// and other families open it by kind. Called once at start.
void registerOrgCardWindows();

#endif // ORGCARDWINDOWS_H
