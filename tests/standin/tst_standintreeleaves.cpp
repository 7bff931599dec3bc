// The terminals the projects tree lists under a project (30/1 with
// "device"), over loopback with the demo data: every terminal whose row
// names the project as the row is now, titled by its number and address as
// they are now, each one the asking user reaches and no other; and whoever
// sees the tree is told when one of them changes. The service requests
// under a project are every one of it the asker reads.
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"

#include "MoxStream.h"
#include "StaticTableModel.h"
#include "TrmTable.h"

#include "StandinDemoClients.h"
#include "StandinRequestPages.h"
#include "StandinSessionFrames.h"
#include "StandinTerminalRecords.h"
#include "StreamTestUtil.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>


using namespace wire;

namespace {

const QString Demo = QStringLiteral("demo");                // administrator: makes the changes
const QString Observer = QStringLiteral("tnovikova");       // allTrm: reaches every terminal
const QString BankSpecialist = QStringLiteral("plebedev");  // allOrgTrm of organisation 2

// Demo terminals: 1001 in project 1, 1003 in project 3.
constexpr int TerminalOfProject1 = 1001;
constexpr int TerminalOfProject3 = 1003;
const QString NewAddress = QStringLiteral("ул. Новая, д. 5");

using Titles = QHash<int, QString>;

QByteArray rowBytes(const TrmTableRow& row)
{
    MoxOStream out;
    row.writeDataTo(out);
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

} // namespace

class tst_StandinTreeLeaves : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QString error;
        QVERIFY2(m_standin.start(&error), qPrintable(error));
    }

    void cleanup() { m_standin.stop(); }

    // The reader looks at the project first, demo makes the change, then
    // the reader asks again: the terminals listed are those whose rows name
    // the project now, titled as the rows are now, of the ones the reader
    // reaches (his terminal table, 7/7); and a change of one the reader
    // sees is told him (7/11).
    void terminalsUnderProject_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("terminal");  // the terminal changed; 0: none
        QTest::addColumn<bool>("listed");   // whether it is under the project then

        QTest::newRow("every terminal of project 1") << "" << Demo << 1 << TerminalOfProject1 << true;
        QTest::newRow("renamed terminal under its new title (7/3)") << "rename" << Observer << 1
                                                                   << TerminalOfProject1 << true;
        QTest::newRow("moved terminal under its new project (7/3)") << "move" << Observer << 2
                                                                   << TerminalOfProject3 << true;
        QTest::newRow("moved terminal not under its old project (7/3)") << "move" << Observer << 3
                                                                       << TerminalOfProject3 << false;
        QTest::newRow("narrow user: only what he reaches") << "" << BankSpecialist << 1 << 0 << false;
        QTest::newRow("removed terminal gone (7/5)") << "remove" << Observer << 1 << TerminalOfProject1 << false;
    }

    void terminalsUnderProject()
    {
        QFETCH(QString, change);
        QFETCH(QString, reader);
        QFETCH(int, project);
        QFETCH(int, terminal);
        QFETCH(bool, listed);
        RawClient* demo = logIn(Demo);
        QVERIFY(demo);
        RawClient* client = reader == Demo ? demo : logIn(reader);
        QVERIFY(client);
        const QSet<int> reached = terminalIds(*client);
        QVERIFY(!reached.isEmpty());
        const Titles before = terminalsUnder(*client, project);
        client->frames().clear();

        TrmTableRow row;
        if (terminal)
            row = *rows()->rowById(terminal);
        if (change == QLatin1String("rename")) {
            row.cityAddr = NewAddress;
            QCOMPARE(int32At(ask(*demo, 7, 3, rowBytes(row), 4).body), 0);
        } else if (change == QLatin1String("move")) {
            QCOMPARE(int(row.project_id), 3);
            row.project_id = 2;
            QCOMPARE(int32At(ask(*demo, 7, 3, rowBytes(row), 4).body), 0);
        } else if (change == QLatin1String("remove")) {
            QCOMPARE(int32At(ask(*demo, 7, 5, le32(terminal), 6).body), 0);
        }
        // Whoever saw the terminal in the tree, or sees it there now, hears
        // of the change.
        if (!change.isEmpty())
            QTRY_VERIFY(heard(*client, 7, 11));

        const Titles got = terminalsUnder(*client, project);
        Titles expected;
        int ofProject = 0;
        for (const TrmTableRow* r : rows()->rows()) {
            if (r->project_id != project)
                continue;
            ++ofProject;
            if (reached.contains(r->id))
                expected.insert(r->id, r->intnum + QStringLiteral(" ") + r->cityAddr);
        }
        QCOMPARE(got, expected);
        if (terminal)
            QCOMPARE(got.contains(terminal), listed);
        if (change == QLatin1String("rename")) {
            QCOMPARE(got.value(terminal), QStringLiteral("ATM01001 ") + NewAddress);
            QVERIFY(before.value(terminal) != got.value(terminal));
        }
        if (change == QLatin1String("move") || change == QLatin1String("remove"))
            QCOMPARE(before.contains(terminal), !listed);
        if (QByteArray(QTest::currentDataTag()) == "every terminal of project 1")
            QCOMPARE(got.size(), 64);
        // The narrow user reaches some of the project's terminals, not all.
        if (reader == BankSpecialist)
            QVERIFY2(!got.isEmpty() && got.size() < ofProject,
                     qPrintable(QStringLiteral("%1 of %2").arg(got.size()).arg(ofProject)));
    }

    // The requests under a project (30/1 with "request") are every one of
    // the project the asker reads, however many newer ones he does not:
    // with all the demo's requests in project 1, the bank specialist is
    // listed those his request list (11/9) holds.
    void requestsUnderProject()
    {
        auto* tasks = static_cast<StandinTaskDevice*>(m_standin.server()->device(11));
        tasks->ensureGenerated();
        for (const StandinTaskDevice::Request& r : tasks->requests())
            tasks->request(r.id)->projectId = 1;
        RawClient* client = logIn(BankSpecialist);
        QVERIFY(client);
        QSet<int> readable;
        for (const ListedRequest& listed : listedRequests(*client))
            readable.insert(listed.id);
        QVERIFY(!readable.isEmpty());
        QVERIFY(readable.size() < tasks->requests().size());

        const QJsonObject request{{"type", "project"}, {"id", 1}, {"desc", "request"}};
        const Frame answer = ask(*client, 30, 1, bytes(QJsonDocument(request).toJson(QJsonDocument::Compact)), 2);
        QSet<int> listed;
        for (const QJsonValue& value :
             QJsonDocument::fromJson(answer.body.mid(4)).object().value("data").toObject().value("children").toArray()) {
            if (value.toObject().value(QLatin1String("type")).toString() == QLatin1String("request"))
                listed.insert(value.toObject().value(QLatin1String("id")).toInt());
        }
        QCOMPARE(listed, readable);
    }

