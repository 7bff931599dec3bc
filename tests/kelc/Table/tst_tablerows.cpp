/*
 * Pins down the wire bytes of each table's row type and how rows behave on damaged input. One
 * sample list holds, per table, a filled row and the hex it must write; the data-driven tests
 * write the row, read the hex into a blank row, and cut the hex at each length. The other tests
 * take single rows further: what a failed read leaves in each field, which fields stay out of the
 * bytes, and how JSON values are accepted or ignored. Rows write through MoxOStream into a
 * MoxFixedBuf, and reads go through MoxIStream over a padded buffer.
 */
#include "StaticTableModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const qint64 someMsecs = 1500000000000;

QDateTime someTime()
{
    return QDateTime::fromMSecsSinceEpoch(someMsecs);
}

QByteArray bytesOf(const TableRow& row)
{
    MoxFixedBuf buf;
    MoxOStream stream(&buf);
    row.writeDataTo(stream);
    return buf.data.left(buf.len);
}

// The bytes as a received body leaves them: len marks the end, stale bytes
// of an earlier, longer message follow.
MoxFixedBuf received(const QByteArray& bytes)
{
    MoxFixedBuf buf;
    // Sixteen extra bytes are more than the widest number here, eight bytes, so a reader that
    // checks the size of data instead of len would read a cut number without noticing, and the
    // short-body tests would catch it.
    buf.data = bytes + QByteArray(16, '\x5a');
    buf.len = bytes.size();
    return buf;
}

// One table's row with its expected bytes. make and blank each return a new row that the caller
// owns, so the tests put the result straight into a unique_ptr. make sets fields, for some tables
// also ones that must not reach hex; blank gives the row as its constructor leaves it.
struct Sample
{
    const char* table;
    std::function<TableRow*()> make;
    std::function<TableRow*()> blank;
    const char* hex;
};

template<class Row>
std::function<TableRow*()> blankOf()
{
    return [] { return new Row; };
}

