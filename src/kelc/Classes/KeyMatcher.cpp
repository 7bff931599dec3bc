#include "KeyMatcher.h"

#include <QKeyEvent>

namespace {

// Windows VK_C; on X11 the keysym of an upper-case C, which is also what
// Shift+C reports there.
constexpr quint32 VirtualKeyC = 0x43;

#ifndef Q_OS_WIN
// X11 and Wayland key codes are evdev codes + 8; evdev KEY_C is 46. On
// Windows 54 would be the right Shift key, so the test stays off there.
constexpr quint32 ScanCodeC = 46 + 8;
#endif

} // namespace

bool isCopyKeyEvent(const QKeyEvent* event)
{
    if (!event || !(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->key() == Qt::Key_C || event->nativeVirtualKey() == VirtualKeyC)
        return true;
#ifndef Q_OS_WIN
    if (event->nativeScanCode() == ScanCodeC)
        return true;
#endif
    return false;
}
