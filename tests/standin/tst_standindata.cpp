#include "StandinData.h"
#include "StandinPassword.h"

#include "StaticTableModel.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace wire;

namespace {

// Writes with one fixed set of arguments, so two results differ only when the tables do. The same
// bytes feed the checksum comparison in demoDataIsComplete().
QByteArray wholeRecord(const AbstractTable* table)
{
    MoxOStream out;
    table->writeList(out, 0, -1, -1);
    return bytesOf(out);
}

// Gives the bytes of a single row with nothing around them, which is the form putRow() takes.
// Works for a row type that has writeDataTo().
template<class Row>
QByteArray rowBytes(const Row& row)
{
    MoxOStream out;
    row.writeDataTo(out);
    return bytesOf(out);
}

// Joins id and name per row and keeps the row order, so one comparison covers ids, names and
// positions. A row with id 7 becomes "7 Тверская область".
QStringList regionNames(const StandinData& data)
{
    QStringList names;
    for (const RegionTableRow* row : data.tableSet()->regionTableModel->table()->rows())
        names.append(QString::number(row->id) + QLatin1Char(' ') + row->name);
    return names;
}

} // namespace

class tst_StandinData : public QObject
{
    Q_OBJECT

private slots:
    void demoDataIsComplete();
    void demoPasswordsAreHashed();
    void generatedTerminalsReferToTheDictionaries();

    void badDataIsRefused_data();
    void badDataIsRefused();

    void pbkdf2KnownAnswer();

    void putAndRemoveRows();
    void putRowRefusesWhatIsNotOneRow_data();
    void putRowRefusesWhatIsNotOneRow();
};

void tst_StandinData::demoDataIsComplete()
{
    StandinData data;
    QString error;
    QVERIFY2(data.loadFile(StandinData::demoPath(), &error), qPrintable(error));

    // The names come from the model's own list, so a table added there is checked here too and
    // needs at least one row in the demo file.
    for (const QByteArray& name : StaticTableModel::tableNames()) {
        const AbstractTable* table = data.table(name);
        QVERIFY2(table && table->size() > 0, name.constData());
        // The server's hash is that of the whole-table record, as the client computes it.
        QCOMPARE(uint(table->checksum()), tableContentHash(wholeRecord(table).constData(), wholeRecord(table).size()));
    }
    // The exact size of the demo fleet. A change of the terminal count in the demo data has to be
    // followed here.
    QCOMPARE(data.table("Trm")->size(), 320);

    // The demo user may do everything; the others less, in different ways.
    const StandinData::Account* demo = data.account(QStringLiteral("demo"));
    QVERIFY(demo);
    const GroupTable* groups = data.tableSet()->groupTableModel->table();
    const GroupTableRow* admin = groups->rowById(demo->groupId);
    QVERIFY(admin);
    // ~quint64(0) has 64 bits set, so one missing right in one mask of the demo user's group fails
    // the test.
    for (quint64 mask : admin->masks)
        QCOMPARE(mask, ~quint64(0));
    QSet<QByteArray> narrower;
    for (const StandinData::Account& account : data.accounts()) {
        const GroupTableRow* group = groups->rowById(account.groupId);
        QVERIFY(group);
        QVERIFY(data.tableSet()->userTableModel->table()->rowById(account.userId));
        // The raw bytes of the mask array serve as the set's key, so groups with equal masks fall
        // together. The set counts different combinations of rights, not groups.
        if (group->id != admin->id)
            narrower.insert(QByteArray(reinterpret_cast<const char*>(group->masks), sizeof(group->masks)));
    }
    QVERIFY(narrower.size() >= 3);

    // Ids 1 to 9 are the system's own accounts, without a password; the 22
    // people follow from 10. Administrators keep group 1, the other groups
    // start at 10, and a user's int after the stamp names the group.
    const UserTable* users = data.tableSet()->userTableModel->table();
    // 9 system accounts and 22 people make 31, so with ids in one unbroken run the last person has
    // id 31.
    QCOMPARE(users->size(), 31);
    for (int id = 1; id <= 9; ++id) {
        const UserTableRow* system = users->rowById(id);
        QVERIFY(system);
        // A system user has a row in the User table but no account, so looking up its login gives
        // null.
        QVERIFY(!data.account(system->login));
    }
    QCOMPARE(users->rowById(1)->name, QStringLiteral("Система"));
    QCOMPARE(data.accounts().size(), 22);
    QCOMPARE(demo->userId, 10);
    QCOMPARE(demo->groupId, 1);
    // The first, second and last person are pinned by id. Other tests name people by number, such
    // as 12 and 16, so renumbering the demo users breaks more than this test.
    QCOMPARE(data.account(QStringLiteral("asmirnova"))->userId, 11);
    QCOMPARE(data.account(QStringLiteral("ykrylova"))->userId, 31);
    for (const StandinData::Account& account : data.accounts()) {
        QVERIFY(account.userId >= 10);
        QVERIFY(account.groupId == 1 || account.groupId >= 10);
        QCOMPARE(users->rowById(account.userId)->extraInt, account.groupId);
    }
    QCOMPARE(groups->rowById(1)->name, QStringLiteral("Администраторы"));
    for (const GroupTableRow* group : groups->rows())
        QVERIFY(group->id == 1 || group->id >= 10);
    // Settlements name people, by their names too.
    const SettlementsTable* settlements = data.tableSet()->settlementsTableModel->table();
    QVERIFY(settlements->size() > 0);
    for (const SettlementsTableRow* row : settlements->rows()) {
        QVERIFY(row->userId >= 10);
        // The settlement row carries its own copy of the name beside the id. Renaming a user in
        // the demo data means changing both places.
        QCOMPARE(row->userName, users->rowById(row->userId)->name);
    }
}

