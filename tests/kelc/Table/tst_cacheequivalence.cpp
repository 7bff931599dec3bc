// The seventeen tables loaded from cache files as a client wrote them before
// the files carried their hash (tag and record only), built here from each
// table's field list rather than through the row classes: every row must
// hold the values of its bytes (date-times as the local QDateTime of their
// milliseconds, texts as their code units), the table must write exactly the
// same record again, its hash must be that of the record, and the sorts by
// date must give the order of the QDateTimes. Under UTC and under
// Europe/Moscow, whose offsets changed over the years the dates span; then
// the same through the files this client writes, and through the preload.

#include "StaticTableModel.h"
#include "TableCache.h"
#include "TableSort.h"

#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "StreamTestUtil.h"
#include "WireBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <numeric>

namespace {

// Field kinds of a wire row: i int32, f float, b int8, q int64, t date-time
// (int64 ms, 0 for none), s text.
struct Layout
{
    const char* table;
    const char* fields;
};

const Layout layouts[StaticTableModel::TableCount] = {
    {"User", "itissbssiiffiqqf"},
    {"Group", "isqqqqqq"},
    {"Trm", "itbiiiiisisffssstiqisis"},
    {"org", "issssssss"},
    {"branchorg", "isi"},
    {"TrmType", "is"},
    {"Region", "is"},
    {"City", "iis"},
    {"TrmEvent", "isqsssqbb"},
    {"TaskType", "is"},
    {"TaskState", "issq"},
    {"Job", "is"},
    {"IssueProject", "ibbss"},
    {"Contract", "itisss"},
    {"LiabilityType", "iss"},
    {"Liability", "itiiiiii"},
    {"settlements", "iisiifftb"},
};

// Dates over the Moscow changes: before 1970, the summer times up to 2011,
// the permanent +4 of 2011-2014, +3 since; a moment inside a skipped hour
// and one inside a repeated hour; none at all.
const qint64 dateSamples[] = {
    0,
    -86400000LL * 400,
    1301180400000LL,   // 2011-03-27 02:00 Moscow: the last spring change
    1288479600000LL,   // 2010-10-31 02:00 Moscow: an hour that came twice
    1414274400000LL,   // 2014-10-26 01:00 Moscow, back to +3
    1400000000000LL,
    1700000000123LL,
    253402300799000LL, // 9999-12-31 23:59:59 UTC
};

const QString textSamples[] = {
    QString(),
    QStringLiteral("Москва, ул. Тверская, д. 1"),
    QStringLiteral("ООО «Ромашка»"),
    QStringLiteral("A"),
    QString::fromUtf16(u"\U0001F3E6 банкомат"),
    QStringLiteral("ООО «Ромашка»"),   // repeats, as owners do
};

class Encoder
{
public:
    void int32(qint32 v) { m_out.writeInt32(v); }
    void int8(qint8 v) { m_out.writeInt8(v); }
    void int64(qint64 v) { m_out.writeInt64(v); }
    void text(const QString& s)
    {
        m_out.writeInt32(qint32(s.size() * 2));
        for (QChar c : s)
            m_out.writeInt16(c.unicode());
    }
    QByteArray bytes() const { return m_buf.data.left(m_buf.len); }
    int size() const { return m_buf.len; }

private:
    MoxFixedBuf m_buf;
    MoxOStream m_out{&m_buf};
};

// The values of one row in field order, for the comparison.
struct WireRow
{
    QVector<qint64> numbers;   // every non-text field, floats as their bits
    QVector<QString> texts;
    QVector<qint64> dates;
};

// rows rows of the table's layout; the first field is the id. The ids run
// backwards with duplicates, so that sorts have work and ties to place.
QByteArray record(const Layout& layout, int rows, QVector<WireRow>& wire)
{
    Encoder e;
    e.int32(rows);
    e.int32(0);
    e.int32(rows);
    const int fields = int(qstrlen(layout.fields));
    quint32 seed = 7;
    for (int r = 0; r < rows; ++r) {
        WireRow row;
        for (int f = 0; f < fields; ++f) {
            seed = seed * 1103515245u + 12345u;
            const int pick = int((seed >> 8) & 0x7fff);
            switch (layout.fields[f]) {
            case 'i': {
                const qint32 v = f == 0 ? (rows - r) / 2 + 1 : pick - 1000;
                e.int32(v);
                row.numbers.append(v);
                break;
            }
            case 'f': {
                const float v = float(pick) / 64.0f;
                qint32 bits;
                std::memcpy(&bits, &v, 4);
                e.int32(bits);
                row.numbers.append(bits);
                break;
            }
            case 'b': e.int8(qint8(pick & 1)); row.numbers.append(pick & 1); break;
            case 'q': e.int64(qint64(pick) << 20 | f); row.numbers.append(qint64(pick) << 20 | f); break;
            case 't': {
                const qint64 v = dateSamples[(r + f) % int(std::size(dateSamples))];
                e.int64(v);
                row.dates.append(v);
                break;
            }
            default: {
                const QString& v = textSamples[(r * 3 + f) % int(std::size(textSamples))];
                e.text(v);
                row.texts.append(v);
                break;
            }
            }
        }
        wire.append(row);
    }
    return e.bytes();
}

QDateTime oldDate(qint64 msecs)
{
    return msecs == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(msecs);
}

// The date fields of a row of the table, in field order, as QDateTimes.
QVector<QDateTime> datesOf(AbstractTable* table, int index)
{
    if (auto* t = dynamic_cast<UserTable*>(table))
        return {t->row(index)->stamp};
    if (auto* t = dynamic_cast<TrmTable*>(table))
        return {t->row(index)->cts, t->row(index)->assignts};
    if (auto* t = dynamic_cast<ContractTable*>(table))
        return {t->row(index)->date};
    if (auto* t = dynamic_cast<LiabilityTable*>(table))
        return {t->row(index)->stamp};
    if (auto* t = dynamic_cast<SettlementsTable*>(table))
        return {t->row(index)->createDate};
    return {};
}

QByteArray written(const AbstractTable& table)
{
    return wire::written([&table](MoxOStream& out) { table.writeList(out, 0, -1, -1); });
}

void setZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class tst_CacheEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void tablesLoadAsBefore_data();
    void tablesLoadAsBefore();
    void trailerIsTrustedOnlyWhenItFits();
    void preloadGivesTheSameTables();

private:
    QString path(const char* table) const
    {
        return m_dir->path() + QStringLiteral("/cache/") + QLatin1String(table) + QStringLiteral(".dat");
    }
    void writeOldFiles(QVector<QVector<WireRow>>& wire, QVector<QByteArray>& records);
    void compareTable(AbstractTable* table, const QVector<WireRow>& wire, const QByteArray& record);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_CacheEquivalence::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    MoxApplication::setVariable("VAR_PATH", m_dir->path());
    QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/cache")));
}

