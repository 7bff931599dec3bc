// Every push the client asks again on, each beside the window or model that
// asks: a storm of a thousand pushes a second costs a few requests a second,
// the change pushed last is read, and a list keeps its rows and its count
// while it is asked again, also when its pages come late. Several windows
// that follow one push cost no more than one. A place that asks per push
// fails its row.
#include "IssueCalendarViewModel.h"
#include "IssueListViewModel.h"
#include "InertTextBrowser.h"
#include "IssuePropWidget.h"
#include "IssueTableViewModel.h"
#include "LoopbackSession.h"
#include "OrgViewModel.h"
#include "RTableView.h"
#include "SettlementsViewModel.h"
#include "StandinData.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinTableDataDevice.h"
#include "StandinTaskDevice.h"
#include "StandinTrmStatusDevice.h"
#include "TaskWidget.h"
#include "TrmLogViewModel.h"
#include "TrmTableCvdh.h"
#include "TrmTaskTableViewModel.h"
#include "UserViewModel.h"

#include "AbstractTable.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Requests a storm may cost in any second: one window asks a few times a
// second, and all windows that follow one kind of push keep to a budget
// of the kind (four a second); what is left is room for requests that the
// server reads late and then close together. Four cards that each kept
// only their own gap cost ten.
constexpr int MaxPerSecond = 8;

// One place that asks on a push: what it is, how it is shown the push, and
// how it says what it holds.
struct Place
{
    std::shared_ptr<QObject> owner;
    // Set up and loaded: the push may come.
    std::function<bool()> ready;
    // A push has been read: nothing waits or is out for it.
    std::function<bool()> settled;
    // A list's model, its rows and its count (-1 for none).
    QAbstractItemModel* list = nullptr;
    std::function<int()> rows = [] { return -1; };
    std::function<int()> total = [] { return -1; };
    // The list's own reloads on a timer have gone out: it is watched until
    // then, so that they fall inside the watch however slow the machine.
    std::function<bool()> ownReloadsSent = [] { return true; };
    // What the place waits for, said when a wait fails.
    std::function<QString()> state = [] { return QString(); };
};

using PlaceMaker = std::function<Place(LoopbackSession&)>;
using Pusher = std::function<void(LoopbackSession&)>;

StandinConnection* connectionOf(LoopbackSession& s)
{
    return s.openConnection();
}

Pusher bare(quint8 dev, quint8 cmd, const QByteArray& body = QByteArray())
{
    return [dev, cmd, body](LoopbackSession& s) {
        if (StandinConnection* c = connectionOf(s))
            c->send(dev, cmd, body);
    };
}

// A push of the replicated table that brings no row: the tail past its
// last one. The stand-in pushes a session's own tables (users, settlements)
// only when they change for it; this one goes whatever the table holds.
Pusher tablePush(const QByteArray& name)
{
    return [name](LoopbackSession& s) {
        TableModel* model = s.data()->staticTableModel.typed()->findTableModel(name).typed();
        const int size = model && model->table() ? model->table()->size() : 0;
        MoxFixedBuf buf;
        TxCommMsg msg(&buf);
        msg.setMsgHeader(4, 4);
        msg.writeByteArray(name);
        msg.writeInt32(size);
        msg.writeInt32(size);
        msg.writeInt32(0);
        if (StandinConnection* c = connectionOf(s))
            c->send(4, 4, buf.data.mid(CommMsgHeader::Size, buf.len - CommMsgHeader::Size));
    };
}

template<class Model>
Place pagedPlace(LoopbackSession&)
{
    auto model = std::make_shared<Model>();
    Model* m = model.get();
    Place place;
    place.owner = model;
    place.list = m;
    m->fetchMore(QModelIndex());
    place.ready = [m] { return m->total() >= 0 && !m->isRequestPending(); };
    place.settled = [m] { return !m->isPushReloadPending() && !m->isRequestPending(); };
    place.rows = [m] { return m->rowCount(); };
    place.total = [m] { return m->total(); };
    return place;
}

Place issueTablePlace(LoopbackSession& s)
{
    Place place = pagedPlace<IssueTableViewModel>(s);
    // A while after it is built the table asks for its filter lists, and
    // for its rows again.
    StandinServer* server = s.server.get();
    const int filterLists = server->receivedCount(25, 16);
    place.ownReloadsSent = [server, filterLists] { return server->receivedCount(25, 16) > filterLists; };
    return place;
}

