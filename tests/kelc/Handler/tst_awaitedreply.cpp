// Which window a reply answers (AwaitedReply), driven as the client drives
// it: windows ask through the wire's hook, replies come through the receive
// buffer, and every window of the kind reads every reply. A reply that names
// its record goes by that name, one that names nothing by order; lost,
// late, unasked and doubled replies each leave every other wait right.
#include "AwaitedReply.h"
#include "CommClientModel.h"
#include "CommMsg.h"
#include "CommTcpSocket.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QtTest>

#include <memory>

namespace {

constexpr quint8 RequestId = 7;
// The reply time-out of requests nobody awaits, and of window S.
constexpr int ShortTimeout = 60;

quint32 connectionGeneration()
{
    const CommTcpSocket* socket = commSocket();
    return socket ? socket->generation() : 0;
}

QByteArray body(qint32 code, qint32 record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << code;
    if (record != 0)
        out << record;
    return bytes;
}

} // namespace

class TestAwaitedReply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        QVERIFY(commClientModel());
        commClientModel()->rxTimeout->setValue(ShortTimeout, nullptr);
    }

    void cleanupTestCase()
    {
        rootModelPtr = nullptr;
        m_root.reset();
    }

    // Windows A and B (and C) ask for their records (card: A and C issue 1,
    // B issue 2; list: no record) with a long time-out, window S with a
    // short one. Steps:
    //   A       the window asks (a request of the kind leaves)
    //   A=N     the window asks for record N, its record from then on
    //   A0      the window asks, but its request does not leave
    //   A!      the window's time-out passed: it gives up
    //   -A      the window stops waiting (took its answer itself)
    //   ~A      the window closes
    //   p       a request nobody awaits leaves (a push's reload)
    //   o / x   the requests that follow leave on a connection that then
    //           drops / the connection now up
    //   t       the short time-out passes
    //   gN, g   a good reply naming record N, or naming nothing
    //   rN, r   a refusal naming record N, or naming nothing
    //   u       a message of another kind comes
    //   r?      every window asks again whether the last refusal is its own
    // Outcome: who took each reply ("-" nobody), then who still waits.
    void repliesGoToTheirWindows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");

        // Cards: a reply names its record, a refusal nothing.
        QTest::newRow("card: in order") << "card" << "A B g1 g2" << "g1>A g2>B | waiting:";
        QTest::newRow("card: answered out of order") << "card" << "A B g2 g1" << "g2>B g1>A | waiting:";
        QTest::newRow("card: out of order, then the refusal of the first")
            << "card" << "A B g2 r" << "g2>B r>A | waiting:";
        QTest::newRow("card: two cards of one record, in asking order")
            << "card" << "A C g1 g1" << "g1>A g1>C | waiting:";
        QTest::newRow("card: a refusal naming its record, out of order")
            << "card" << "A B r2 g1" << "r2>B g1>A | waiting:";
        QTest::newRow("card: one request never answered, the other's answer")
            << "card" << "A B g2" << "g2>B | waiting: A";
        QTest::newRow("card: a lost request past its time-out, before any give-up")
            << "card" << "S B t r" << "r>B | waiting: S";
        QTest::newRow("card: a lost request given up") << "card" << "A B A! r" << "r>B | waiting:";
        QTest::newRow("card: asked again after a lost reply") << "card" << "A A! A g1" << "g1>A | waiting:";
        QTest::newRow("card: asked again after a lost reply, then refused")
            << "card" << "A A g1 A r" << "g1>A r>A | waiting:";
        // The record as it stands, whichever request it answers: the card
        // shows it and waits no more; a refusal of its later request is
        // still its own.
        QTest::newRow("card: asked again, the answer to either") << "card" << "A A g1 g1" << "g1>A g1>- | waiting:";
        QTest::newRow("card: asked again, one answer ends the wait") << "card" << "A A g1" << "g1>A | waiting:";
        QTest::newRow("card: asked again, a late answer, then the refusal of the later")
            << "card" << "A A g1 r" << "g1>A r>A | waiting:";
        QTest::newRow("card: asked again, then the other's refusal") << "card" << "A B A g1 r" << "g1>A r>B | waiting:";
        QTest::newRow("card: asked again beside another card of the record")
            << "card" << "A C A g1 g1 g1" << "g1>A g1>C g1>- | waiting:";
        QTest::newRow("card: a record nobody asked for") << "card" << "A B g7 g2 g1" << "g7>- g2>B g1>A | waiting:";
        QTest::newRow("card: a request that did not leave") << "card" << "A0 p r" << "r>- | waiting:";
        QTest::newRow("card: a refusal nobody asked for") << "card" << "r A g1" << "r>- g1>A | waiting:";
        QTest::newRow("card: a push's reload ahead") << "card" << "p A r g1" << "r>- g1>A | waiting:";
        QTest::newRow("card: a push's reload lost") << "card" << "p t A r" << "r>A | waiting:";
        // A closed card's request keeps its place until its time-out.
        QTest::newRow("card: a closed card's late refusal") << "card" << "A B ~A r g2" << "r>- g2>B | waiting:";
        QTest::newRow("card: a closed card's late answer") << "card" << "A B ~A g1 g2" << "g1>- g2>B | waiting:";
        QTest::newRow("card: a closed card's request lost") << "card" << "S B ~S t r" << "r>B | waiting:";
        QTest::newRow("card: a connection dropped under a request")
            << "card" << "o A x B r" << "r>B | waiting: A";
        // A refusal by order may be the answer to a request given up: the
        // record it asked for, when it comes, is still the card's.
        QTest::newRow("card: a refusal by order, then the card's record")
            << "card" << "A B A! r g1 g2 g2" << "r>B g1>- g2>B g2>- | waiting:";
        QTest::newRow("card: a refusal by order, then the card asks again")
            << "card" << "A B A! r B g2 g2" << "r>B g2>B g2>- | waiting:";
        QTest::newRow("card: a refusal naming its record stays")
            << "card" << "B r2 g2" << "r2>B g2>- | waiting:";
        // One card asking for a record, then another (as the rights dialog
        // asks its slices): once the later record came, an earlier request
        // of the card is nobody's, and its late refusal ends no later wait.
        QTest::newRow("card: a late refusal of an earlier record's request")
            << "card" << "A=3 A=1 A=1 g1 A=4 r" << "g1>A r>- | waiting: A";
        // A refusal naming the record answers one of the card's two
        // requests for it; the other is no longer the card's either, and
        // the next card's request for the record takes the next answer.
        QTest::newRow("card: a named refusal of a record asked twice, then another card")
            << "card" << "A A r1 C g1" << "r1>A g1>C | waiting:";
        QTest::newRow("card: the refusal taker waits no more") << "card" << "A A r r" << "r>A r>- | waiting:";
        QTest::newRow("card: a refusal read after the next message") << "card" << "A r u r?" << "r>A r?>- | waiting:";

        // Lists: nothing named, matched by order.
        QTest::newRow("list: in order") << "list" << "A B g g" << "g>A g>B | waiting:";
        QTest::newRow("list: the first refused") << "list" << "A B r g" << "r>A g>B | waiting:";
        QTest::newRow("list: the second refused") << "list" << "A B g r" << "g>A r>B | waiting:";
        QTest::newRow("list: a late answer to the window's earlier request")
            << "list" << "A A g" << "g>- | waiting: A";
        QTest::newRow("list: an earlier request's answer, then another's refusal")
            << "list" << "A B A g r" << "g>- r>B | waiting: A";
        QTest::newRow("list: asked again after a lost reply") << "list" << "A A! A g" << "g>A | waiting:";
        QTest::newRow("list: asked again, the other window's refusal")
            << "list" << "A B A! A r g" << "r>B g>A | waiting:";
        QTest::newRow("list: a lost request past its time-out") << "list" << "S B t r" << "r>B | waiting: S";
        QTest::newRow("list: a message nobody asked for") << "list" << "g A g" << "g>- g>A | waiting:";
        QTest::newRow("list: a push's reload answered") << "list" << "p A g g" << "g>- g>A | waiting:";
        QTest::newRow("list: a push's reload lost") << "list" << "p t A g" << "g>A | waiting:";
        QTest::newRow("list: a window that stopped waiting") << "list" << "A B -A r g" << "r>- g>B | waiting:";
        // A refusal by order while a request asked before was given up may
        // be that request's late answer: the window's own request keeps its
        // place, behind every other, and a list no request awaits is its
        // own answer.
        QTest::newRow("list: a given-up request's late refusal, then the window's own list")
            << "list" << "A A! A g ~A B r g" << "g>A r>B g>B | waiting:";
        QTest::newRow("list: a late refusal, another window's list, then the window's own")
            << "list" << "A A! B r C g g" << "r>B g>C g>B | waiting:";
        QTest::newRow("list: a late refusal of a window that asked twice, then its own lists")
            << "list" << "A A! B B r g g" << "r>B g>B g>- | waiting:";
        QTest::newRow("list: a late refusal, then the window's own refusal")
            << "list" << "A A! B r r g" << "r>B r>B g>- | waiting:";
        QTest::newRow("list: a late refusal, then the window asks again")
            << "list" << "A A! B r B g g" << "r>B g>B g>- | waiting:";
        QTest::newRow("list: a late refusal, the window's own request lost")
            << "list" << "A A! S r t g" << "r>S g>- | waiting:";
        QTest::newRow("list: a late refusal, the window closed") << "list" << "A A! B r ~B g" << "r>B g>- | waiting:";
        QTest::newRow("list: a refusal with nothing given up is the window's own")
            << "list" << "B r g" << "r>B g>- | waiting:";
        QTest::newRow("list: a given-up request answered before the refusal")
            << "list" << "A A! g B r g" << "g>- r>B g>- | waiting:";
    }

    void repliesGoToTheirWindows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        // A kind of its own per row: the queues are the process's.
        static quint8 dev = 100;
        ++dev;
        CommClientModel* comm = commClientModel();
        const bool cards = kind == QLatin1String("card");
        const AwaitedReply::Namer namer = cards ? &AwaitedReply::codeThenRecord : &AwaitedReply::namesNothing;
        const QMap<QString, qint64> records{
            {QStringLiteral("A"), cards ? 1 : 0},
            {QStringLiteral("B"), cards ? 2 : 0},
            {QStringLiteral("C"), cards ? 1 : 0},
            {QStringLiteral("S"), cards ? 2 : 0}};
        QMap<QString, qint64> asked = records;
        QMap<QString, std::shared_ptr<AwaitedReply>> windows;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            auto window = std::make_shared<AwaitedReply>(dev, RequestId + 1, namer);
            window->setTimeout(it.key() == QLatin1String("S") ? ShortTimeout : 600000);
            windows.insert(it.key(), window);
        }
        quint32 generation = connectionGeneration();
        auto send = [&] {
            AwaitedReply::messageSent(dev, RequestId, generation);
            return true;
        };
        QElapsedTimer sinceLastSend;
        sinceLastSend.start();
        QStringList taken;
        auto read = [&](const QString& step, bool refusal, qint64 record) {
            QStringList takers;
            for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
                AwaitedReply* window = it.value().get();
                // Every window hears a refusal; a good reply, those that wait
                // or said a refusal that answered them by order.
                if (!window || (!refusal && !window->isWaiting() && !window->undoesRefusal()))
                    continue;
                // A card reads a good reply only for its own record.
                if (!refusal && record != 0 && asked.value(it.key()) != record)
                    continue;
                if (refusal ? window->takes() : window->answered())
                    takers.append(it.key());
            }
            taken.append(step + QLatin1Char('>') + (takers.isEmpty() ? QStringLiteral("-") : takers.join(',')));
        };
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const QString name = step.right(1);
            if (step.size() == 1 && windows.contains(step)) {
                QVERIFY(windows.value(step));
                windows.value(step)->ask(send, asked.value(step));
                sinceLastSend.restart();
            } else if (step.size() > 2 && step.at(1) == QLatin1Char('=') && windows.contains(step.left(1))) {
                asked[step.left(1)] = step.mid(2).toLongLong();
                windows.value(step.left(1))->ask(send, asked.value(step.left(1)));
                sinceLastSend.restart();
            } else if (step.size() == 2 && step.endsWith(QLatin1Char('0')) && windows.contains(step.left(1))) {
                windows.value(step.left(1))->ask([] { return false; }, asked.value(step.left(1)));
            } else if (step.endsWith(QLatin1Char('!'))) {
                windows.value(step.left(1))->giveUp();
            } else if (step.startsWith(QLatin1Char('-'))) {
                windows.value(name)->end();
            } else if (step.startsWith(QLatin1Char('~'))) {
                windows[name].reset();
            } else if (step == QLatin1String("p")) {
                send();
                sinceLastSend.restart();
            } else if (step == QLatin1String("o")) {
                generation = connectionGeneration() + 1;
            } else if (step == QLatin1String("x")) {
                generation = connectionGeneration();
            } else if (step == QLatin1String("t")) {
                // Time passes, nothing else: the short time-out is over.
                QTRY_VERIFY(sinceLastSend.hasExpired(2 * ShortTimeout));
            } else if (step == QLatin1String("u")) {
                wire::announceReply(comm, quint8(dev + 100), RequestId + 1, body(0, 0));
            } else if (step == QLatin1String("r?")) {
                QStringList takers;
                for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
                    if (it.value() && it.value()->takes())
                        takers.append(it.key());
                }
                taken.append(step + QLatin1Char('>') + (takers.isEmpty() ? QStringLiteral("-") : takers.join(',')));
            } else if (step.startsWith(QLatin1Char('g')) || step.startsWith(QLatin1Char('r'))) {
                const bool refusal = step.startsWith(QLatin1Char('r'));
                const qint64 record = step.mid(1).toLongLong();
                wire::announceReply(comm, dev, RequestId + 1, body(refusal ? 5 : 0, qint32(record)));
                read(step, refusal, record);
            } else {
                QFAIL(qPrintable(step));
            }
        }
        QStringList waiting;
        for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
            if (it.value() && it.value()->isWaiting())
                waiting.append(it.key());
        }
        const QString outcome = taken.join(' ') + QStringLiteral(" | waiting:")
                                + (waiting.isEmpty() ? QString() : QLatin1Char(' ') + waiting.join(','));
        QCOMPARE(outcome, expected);
    }

private:
    QScopedPointer<RootModel> m_root;
};

QTEST_GUILESS_MAIN(TestAwaitedReply)
#include "tst_awaitedreply.moc"
