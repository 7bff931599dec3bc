#include "PageProbe.h"

#include "AppState.h"
#include "CommTcpSocket.h"
#include "PageAttempts.h"
#include "RootModel.h"

#include <utility>

PageProbe::PageProbe(std::function<int()> replyTimeout, std::function<bool()> stalled, std::function<void()> ask)
    : m_replyTimeout(std::move(replyTimeout))
    , m_stalled(std::move(stalled))
    , m_ask(std::move(ask))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { due(); });
}

void PageProbe::start()
{
    if (!m_timer.isActive())
        m_timer.start(PageAttempts::Max * m_replyTimeout());
}

void PageProbe::due()
{
    if (!m_stalled())
        return;
    if (!isCommConnected() || appState() <= APPSTATE_NOT_AUTHORISE) {
        // Asked once the session is back; a new login loads most lists anew.
        start();
        return;
    }
    // Past its attempts: not answered, the list says NoAnswer again and
    // waits for the next probe; answered, its page is taken as any other.
    m_ask();
}