void tst_CacheEquivalence::cleanupTestCase()
{
    setZone("UTC");
}

void tst_CacheEquivalence::writeOldFiles(QVector<QVector<WireRow>>& wire, QVector<QByteArray>& records)
{
    wire.resize(StaticTableModel::TableCount);
    records.resize(StaticTableModel::TableCount);
    for (int k = 0; k < StaticTableModel::TableCount; ++k) {
        QCOMPARE(StaticTableModel::tableNames().at(k), QByteArray(layouts[k].table));
        records[k] = record(layouts[k], 40 + k, wire[k]);
        QFile file(path(layouts[k].table));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wire::bytes("TF001") + records.at(k));
    }
}

void tst_CacheEquivalence::compareTable(AbstractTable* table, const QVector<WireRow>& wire, const QByteArray& record)
{
    QCOMPARE(table->size(), wire.size());
    // Every field, texts included, goes back out as it came in.
    QCOMPARE(written(*table).toHex(), record.toHex());
    QCOMPARE(table->checksum(), int(tableContentHash(record.constData(), record.size())));
    for (int r = 0; r < wire.size(); ++r) {
        const QVector<QDateTime> dates = datesOf(table, r);
        QCOMPARE(dates.size(), wire.at(r).dates.size());
        for (int d = 0; d < dates.size(); ++d) {
            const QDateTime expected = oldDate(wire.at(r).dates.at(d));
            QCOMPARE(dates.at(d), expected);
            QCOMPARE(dates.at(d).isValid(), expected.isValid());
            QCOMPARE(dates.at(d).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz t")),
                     expected.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz t")));
        }
    }
}

void tst_CacheEquivalence::tablesLoadAsBefore_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Europe/Moscow") << QByteArray("Europe/Moscow");
}

