// The fields that name another row, over loopback with the demo data: a
// write naming a row that is not there (never was, or was removed) is
// refused with its device's code, 0 is taken where the field may be empty;
// after a removal no field names the removed row, read back through the
// listing requests (4/3 for the replicated tables, 11/9 for the service
// requests), and the sessions are told of what changed.
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmLogDevice.h"

#include "StandinRequestPages.h"
#include "StandinSessionFrames.h"
#include "StreamTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

using Rows = QVector<StandinSchema::Values>;

struct Person
{
    const char* login;
    int id;
};
const Person Demo{"demo", 10};
const Person Engineer{"ikuznetsov", 12};
const Person BankSpecialist{"plebedev", 15};
// Group 13, allTrm: reaches every terminal whatever a removal changes.
const Person Observer{"tnovikova", 16};

// The holder of the service requests' fields, as the test reads them (11/9).
const char* const Requests = "request";

// Every field that names a row of another table, as this test knows them.
// A settlement line's user and request are not among them: the line keeps
// them as the record of a payment.
struct Namer
{
    const char* holder;
    const char* field;
    const char* target;
};
const Namer Namers[] = {
    {"Trm", "orgId", "org"},          {"Trm", "liabilityId", "Liability"},  {"Trm", "project_id", "IssueProject"},
    {"Trm", "cityId", "City"},        {"Trm", "trmTypeId", "TrmType"},      {"Trm", "owner_id", "User"},
    {"Trm", "crtUserId", "User"},     {"User", "orgId", "org"},             {"User", "extraInt", "Group"},
    {"User", "job_id", "Job"},        {"User", "city_id", "City"},          {"branchorg", "orgId", "org"},
    {"Contract", "orgId", "org"},     {"Liability", "contractId", "Contract"},
    {"Liability", "typeId", "LiabilityType"},                               {"City", "region", "Region"},
    {Requests, "trmId", "Trm"},       {Requests, "projectId", "IssueProject"},
    {Requests, "liabilityId", "Liability"},                                 {Requests, "creatorId", "User"},
    {Requests, "executorId", "User"},
};