// The order matters: everyTableHasASample compares it with StaticTableModel::tableNames(), and
// other tests pick rows by position, 0 for User, 2 for Trm and 8 for TrmEvent. Inserting an entry
// before those shifts the positions. The list is built on the first call, and references into it
// stay valid for the rest of the run.
const QVector<Sample>& samples()
{
    static const QVector<Sample> list = {
        {"User", [] {
             auto* r = new UserTableRow;
             r->id = 7; r->stamp = someTime(); r->extraInt = 3;
             // Text travels as an int32 byte count and then UTF-16 little-endian units. "Ан" is
             // U+0410 U+043D, so the hex has 04000000 10043d04; "a" gives 02000000 6100.
             r->name = QStringLiteral("Ан"); r->login = QStringLiteral("a");
             r->password = QStringLiteral("secret"); r->extraFlag = 1;
             r->email = QStringLiteral("e"); r->owner_name = QStringLiteral("x");
             r->job_id = 4; r->city_id = 5; r->lat = 1.5f; r->lon = -2.0f; r->orgId = 6;
             r->emailMask = 0x0102030405060708ull; r->extraMask = 0xFFFFFFFF00000001ull;
             // permission is set to 32 although the hex has no place for it, as with password and
             // owner_name; memoryOnlyFieldsAreNotCarried relies on all three being non-default
             // here. 100.25f ends the row as 0080c842.
             r->permission = 32; r->ratePerHour = 100.25f;
             return r;
         }, blankOf<UserTableRow>(),
         "070000000098f73e5d010000030000000400000010043d04"
         "020000006100010000000002000000650004000000050000"
         "000000c03f000000c0060000000807060504030201010000"
         "00ffffffff0080c842"},
        {"Group", [] {
             auto* r = new GroupTableRow;
             r->id = 2; r->name = QStringLiteral("g");
             const quint64 masks[] = {1, 2, 3, 4, 5, 0x8000000000000000ull};
             std::copy(std::begin(masks), std::end(masks), r->masks);
             return r;
         }, blankOf<GroupTableRow>(),
         "020000000200000067000100000000000000020000000000"
         "000003000000000000000400000000000000050000000000"
         "00000000000000000080"},
        {"Trm", [] {
             auto* r = new TrmTableRow;
             r->id = 0x11; r->cts = someTime(); r->blocked = true; r->crtUserId = 2; r->wdha = 3;
             r->orgId = 4; r->trmTypeId = 5; r->trmSoftId = 6; r->descrip = QStringLiteral("d");
             r->cityId = 7; r->cityAddr = QStringLiteral("c"); r->lat = 0.5f; r->lon = 0.25f;
             r->intnum = QStringLiteral("i"); r->srnum = QStringLiteral("s"); r->pcnum = QStringLiteral("p");
             r->liabilityId = 8; r->permission = 0x30; r->owner_id = 9; r->owner_name = QStringLiteral("o");
             // project_name has no bytes of its own: in the hex the project id 0a000000 is
             // followed directly by the count 08000000 of kmxParams, whose four characters take
             // eight bytes. shortReadKeepsLaterFields chops exactly this tail.
             r->project_id = 10; r->project_name = QStringLiteral("lost"); r->kmxParams = QStringLiteral(",A=1");
             return r;
         }, blankOf<TrmTableRow>(),
         "110000000098f73e5d010000010200000003000000040000"
         "000500000006000000020000006400070000000200000063"
         "000000003f0000803e020000006900020000007300020000"
         "007000000000000000000008000000300000000000000009"
         "000000020000006f000a000000080000002c0041003d0031"
         "00"},
        {"org", [] {
             auto* r = new OrgTableRow;
             r->id = 5; r->name = QStringLiteral("O");
             // These three must leave no trace: after the name 4f00 the expected bytes are all
             // zero, so an ownerId of 3 or a permission of 8 slipping in would show.
             r->ownerName = QStringLiteral("json only"); r->ownerId = 3; r->permission = 8;
             return r;
         }, blankOf<OrgTableRow>(),
         "05000000020000004f000000000000000000000000000000"
         "0000000000000000000000000000"},
        {"branchorg", [] {
             auto* r = new BranchorgTableRow;
             r->id = 3; r->name = QStringLiteral("b"); r->orgId = 5;
             return r;
         }, blankOf<BranchorgTableRow>(),
         "0300000002000000620005000000"},
        {"TrmType", [] {
             auto* r = new TrmTypeTableRow;
             r->id = 1; r->name = QStringLiteral("m");
             return r;
         }, blankOf<TrmTypeTableRow>(),
         "01000000020000006d00"},
        {"Region", [] {
             auto* r = new RegionTableRow;
             r->id = 2;
             return r;
         }, blankOf<RegionTableRow>(),
         "0200000000000000"},
        {"City", [] {
             auto* r = new CityTableRow;
             r->id = 9; r->region = 2; r->name = QStringLiteral("Ан");
             return r;
         }, blankOf<CityTableRow>(),
         "09000000020000000400000010043d04"},
        {"TrmEvent", [] {
             auto* r = new TrmEventTableRow;
             r->id = 4; r->code = QStringLiteral("E1"); r->stateMask = 0x0a; r->subject = QStringLiteral("s");
             r->descripEn = QStringLiteral("e"); r->type = 0x80000; r->autotask = 1; r->sendsms = -1;
             return r;
         }, blankOf<TrmEventTableRow>(),
         "0400000004000000450031000a0000000000000002000000"
         "730000000000020000006500000008000000000001ff"},
        {"TaskType", [] {
             auto* r = new TaskTypeTableRow;
             r->id = 100; r->name = QStringLiteral("t");
             return r;
         }, blankOf<TaskTypeTableRow>(),
         "64000000020000007400"},
        {"TaskState", [] {
             auto* r = new TaskStateTableRow;
             r->id = 300; r->name = QStringLiteral("n"); r->auxValue = 0x0102;
             return r;
         }, blankOf<TaskStateTableRow>(),
         "2c010000020000006e00000000000201000000000000"},
        {"Job", [] {
             auto* r = new JobTableRow;
             r->id = 12; r->name = QStringLiteral("j");
             return r;
         }, blankOf<JobTableRow>(),
         "0c000000020000006a00"},
        {"IssueProject", [] {
             auto* r = new IssueProjectTableRow;
             r->id = 5; r->inactive = 1; r->name = QStringLiteral("p");
             return r;
         }, blankOf<IssueProjectTableRow>(),
         "05000000010002000000700000000000"},
        {"Contract", [] {
             auto* r = new ContractTableRow;
             r->id = 8; r->date = someTime(); r->orgId = 4; r->number = QStringLiteral("N");
             r->note = QStringLiteral("x");
             return r;
         }, blankOf<ContractTableRow>(),
         "080000000098f73e5d01000004000000020000004e000000"
         "0000020000007800"},
        {"LiabilityType", [] {
             auto* r = new LiabilityTypeTableRow;
             r->id = 1; r->name = QStringLiteral("t");
             return r;
         }, blankOf<LiabilityTypeTableRow>(),
         "0100000002000000740000000000"},
        {"Liability", [] {
             auto* r = new LiabilityTableRow;
             r->id = 2; r->contractId = 8; r->typeId = 1; r->weekDays = 5;
             r->serviceHours = 918; r->reactionMinutes = 60; r->completionHours = 24;
             return r;
         }, blankOf<LiabilityTableRow>(),
         "020000000000000000000000080000000100000005000000"
         "960300003c00000018000000"},
        {"settlements", [] {
             auto* r = new SettlementsTableRow;
             r->id = 1; r->userId = 7; r->userName = QStringLiteral("u"); r->taskId = 40; r->hours = 3;
             r->ratePerHour = 2.5f; r->paidAmount = 7.5f; r->createDate = someTime(); r->paidUp = 1;
             return r;
         }, blankOf<SettlementsTableRow>(),
         "010000000700000002000000750028000000030000000000"
         "20400000f0400098f73e5d01000001"},
    };
    return list;
}

} // namespace

