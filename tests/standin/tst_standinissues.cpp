// The stand-in's issue store and devices 25, 26 and 33, spoken to in raw
// frames so that nothing of the client's issue code takes part.

#include "AbstractTable.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "WireTestUtil.h"

#include <QtTest>

using wire::hex;
using wire::le32;

namespace {

QByteArray loginFrame(const QString& user)
{
    // The password is fixed to "demo", so this serves only for demo accounts that have that
    // password.
    return wire::frame(2, 1, hex("1200") + wire::text(user) + wire::text(QStringLiteral("demo")));
}

// A list request body of device 25: header block, the four lists, flag, text.
QByteArray listBody(qint32 cookie, qint32 offset, qint32 pageSize, quint16 sort, const QList<int>& states,
                    const QString& text = QString(), bool inComments = false)
{
    // The 16 is the size of the block that follows it: three 4-byte numbers, the 2-byte sort word
    // and two zero bytes.
    QByteArray out = le32(16) + le32(cookie) + le32(offset) + le32(pageSize);
    // Low byte first: 0x40 | 14 is 0x4E and goes out as 4E 00.
    out += char(sort & 0xFF);
    out += char(sort >> 8);
    out += QByteArray(2, '\0');
    // Each list ends with a 0, so this one is an empty first list. The states follow as the
    // second, and the three zeros after the loop end it and the two empty lists behind it. For
    // {-3} the numbers are 0, -3, 0, 0, 0.
    out += le32(0);
    for (int state : states)
        out += le32(state);
    out += le32(0) + le32(0) + le32(0);
    out += char(inComments ? 1 : 0);
    out += wire::text(text);
    return out;
}

// Of the ten header words the tests use three: 1 is the number of matching issues over all pages,
// 6 the cookie of the request, and 8 the number of rows in this reply.
struct ListReply
{
    qint32 words[10] = {};
    QList<int> ids;
    QList<QString> subjects;
};

// Reads a reply 10 with the server's own layout: block of 40, then rows.
bool parseList(const QByteArray& body, ListReply& out)
{
    // 44 is the 4-byte size plus the block of 40 it announces. A reply cut shorter is refused
    // before its words are read.
    if (body.size() < 44 || qFromLittleEndian<qint32>(body.constData()) != 40)
        return false;
    for (int i = 0; i < 10; ++i)
        out.words[i] = qFromLittleEndian<qint32>(body.constData() + 4 + 4 * i);
    int pos = 44;
    // A string is its length in bytes, then UTF-16 text, so n / 2 is the number of characters
    // units. Passing null steps over a string without decoding it.
    const auto skipString = [&](QString* text) {
        const qint32 n = qFromLittleEndian<qint32>(body.constData() + pos);
        if (text)
            *text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData() + pos + 4), n / 2);
        pos += 4 + n;
    };
    for (int r = 0; r < out.words[8]; ++r) {
        out.ids.append(qFromLittleEndian<qint32>(body.constData() + pos));
        // Steps over the 90 bytes of fixed fields, the id just read among them, to the first
        // string. A field added to the server's row has to be added here.
        pos += 4 + 4 + 4 + 8 + 5 * 8 + 4 + 4 + 1 + 4 + 4 + 4 + 4 + 4 + 1;
        QString subject;
        skipString(&subject);
        out.subjects.append(subject);
        skipString(nullptr);
        skipString(nullptr);
        pos += 8;
        skipString(nullptr);
    }
    // Ending exactly at the last byte shows that the layout read here is the one the server wrote;
    // a wrong width anywhere would normally miss it.
    return pos == body.size();
}

} // namespace