void tst_StandinData::demoPasswordsAreHashed()
{
    StandinData data;
    QVERIFY(data.loadFile(StandinData::demoPath()));
    const StandinData::Account* demo = data.account(QStringLiteral("demo"));
    QVERIFY(demo);
    QVERIFY(demo->password.matches(QStringLiteral("demo")));
    // Matching is case-sensitive, and a null password is refused like a wrong one.
    QVERIFY(!demo->password.matches(QStringLiteral("Demo")));
    QVERIFY(!demo->password.matches(QString()));

    // Every user has a salt of its own, and no password stands in the file.
    QSet<QByteArray> salts;
    for (const StandinData::Account& account : data.accounts()) {
        QVERIFY(account.password.salt.size() >= 16);
        QVERIFY(account.password.iterations >= 10000);
        salts.insert(account.password.salt);
    }
    // Equal salts would fall together in the set, so equal sizes prove that no two accounts share
    // one.
    QCOMPARE(salts.size(), data.accounts().size());
    QFile file(StandinData::demoPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is parsed directly here, because the loaded tables cannot show how it spells a
    // password. A missing key would give an empty array and a loop that checks nothing, hence the
    // check for emptiness.
    const QJsonArray users = QJsonDocument::fromJson(file.readAll())["tables"]["User"].toArray();
    QVERIFY(!users.isEmpty());
    // The system accounts (ids below 10) have none at all.
    for (const QJsonValue& user : users)
        QCOMPARE(user["password"].isObject(), user["id"].toInt() >= 10);
}

void tst_StandinData::generatedTerminalsReferToTheDictionaries()
{
    StandinData data;
    QVERIFY(data.loadFile(StandinData::demoPath()));
    StaticTableModel* set = data.tableSet();
    const TrmTable* trm = set->trmTableModel->table();
    QSet<int> ids;
    int withTerms = 0;
    for (const TrmTableRow* t : trm->rows()) {
        ids.insert(t->id);
        QVERIFY(set->orgTableModel->table()->rowById(t->orgId));
        QVERIFY(set->cityTableModel->table()->rowById(t->cityId));
        QVERIFY(set->trmTypeTableModel->table()->rowById(t->trmTypeId));
        QVERIFY(set->userTableModel->table()->rowById(t->owner_id));
        QVERIFY(t->owner_id >= 10); // a person, not a system account
        QVERIFY(t->cts.isValid() && t->assignts > t->cts);
        QVERIFY(!t->cityAddr.isEmpty());
        // A liabilityId of 0 means the terminal has no service terms, so there is nothing to
        // follow. Otherwise the path runs from terminal to term to contract, and the contract's
        // organisation has to be the terminal's own.
        if (t->liabilityId) {
            // A terminal's service terms come from a contract of its own organisation.
            const LiabilityTableRow* term = set->liabilityTableModel->table()->rowById(t->liabilityId);
            QVERIFY(term);
            QCOMPARE(set->contractTableModel->table()->rowById(term->contractId)->orgId, t->orgId);
            ++withTerms;
        }
    }
    // A repeated id would be stored once and leave the set smaller than the table.
    QCOMPARE(ids.size(), trm->size());
    // With 320 terminals at least 161 need terms, which keeps the contract check above from
    // passing on a handful of rows.
    QVERIFY(withTerms > trm->size() / 2);

    // The same seed gives the same fleet.
    StandinData again;
    QVERIFY(again.loadFile(StandinData::demoPath()));
    // Comparing the full bytes covers each written field, so a value drawn from an unseeded source
    // would show up here.
    QCOMPARE(wholeRecord(again.table("Trm")), wholeRecord(trm));
}

void tst_StandinData::badDataIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    // A fragment of the message, looked for with contains(). It pins the table, the row's position
    // counted from 0, and the field, but leaves the rest of the wording free.
    QTest::addColumn<QString>("error");

    // A password object the loader accepts, so the rows that use it fail for the reason they name
    // and not for the password.
    const QByteArray pw = R"({"salt": "c2FsdHNhbHRzYWx0c2FsdA==", "iterations": 1000,
                              "pbkdf2_sha256": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="})";
    // Users beside a group 1.
    auto users = [](const QByteArray& rows) {
        // Group 1 is there so that a user's reference to it resolves and the row gets as far as
        // the error it is meant to show.
        return R"({"tables": {"Group": [{"id": 1}], "User": [)" + rows + "]}}";
    };

    QTest::newRow("not JSON") << QByteArray("{\"tables\": ") << "JSON error";
    QTest::newRow("unknown table") << QByteArray(R"({"tables": {"Cities": []}})") << "unknown table \"Cities\"";
    QTest::newRow("unknown field") << QByteArray(R"({"tables": {"City": [{"id": 1, "nmae": "Тверь"}]}})")
                                   << "City[0]: unknown field \"nmae\"";
    QTest::newRow("text for a number") << QByteArray(R"({"tables": {"City": [{"id": 1, "region": "два"}]}})")
                                       << "City[0]: field \"region\"";
    // Cut to an integer, 1.5 would pass as the valid id 1, so the fraction itself has to be
    // refused.
    QTest::newRow("fraction for an id") << QByteArray(R"({"tables": {"Region": [{"id": 1.5}]}})")
                                        << "Region[0]: field \"id\"";
    // 256 is one more than a byte holds and would wrap to 0 if it were simply narrowed.
    QTest::newRow("byte out of range") << QByteArray(R"({"tables": {"IssueProject": [{"id": 1, "inactive": 256}]}})")
                                       << "IssueProject[0]: field \"inactive\"";
    // A 1 followed by sixteen F digits needs 65 bits, one more than the mask has.
    QTest::newRow("mask too wide") << QByteArray(R"({"tables": {"Group": [{"id": 1, "mask0": "0x1FFFFFFFFFFFFFFFF"}]}})")
                                   << "Group[0]: field \"mask0\"";
    QTest::newRow("bad date") << QByteArray(R"({"tables": {"Contract": [{"id": 1, "date": "15.03.2021"}]}})")
                              << "Contract[0]: field \"date\"";
    QTest::newRow("duplicate id") << QByteArray(R"({"tables": {"Job": [{"id": 3}, {"id": 3}]}})")
                                  << "Job[1]: id 3 appears twice";
    QTest::newRow("missing id") << QByteArray(R"({"tables": {"Job": [{"name": "Инженер"}]}})")
                                << "Job[0]: id must be a positive number";
    QTest::newRow("password in clear") << users(R"({"id": 1, "login": "demo", "group": 1, "password": "demo"})")
                                       << "User[0]: password must be an object";
    QTest::newRow("unknown group") << users(R"({"id": 10, "login": "demo", "group": 2, "password": )" + pw + "}")
                                   << "User[0]: group 2 does not exist";
    // The ids differ, 10 and 11, so the login is the only thing that repeats.
    QTest::newRow("login twice") << users(R"({"id": 10, "login": "a", "group": 1, "password": )" + pw + "}, "
                                          + R"({"id": 11, "login": "a", "group": 1, "password": )" + pw + "}")
                                 << "User[1]: login \"a\" appears twice";
    // Id 9 is the last of the system range. The same row with id 10 would be a person, who may
    // have a password.
    QTest::newRow("system account with a password")
        << users(R"({"id": 9, "login": "system9", "group": 1, "password": )" + pw + "}")
        << "User[0]: user 9 is a system account";
    QTest::newRow("terminal count") << QByteArray(R"({"generate": {"Trm": {"count": 1000000}}})") << "count must be";
}

