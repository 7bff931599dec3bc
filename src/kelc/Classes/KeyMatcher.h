#ifndef KEYMATCHER_H
#define KEYMATCHER_H

class QKeyEvent;

// True for Ctrl+C (other modifiers may be held too) whatever the keyboard
// layout: under a Cyrillic layout key() names another letter, so the C key
// is also recognised by its native virtual key and its physical scan code.
bool isCopyKeyEvent(const QKeyEvent* event);

#endif // KEYMATCHER_H