class tst_TableRows : public QObject
{
    Q_OBJECT

private slots:
    void everyTableHasASample();

    void rowBytes_data();
    void rowBytes();
    void readBack_data();
    void readBack();
    void shortBodyFails_data();
    void shortBodyFails();

    void shortReadKeepsLaterFields();
    void regionListWithCutNameFails();
    void taskStateShortValueReadsZero();
    void groupMissingMaskZeroesTheRest_data();
    void groupMissingMaskZeroesTheRest();
    void eventSwitchBytesAreSigned();
    void memoryOnlyFieldsAreNotCarried();

    void trmJson_data();
    void trmJson();
};

void tst_TableRows::everyTableHasASample()
{
    QByteArrayList names;
    for (const Sample& sample : samples())
        names.append(sample.table);
    QCOMPARE(names, StaticTableModel::tableNames());
}

void tst_TableRows::rowBytes_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < samples().size(); ++i)
        QTest::newRow(samples().at(i).table) << i;
}

void tst_TableRows::rowBytes()
{
    QFETCH(int, index);
    const Sample& sample = samples().at(index);
    std::unique_ptr<TableRow> row(sample.make());
    QCOMPARE(bytesOf(*row).toHex(), QByteArray(sample.hex));
}

void tst_TableRows::readBack_data()
{
    rowBytes_data();
}

void tst_TableRows::readBack()
{
    QFETCH(int, index);
    const Sample& sample = samples().at(index);
    const QByteArray bytes = QByteArray::fromHex(sample.hex);
    MoxFixedBuf buf = received(bytes);
    MoxIStream stream(&buf, 0);
    std::unique_ptr<TableRow> row(sample.blank());
    QVERIFY(row->readDataFrom(stream));
    // The position check proves that the row took all its bytes and none of the 0x5a padding.
    // Writing the row again then compares all carried fields at once, without naming them.
    QCOMPARE(stream.pos(), bytes.size());
    QCOMPARE(bytesOf(*row).toHex(), QByteArray(sample.hex));
}

void tst_TableRows::shortBodyFails_data()
{
    rowBytes_data();
}

void tst_TableRows::shortBodyFails()
{
    QFETCH(int, index);
    const Sample& sample = samples().at(index);
    const QByteArray bytes = QByteArray::fromHex(sample.hex);
    // Tries each proper prefix, down to no bytes at all. For Region, eight bytes long, cut runs
    // from 0 to 7: at 4 the id is complete but the name count is missing, and the read must still
    // report failure.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        MoxFixedBuf buf = received(bytes.left(cut));
        MoxIStream stream(&buf, 0);
        std::unique_ptr<TableRow> row(sample.blank());
        QVERIFY2(!row->readDataFrom(stream), qPrintable(QStringLiteral("cut at %1").arg(cut)));
        QVERIFY(stream.pos() <= cut);
    }
}

