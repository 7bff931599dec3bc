#include "KeyMatcher.h"

#include <QKeyEvent>

namespace {

// Windows VK_C and VK_E; on X11 the keysyms of the upper-case letters, which
// is also what Shift with the letter reports there.
constexpr quint32 VirtualKeyC = 0x43;
constexpr quint32 VirtualKeyE = 0x45;

#ifndef Q_OS_WIN
// X11 and Wayland key codes are evdev codes + 8; evdev KEY_C is 46, KEY_E
// 18. On Windows these numbers are other keys' scan codes, so the test stays
// off there.
constexpr quint32 ScanCodeC = 46 + 8;
constexpr quint32 ScanCodeE = 18 + 8;
#endif

bool isLetterKey(const QKeyEvent* event, int key, quint32 virtualKey, quint32 scanCode)
{
    if (event->key() == key || event->nativeVirtualKey() == virtualKey)
        return true;
#ifndef Q_OS_WIN
    if (event->nativeScanCode() == scanCode)
        return true;
#else
    Q_UNUSED(scanCode)
#endif
    return false;
}

} // namespace

bool isCopyKeyEvent(const QKeyEvent* event)
{
    if (!event || !(event->modifiers() & Qt::ControlModifier))
        return false;
#ifndef Q_OS_WIN
    return isLetterKey(event, Qt::Key_C, VirtualKeyC, ScanCodeC);
#else
    return isLetterKey(event, Qt::Key_C, VirtualKeyC, 0);
#endif
}

bool isAltEKeyEvent(const QKeyEvent* event)
{
    if (!event || !(event->modifiers() & Qt::AltModifier))
        return false;
#ifndef Q_OS_WIN
    return isLetterKey(event, Qt::Key_E, VirtualKeyE, ScanCodeE);
#else
    return isLetterKey(event, Qt::Key_E, VirtualKeyE, 0);
#endif
}

bool isReturnKeyEvent(const QKeyEvent* event)
{
    return event && event->key() == Qt::Key_Return;
}