void tst_StandinData::badDataIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    StandinData data;
    // Gives the refused load something to destroy. A loader that cleared or filled its tables
    // while still parsing would leave a different list behind.
    QVERIFY(data.loadJson(R"({"tables": {"Region": [{"id": 7, "name": "Тверская область"}]}})"));
    QString message;
    QVERIFY(!data.loadJson(json, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
    // What was loaded before stays.
    QCOMPARE(regionNames(data), QStringList{QStringLiteral("7 Тверская область")});
}

void tst_StandinData::pbkdf2KnownAnswer()
{
    // PBKDF2-HMAC-SHA256, P = "passwd", S = "salt", c = 1 (RFC 7914, 11).
    const StandinPassword p = StandinPassword::derive(QStringLiteral("passwd"), "salt", 1);
    // A value from outside the program catches a mistake that derive() and matches() share, which
    // a test of one against the other would miss.
    QCOMPARE(p.hash, hex("55 ac 04 6e 56 e3 08 9f ec 16 91 c2 25 44 b6 05 f9 41 85 21 6d de 04 65 e6 8b 9d 57 c2 0d ac bc"));
    QVERIFY(p.matches(QStringLiteral("passwd")));

    const StandinPassword a = StandinPassword::make(QStringLiteral("passwd"), 1000);
    const StandinPassword b = StandinPassword::make(QStringLiteral("passwd"), 1000);
    // make() picks a new salt per call, so the same password gives two different hashes.
    QVERIFY(a.salt != b.salt && a.hash != b.hash);
    StandinPassword back;
    // The round trip through JSON has to keep salt, iterations and hash together, since matches()
    // can only succeed with the right three.
    QVERIFY(StandinPassword::fromJson(a.toJson(), &back, nullptr));
    QVERIFY(back.matches(QStringLiteral("passwd")));
    // A trailing space counts as part of the password; nothing is trimmed before hashing.
    QVERIFY(!back.matches(QStringLiteral("passwd ")));
}

void tst_StandinData::putAndRemoveRows()
{
    StandinData data;
    QVERIFY(data.loadJson(R"({"tables": {"Region": [{"id": 1, "name": "Москва"}, {"id": 2, "name": "Тверская область"},
                                                    {"id": 3, "name": "Калужская область"}]}})"));
    // The pointer is taken once and used again after the edits below, so putRow() and removeRow()
    // have to change this table in place and not replace it.
    AbstractTable* table = data.table("Region");
    const int before = table->checksum();

    RegionTableRow row;
    row.id = 2;
    row.name = QStringLiteral("Тульская область");
    int index = -1;
    QVERIFY(data.putRow("Region", rowBytes(row), &index));
    // Id 2 exists already, so its row is replaced where it stands, at index 1 of three.
    QCOMPARE(index, 1);
    row.id = 9;
    row.name = QStringLiteral("Ярославская область");
    QVERIFY(data.putRow("Region", rowBytes(row), &index));
    // Id 9 is new and goes to the end, after indexes 0 to 2.
    QCOMPARE(index, 3);
    QCOMPARE(regionNames(data), (QStringList{"1 Москва", "2 Тульская область", "3 Калужская область",
                                             "9 Ярославская область"}));

    QVERIFY(data.removeRow("Region", 1, &index));
    QCOMPARE(index, 0);
    QVERIFY(data.removeRow("Region", 9, &index));
    // Id 9 stood at index 3, but removing id 1 moved the later rows up by one. The index reported
    // is the position at the moment of removal.
    QCOMPARE(index, 2);
    QVERIFY(!data.removeRow("Region", 9));
    QCOMPARE(regionNames(data), (QStringList{"2 Тульская область", "3 Калужская область"}));

    // The hash follows the rows: equal to that of a table loaded with them.
    StandinData fresh;
    QVERIFY(fresh.loadJson(R"({"tables": {"Region": [{"id": 2, "name": "Тульская область"},
                                                     {"id": 3, "name": "Калужская область"}]}})"));
    QCOMPARE(table->checksum(), fresh.table("Region")->checksum());
    // Guards the comparison above: a checksum that ignored the rows would pass that one and fail
    // here.
    QVERIFY(table->checksum() != before);
}

