#ifndef PAGEPROBE_H
#define PAGEPROBE_H

#include <QTimer>

#include <functional>

// After a list's last request went unanswered (PageAttempts) or was
// refused: one more request every PageAttempts::Max reply time-outs, so
// that the list comes back by itself once the server answers again. A
// probe due while the session is down waits another round.
class PageProbe
{
public:
    // replyTimeout: the list's time-out for one request, read at each
    // start; stalled: whether the list still waits for a probe (nothing
    // answered or asked since); ask: sends the request.
    PageProbe(std::function<int()> replyTimeout, std::function<bool()> stalled, std::function<void()> ask);

    // Starts the wait unless it runs.
    void start();
    void stop() { m_timer.stop(); }

private:
    void due();

    std::function<int()> m_replyTimeout;
    std::function<bool()> m_stalled;
    std::function<void()> m_ask;
    QTimer m_timer;
};

#endif // PAGEPROBE_H