// The issue table of a server that takes its time over each page: every
// reload's page comes late, long after the push that asked for it.
Place slowIssueTablePlace(LoopbackSession& s)
{
    StandinReplyScript slow;
    slow.delayMs = 1000;
    static_cast<StandinIssueDevice*>(s.server->device(25))->setScript(9, slow);
    return issueTablePlace(s);
}

Place requestListPlace(LoopbackSession&)
{
    auto model = std::make_shared<TrmTaskTableViewModel>();
    TrmTaskTableViewModel* m = model.get();
    Place place;
    place.owner = model;
    place.list = m;
    m->fetchMore(QModelIndex());
    place.ready = [m] { return m->total() >= 0 && m->rowCount() > 0 && !m->isRequestPending(); };
    place.settled = [m] { return !m->isPushReloadPending() && !m->isRequestPending(); };
    place.rows = [m] { return m->rowCount(); };
    place.total = [m] { return m->total(); };
    return place;
}

Place issueCardPlace(LoopbackSession& s)
{
    auto* issues = static_cast<StandinIssueDevice*>(s.server->device(25));
    const QList<int> ids = issues ? issues->store().issueIds() : QList<int>();
    auto card = std::make_shared<IssuePropWidget>(nullptr, ids.isEmpty() ? 0 : ids.first(), 0, QString());
    IssuePropWidget* c = card.get();
    Place place;
    place.owner = card;
    place.ready = [c, ids] { return !ids.isEmpty() && !c->isLoading(); };
    place.settled = [c] { return !c->isPushReloadPending() && !c->isLoading(); };
    place.state = [c] {
        return QStringLiteral("loading %1, push pending %2").arg(c->isLoading()).arg(c->isPushReloadPending());
    };
    return place;
}

// Several cards open at once, one per issue or request: together they
// keep to the budget of the kind of push they follow.
struct Cards : QObject
{
    std::vector<std::unique_ptr<QDialog>> cards;
};

PlaceMaker issueCards(int count)
{
    return [count](LoopbackSession& s) {
        auto* issues = static_cast<StandinIssueDevice*>(s.server->device(25));
        const QList<int> ids = issues ? issues->store().issueIds().mid(0, count) : QList<int>();
        auto owner = std::make_shared<Cards>();
        QList<IssuePropWidget*> cards;
        for (int id : ids) {
            auto* card = new IssuePropWidget(nullptr, id, 0, QString());
            owner->cards.emplace_back(card);
            cards.append(card);
        }
        Place place;
        place.owner = owner;
        place.ready = [cards, count] {
            return cards.size() == count
                && std::none_of(cards.begin(), cards.end(), [](IssuePropWidget* c) { return c->isLoading(); });
        };
        place.settled = [cards] {
            return std::none_of(cards.begin(), cards.end(),
                                [](IssuePropWidget* c) { return c->isPushReloadPending() || c->isLoading(); });
        };
        return place;
    };
}

PlaceMaker requestCards(int count)
{
    return [count](LoopbackSession& s) {
        auto* tasks = static_cast<StandinTaskDevice*>(s.server->device(11));
        tasks->ensureGenerated();
        auto owner = std::make_shared<Cards>();
        QList<TaskWidget*> cards;
        for (int i = 0; i < count && i < tasks->requests().size(); ++i) {
            auto* card = new TaskWidget(nullptr, tasks->requests().at(i).id);
            owner->cards.emplace_back(card);
            card->show();
            cards.append(card);
        }
        Place place;
        place.owner = owner;
        place.ready = [cards, count] {
            return cards.size() == count && std::none_of(cards.begin(), cards.end(), [](TaskWidget* c) {
                       return c->logView()->toPlainText().isEmpty();
                   });
        };
        place.settled = [] { return true; };
        return place;
    };
}

Place requestCardPlace(LoopbackSession& s)
{
    auto* tasks = static_cast<StandinTaskDevice*>(s.server->device(11));
    tasks->ensureGenerated();
    const int id = tasks->requests().isEmpty() ? 0 : tasks->requests().first().id;
    auto card = std::make_shared<TaskWidget>(nullptr, id);
    TaskWidget* c = card.get();
    c->show();
    Place place;
    place.owner = card;
    place.ready = [c, id] { return id > 0 && !c->logView()->toPlainText().isEmpty(); };
    // The card says nothing about its request; the server's count does.
    place.settled = [] { return true; };
    return place;
}