void tst_StandinData::putRowRefusesWhatIsNotOneRow_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("bytes");

    // A valid City row of 22 bytes: id, region, a length of 10, then five UTF-16 characters. The
    // cases below each spoil one thing about it or the table name.
    const QByteArray city = le32(5) + le32(1) + text(QStringLiteral("Тверь"));
    // Leaves 21 bytes, so the length still promises 10 bytes of text while 9 remain.
    QTest::newRow("cut in the name") << QByteArray("City") << city.left(city.size() - 1);
    // The row parses in full, but one byte is left over. A row has to use up its input exactly.
    QTest::newRow("bytes after the row") << QByteArray("City") << city + hex("00");
    // The length says 3 and three bytes follow, so nothing is missing; only the half character at
    // the end is wrong.
    QTest::newRow("odd text length") << QByteArray("City") << le32(5) + le32(1) + hex("03 00 00 00 41 00 42");
    QTest::newRow("no id") << QByteArray("City") << hex("05 00");
    QTest::newRow("unknown table") << QByteArray("Cities") << city;
}

void tst_StandinData::putRowRefusesWhatIsNotOneRow()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, bytes);
    StandinData data;
    // The stored row has the same id 5 as the bad ones, so a put that wrote before it had finished
    // checking would change this row and show in the comparison.
    QVERIFY(data.loadJson(R"({"tables": {"City": [{"id": 5, "region": 1, "name": "Москва"}]}})"));
    const QByteArray before = wholeRecord(data.table("City"));
    QVERIFY(!data.putRow(table, bytes));
    QCOMPARE(wholeRecord(data.table("City")), before);
}

QTEST_GUILESS_MAIN(tst_StandinData)
#include "tst_standindata.moc"
