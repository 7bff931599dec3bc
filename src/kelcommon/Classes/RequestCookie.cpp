#include "RequestCookie.h"

#include <atomic>
#include <limits>

qint32 nextRequestCookie()
{
    // Only the GUI thread asks, but an atomic costs nothing here and keeps
    // the promise should that change.
    static std::atomic<quint32> counter{0};
    quint32 next = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    const quint32 span = quint32(std::numeric_limits<qint32>::max());
    return qint32((next - 1) % span + 1);
}