void tst_CacheEquivalence::tablesLoadAsBefore()
{
    QFETCH(QByteArray, zone);
    setZone(zone);
    // Moscow kept +3 in the winter of 1970: the zone really is in force.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(0).offsetFromUtc(), zone == "UTC" ? 0 : 3 * 3600);
    QVector<QVector<WireRow>> wire;
    QVector<QByteArray> records;
    writeOldFiles(wire, records);

    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    Cache cache(&set);
    QVERIFY(cache.loadAll());
    for (int k = 0; k < StaticTableModel::TableCount; ++k) {
        compareTable(set.tableModelAt(k)->table(), wire.at(k), records.at(k));
        if (QTest::currentTestFailed())
            QFAIL(layouts[k].table);
    }

    // Sorting by a date gives the order of the QDateTimes (no date as the
    // epoch), ties placed by the same exchange pass.
    TrmTable* trm = set.trmTableModel->table();
    QVector<QDateTime> cts;
    QVector<int> ids;
    for (const TrmTableRow* row : trm->rows()) {
        cts.append(row->cts);
        ids.append(row->id);
    }
    const auto msecs = [](const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() : 0; };
    for (int order = 0; order < 2; ++order) {
        const QVector<int> expected = TableSort::exchangeSort(cts.size(), [&](int a, int b) {
            return order == 0 ? msecs(cts.at(a)) < msecs(cts.at(b)) : msecs(cts.at(b)) < msecs(cts.at(a));
        });
        TrmTable copy;
        MoxFixedBuf buf = wire::bufferOf(records.at(2));
        MoxIStream in(&buf, 0);
        QVERIFY(copy.readList(in));
        copy.sortByColumn(1, order);
        for (int k = 0; k < expected.size(); ++k)
            QCOMPARE(copy.row(k)->id, ids.at(expected.at(k)));
    }

    UserTable* users = set.userTableModel->table();
    QVector<QDateTime> stamps;
    QVector<const UserTableRow*> before;
    for (const UserTableRow* row : users->rows()) {
        stamps.append(row->stamp);
        before.append(row);
    }
    QVector<int> expected(stamps.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return msecs(stamps.at(b)) < msecs(stamps.at(a)); });
    users->sortByField(1, 1);
    for (int k = 0; k < expected.size(); ++k)
        QCOMPARE(users->row(k), before.at(expected.at(k)));

    // What this client writes back carries the record's hash, and loads to
    // the same tables. The terminal table is written in id order.
    QVERIFY(cache.saveAll(0));
    MoxRootModel root2;
    StaticTableModel again(&root2, QStringLiteral("staticTableModel"));
    Cache cache2(&again);
    QVERIFY(cache2.loadAll());
    for (int k = 0; k < StaticTableModel::TableCount; ++k) {
        AbstractTable* table = again.tableModelAt(k)->table();
        const QByteArray bytes = written(*set.tableModelAt(k)->table());
        QCOMPARE(written(*table), bytes);
        QCOMPARE(table->cachedHash(), int(tableContentHash(bytes.constData(), bytes.size())));
    }
}

