#ifndef TRMCARDWINDOWS_H
#define TRMCARDWINDOWS_H

// Registers the terminal card as the TrmCard window kind: a card that
// deletes itself on close, with the opener's projects and modality.
void registerTrmCardWindows();

#endif // TRMCARDWINDOWS_H
