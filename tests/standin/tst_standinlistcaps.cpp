// Every list a request carries has a cap, over loopback with the demo data:
// a list at its cap is taken, one item more is refused whole with the
// device's own code, and nothing of it is done. What a request at its cap
// costs the other sessions is measured by bench_standinfairness.
#include "StandinRequestLists.h"

#include "BranchorgTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"

#include "StandinDemoClients.h"
#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace wire;
using namespace StandinRequestLists;

namespace {

const QString Demo = QStringLiteral("demo");            // administrator, user 10
const QString Engineer = QStringLiteral("ikuznetsov");  // user 12, writes project 101 through team 4

// -1 when the body is too short.
qint32 int32At(const QByteArray& body, int offset)
{
    return body.size() >= offset + 4 ? qFromLittleEndian<qint32>(body.constData() + offset) : -1;
}

// n ids: the same id n times, or, with id 0, the distinct ids 1..n.
QByteArray ids(int n, int id = 0)
{
    QByteArray out;
    out.reserve(n * 4);
    for (int i = 1; i <= n; ++i)
        out += le32(id ? id : i);
    return out;
}

// A page request of service requests (11/9) whose organisation filter
// holds the ids.
QByteArray requestPage(const QByteArray& orgIds)
{
    QByteArray filter = le32(0) + orgIds + le32(0);
    for (int list = 1; list < 10; ++list)
        filter += le32(0);
    filter += text(QString()) + text(QString()) + hex("00") + le64(0) + le64(0) + hex("00") + le64(0) + le64(0);
    return le32(16) + le32(77) + le32(0) + le32(50) + hex("00 00 00 00") + filter;
}

// An issue page request (25/9) whose project filter holds the ids.
QByteArray issuePage(const QByteArray& projectIds)
{
    return le32(16) + le32(77) + le32(0) + le32(50) + hex("00 00 00 00") + projectIds + le32(0) + le32(0) + le32(0)
        + le32(0) + hex("00") + text(QString());
}

QJsonObject node(const QString& type, int id, quint64 permission = 0)
{
    return QJsonObject{{"type", type}, {"id", id}, {"permission", double(permission)}};
}

// A tree request: one node with the children given, as JSON text.
QByteArray treeRequest(const QJsonObject& parent, const QJsonArray& children = QJsonArray())
{
    QJsonObject request = parent;
    if (!children.isEmpty())
        request.insert("children", children);
    return bytes(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

// The items again and again, n times over, after the first ones.
QJsonArray repeated(int n, const QJsonArray& items, const QJsonArray& first = QJsonArray())
{
    QJsonArray all = first;
    for (int i = 0; i < n; ++i) {
        for (const QJsonValue& item : items)
            all.append(item);
    }
    return all;
}

int treeStatus(const QByteArray& body)
{
    if (body.size() < 4)
        return -1;
    const QJsonDocument document = QJsonDocument::fromJson(body.mid(4));
    return document.isObject() ? document.object().value("status").toInt(-1) : -1;
}

} // namespace

class tst_StandinListCaps : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QString error;
        QVERIFY2(m_demo.start(&error), qPrintable(error));
    }

    void cleanup() { m_demo.stop(); }

    // Each request kind with a list at its cap (over 0) and one item past
    // it (over 1). A list of the same object again and again is folded to
    // one, yet counts against the cap as sent.
    void listAtItsCap_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("over");
        QTest::addColumn<int>("expected");