private:
    RawClient* logIn(const QString& login) { return m_standin.loggedIn(login); }

    const TrmTable* rows() const { return m_standin.server()->data().tableSet()->trmTableModel->table(); }

    // The terminals the session's terminal table (7/7) holds.
    static QSet<int> terminalIds(RawClient& client)
    {
        const Frame page = ask(client, 7, 7, QByteArray(), 8);
        TrmTable table;
        if (!readRecord(page.body, &table))
            return {};
        return idsOf(table);
    }

    // The "device" children 30/1 lists under the project, by id, with their
    // titles.
    static Titles terminalsUnder(RawClient& client, int project)
    {
        const QJsonObject request{{"type", "project"}, {"id", project}, {"desc", "device"}};
        const Frame answer = ask(client, 30, 1, bytes(QJsonDocument(request).toJson(QJsonDocument::Compact)), 2);
        const QJsonObject reply = QJsonDocument::fromJson(answer.body.mid(4)).object();
        Titles titles;
        if (reply.value(QLatin1String("status")).toInt(-1) != 0)
            return titles;
        for (const QJsonValue& value : reply.value(QLatin1String("data")).toObject().value("children").toArray()) {
            const QJsonObject child = value.toObject();
            if (child.value(QLatin1String("type")).toString() == QLatin1String("device"))
                titles.insert(child.value(QLatin1String("id")).toInt(), child.value(QLatin1String("title")).toString());
        }
        return titles;
    }

    StandinDemoClients m_standin;
};

QTEST_GUILESS_MAIN(tst_StandinTreeLeaves)
#include "tst_standintreeleaves.moc"