QByteArray treeRequest(const QString& type, int id)
{
    const QJsonObject node{{"type", type}, {"id", id}, {"children", QJsonArray()}};
    const QJsonObject root{{"type", QString()}, {"id", 0}, {"children", QJsonArray{node}}};
    return bytes(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

int fieldIndex(const QByteArray& table, const char* field)
{
    const StandinSchema::Table* schema = StandinSchema::find(table);
    return schema ? StandinSchema::fieldIndex(*schema, QLatin1String(field)) : -1;
}

QByteArray rowBytes(const QByteArray& table, const StandinSchema::Values& row)
{
    MoxOStream out;
    StandinSchema::writeRow(*StandinSchema::find(table), row, out);
    return bytesOf(out);
}

// The rows of a table as the listing requests give them, each a row of
// values by the holder's fields.
struct Listing
{
    QHash<QByteArray, Rows> tables;
    QVector<QHash<QByteArray, int>> requests;

    QList<int> ids(const QByteArray& table) const
    {
        QList<int> found;
        for (const StandinSchema::Values& row : tables.value(table))
            found.append(row.at(0).toInt());
        return found;
    }
    // The values of a field over every row of its holder.
    QList<int> values(const Namer& namer) const
    {
        QList<int> found;
        if (namer.holder == QByteArray(Requests)) {
            for (const QHash<QByteArray, int>& r : requests)
                found.append(r.value(namer.field));
            return found;
        }
        const int index = fieldIndex(namer.holder, namer.field);
        for (const StandinSchema::Values& row : tables.value(namer.holder))
            found.append(row.at(index).toInt());
        return found;
    }
    StandinSchema::Values row(const QByteArray& table, int id) const
    {
        for (const StandinSchema::Values& r : tables.value(table)) {
            if (r.at(0).toInt() == id)
                return r;
        }
        return {};
    }
};

} // namespace

class tst_StandinReferences : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
        QVERIFY(standinBuiltObjectTrees(m_server.get()));
        m_demo = logIn(Demo.login);
        QVERIFY(m_demo);
    }

    void cleanup()
    {
        m_sessions.clear();
        m_server.reset();
    }

    // A row per reference field and request that writes it: the value
    // names a row that never was (99999), one removed just before, or none
    // (0). Refused with the device's code, or taken and stored as the
    // server means it.
    void writeNamingNothing_data()
    {
        QTest::addColumn<QString>("request");  // device/command
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");   // a removal made first
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("stored");       // the field read back after a 0; -1: nothing to read

        QTest::newRow("7/3 orgId removed (9/5 6)") << "7/3" << "orgId" << "9/5 6" << 6 << 2 << -1;
        QTest::newRow("7/3 orgId never") << "7/3" << "orgId" << "" << 99999 << 2 << -1;
        QTest::newRow("7/3 orgId none") << "7/3" << "orgId" << "" << 0 << 0 << 0;
        QTest::newRow("7/1 orgId never") << "7/1" << "orgId" << "" << 99999 << 2 << -1;
        QTest::newRow("7/3 liabilityId removed (17/5 1)") << "7/3" << "liabilityId" << "17/5 1" << 1 << 2 << -1;
        QTest::newRow("7/3 liabilityId never") << "7/3" << "liabilityId" << "" << 99999 << 2 << -1;
        QTest::newRow("7/1 liabilityId removed (15/5 1 takes its terms)") << "7/1" << "liabilityId" << "15/5 1" << 1
                                                                         << 2 << -1;
        QTest::newRow("7/1 liabilityId none") << "7/1" << "liabilityId" << "" << 0 << 0 << 0;
        QTest::newRow("7/3 project_id removed (30/8 4)") << "7/3" << "project_id" << "30/8 4" << 4 << 2 << -1;
        QTest::newRow("7/1 project_id never") << "7/1" << "project_id" << "" << 99999 << 2 << -1;
        QTest::newRow("7/3 cityId never") << "7/3" << "cityId" << "" << 99999 << 2 << -1;
        QTest::newRow("7/1 trmTypeId never") << "7/1" << "trmTypeId" << "" << 99999 << 2 << -1;
        // The creator and the owner are the server's: the adder, whatever
        // the row says.
        QTest::newRow("7/1 crtUserId never: the adder") << "7/1" << "crtUserId" << "" << 99999 << 0 << Demo.id;
        QTest::newRow("7/3 owner_id never: kept") << "7/3" << "owner_id" << "" << 99999 << 0 << Demo.id;
        QTest::newRow("8/5 orgId removed (9/5 6)") << "8/5" << "orgId" << "9/5 6" << 6 << 5 << -1;
        QTest::newRow("8/5 orgId none") << "8/5" << "orgId" << "" << 0 << 0 << 0;
        QTest::newRow("8/3 orgId never") << "8/3" << "orgId" << "" << 99999 << 5 << -1;
        QTest::newRow("8/3 group never") << "8/3" << "extraInt" << "" << 99999 << 5 << -1;
        QTest::newRow("8/5 group removed (12/5 13)") << "8/5" << "extraInt" << "12/5 13" << 13 << 5 << -1;
        QTest::newRow("8/5 job_id never") << "8/5" << "job_id" << "" << 99999 << 5 << -1;
        QTest::newRow("8/3 city_id never") << "8/3" << "city_id" << "" << 99999 << 5 << -1;
        QTest::newRow("8/5 city_id none") << "8/5" << "city_id" << "" << 0 << 0 << 0;
        QTest::newRow("24/1 region never") << "24/1" << "region" << "" << 99999 << 5 << -1;
        QTest::newRow("24/3 region none: required") << "24/3" << "region" << "" << 0 << 5 << -1;
        QTest::newRow("15/1 orgId removed (9/5 6)") << "15/1" << "orgId" << "9/5 6" << 6 << 5 << -1;
        QTest::newRow("17/1 contractId removed (15/5 1)") << "17/1" << "contractId" << "15/5 1" << 1 << 5 << -1;
        QTest::newRow("17/3 typeId never") << "17/3" << "typeId" << "" << 99999 << 5 << -1;
        QTest::newRow("10/1 orgId removed (9/5 6)") << "10/1" << "orgId" << "9/5 6" << 6 << 5 << -1;
        QTest::newRow("34/1 userId never") << "34/1" << "userId" << "" << 99999 << 5 << -1;
        QTest::newRow("34/1 taskId never") << "34/1" << "taskId" << "" << 99999 << 5 << -1;
        QTest::newRow("34/1 taskId none") << "34/1" << "taskId" << "" << 0 << 0 << 0;
        QTest::newRow("11/1 executorId never") << "11/1" << "executorId" << "" << 99999 << 2 << -1;
        QTest::newRow("11/1 executorId none") << "11/1" << "executorId" << "" << 0 << 0 << -1;
        QTest::newRow("11/1 trmId removed (7/5 1001)") << "11/1" << "trmId" << "7/5 1001" << 1001 << 2 << -1;
        QTest::newRow("11/5 executorId removed (8/7 13)") << "11/5" << "executorId" << "8/7 13" << 13 << 2 << -1;
        QTest::newRow("11/3 emailUsers never") << "11/3" << "emailUsers" << "" << 99999 << 2 << -1;
        QTest::newRow("11/3 smsUsers removed (8/7 13)") << "11/3" << "smsUsers" << "8/7 13" << 13 << 2 << -1;
        QTest::newRow("11/3 emailUsers who is there") << "11/3" << "emailUsers" << "" << Engineer.id << 0 << -1;
    }

    void writeNamingNothing()
    {
        QFETCH(QString, request);
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(int, value);
        QFETCH(int, code);
        QFETCH(int, stored);
        if (!before.isEmpty())
            QVERIFY(remove(before.section(QLatin1Char(' '), 0, 0), before.section(QLatin1Char(' '), 1).toInt()));
        const quint8 dev = quint8(request.section(QLatin1Char('/'), 0, 0).toInt());
        const quint8 cmd = quint8(request.section(QLatin1Char('/'), 1).toInt());
        const QByteArray name = field.toLatin1();

        if (dev == 11) {
            // An open request, which takes comments.
            auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
            tasks->ensureGenerated();
            int open = 0;
            for (const StandinTaskDevice::Request& r : tasks->requests())
                open = open || r.state >= 750 || r.trmId == 1001 ? open : r.id;
            QVERIFY(open);
            QCOMPARE(int32At(ask(*m_demo, dev, cmd, requestBody(cmd, name, value, open))), code);
            return;
        }
        static const QHash<int, QByteArray> tableOf{{7, "Trm"},       {8, "User"},      {24, "City"},
                                                   {15, "Contract"}, {17, "Liability"}, {10, "branchorg"},
                                                   {34, "settlements"}};
        const QByteArray table = tableOf.value(dev);
        const bool add = cmd == 1 || (dev == 8 && cmd == 3);
        // Edits change a row that is there, additions start from one: the
        // terminal and the person of the reproductions, else the first row.
        const Listing listing = listed({table});
        StandinSchema::Values row = dev == 7 ? listing.row(table, 1004)
            : dev == 8                       ? listing.row(table, BankSpecialist.id)
                                             : listing.tables.value(table).value(0);
        QVERIFY(!row.isEmpty());
        const int index = fieldIndex(table, name.constData());
        QVERIFY(index > 0);
        if (add) {
            row[0] = 0;
            // A new terminal in no project takes no rights on one.
            if (dev == 7 && name != "project_id")
                row[fieldIndex(table, "project_id")] = 0;
        }
        row[index] = value;
        QByteArray body = rowBytes(table, row);
        if (dev == 8 && add) {
            row[fieldIndex(table, "login")] = QStringLiteral("newcomer");
            body = rowBytes(table, row) + text(QStringLiteral("pw"));
        }
        QCOMPARE(int32At(ask(*m_demo, dev, cmd, body)), code);

        const Listing after = listed({table});
        int id = row.at(0).toInt();
        for (int listedId : after.ids(table))
            id = add ? qMax(id, listedId) : id;
        const StandinSchema::Values kept = after.row(table, id);
        QVERIFY(!kept.isEmpty());
        if (stored >= 0)
            QCOMPARE(kept.at(index).toInt(), stored);
        else
            QVERIFY(kept.at(index).toInt() != value);
    }

    // A row per removal: before it some field names the removed row; after
    // it none does, every field names a row that is there (0: none), what
    // the removal hands over is the heir's, and the sessions are told: the
    // observer (whose reach no removal changes) gets her "Trm" rows again
    // (4/4) where terminals' rows changed, and notice 11/13 where requests
    // changed.
    void removalLeavesNoPointer_data()
    {
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("target");  // the table of the removed row
        QTest::addColumn<int>("id");          // 0: a user made for the row, a terminal with requests
        QTest::addColumn<int>("heir");        // who takes a removed user's terminals and requests

        QTest::newRow("9/5 organisation") << "9/5" << "org" << 6 << -1;
        QTest::newRow("30/8 organisation") << "30/8 org" << "org" << 2 << -1;
        QTest::newRow("17/5 term of service") << "17/5" << "Liability" << 5 << -1;
        QTest::newRow("15/5 contract and its terms") << "15/5" << "Contract" << 1 << -1;
        QTest::newRow("30/8 project") << "30/8" << "IssueProject" << 4 << -1;
        QTest::newRow("26/5 project") << "26/5" << "IssueProject" << 3 << -1;
        QTest::newRow("12/5 group") << "12/5" << "Group" << 12 << -1;
        QTest::newRow("7/5 terminal with requests") << "7/5" << "Trm" << 0 << -1;
        QTest::newRow("8/7 administrator, to the remover") << "8/7" << "User" << 0 << Demo.id;
        QTest::newRow("8/15 administrator, to an heir") << "8/15" << "User" << 0 << BankSpecialist.id;
        QTest::newRow("8/15 administrator, no heir") << "8/15" << "User" << 0 << 0;
        // He executes requests; his settlement lines keep him.
        QTest::newRow("8/7 engineer, to the remover") << "8/7" << "User" << Engineer.id << Demo.id;
    }

    void removalLeavesNoPointer()
    {
        QFETCH(QString, removal);
        QFETCH(QString, target);
        QFETCH(int, id);
        QFETCH(int, heir);
        const QByteArray removed = target.toLatin1();
        if (id == 0 && removed == "User") {
            // An administrator who made two terminals (as admin3, who made
            // 1321 and 1322).
            id = addAdministratorWithTerminals(2);
            QVERIFY(id);
        }
        RawClient* observer = logIn(Observer.login);
        QVERIFY(observer);
        observer->send(frame(4, 1, bytes("Trm")));
        observer->send(frame(4, 3, bytes("Trm")));
        QTRY_VERIFY(heard(*observer, 4, 6));

        Listing before = listed(allTables());
        if (removed == "Trm") {
            // A terminal with requests on it.
            QVERIFY(!before.requests.isEmpty());
            id = before.requests.first().value("trmId");
        }
        QStringList naming;
        bool terminalsNamed = false;
        bool requestsNamed = false;
        for (const Namer& namer : Namers) {
            if (removed == namer.target && before.values(namer).contains(id)) {
                naming.append(QStringLiteral("%1.%2").arg(QLatin1String(namer.holder), QLatin1String(namer.field)));
                terminalsNamed = terminalsNamed || namer.holder == QByteArray("Trm");
                requestsNamed = requestsNamed || namer.holder == QByteArray(Requests);
            }
        }
        QVERIFY2(!naming.isEmpty() || removed == "Trm", "nothing names the row to remove");
        requestsNamed = requestsNamed || (removed == "Trm" && before.values({Requests, "trmId", "Trm"}).contains(id));
        QVERIFY(removed != "Trm" || requestsNamed);
        QList<int> owned;
        for (const StandinSchema::Values& row : before.tables.value("Trm")) {
            if (row.at(fieldIndex("Trm", "owner_id")).toInt() == id && removed == "User")
                owned.append(row.at(0).toInt());
        }
        QVERIFY(settle(*observer));
        observer->frames().clear();

        QVERIFY(remove(removal, id, heir));

        // What the sessions were told.
        QVERIFY(settle(*observer));
        QList<Frame> trmPushes;
        for (const Frame& f : observer->frames()) {
            QByteArray name;
            Reader reader(f.body);
            if (f.dev == 4 && f.cmd == 4 && reader.in.readByteArray(name) && name == "Trm")
                trmPushes.append(f);
        }

        // Nothing names it, and every field names a row that is there.
        const Listing after = listed(allTables());
        // Told where the rows changed, the cascade's included (a contract's
        // terms' terminals, an organisation's contracts' requests).
        const bool terminalsChanged = before.tables.value("Trm") != after.tables.value("Trm");
        QCOMPARE(terminalsChanged, terminalsNamed || removed == "Trm" || removal == "15/5");
        QCOMPARE(!trmPushes.isEmpty(), terminalsChanged);
        QCOMPARE(heard(*observer, 11, 13), before.requests != after.requests);
        QVERIFY(!requestsNamed || before.requests != after.requests);
        QVERIFY(!after.ids(removed).contains(id));
        for (const Namer& namer : Namers) {
            const QList<int> targets = after.ids(namer.target);
            for (int value : after.values(namer)) {
                QVERIFY2(value == 0 || targets.contains(value),
                         qPrintable(QStringLiteral("%1.%2 names %3 %4")
                                        .arg(QLatin1String(namer.holder), QLatin1String(namer.field),
                                             QLatin1String(namer.target))
                                        .arg(value)));
            }
        }
        // What the observer holds says the same.
        if (!trmPushes.isEmpty()) {
            Reader reader(trmPushes.last().body);
            QByteArray name;
            qint32 total = 0, first = 0, count = 0;
            QVERIFY(reader.in.readByteArray(name) && reader.in.readInt32(total) && reader.in.readInt32(first)
                    && reader.in.readInt32(count));
            for (int i = 0; i < count; ++i) {
                StandinSchema::Values row;
                QVERIFY(StandinSchema::readRow(*StandinSchema::find("Trm"), reader.in, &row));
                for (const Namer& namer : Namers) {
                    if (namer.holder == QByteArray("Trm") && removed == namer.target)
                        QVERIFY(row.at(fieldIndex("Trm", namer.field)).toInt() != id);
                }
            }
        }
        // A removed user's terminals are the heir's, under the heir's name
        // (nobody's without one); her settlement lines keep her.
        if (removed == "User") {
            QCOMPARE(owned.isEmpty(), id == Engineer.id);
            const QString heirName = heir ? after.row("User", heir).at(fieldIndex("User", "name")).toString() : QString();
            for (int trmId : qAsConst(owned)) {
                const StandinSchema::Values row = after.row("Trm", trmId);
                QCOMPARE(row.at(fieldIndex("Trm", "owner_id")).toInt(), heir);
                QCOMPARE(row.at(fieldIndex("Trm", "crtUserId")).toInt(), heir);
                QCOMPARE(row.at(fieldIndex("Trm", "owner_name")).toString(), heirName);
            }
            bool paid = false;
            for (const StandinSchema::Values& line : after.tables.value("settlements"))
                paid = paid || line.at(fieldIndex("settlements", "userId")).toInt() == id;
            QCOMPARE(paid, id == Engineer.id);
        }
    }

    // A removed terminal's appended log entries no longer count against
    // the log's whole budget: with the budget spent, another terminal's
    // log takes an entry again once a full one is removed.
    void removedTerminalFreesItsLog()
    {
        StandinTrmLogDevice* log = StandinTrmLogDevice::of(m_server.get());
        QVector<int> logged;
        for (int trmId : listed({"Trm"}).ids("Trm")) {
            if (log->total(trmId) > 0)
                logged.append(trmId);
        }
        const int needed = StandinTrmLogDevice::MaxAppended / StandinTrmLogDevice::MaxAppendedPerTerminal;
        QVERIFY2(logged.size() > needed, qPrintable(QString::number(logged.size())));
        for (int i = 0; i < needed; ++i) {
            for (int n = 0; n < StandinTrmLogDevice::MaxAppendedPerTerminal; ++n)
                log->appendCommand(logged.at(i), 21001, Demo.id);
        }
        const int other = logged.at(needed);
        const int total = log->total(other);
        log->appendCommand(other, 21001, Demo.id);
        QCOMPARE(log->total(other), total);

        QVERIFY(remove(QStringLiteral("7/5"), logged.first()));
        log->appendCommand(other, 21001, Demo.id);
        QCOMPARE(log->total(other), total + 1);
    }

    // A project the projects tree alone holds (made by 30/6, no row of the
    // issue projects) is there for a terminal: 7/3 puts terminal 1004 into
    // it, and the tree lists the terminal under it.
    void projectOfTheTreeAloneIsThere()
    {
        QJsonObject created{{"type", "project"}, {"id", 0}, {"title", QStringLiteral("Проект дерева")}};
        const QJsonObject parent{{"type", "org"}, {"id", 1}, {"children", QJsonArray{created}}};
        const QJsonObject made =
            QJsonDocument::fromJson(ask(*m_demo, 30, 6, bytes(QJsonDocument(parent).toJson(QJsonDocument::Compact))).mid(4))
                .object();
        QCOMPARE(made.value("status").toInt(-1), 0);
        const int project = made.value("data").toObject().value("id").toInt();
        QVERIFY(project > 0);
        QVERIFY(m_server->data().indexOfId("IssueProject", project) < 0);

        StandinSchema::Values terminal = listed({"Trm"}).row("Trm", 1004);
        QVERIFY(!terminal.isEmpty());
        terminal[fieldIndex("Trm", "project_id")] = project;
        QCOMPARE(int32At(ask(*m_demo, 7, 3, rowBytes("Trm", terminal))), 0);
        QCOMPARE(listed({"Trm"}).row("Trm", 1004).at(fieldIndex("Trm", "project_id")).toInt(), project);

        const QJsonObject question{{"type", "project"}, {"id", project}, {"desc", "device"}};
        const QJsonArray children =
            QJsonDocument::fromJson(ask(*m_demo, 30, 1, bytes(QJsonDocument(question).toJson(QJsonDocument::Compact))).mid(4))
                .object().value("data").toObject().value("children").toArray();
        QCOMPARE(children.size(), 1);
        QCOMPARE(children.at(0).toObject().value("id").toInt(), 1004);
    }