void tst_CacheEquivalence::trailerIsTrustedOnlyWhenItFits()
{
    CityTable table;
    for (int i = 1; i <= 3; ++i) {
        CityTableRow row;
        row.id = i;
        row.name = QStringLiteral("Город %1").arg(i);
        table.append(row);
    }
    const QByteArray record = written(table);
    const int hash = int(tableContentHash(record.constData(), record.size()));
    const QByteArray file = Cache::fileContent(table);
    QCOMPARE(file.size(), 9 + record.size() + 12);
    QVERIFY(file.endsWith("TFH1"));

    struct Case
    {
        const char* name;
        QByteArray bytes;
        int hash;
    };
    QByteArray otherHash = file;
    otherHash[9 + record.size() + 4] = char(otherHash.at(9 + record.size() + 4) ^ 1);
    QByteArray wrongLength = file;
    wrongLength[9 + record.size()] = char(wrongLength.at(9 + record.size()) + 1);
    QByteArray extraByte = file + 'x';
    QByteArray cutMark = file.left(file.size() - 1);
    const Case cases[] = {
        // The stored hash is what the load believes.
        {"fits", file, hash},
        {"stored hash differs", otherHash, hash ^ 1},
        // Anything else: worked out from the record, as before.
        {"wrong record length", wrongLength, hash},
        {"byte after the mark", extraByte, hash},
        {"mark cut short", cutMark, hash},
        {"no trailer", file.left(9 + record.size()), hash},
    };
    for (const Case& c : cases) {
        QFile out(m_dir->path() + QStringLiteral("/cache/City.dat"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        CityTable loaded;
        QVERIFY2(Cache(nullptr).loadTable(loaded), c.name);
        QVERIFY2(written(loaded) == record, c.name);
        QVERIFY2(loaded.cachedHash() == c.hash, c.name);
        // A client that knows nothing of the trailer reads the same rows.
        MoxFixedBuf buf = wire::bufferOf(c.bytes);
        MoxIStream in(&buf, 9);
        CityTable plain;
        QVERIFY2(plain.loadList(in), c.name);
        QVERIFY2(written(plain) == record, c.name);
    }

}

void tst_CacheEquivalence::preloadGivesTheSameTables()
{
    setZone("Europe/Moscow");
    QVector<QVector<WireRow>> wire;
    QVector<QByteArray> records;
    writeOldFiles(wire, records);
    // A file that cannot be used leaves its table as it was.
    QFile::remove(path("Job"));

    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    JobTableRow job;
    job.id = 99;
    job.name = QStringLiteral("Инженер");
    set.jobTableModel->table()->append(job);
    // Rows already held keep their objects and take the new contents.
    UserTableRow user;
    user.id = 1000;
    set.userTableModel->table()->append(user);
    const UserTableRow* heldUser = set.userTableModel->table()->row(0);

    // Saved by the user who logs in: the tables of that user's own rows
    // are given back too.
    constexpr int owner = 7;
    QVERIFY(Cache(&set).saveOwner(owner));
    CachePreload preload;
    Cache cache(&set);
    QVERIFY(!cache.loadAll(preload, owner));
    QCOMPARE(set.userTableModel->table()->row(0), heldUser);
    for (int k = 0; k < StaticTableModel::TableCount; ++k) {
        AbstractTable* table = set.tableModelAt(k)->table();
        if (table == set.jobTableModel->table()) {
            QCOMPARE(table->size(), 1);
            QCOMPARE(set.jobTableModel->table()->row(0)->name, job.name);
            continue;
        }
        compareTable(table, wire.at(k), records.at(k));
        if (QTest::currentTestFailed())
            QFAIL(layouts[k].table);
    }

    // Only the first hand-over moves rows.
    set.cityTableModel->table()->clear();
    QVERIFY(!preload.finish(&set, owner));
    QCOMPARE(set.cityTableModel->table()->size(), 0);
}

QTEST_GUILESS_MAIN(tst_CacheEquivalence)

#include "tst_cacheequivalence.moc"