void tst_TableRows::regionListWithCutNameFails()
{
    // Two regions; the second holds its id and a name count of 4 bytes but
    // only two of them: the whole list fails, and a whole-table load leaves
    // the table as it was.
    const QByteArray list = QByteArray::fromHex("02000000" "00000000" "02000000"
                                                "01000000" "02000000" "4100"
                                                "02000000" "04000000" "4200");
    RegionTable table;
    MoxFixedBuf buf = received(list);
    MoxIStream stream(&buf, 0);
    QVERIFY(!table.readList(stream));

    // The same bytes go through loadList on a table that already holds a row, because the first
    // region is complete and would replace that row if regions were taken over one by one.
    RegionTable loaded;
    RegionTableRow kept;
    kept.id = 9;
    kept.name = QStringLiteral("kept");
    loaded.append(kept);
    MoxFixedBuf again = received(list);
    MoxIStream in(&again, 0);
    QVERIFY(!loaded.loadList(in));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.row(0)->name, QStringLiteral("kept"));
}

void tst_TableRows::shortReadKeepsLaterFields()
{
    // A terminal row that ends before kmxParams: everything before it is
    // read, kmxParams and the dates after a break keep what they held.
    std::unique_ptr<TableRow> sample(samples().at(2).make());
    QByteArray bytes = bytesOf(*sample);
    bytes.chop(4 + 8); // kmxParams ",A=1"
    MoxFixedBuf buf = received(bytes);
    MoxIStream stream(&buf, 0);
    TrmTableRow row;
    row.kmxParams = QStringLiteral("old");
    // project_name stays "kept" for another reason than kmxParams: it is not read from the bytes
    // at all, whole row or not.
    row.project_name = QStringLiteral("kept");
    QVERIFY(!row.readDataFrom(stream));
    QCOMPARE(row.project_id, 10);
    QCOMPARE(row.owner_name, QStringLiteral("o"));
    QCOMPARE(row.kmxParams, QStringLiteral("old"));
    QCOMPARE(row.project_name, QStringLiteral("kept"));

    // A contract cut inside its date: the date is not cleared.
    const QByteArray contract = QByteArray::fromHex("08000000" "0098f73e");
    // The id is complete and four of the date's eight bytes are present; the padding would fill
    // the other four if len were ignored.
    MoxFixedBuf cbuf = received(contract);
    MoxIStream cstream(&cbuf, 0);
    ContractTableRow crow;
    crow.date = QDateTime::fromMSecsSinceEpoch(1000);
    QVERIFY(!crow.readDataFrom(cstream));
    QCOMPARE(crow.id, 8);
    QCOMPARE(crow.date.toMSecsSinceEpoch(), qint64(1000));
}

void tst_TableRows::taskStateShortValueReadsZero()
{
    // auxValue has five of its eight bytes here. Unlike the text and date above, a value cut short
    // must become 0, neither the old 99 nor the 0x0102 that the present bytes spell.
    MoxFixedBuf buf = received(QByteArray::fromHex("2c010000" "020000006e00" "00000000" "0201000000"));
    MoxIStream stream(&buf, 0);
    TaskStateTableRow row;
    row.auxValue = 99;
    QVERIFY(!row.readDataFrom(stream));
    QCOMPARE(row.id, 300);
    QCOMPARE(row.name, QStringLiteral("n"));
    QCOMPARE(row.auxValue, quint64(0));
}

void tst_TableRows::groupMissingMaskZeroesTheRest_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("masksRead");

    QTest::newRow("two masks and a half")
        << QByteArray("02000000" "020000006700" "0100000000000000" "0200000000000000" "03000000")
        << 2 << "g" << 2;
    QTest::newRow("no masks") << QByteArray("02000000" "020000006700") << 2 << "g" << 0;
    // Without the name what follows cannot be trusted as masks.
    QTest::newRow("name cut") << QByteArray("02000000" "40000000" "0100000000000000" "0200000000000000")
                              << 2 << "old" << 0;
    QTest::newRow("id cut") << QByteArray("0200") << 77 << "old" << 0;
}

