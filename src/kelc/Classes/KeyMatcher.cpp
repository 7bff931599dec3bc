#include "KeyMatcher.h"

#include <QKeyEvent>

namespace {

// Windows VK_C, VK_E, VK_L and VK_D; on X11 the keysyms of the upper-case
// letters, which is also what Shift with the letter reports there.
constexpr quint32 VirtualKeyC = 0x43;
constexpr quint32 VirtualKeyE = 0x45;
constexpr quint32 VirtualKeyL = 0x4C;
constexpr quint32 VirtualKeyD = 0x44;

#ifndef Q_OS_WIN
// X11 and Wayland key codes are evdev codes + 8; evdev KEY_C is 46, KEY_E
// 18, KEY_L 38, KEY_D 32. On Windows these numbers are other keys' scan
// codes, so the test stays off there.
constexpr quint32 ScanCodeC = 46 + 8;
constexpr quint32 ScanCodeE = 18 + 8;
constexpr quint32 ScanCodeL = 38 + 8;
constexpr quint32 ScanCodeD = 32 + 8;
#else
constexpr quint32 ScanCodeC = 0;
constexpr quint32 ScanCodeE = 0;
constexpr quint32 ScanCodeL = 0;
constexpr quint32 ScanCodeD = 0;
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

bool isAltLetterKeyEvent(const QKeyEvent* event, int key, quint32 virtualKey, quint32 scanCode)
{
    if (!event || !(event->modifiers() & Qt::AltModifier))
        return false;
    return isLetterKey(event, key, virtualKey, scanCode);
}

} // namespace

bool isCopyKeyEvent(const QKeyEvent* event)
{
    if (!event || !(event->modifiers() & Qt::ControlModifier))
        return false;
    return isLetterKey(event, Qt::Key_C, VirtualKeyC, ScanCodeC);
}

bool isAltEKeyEvent(const QKeyEvent* event)
{
    return isAltLetterKeyEvent(event, Qt::Key_E, VirtualKeyE, ScanCodeE);
}

bool isAltLKeyEvent(const QKeyEvent* event)
{
    return isAltLetterKeyEvent(event, Qt::Key_L, VirtualKeyL, ScanCodeL);
}

bool isAltDKeyEvent(const QKeyEvent* event)
{
    return isAltLetterKeyEvent(event, Qt::Key_D, VirtualKeyD, ScanCodeD);
}

bool isReturnKeyEvent(const QKeyEvent* event)
{
    return event && event->key() == Qt::Key_Return;
}