template<class Model>
Place replicatedListPlace(LoopbackSession&)
{
    auto model = std::make_shared<Model>();
    Model* m = model.get();
    Place place;
    place.owner = model;
    place.ready = [m] { return m->rowCount() > 0; };
    place.settled = [m] { return !m->isPushReloadPending(); };
    return place;
}

Place userListPlace(LoopbackSession& s)
{
    Place place = replicatedListPlace<UserViewModel>(s);
    static_cast<UserViewModel*>(place.owner.get())->clearFilter();
    return place;
}

Place terminalTablePlace(LoopbackSession& s)
{
    // The session's own handler asks; nothing is to be built.
    Place place;
    const TrmTableModel* model = s.data()->staticTableModel.typed()->trmTableModel.typed();
    place.ready = [model] { return model->table()->size() > 0; };
    place.settled = [] { return true; };
    return place;
}

int watchedTerminal(LoopbackSession& s)
{
    const QList<int> ids = StandinTrmStatusDevice::of(s.server.data())->terminalIds();
    return ids.isEmpty() ? 0 : ids.first();
}

Place terminalLogPlace(LoopbackSession& s)
{
    auto view = std::make_shared<RTableView>();
    auto* model = new TrmLogViewModel(view.get(), s.root->commClientModel, watchedTerminal(s));
    model->resume();
    Place place;
    place.owner = view;
    place.list = model;
    place.ready = [model] { return model->total() > 0 && !model->isRequestPending(); };
    place.settled = [model] { return !model->isChangePending() && !model->isRequestPending(); };
    // The rows held are those on show: the view is told of the log's
    // whole length, of which it draws the rows held.
    place.rows = [model] { return model->loadedCount(); };
    place.total = [model] { return model->total(); };
    return place;
}

Pusher logPush()
{
    return [](LoopbackSession& s) {
        QByteArray body(4, '\0');
        qToLittleEndian<qint32>(watchedTerminal(s), body.data());
        if (StandinConnection* c = connectionOf(s))
            c->send(6, 3, body);
    };
}

} // namespace

Q_DECLARE_METATYPE(PlaceMaker)
Q_DECLARE_METATYPE(Pusher)

