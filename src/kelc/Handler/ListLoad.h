#ifndef LISTLOAD_H
#define LISTLOAD_H

#include "PageAttempts.h"
#include "PageProbe.h"

#include <QObject>

#include <functional>
#include <memory>

#include "AwaitedReply.h"

class QTimer;

// The load of a list that one request asks for whole. A request not
// answered in time is made again, up to PageAttempts::Max requests; then the
// load says NoAnswer and asks no more until it is started again. Only the
// model knows an answer: it calls answered() for every list it reads and
// refused() for a list the server refused; a reply it takes as neither (a
// torn one) is none, and the request's deadline stands.
//
// With its reply kind set, which request a reply answers is AwaitedReply's
// to say: a list that names its record (setRecord) is the load's when it
// answers the load's own request for it, a list that names nothing when it
// answers the load's request by order. A list answering another window's
// request, or an earlier one of the load's own, leaves the load waiting for
// its own latest; a refusal is said only by the load whose request it
// answers (takesRefusal()). A list that comes after the load stopped waiting
// ends a load that said NoAnswer; a refusal the load said stays until the
// load's own next answer, or, when it answered by order only, until a list
// naming the load's record or, for a list that names nothing, the one that
// answers the load's own request (AwaitedReply::undoesRefusal()).
//
// A probing load (setProbing, or keepTrying for refusals too) does not stop
// at NoAnswer: it asks once more every PageAttempts::Max reply time-outs, as
// the paged lists do (PageProbe), without saying Loading again, so that a
// list or a login request comes back by itself once the server answers
// again. A load whose request also moves on a state of its own (a chain, a
// file handle) is left without: asking it again later could repeat a step.
class ListLoad : public QObject
{
    Q_OBJECT
public:
    // The values of TipLabel::State.
    enum State : int { Loading = 0, NoAnswer = 1, Loaded = 2, Refused = 3 };

    // send makes the request and says whether it went out.
    ListLoad(std::function<bool()> send, QObject* parent);
    ~ListLoad() override;

    State state() const { return m_state; }
    // The server's result code while Refused.
    int error() const { return m_error; }
    // Also for the request awaited now.
    void setReplyTimeout(int ms);
    int replyTimeout() const { return m_timeout; }
    // Whether the load probes after NoAnswer; off by default.
    void setProbing(bool on);

    // The device and reply command the list comes in, and what its replies
    // name (AwaitedReply::Namer); record says, at each request, the record
    // it asks for as the replies name it (none: a list that names nothing).
    void setReplyKind(quint8 devId, quint8 replyId, AwaitedReply::Namer namer,
                      std::function<qint64()> record = nullptr);
    // For a refusal of the reply kind announced now: whether it is this
    // list's to say (see above); every list hears it, one takes it.
    bool takesRefusal();
    // After NoAnswer or a refusal: one request now and then (PageProbe),
    // the state said as it is, until the list comes back by itself.
    void keepTrying();

    // Asks from the first request.
    void start();
    void answered();
    // The server refused the list with a non-zero result code; asks no
    // more until started again, or until a probe (keepTrying()).
    void refused(int error);
    // A reply moved the load on and its owner made the next request itself
    // (the next page of a download): that request has its own deadline and
    // tries. Nothing while the load is Loaded or Refused.
    void progressed();

signals:
    void stateChanged(int state);

private:
    void ask();
    // One request for the probe: the state stays as it is until an answer.
    void probe();
    bool send();
    void notAnswered();
    // No request of the list awaits an answer any more.
    void stopWaiting();
    // Whether the probe asks in the state the load is in.
    bool probeWanted() const;
    void setState(State state);

    std::function<bool()> m_send;
    // Only the deadline: whether a reply is this list's is the model's to say.
    QTimer* m_deadline;
    int m_timeout;
    PageAttempts m_attempts;
    State m_state = Loaded;
    int m_error = 0;
    std::unique_ptr<AwaitedReply> m_awaited;
    std::function<qint64()> m_record;
    bool m_probing = false;
    bool m_probingRefusals = false;
    PageProbe m_probe{[this] { return m_timeout; }, [this] { return probeWanted() && !m_deadline->isActive(); },
                      [this] { probe(); }};
};

#endif // LISTLOAD_H