// Each test gets its own server with the demo data from init(). Tests reach into the server's
// store directly, both to prepare a case and to check what a frame did, which works because the
// server runs in the same process.
class TestStandinIssues : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        // Listening comes last, so a client can only connect to a server whose data is loaded.
        QVERIFY(m_server->listen());
    }
    void cleanup() { m_server.reset(); }

    void demoIssues()
    {
        StandinIssueStore* store = standinIssueStore(m_server.data());
        QVERIFY(store);
        QCOMPARE(store->size(), 600);
        QSet<int> states, priorities, authors;
        int privateOnes = 0, backslashes = 0, planned = 0, limited = 0, fixed = 0, internal = 0;
        int noDeadline = 0, lastYear = 0, thisYear = 0, nextYear = 0;
        // The expected years follow the current date, because the issues are generated around the
        // day of the run.
        const int year = QDate::currentDate().year();
        for (int id : store->issueIds()) {
            const StandinIssueStore::Issue* issue = store->issue(id);
            states.insert(issue->state);
            priorities.insert(issue->priority);
            // The comparison adds 1 or 0, so these lines count the issues that have the property.
            privateOnes += issue->access == 1;
            backslashes += issue->subject.contains(QLatin1Char('\\'));
            QVERIFY(issue->steps.size() >= 2 && issue->steps.size() <= 8);
            for (const StandinIssueStore::Step& step : issue->steps) {
                authors.insert(step.authorId);
                internal += (step.flags & 2) != 0;
            }
            if (issue->plan.planned) {
                ++planned;
                limited += issue->plan.endLimit != 0;
                fixed += !issue->plan.editable;
                QVERIFY(issue->plan.end > issue->plan.start);
                // Whole days between now and the planned start, negative for the past. The
                // division drops the fraction, so a start 35 and a half days away still counts as
                // 35.
                const qint64 days = (issue->plan.start - QDateTime::currentMSecsSinceEpoch()) / 86400000;
                QVERIFY(qAbs(days) <= 35);
            }
            if (!issue->deadline)
                ++noDeadline;
            else {
                // A deadline is in milliseconds since the epoch, and 0, handled above, means there
                // is none.
                const int y = QDateTime::fromMSecsSinceEpoch(issue->deadline).date().year();
                lastYear += y == year - 1;
                thisYear += y == year;
                nextYear += y == year + 1;
            }
        }
        // The sets are compared whole, so the test fails for an unexpected state and equally for a
        // listed one that no issue has.
        QCOMPARE(states, (QSet<int>{101, 200, 300, 401, 500, 600, 800, 900}));
        QCOMPARE(priorities, (QSet<int>{20, 30, 40, 50, 60}));
        QVERIFY(privateOnes > 20);
        QVERIFY(backslashes > 5);
        // Of 600 issues this is between a fifth and a quarter.
        QVERIFY(planned >= 120 && planned <= 150);
        QVERIFY(limited > 5);
        QVERIFY(fixed > 5);
        QVERIFY(internal > 20);
        QVERIFY(authors.size() >= 5);
        QVERIFY(noDeadline > 0 && lastYear > 0 && thisYear > 0 && nextYear > 0);
        for (int project : store->projectIds())
            QVERIFY(store->members(project).size() >= 2);
        // Every person of the data takes part, no system account (ids below 10).
        QCOMPARE(store->userIds().size(), m_server->data().table(QByteArrayLiteral("User"))->size() - 9);
        // With 31 users the count above is 22, and the list starts at the first person, id 10.
        QCOMPARE(store->userIds().first(), 10);
        for (int id : store->issueIds()) {
            QVERIFY(store->issue(id)->creatorId >= 10);
            QVERIFY(store->issue(id)->executorId >= 10);
        }
        for (int project : store->projectIds()) {
            for (int member : store->members(project))
                QVERIFY(member >= 10);
        }
        QVERIFY(store->viewsAll(10));  // demo
        QVERIFY(!store->viewsAll(16)); // tnovikova

        // The read API of the object tree.
        const QList<StandinIssueStore::IssueSummary> ofProject = store->issuesOfProject(2);
        QVERIFY(ofProject.size() > 50);
        QCOMPARE(ofProject.first().subject, store->issue(ofProject.first().id)->subject);

        // Same seed, same day: same issues.
        StandinIssueStore again;
        // A second store, apart from the server's, generated from the same data. For the deadlines
        // to be equal to the millisecond they must not depend on the moment of the call.
        again.generate(m_server->data());
        QCOMPARE(again.issue(77)->subject, store->issue(77)->subject);
        QCOMPARE(again.issue(77)->deadline, store->issue(77)->deadline);
    }

    void largeStore()
    {
        // The count is set before this test first asks for the store. Ids run up to the count, so
        // 100000 exists and 100001 does not.
        setStandinIssueCount(m_server.data(), 100000);
        StandinIssueStore* store = standinIssueStore(m_server.data());
        QCOMPARE(store->size(), 100000);
        QVERIFY(store->issue(100000));
        QVERIFY(!store->issue(100001));
    }

    void rightsWords()
    {
        StandinIssueStore* store = standinIssueStore(m_server.data());
        // Built by hand and not put into the store: the rights follow from the issue's own fields
        // and the members of its project.
        StandinIssueStore::Issue issue;
        issue.projectId = 1;
        issue.creatorId = 11;
        issue.executorId = 12;
        store->setMembers(1, {13});
        // One user stands for each role: 11 created the issue, 12 carries it out, 10 may view
        // everything, 13 is only a member of the project, and 16 has no tie to it and gets 0.
        QCOMPARE(store->rightsOf(issue, 11), quint64(32));
        QCOMPARE(store->rightsOf(issue, 12), quint64(30));
        QCOMPARE(store->rightsOf(issue, 10), quint64(30)); // demo sees everything
        QCOMPARE(store->rightsOf(issue, 13), quint64(10));
        QCOMPARE(store->rightsOf(issue, 16), quint64(0));
        // Access 1 makes the issue private: the plain member drops from 10 to 0, while the
        // executor keeps 30.
        issue.access = 1;
        QCOMPARE(store->rightsOf(issue, 13), quint64(0));
        QCOMPARE(store->rightsOf(issue, 12), quint64(30));
    }

    void listSemantics()
    {
        wire::RawClient client;
        login(client, QStringLiteral("demo"));
        StandinIssueStore* store = standinIssueStore(m_server.data());

        // Group -3 is the state 401 alone, sorted by subject ascending.
        const int n0 = client.frames().size();
        // The page of 2000 is larger than the 600 issues, so the matches fit in one reply and
        // their total can be compared with the rows received.
        client.send(wire::frame(25, 9, listBody(5, 0, 2000, 0x40 | 14, {-3})));
        QVERIFY(client.waitFrames(n0 + 1));
        ListReply reply;
        QVERIFY(parseList(client.frames().last().body, reply));
        QCOMPARE(reply.words[6], 5);
        QVERIFY(reply.ids.size() > 10);
        QCOMPARE(reply.words[1], reply.ids.size());
        for (int i = 0; i < reply.ids.size(); ++i) {
            QCOMPARE(store->issue(reply.ids.at(i))->state, 401);
            // Neighbours are compared by the locale's order, and equal subjects may stand side by
            // side.
            if (i)
                QVERIFY(QString::localeAwareCompare(reply.subjects.at(i - 1), reply.subjects.at(i)) <= 0);
        }

        // Search: case-insensitive; comments only when asked.
        store->issue(3)->steps.last().code = 2;
        // Written in mixed case and searched for in lower case. The words stand only in this
        // comment, so the search finds nothing without the flag and exactly issue 3 with it.
        store->issue(3)->steps.last().text = QStringLiteral("Уникальная ЗАМЕТКА");
        for (bool inComments : {false, true}) {
            const int n = client.frames().size();
            client.send(wire::frame(25, 9, listBody(6, 0, 50, 0x40, {}, QStringLiteral("уникальная заметка"),
                                                    inComments)));
            QVERIFY(client.waitFrames(n + 1));
            ListReply found;
            QVERIFY(parseList(client.frames().last().body, found));
            QCOMPARE(found.ids, inComments ? QList<int>{3} : QList<int>{});
        }

        // A page past the end carries no rows.
        const int n1 = client.frames().size();
        // Offset 5000 lies beyond the 600 issues. The reply has no rows but still gives the full
        // total.
        client.send(wire::frame(25, 9, listBody(7, 5000, 50, 0x40, {})));
        QVERIFY(client.waitFrames(n1 + 1));
        ListReply past;
        QVERIFY(parseList(client.frames().last().body, past));
        QCOMPARE(past.words[8], 0);
        QCOMPARE(past.words[1], 600);
    }

    void othersSeeLess()
    {
        wire::RawClient client;
        login(client, QStringLiteral("tnovikova")); // user 16, no view-all right
        StandinIssueStore* store = standinIssueStore(m_server.data());
        int visible = 0;
        // The expected number comes from the rights rule itself, so the list the server sends has
        // to apply the same rule as rightsOf().
        for (int id : store->issueIds())
            visible += store->rightsOf(*store->issue(id), 16) != 0;
        // If this user saw everything, the comparison of totals below would prove nothing about
        // hidden issues.
        QVERIFY(visible < 600);
        const int n = client.frames().size();
        client.send(wire::frame(25, 9, listBody(1, 0, 2000, 0x40, {})));
        QVERIFY(client.waitFrames(n + 1));
        ListReply reply;
        QVERIFY(parseList(client.frames().last().body, reply));
        QCOMPARE(reply.words[1], visible);
    }

    void scripts()
    {
        wire::RawClient client;
        login(client, QStringLiteral("demo"));
        auto* device = static_cast<StandinScriptedDevice*>(m_server->device(25));

        // A script is set per request command and changes how the device answers it: 11 gets no
        // answer, 13 one cut to 6 bytes, and 3 a reply with code 77.
        StandinReplyScript silent;
        silent.silent = true;
        device->setScript(11, silent);
        StandinReplyScript cut;
        cut.cutAfter = 6;
        device->setScript(13, cut);
        StandinReplyScript code;
        code.overrideCode = true;
        code.code = 77;
        device->setScript(3, code);

        const int n = client.frames().size();
        client.send(wire::frame(25, 11, le32(1)));
        client.send(wire::frame(25, 13, le32(1)));
        client.send(wire::frame(25, 3, le32(1)));
        QVERIFY(client.waitFrames(n + 2));
        // Two answers are in by now. The pause gives a third one, which the silent script must
        // hold back, time to arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(client.frames().size(), n + 2);
        const wire::Frame got = client.frames().at(n);
        QCOMPARE(int(got.cmd), 14);
        QCOMPARE(got.body.size(), 6);
        const wire::Frame refused = client.frames().at(n + 1);
        QCOMPARE(int(refused.cmd), 4);
        QCOMPARE(refused.body.mid(0, 8), le32(1) + le32(77));
        // The scripted refusal leaves the store as it was, so issue 1 is still there.
        QVERIFY(standinIssueStore(m_server.data())->issue(1));

        StandinReplyScript late;
        late.delayMs = 100;
        device->clearScripts();
        device->setScript(16, late);
        QElapsedTimer timer;
        timer.start();
        client.send(wire::frame(25, 16));
        QVERIFY(client.waitFrames(n + 3));
        // The limit is 90 and not 100, because Qt's coarse timers may fire a little early.
        QVERIFY(timer.elapsed() >= 90);
        QCOMPARE(int(client.frames().last().cmd), 17);

        // Pushes on demand reach every logged-in connection.
        QCOMPARE(device->push(15), 1);
        // push() returned 1 for the one logged-in client, and the number pushed arrives as the
        // frame's command.
        QVERIFY(client.waitFrames(n + 4));
        QCOMPARE(int(client.frames().last().cmd), 15);
    }

    void hostileRequests()
    {
        wire::RawClient client;
        login(client, QStringLiteral("demo"));
        const int n = client.frames().size();
        // A list header block of the wrong size, a calendar list whose count
        // runs past the body, member lists without their ends.
        client.send(wire::frame(25, 9, le32(15) + QByteArray(15, '\0')));
        // The count promises 2147483647 entries and a single one follows, so it has to be checked
        // against the body before it is used.
        client.send(wire::frame(33, 1, le32(12) + QByteArray(12, '\0') + le32(0x7FFFFFFF) + le32(1)));
        client.send(wire::frame(25, 7, hex("0100000000000000") + QByteArray(20, '\x01')));
        // Member 13 is named, but the 0 that ends the list is missing. The request is answered,
        // yet 13 must not become a member, as the last check shows.
        client.send(wire::frame(26, 12, le32(1) + le32(13)));
        // A well-formed request at the end serves as a marker: once its answer 17 has come, the
        // ones before it have been dealt with, including the two that get no reply.
        client.send(wire::frame(25, 16));
        // Only the step (refused as malformed), the member change and the
        // filter lists answer.
        QVERIFY(client.waitFrames(n + 3));
        QCOMPARE(int(client.frames().at(n).cmd), 8);
        QVERIFY(client.frames().at(n).body != le32(0));
        QCOMPARE(int(client.frames().at(n + 1).cmd), 13);
        QCOMPARE(int(client.frames().at(n + 2).cmd), 17);
        QVERIFY(!standinIssueStore(m_server.data())->members(1).contains(13));
    }

    void projectsOfUserAndCalendarPush()
    {
        wire::RawClient client;
        login(client, QStringLiteral("demo"));
        StandinIssueStore* store = standinIssueStore(m_server.data());
        const int n = client.frames().size();
        client.send(wire::frame(26, 14, le32(10))); // demo
        QVERIFY(client.waitFrames(n + 1));
        // The reply is a code of 0, the user's id and then the project ids, with no 0 at the end.
        QByteArray expected = le32(0) + le32(10);
        for (int project : store->projectsOf(10))
            expected += le32(project);
        QCOMPARE(client.frames().last().body, expected);
        QCOMPARE(store->projectsOf(10), (QList<int>{1, 2, 3, 4, 5}));

        int id = 0;
        for (int candidate : store->issueIds()) {
            // Three conditions are needed: the issue is planned, its plan may be changed, and its
            // end has a limit that can be overstepped.
            if (store->issue(candidate)->plan.planned && store->issue(candidate)->plan.editable
                && store->issue(candidate)->plan.endLimit) {
                id = candidate;
                break;
            }
        }
        QVERIFY(id);
        const qint64 limit = store->issue(id)->plan.endLimit;
        QByteArray end(8, '\0');
        // 86400000 milliseconds are one day, so the end asked for lies a day past the limit.
        qToLittleEndian<qint64>(limit + 86400000, end.data());
        client.send(wire::frame(33, 6, le32(id) + end));
        QVERIFY(client.waitFrames(n + 2));
        QCOMPARE(int(client.frames().last().dev), 33);
        QCOMPARE(int(client.frames().last().cmd), 5);
        // The change is not refused but shortened: the plan ends at the limit itself, and the
        // client hears of it through command 5.
        QCOMPARE(store->issue(id)->plan.end, limit);
    }

private:
    // Returns only after the login answer has come. Tests then note the number of frames received
    // and wait for that number plus the answers they expect.
    void login(wire::RawClient& client, const QString& user)
    {
        QVERIFY(client.connectTo(m_server->serverPort()));
        client.send(loginFrame(user));
        QVERIFY(client.waitFrames(1));
        QCOMPARE(int(client.frames().first().cmd), 2);
    }

    QScopedPointer<StandinServer> m_server;
};

QTEST_MAIN(TestStandinIssues)
#include "tst_standinissues.moc"
