#ifndef KEYMATCHER_H
#define KEYMATCHER_H

class QKeyEvent;

// True for Ctrl+C (other modifiers may be held too) whatever the keyboard
// layout: under a Cyrillic layout key() names another letter, so the C key
// is also recognised by its native virtual key and its physical scan code.
bool isCopyKeyEvent(const QKeyEvent* event);

// True for Alt+E (other modifiers may be held too), recognised the same three
// ways, so that the dictionaries' edit shortcut works under a Russian layout,
// where the key reports the letter У.
bool isAltEKeyEvent(const QKeyEvent* event);

// Alt+L and Alt+D, recognised the same way (under a Russian layout the keys
// report Д and В).
bool isAltLKeyEvent(const QKeyEvent* event);
bool isAltDKeyEvent(const QKeyEvent* event);

// The Return key of the main block; the keypad's Enter is not it.
bool isReturnKeyEvent(const QKeyEvent* event);

#endif // KEYMATCHER_H
