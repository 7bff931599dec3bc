#include "RequestCoalescer.h"

#include "CommClientModel.h"
#include "RootModel.h"

#include <utility>

#include <QElapsedTimer>
#include <QHash>

namespace {
constexpr int DefaultReplyTimeout = 5000;

// When each kind of push may send its next request, on one clock for all.
// Kinds are named by the code, never by the server, so the table stays as
// small as the list of kinds.
class KindBudgets
{
public:
    KindBudgets() { m_clock.start(); }

    // Ms until the kind may send; 0 when it may now.
    int wait(const QString& kind) const
    {
        const auto it = m_next.constFind(kind);
        return it == m_next.constEnd() ? 0 : int(qMax<qint64>(0, it.value() - m_clock.elapsed()));
    }

    void sent(const QString& kind) { m_next.insert(kind, m_clock.elapsed() + RequestCoalescer::KindGap); }

private:
    QElapsedTimer m_clock;
    QHash<QString, qint64> m_next;
};

KindBudgets& kindBudgets()
{
    static KindBudgets budgets;
    return budgets;
}
} // namespace

RequestCoalescer::RequestCoalescer(std::function<bool()> busy, std::function<void()> send, QObject* parent,
                                   int minGap)
    : QObject(parent)
    , m_busy(std::move(busy))
    , m_send(std::move(send))
    , m_minGap(qMax(0, minGap))
{
    m_gap.setSingleShot(true);
    // A coarse timer may fire some percent early; the gap is a floor.
    m_gap.setTimerType(Qt::PreciseTimer);
    connect(&m_gap, &QTimer::timeout, this, &RequestCoalescer::trySend);
}

RequestCoalescer::RequestCoalescer(std::function<bool()> send, int replyTimeout, QObject* parent, int minGap)
    : RequestCoalescer(nullptr, nullptr, parent, minGap)
{
    m_sendChecked = std::move(send);
    m_replyTimeout.setSingleShot(true);
    m_replyTimeout.setInterval(qMax(1, replyTimeout));
    connect(&m_replyTimeout, &QTimer::timeout, this, &RequestCoalescer::replyOverdue);
}

QString RequestCoalescer::pushKind(int devId, int msgId, const QByteArray& table)
{
    QString kind = QStringLiteral("%1/%2").arg(devId).arg(msgId);
    if (!table.isEmpty())
        kind += QLatin1Char(' ') + QString::fromLatin1(table);
    return kind;
}

int RequestCoalescer::sessionReplyTimeout()
{
    const CommClientModel* comm = commClientModel();
    const int timeout = comm && comm->rxTimeout ? comm->rxTimeout->value() : 0;
    return timeout > 0 ? timeout : DefaultReplyTimeout;
}

void RequestCoalescer::changed()
{
    m_pending = true;
    trySend();
}

void RequestCoalescer::idle()
{
    trySend();
}

void RequestCoalescer::answered()
{
    m_inFlight = false;
    m_replyTimeout.stop();
    trySend();
}

void RequestCoalescer::reset()
{
    m_pending = false;
    m_inFlight = false;
    m_replyTimeout.stop();
    m_gap.stop();
}

void RequestCoalescer::replyOverdue()
{
    m_inFlight = false;
    trySend();
}

void RequestCoalescer::trySend()
{
    if (!m_pending || m_gap.isActive() || m_inFlight || (m_busy && m_busy()))
        return;
    if (!m_kind.isEmpty()) {
        // Another window of the kind has just asked: this one waits its
        // turn. Those that wait longest wake first.
        const int wait = kindBudgets().wait(m_kind);
        if (wait > 0) {
            m_gap.start(wait);
            return;
        }
        kindBudgets().sent(m_kind);
    }
    // Cleared before sending: a notice that comes while the request is built
    // is read by the next one.
    m_pending = false;
    m_gap.start(m_minGap);
    if (m_sendChecked) {
        if (m_sendChecked()) {
            m_inFlight = true;
            m_replyTimeout.start();
        }
        return;
    }
    if (m_send)
        m_send();
}