void tst_TableRows::groupMissingMaskZeroesTheRest()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, masksRead);

    MoxFixedBuf buf = received(QByteArray::fromHex(hex));
    MoxIStream stream(&buf, 0);
    GroupTableRow row;
    row.id = 77;
    row.name = QStringLiteral("old");
    // All bits are set beforehand, so a zero afterwards must come from the failed read and not
    // from the constructor.
    std::fill(std::begin(row.masks), std::end(row.masks), ~0ull);
    QVERIFY(!row.readDataFrom(stream));
    QCOMPARE(row.id, id);
    QCOMPARE(row.name, name);
    // The wire masks count up from 1, so mask k must equal k + 1. With masksRead 2 the masks are
    // 1, 2 and then zeros; the four bytes present of the third mask must not give 3.
    for (int k = 0; k < GroupTableRow::MaskCount; ++k)
        QCOMPARE(row.masks[k], k < masksRead ? quint64(k + 1) : quint64(0));
}

void tst_TableRows::eventSwitchBytesAreSigned()
{
    // Comparing bytes cannot settle the sign, because 255 and -1 are both written as ff. Reading
    // the last byte of the TrmEvent sample into an unsigned field would give 255 and make sendsms
    // > 0 true.
    MoxFixedBuf buf = received(QByteArray::fromHex(samples().at(8).hex));
    MoxIStream stream(&buf, 0);
    TrmEventTableRow row;
    QVERIFY(row.readDataFrom(stream));
    QCOMPARE(int(row.autotask), 1);
    QCOMPARE(int(row.sendsms), -1);
    QVERIFY(!(row.sendsms > 0));
}

void tst_TableRows::memoryOnlyFieldsAreNotCarried()
{
    std::unique_ptr<TableRow> user(samples().at(0).make());
    MoxFixedBuf buf = received(bytesOf(*user));
    MoxIStream stream(&buf, 0);
    UserTableRow back;
    QVERIFY(back.readDataFrom(stream));
    QCOMPARE(back.name, QStringLiteral("Ан"));
    QCOMPARE(back.ratePerHour, 100.25f);
    QVERIFY(back.password.isEmpty());
    QVERIFY(back.owner_name.isEmpty());
    QCOMPARE(back.permission, quint64(0));
}

void tst_TableRows::trmJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<qint64>("cts"); // -1: none
    QTest::addColumn<quint64>("permission");
    QTest::addColumn<QString>("projectName");

    // permission -1 is widened with its sign, which sets all 64 bits. cts is far above the int32
    // range and must still be taken.
    QTest::newRow("all kinds")
        << QByteArray(R"({"id":12,"blocked":true,"cts":1400000000000,"permission":-1,"project_name":"P"})")
        << 12 << true << qint64(1400000000000) << quint64(0xFFFFFFFFFFFFFFFFull) << "P";
    // No conversion between JSON types: the string "12" is not an id, and the number 1 is not
    // true.
    QTest::newRow("wrong types keep defaults")
        << QByteArray(R"({"id":"12","blocked":1,"cts":"1400000000000","project_name":5})")
        << 0 << false << qint64(-1) << quint64(0) << "";
    // 1.5 has a fraction and 4294967296 is 2^32, one more than 32 bits can hold, so both fields
    // stay 0 instead of being rounded or wrapped.
    QTest::newRow("not a whole int32")
        << QByteArray(R"({"id":1.5,"permission":4294967296})") << 0 << false << qint64(-1) << quint64(0) << "";
    QTest::newRow("zero is the epoch") << QByteArray(R"({"cts":0})") << 0 << false << qint64(0) << quint64(0) << "";
}

void tst_TableRows::trmJson()
{
    QFETCH(QByteArray, json);
    QFETCH(int, id);
    QFETCH(bool, blocked);
    QFETCH(qint64, cts);
    QFETCH(quint64, permission);
    QFETCH(QString, projectName);

    TrmTableRow row;
    // None of the JSON objects mentions this field, so the preset text must survive: readJson
    // leaves alone what the object does not name.
    row.kmxParams = QStringLiteral("kept");
    row.readJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(row.id, id);
    QCOMPARE(row.blocked, blocked);
    // An invalid QDateTime has no milliseconds worth comparing, so absence is checked through
    // isValid(). Zero takes the other branch: it is a real time, the epoch.
    if (cts < 0) {
        QVERIFY(!row.cts.isValid());
    } else {
        QVERIFY(row.cts.isValid());
        QCOMPARE(row.cts.toMSecsSinceEpoch(), cts);
    }
    QCOMPARE(row.permission, permission);
    QCOMPARE(row.project_name, projectName);
    QCOMPARE(row.kmxParams, QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(tst_TableRows)
#include "tst_tablerows.moc"
