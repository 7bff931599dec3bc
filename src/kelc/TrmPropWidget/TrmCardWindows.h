#ifndef TRMCARDWINDOWS_H
#define TRMCARDWINDOWS_H

// Registers the terminal card as the TrmCard window kind (a card that
// deletes itself on close, with the opener's projects and modality), the
// terminal editor as the TrmEditor kind, a terminal's event log in a window
// of its own as the TrmLog kind, and the editor of a new terminal as
// the main window's NewTerminal tool.
void registerTrmCardWindows();

#endif // TRMCARDWINDOWS_H
