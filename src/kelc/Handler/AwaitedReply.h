#ifndef AWAITEDREPLY_H
#define AWAITEDREPLY_H

#include <QtGlobal>

#include <functional>

class RxCommMsg;

// A window's wait for the replies of one kind (device and reply command),
// and which request each reply of the kind answers.
//
// Every request of a kind that leaves is an entry of its kind, whoever sent
// it (a window through ask(), a push's reload, another window), in the order
// it left. When a reply of the kind comes, its kind's namer (one per kind,
// given by whoever reads the kind) says what it names; the entry it answers
// is then decided once for every window that reads it:
//
// - A reply that names its record (a card's id, a terminal's, a term's, a
//   node's) answers the oldest entry asked for that record, in whatever
//   order the server answers. One naming a record nobody asked for answers
//   nothing and leaves every other wait as it is.
// - A reply that names nothing (a list, a refusal that carries only its
//   code) answers the oldest entry of its kind: the server answers such
//   requests in the order they came. Nothing in such a reply tells a lost
//   reply from a late one, so time does: an entry unanswered past its reply
//   time-out is taken for lost and forgotten as soon as the next request or
//   reply of the kind comes (not when some window gives up), an entry of a
//   connection that dropped is forgotten with it, and a reply with no entry
//   left (one nobody asked for) answers nothing: it never answers a request
//   asked after it came.
//
// A window's wait ends with the answer to its latest request; the answer to
// an earlier one (asked again before its time-out) leaves it waiting for the
// latest, whose refusal is then its own. A good reply naming the record the
// window asks for ends its wait whichever of its requests it answers (it
// is the record as it stands), and a refusal of a later one is still the
// window's. A refusal ends the wait of the window whose
// request it answers, whichever of its requests that is. An entry whose
// window stopped waiting (closed, or took its answer from a later reply)
// still takes its reply, so that the reply answers no other window's
// request. A window that gives up (its time-out passed) takes its requests
// for lost; a window that closes leaves them in their place, awaited by
// nobody, until their time-out, so that their late refusals are said by no
// window. A refusal naming nothing may still answer another window's
// request by order (one given up at its time-out); a good reply naming the
// record that window asked for then replaces it (undoesRefusal()).
// A window that asks for nothing has no record to know its answer by: when
// a refusal naming nothing took a request of it by order while a request
// of the kind asked before had been given up, the refusal may be that one's
// late answer, and the window's requests stay out as its own: the one the
// refusal took keeps its place after every request of the queue, until its
// time-out, and the later ones theirs. A reply that answers one of them, or
// no request of the queue, is then its own: a good one replaces the refusal
// (undoesRefusal()), a refusal is its own too.
//
// The kinds the client reads this way, and what their replies name (each
// reader gives its kind's namer):
//   8/2 users, 9/8 organisations, 34/8 settlement lines: a JSON list,
//       nothing (JsonListModel)
//   20/6 users of a terminal: code, terminal (refusal: terminal or nothing)
//   20/2 terminals of a user: code, user (refusal: user or nothing)
//   17/8 terminals of a service-level term: code, term (refusal: the same)
//   10/8, 10/12 terminals, users of a branch: code, branch (refusal: nothing)
//   26/11 members of an issue project: code, project (refusal: nothing)
//   25/14 an issue: code, issue (refusal: nothing)
//   11/12 a service request's log: code, request (refusal: nothing)
//   30/2, 31/2, 32/2 children of a project, team or rights tree node:
//       JSON, the node or the root (a refusal: nothing)
//   32/14 a rights slice: JSON, its user and slice (a refusal: nothing)
class AwaitedReply
{
public:
    // What a reply of the kind names.
    struct Name
    {
        enum What { NoReply, Nothing, Record };
        What what = NoReply;
        qint64 record = 0;
        static Name noReply() { return Name(); }
        static Name nothing() { return Name{Nothing, 0}; }
        // A record of id 0 is none: its reply names nothing.
        static Name of(qint64 record) { return record != 0 ? Name{Record, record} : nothing(); }
    };
    // Reads a copy of the message, positioned at its body.
    using Namer = Name (*)(RxCommMsg message);
    // A reply whose header is all it needs: a JSON list or its refusal.
    static Name namesNothing(RxCommMsg message);
    // An int32 result code, then the int32 id of the record it answers, if
    // the reply carries one; no code is no reply.
    static Name codeThenRecord(RxCommMsg message);

    AwaitedReply(quint8 devId, quint8 replyId, Namer namer);
    ~AwaitedReply();

    AwaitedReply(const AwaitedReply&) = delete;
    AwaitedReply& operator=(const AwaitedReply&) = delete;

    // How long a request of the window is awaited; past it, unanswered, the
    // request is taken for lost. The session's reply time-out by default.
    void setTimeout(int ms);

    // Sends a request through send (true when it went out) and, if a
    // request of the kind left, waits for its answer; record is what the
    // request asks for, 0 for nothing. A request that did not leave changes
    // nothing: an earlier request still awaited still is.
    bool ask(const std::function<bool()>& send, qint64 record = 0);
    // The window no longer waits (it closed, or took its answer itself);
    // its requests still take their replies.
    void end();
    // No answer came in time: the window's requests so far are lost.
    void giveUp();
    bool isWaiting() const { return m_waiting; }
    // Whether a request of the window is still out, or answered by the
    // reply announced now: while it waits, or after a reply naming its
    // record ended the wait, until the later requests are answered (a
    // refusal of one is the window's to say).
    bool hasRequestsOut() const;

    // For a good reply announced now: whether it answers the window's
    // latest request, or names the record that request asked for (then the
    // wait ends). False for another window's request or an earlier one of
    // this window that named nothing; true when the window does not wait.
    bool answered();

    // For a refusal announced now: whether it answers a request of this
    // window (then the wait ends). Every other window hears false.
    bool takes();

    // For a good reply announced now: whether it names the record of the
    // window's latest request after the window said a refusal that named
    // nothing. Such a refusal answered the oldest request of the kind by
    // order, which may have been another window's, given up before the
    // refusal came; the record is the window's whichever request it
    // answers, and it replaces the refusal said (answered() then takes it).
    // For a window that asked for nothing: whether the reply answers the
    // request such a refusal took the place of (see above).
    bool undoesRefusal() const;

    // The wire's side: a message left on the connection of generation; a
    // message came in (rxBuf announces it) on the connection now up.
    static void messageSent(quint8 devId, quint8 msgId, quint32 generation);
    static void messageReceived(const RxCommMsg& message, quint32 generation);

private:
    bool isTaker() const;
    // The wait ends with the reply announced now.
    void endAnswered();

    const quint8 m_devId;
    const quint8 m_replyId;
    bool m_waiting = false;
    int m_timeout = 0;
    // The number of the window's latest request among its kind's, and the
    // record it asked for (0: none).
    quint64 m_latest = 0;
    qint64 m_latestRecord = 0;
    // The wait ended with a refusal that named nothing (undoesRefusal()).
    bool m_refusedByOrder = false;
};

#endif // AWAITEDREPLY_H