private:
    static QList<QByteArray> allTables()
    {
        return {"Trm",  "User", "branchorg", "Contract",      "Liability", "City",        "org",   "Group",
                "Job", "TrmType", "LiabilityType", "Region", "IssueProject", "settlements", Requests};
    }

    RawClient* logIn(const char* login)
    {
        return m_sessions.logIn(m_server->serverPort(), QString::fromLatin1(login));
    }

    // The body of the answer to a request (the command after it).
    static QByteArray ask(RawClient& client, quint8 dev, quint8 cmd, const QByteArray& body)
    {
        return wire::ask(client, dev, cmd, body, quint8(cmd + 1)).body;
    }

    // Removes the row by the request that names it, as demo; heir for the
    // user removals (8/15). True when the request was done.
    bool remove(const QString& how, int id, int heir = 0)
    {
        QByteArray reply;
        if (how.startsWith(QLatin1String("30/8"))) {
            const QString type = how.endsWith(QLatin1String("org")) ? QStringLiteral("org") : QStringLiteral("project");
            reply = ask(*m_demo, 30, 8, treeRequest(type, id));
            return QJsonDocument::fromJson(reply.mid(4)).object().value("status").toInt(-1) == 0;
        }
        const quint8 dev = quint8(how.section(QLatin1Char('/'), 0, 0).toInt());
        const quint8 cmd = quint8(how.section(QLatin1Char('/'), 1).toInt());
        const QByteArray body = cmd == 15 ? text(QStringLiteral("user")) + le32(id) + le32(heir) : le32(id);
        return int32At(ask(*m_demo, dev, cmd, body)) == 0;
    }

    // Demo adds an administrator, who adds terminals; the new user's id.
    int addAdministratorWithTerminals(int terminals)
    {
        Listing users = listed({"User"});
        StandinSchema::Values user = users.row("User", Engineer.id);
        user[0] = 0;
        user[fieldIndex("User", "login")] = QStringLiteral("admin3");
        user[fieldIndex("User", "name")] = QStringLiteral("Администратор 3");
        user[fieldIndex("User", "extraInt")] = 1;
        if (int32At(ask(*m_demo, 8, 3, rowBytes("User", user) + text(QStringLiteral("demo")))) != 0)
            return 0;
        RawClient* admin = logIn("admin3");
        if (!admin)
            return 0;
        StandinSchema::Values terminal = listed({"Trm"}).row("Trm", 1004);
        terminal[fieldIndex("Trm", "project_id")] = 0;
        for (int i = 0; i < terminals; ++i) {
            if (int32At(ask(*admin, 7, 1, rowBytes("Trm", terminal))) != 0)
                return 0;
        }
        int id = 0;
        for (int listed : listed({"User"}).ids("User"))
            id = qMax(id, listed);
        return id;
    }

    // The tables through 4/3 and the service requests through 11/9, as
    // demo (who reaches everything) gets them.
    Listing listed(const QList<QByteArray>& tables)
    {
        Listing listing;
        for (const QByteArray& table : tables) {
            if (table == Requests) {
                listing.requests = listedRequests();
                continue;
            }
            const QByteArray body = wire::ask(*m_demo, 4, 3, bytes(table), 6).body;
            Reader reader(body);
            QByteArray name;
            qint32 total = 0, first = 0, count = 0;
            if (!reader.in.readByteArray(name) || name != table || !reader.in.readInt32(total)
                || !reader.in.readInt32(first) || !reader.in.readInt32(count) || count != total) {
                qWarning("%s: not listed whole", table.constData());
                continue;
            }
            Rows& rows = listing.tables[table];
            for (int i = 0; i < count; ++i) {
                StandinSchema::Values row;
                if (!StandinSchema::readRow(*StandinSchema::find(table), reader.in, &row))
                    break;
                rows.append(row);
            }
        }
        return listing;
    }

    QVector<QHash<QByteArray, int>> listedRequests()
    {
        QVector<QHash<QByteArray, int>> requests;
        for (const ListedRequest& r : wire::listedRequests(*m_demo))
            requests.append({{"id", r.id},          {"creatorId", r.values[2]}, {"executorId", r.values[3]},
                             {"liabilityId", r.values[4]}, {"trmId", r.values[5]}, {"projectId", r.values[6]}});
        return requests;
    }

    // A request's body: 11/1 registers one on terminal 1004 (or the
    // field's value), 11/5 assigns the request, 11/3 comments on it.
    static QByteArray requestBody(quint8 cmd, const QByteArray& field, int value, int requestId)
    {
        if (cmd == 1) {
            const int trmId = field == "trmId" ? value : 1004;
            const int executorId = field == "executorId" ? value : 0;
            return le32(0) + le64(0) + le64(0) + le32(0) + le32(2) + le32(0) + le32(0) + le32(executorId)
                + le32(trmId) + text(QStringLiteral("Не выдаёт наличные")) + text(QString()) + text(QString());
        }
        const QString users = QStringLiteral("%1;").arg(value);
        const QByteArray step = le32(0) + le64(0) + le64(0) + le64(0) + le32(requestId) + le32(2) + le32(0)
            + text(QStringLiteral("Проверено")) + text(field == "emailUsers" ? users : QString())
            + text(field == "smsUsers" ? users : QString());
        if (cmd == 5)
            return le32(value) + step;
        return step + le64(0);
    }

    std::unique_ptr<StandinServer> m_server;
    StandinSessions m_sessions;
    RawClient* m_demo = nullptr;
};

QTEST_GUILESS_MAIN(tst_StandinReferences)
#include "tst_standinreferences.moc"