        const auto both = [](const char* request, int refusal) {
            QTest::addRow("%s, at the cap", request) << request << 0 << 0;
            QTest::addRow("%s, one over", request) << request << 1 << refusal;
        };
        both("10/9 terminals of a branch, removed", 5);
        both("10/9 terminals of a branch, added", 5);
        both("10/13 users of a branch, added", 5);
        both("17/9 terminals of a term, removed", 5);
        both("20/3 terminals of a user, added", 5);
        both("20/7 users of a terminal, removed", 5);
        both("20/9 users of an SMS rule", 5);
        both("11/9 organisations of a request filter", 4);
        both("25/9 projects of an issue filter", 3);
        both("26/12 members of a project, removed", 3);
        both("33/1 executors of the calendar", 3);
        both("30/1 node types beside the tree's own", 3002);
        both("30/8 projects removed", 3002);
        both("31/8 teams removed", 3002);
        both("30/11 projects moved", 3002);
        both("31/11 members leaving a team", 3002);
        both("32/11 rights set", 3002);
        both("30/8 text of the request", 3002);
        // Device 4 has no code: a subscription past the cap is not answered.
        both("4/1 tables subscribed", -1);
    }

    void listAtItsCap()
    {
        QFETCH(QString, request);
        QFETCH(int, over);
        QFETCH(int, expected);

        const auto is = [&request](const char* kind) { return request.startsWith(QLatin1String(kind)); };
        RawClient* client = m_demo.loggedIn(is("30/8 projects") ? Engineer : Demo);
        QVERIFY(client);
        const StaticTableModel* set = m_demo.server()->data().tableSet();
        const int trmId = set->trmTableModel->table()->rows().first()->id;
        const int branchId = set->branchorgTableModel->table()->rows().first()->id;
        quint8 dev = 0;
        quint8 cmd = 0;
        // Where the code stands in the reply.
        int codeAt = 0;
        bool tree = false;

        if (is("10/9")) {
            const int n = MaxIds + over;
            const QByteArray lists = request.endsWith("removed") ? ids(n) + le32(0) : le32(0) + ids(n, trmId);
            client->send(frame(dev = 10, cmd = 9, le32(branchId) + lists));
        } else if (is("10/13")) {
            client->send(frame(dev = 10, cmd = 13, le32(branchId) + le32(0) + ids(MaxIds + over, 15)));
        } else if (is("17/9")) {
            client->send(frame(dev = 17, cmd = 9, le32(1) + ids(MaxRewrittenTerminals + over, trmId) + le32(0)
                                                      + le32(0)));
        } else if (is("20/3")) {
            client->send(frame(dev = 20, cmd = 3, le32(15) + le32(0) + ids(MaxRewrittenTerminals + over, trmId)
                                                      + le32(0)));
        } else if (is("20/7")) {
            client->send(frame(dev = 20, cmd = 7, le32(trmId) + ids(MaxIds + over) + le32(0) + le32(0)));
        } else if (is("20/9")) {
            client->send(frame(dev = 20, cmd = 9, le32(trmId) + ids(MaxIds + over, 15) + le32(0) + le32(1) + le32(0)));
        } else if (is("11/9")) {
            client->send(frame(dev = 11, cmd = 9, requestPage(ids(MaxIds + over))));
            codeAt = 4;
        } else if (is("25/9")) {
            client->send(frame(dev = 25, cmd = 9, issuePage(ids(MaxIds + over))));
            codeAt = 4;
        } else if (is("26/12")) {
            client->send(frame(dev = 26, cmd = 12, le32(3) + ids(MaxIds + over) + le32(0) + le32(0)));
        } else if (is("33/1")) {
            client->send(frame(dev = 33, cmd = 1, le32(12) + le32(77) + le32(0) + le32(1024) + le32(0)
                                                      + le32(MaxIds + over) + ids(MaxIds + over)));
            codeAt = 4;
        } else if (is("30/1")) {
            QStringList types{QStringLiteral("task"), QStringLiteral("request"), QStringLiteral("device")};
            while (types.size() < MaxExtraTypes + over)
                types.append(QStringLiteral("type%1").arg(types.size()));
            QJsonObject parent = node("project", 1);
            parent.insert("desc", types.join(QLatin1Char(',')));
            client->send(frame(dev = 30, cmd = 1, treeRequest(parent)));
            tree = true;
        } else if (is("30/8 projects")) {
            client->send(frame(dev = 30, cmd = 8, treeRequest(node(QString(), 0),
                                                              repeated(MaxTreeNodes + over, {node("project", 101)}))));
            tree = true;
        } else if (is("31/8")) {
            client->send(frame(dev = 31, cmd = 8, treeRequest(node(QString(), 0),
                                                              repeated(MaxTreeNodes + over, {node("team", 5)}))));
            tree = true;
        } else if (is("30/11")) {
            client->send(frame(dev = 30, cmd = 11,
                               treeRequest(node(QString(), 0),
                                           repeated(MaxTreeNodes + over, {node("project", 101), node("project", 1)},
                                                    {node("project", 2)}))));
            tree = true;
        } else if (is("31/11")) {
            client->send(frame(dev = 31, cmd = 11,
                               treeRequest(node(QString(), 0), repeated(MaxTreeNodes + over,
                                                                        {node("user", 12), node("team", 4)},
                                                                        {node(QString(), 0)}))));
            tree = true;
        } else if (is("32/11")) {
            client->send(frame(dev = 32, cmd = 11, treeRequest(node("project", 3),
                                                               repeated(MaxTreeNodes + over, {node("user", 15, 2)}))));
            tree = true;
        } else if (is("30/8 text")) {
            // One removal padded with blanks to the length of the cap.
            QByteArray json = QJsonDocument(QJsonObject{{"type", "project"}, {"id", 101}}).toJson(QJsonDocument::Compact);
            json = "{\"type\":\"\",\"id\":0,\"children\":[" + json + "]}";
            json.insert(1, QByteArray(MaxTreeRequestBytes + over - json.size(), ' '));
            client->send(frame(dev = 30, cmd = 8, bytes(json)));
            tree = true;
        } else if (is("4/1")) {
            QByteArray names;
            for (int i = 0; i < MaxTableNames + over; ++i)
                names += bytes(QByteArrayLiteral("Trm"));
            client->send(frame(dev = 4, cmd = 1, names));
            // A ping after it: its answer comes after any answer to the
            // subscription.
            client->send(frame(1, 10));
            QVERIFY(waitFor([&] { return StandinDemoClients::replies(*client, 1, 11) == 1; }, 20000));
            QCOMPARE(StandinDemoClients::replies(*client, 4, 2) == 1 ? 0 : -1, expected);
            return;
        }
        const Frame answer = StandinDemoClients::reply(*client, dev, quint8(cmd + 1));
        QCOMPARE(answer.dev, dev);
        QCOMPARE(tree ? treeStatus(answer.body) : int32At(answer.body, codeAt), expected);
    }

private:
    StandinDemoClients m_demo;
};

QTEST_GUILESS_MAIN(tst_StandinListCaps)
#include "tst_standinlistcaps.moc"