class TestPushStorms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init()
    {
        LOOPBACK_START(m_session);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), int(APPSTATE_LOGIN_SUCCESS), 30000);
    }

    void cleanup() { m_session.stop(); }

    // The inventory: a row per push the client asks again on, and per
    // place that asks.
    void stormsCostFewRequests_data()
    {
        QTest::addColumn<PlaceMaker>("make");
        QTest::addColumn<Pusher>("push");
        QTest::addColumn<int>("requestDev");
        QTest::addColumn<int>("requestCmd");

        QTest::newRow("25/15 issue table") << PlaceMaker(issueTablePlace) << bare(25, 15) << 25 << 9;
        QTest::newRow("25/15 issue table, slow server") << PlaceMaker(slowIssueTablePlace) << bare(25, 15) << 25 << 9;
        QTest::newRow("25/15 issue list") << PlaceMaker(pagedPlace<IssueListViewModel>) << bare(25, 15) << 25 << 9;
        QTest::newRow("25/15 issue card") << PlaceMaker(issueCardPlace) << bare(25, 15) << 25 << 13;
        QTest::newRow("25/15 four issue cards") << issueCards(4) << bare(25, 15) << 25 << 13;
        QTest::newRow("33/5 executors' calendar") << PlaceMaker(pagedPlace<IssueCalendarViewModel>) << bare(33, 5)
                                                  << 33 << 1;
        QTest::newRow("11/13 request list") << PlaceMaker(requestListPlace) << bare(11, 13) << 11 << 9;
        QTest::newRow("11/13 request card") << PlaceMaker(requestCardPlace) << bare(11, 13) << 11 << 11;
        QTest::newRow("11/13 four request cards") << requestCards(4) << bare(11, 13) << 11 << 11;
        QTest::newRow("4/4 users: user list") << PlaceMaker(userListPlace) << tablePush("User") << 8 << 1;
        QTest::newRow("4/4 groups: user list") << PlaceMaker(userListPlace) << tablePush("Group") << 8 << 1;
        QTest::newRow("4/4 organisations: organisation list")
            << PlaceMaker(replicatedListPlace<OrgViewModel>) << tablePush("org") << 9 << 7;
        QTest::newRow("4/4 settlements: settlement list")
            << PlaceMaker(replicatedListPlace<SettlementsViewModel>) << tablePush("settlements") << 34 << 7;
        QTest::newRow("7/11 terminal table") << PlaceMaker(terminalTablePlace) << bare(7, 11) << 7 << 7;
        QTest::newRow("6/3 terminal log") << PlaceMaker(terminalLogPlace) << logPush() << 6 << 1;
    }

    void stormsCostFewRequests()
    {
        QFETCH(PlaceMaker, make);
        QFETCH(Pusher, push);
        QFETCH(int, requestDev);
        QFETCH(int, requestCmd);

        Place place = make(m_session);
        QTRY_VERIFY_WITH_TIMEOUT(place.ready(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(place.settled(), 30000);
        const int rowsBefore = place.rows();

        // Whenever the list's views hear of a change, and whenever the
        // server is asked again for it, it shows rows and a count that fits
        // them.
        bool listEverEmpty = false;
        const auto checkList = [&] {
            if (rowsBefore > 0 && (place.rows() <= 0 || place.total() < place.rows()))
                listEverEmpty = true;
        };

        QElapsedTimer clock;
        clock.start();
        QList<qint64> requests;
        QObject watch;
        connect(m_session.server.get(), &StandinServer::messageReceived, &watch,
                [&](int, quint8 dev, quint8 cmd) {
                    if (dev == requestDev && cmd == requestCmd) {
                        requests.append(clock.elapsed());
                        checkList();
                    }
                });
        if (place.list) {
            connect(place.list, &QAbstractItemModel::modelReset, &watch, checkList);
            connect(place.list, &QAbstractItemModel::rowsRemoved, &watch, checkList);
        }

        // A thousand pushes a second for two seconds, ten every ten ms.
        const int stormMs = 2000;
        int pushes = 0;
        while (clock.elapsed() < stormMs) {
            for (int i = 0; i < 10; ++i, ++pushes)
                push(m_session);
            QTest::qWait(10);
            checkList();
        }
        push(m_session);
        ++pushes;
        const qint64 lastPush = clock.elapsed();

        // The last change is read: a request after the last push, and
        // nothing left to read.
        const auto waitState = [&] {
            return QStringLiteral("%1 pushes, the last at %2 ms; %3 requests, the last at %4 ms; settled %5 (%6); "
                                  "connection %7")
                .arg(pushes)
                .arg(lastPush)
                .arg(requests.size())
                .arg(requests.isEmpty() ? -1 : requests.last())
                .arg(place.settled())
                .arg(place.state())
                .arg(connectionOf(m_session) ? "open" : "closed");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(!requests.isEmpty() && requests.last() > lastPush && place.settled(),
                                  qPrintable(waitState()), 30000);
        QTest::qWait(1000);
        QTRY_VERIFY_WITH_TIMEOUT(place.ownReloadsSent(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(place.settled(), 30000);
        checkList();

        // At most MaxPerSecond requests in any second, however many windows
        // follow the push.
        int busiest = 0;
        for (int i = 0; i < requests.size(); ++i) {
            const auto end = std::lower_bound(requests.begin() + i, requests.end(), requests.at(i) + 1000);
            busiest = qMax(busiest, int(end - (requests.begin() + i)));
        }
        qInfo("%d pushes, %d requests, at most %d in a second", pushes, int(requests.size()), busiest);
        QVERIFY2(busiest <= MaxPerSecond, qPrintable(QStringLiteral("%1 requests in a second, %2 in all, for %3 pushes")
                                               .arg(busiest)
                                               .arg(requests.size())
                                               .arg(pushes)));
        QVERIFY2(!listEverEmpty, "the list lost its rows or its count while asked again");
        if (rowsBefore > 0)
            QVERIFY(place.rows() > 0);
    }

private:
    LoopbackSession m_session;
};

QTEST_MAIN(TestPushStorms)
#include "tst_pushstorms.moc"
