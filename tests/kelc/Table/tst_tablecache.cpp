/*
 * Runs the table cache against real files: tables are saved one to a file and read back, or a file
 * is refused and the target table keeps its rows and hash. Before each test init makes a fresh
 * temporary directory and points VAR_PATH at it, which decides where the cache lies; cleanup
 * removes it again. Some tests compare or plant exact bytes, written as hex from TAG and the
 * fixture's row constants, while others save and load a whole model tree. Tests that move VAR_PATH
 * elsewhere rely on the next init to set it back.
 */
#include "StaticTableModel.h"
#include "TableCache.h"
#include "UserTable.h"

#include "MoxApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "CityTableFixture.h"
#include "FileModes.h"
#include "FileSizeLimit.h"

#include <memory>

namespace {

// A macro and not a constant, so that the compiler joins it with the hex literals written next to
// it. It stands for 9 bytes: the little-endian count and five characters.
#define TAG "05000000" "5446303031"                        // int32 5, "TF001"

// Lists the rows in table order, for example 9:Ан,10:b for the fixture's two rows, so one
// comparison covers ids, names and order.
QString describe(const CityTable& table)
{
    QStringList parts;
    for (const CityTableRow* row : table.rows())
        parts.append(QStringLiteral("%1:%2").arg(row->id).arg(row->name));
    return parts.join(QLatin1Char(','));
}

// The model tree as the program builds it: root / dataModel / staticTableModel.
struct Tree
{
    // The initializers run in the order of declaration and each needs the member above it, so the
    // order must stay. The two raw pointers belong to the tree under root and are not deleted
    // here.
    MoxRootModel root;
    MoxModel* data = new MoxModel(&root, QStringLiteral("dataModel"));
    StaticTableModel* tables = new StaticTableModel(data, QStringLiteral("staticTableModel"));
};

} // namespace

class tst_TableCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileNames();
    void fileBytes();
    void unchangedTableIsNotRewritten();
    void damagedFileIsIgnored_data();
    void damagedFileIsIgnored();
    void saveAllThenLoadAll();
    void loadGivesWholeTableHashAfterPagedDownload();
    void unwritableCacheDir();
    void failedWriteKeepsTheOldFile();
    void oversizedFileIsIgnored();
    void usersFileIsPrivate();

private:
    // Holds as long as VAR_PATH is the temporary directory itself; a test that moves the variable
    // has to build its own paths.
    QString filePath(const QString& name) const { return m_dir->path() + QStringLiteral("/cache/") + name; }
    void writeRaw(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_TableCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    MoxApplication::setVariable("VAR_PATH", m_dir->path());
    // Fails if the cache kept a directory from an earlier test instead of following the variable.
    QCOMPARE(Cache::cacheDir(), m_dir->path() + QStringLiteral("/cache"));
}

void tst_TableCache::cleanup()
{
    m_dir.reset();
}

void tst_TableCache::writeRaw(const QString& name, const QByteArray& bytes)
{
    // The directory is made here because opening a QFile does not create it. A failed check in
    // this helper leaves the helper alone: the calling test is marked as failed but runs on.
    QVERIFY(QDir().mkpath(Cache::cacheDir()));
    QFile file(filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

void tst_TableCache::fileNames()
{
    QCOMPARE(Cache::fileName(CityTable()), QStringLiteral("City.dat"));
    QCOMPARE(Cache::fileName(SettlementsTable()), QStringLiteral("settlements.dat"));
    // Length 5 keeps the inner zero in the table name. The file name ends at that zero, so both
    // the rest of the name and the extension are gone.
    QCOMPARE(Cache::fileName(CityTable(QByteArray("Ci\0ty", 5))), QStringLiteral("Ci"));
}

void tst_TableCache::fileBytes()
{
    // Saving and loading a single table needs no model tree, so the cache gets a null root.
    Cache cache(nullptr);
    CityTable table;
    fill(table);
    QVERIFY(cache.saveTable(table));
    QFile file(filePath(QStringLiteral("City.dat")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After the record: its byte count (42), its hash, the mark "TFH1".
    QCOMPARE(file.readAll().toHex(),
             QByteArray(TAG "02000000" "00000000" "02000000" ROW9 ROW10 "2a000000" "a0363905" "54464831"));
    // The same hash as in the file's tail: bytes a0 36 39 05, read as a little-endian int32, give
    // 0x053936a0.
    QCOMPARE(table.checksum(), 0x053936a0);

    // An empty table's file ends after the tag, and loading it fails.
    CityTable empty;
    QVERIFY(cache.saveTable(empty));
    QFile emptyFile(filePath(QStringLiteral("City.dat")));
    QVERIFY(emptyFile.open(QIODevice::ReadOnly));
    QCOMPARE(emptyFile.readAll().toHex(), QByteArray(TAG));
    // The target still holds its two rows from before, and the failed load must not clear them.
    QVERIFY(!cache.loadTable(table));
    QCOMPARE(table.size(), 2);
}

void tst_TableCache::unchangedTableIsNotRewritten()
{
    Cache cache(nullptr);
    CityTable table;
    fill(table);
    QVERIFY(cache.saveTable(table));

    const QString path = filePath(QStringLiteral("City.dat"));
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly alone would truncate the file and spoil the
        // comparison to come.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    // Read back instead of using past, because the file system may store the time more coarsely
    // than it was given.
    const QDateTime stamped = QFileInfo(path).lastModified();

    QVERIFY(cache.saveTable(table));
    // Saving reports success without writing. The time set three days back would jump forward on
    // any rewrite.
    QCOMPARE(QFileInfo(path).lastModified(), stamped);

    // Same length, other bytes: written.
    table.setRow(1, city(10, 3, QStringLiteral("c")));
    // The name b became c, one byte for one byte, so comparing file sizes would not notice the
    // change.
    QVERIFY(cache.saveTable(table));
    QVERIFY(QFileInfo(path).lastModified() > stamped);
    CityTable back;
    QVERIFY(cache.loadTable(back));
    QCOMPARE(describe(back), QStringLiteral("9:Ан,10:c"));
    // No temporary file is left behind.
    QCOMPARE(QDir(Cache::cacheDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("City.dat")});
}

void tst_TableCache::damagedFileIsIgnored_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("short tag") << true << QByteArray("05000000" "544630");
    // A whole one-row record follows, but the last byte of the tag is 32 instead of 31.
    QTest::newRow("other tag") << true << QByteArray("05000000" "5446303032" "01000000" "00000000" "01000000" ROW10);
    QTest::newRow("longer tag") << true << QByteArray("06000000" "544630303100" "01000000" "00000000" "01000000" ROW10);
    // The count claims 2147483647 bytes of tag where five follow, so it must not be trusted as a
    // length to read.
    QTest::newRow("huge tag count") << true << QByteArray("ffffff7f" "5446303031");
    QTest::newRow("only the tag") << true << QByteArray(TAG);
    QTest::newRow("cut header") << true << QByteArray(TAG "01000000" "0000");
    // The header promises two rows, and the second breaks off after three bytes.
    QTest::newRow("cut inside a row") << true << QByteArray(TAG "02000000" "00000000" "02000000" ROW10 "0b0000");
    QTest::newRow("cut at a row boundary") << true << QByteArray(TAG "02000000" "00000000" "02000000" ROW10);
    // The header reads as 2 rows in the table, starting at row 1, with 1 row here: consistent for
    // a page, but not the whole table a cache file must hold.
    QTest::newRow("a page, not the table") << true << QByteArray(TAG "02000000" "01000000" "01000000" ROW10);
    QTest::newRow("rows claimed beyond the file") << true << QByteArray(TAG "ffffff7f" "00000000" "ffffff7f" ROW10);
}

void tst_TableCache::damagedFileIsIgnored()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, hex);

    // In the missing case nothing is written, so not even the cache directory exists.
    if (present)
        writeRaw(QStringLiteral("City.dat"), QByteArray::fromHex(hex));
    Cache cache(nullptr);

    CityTable empty;
    QVERIFY(!cache.loadTable(empty));
    QCOMPARE(empty.size(), 0);
    QCOMPARE(empty.checksum(), 0);

    CityTable filled;
    fill(filled);
    // Computing the checksum before the load also fills the cached hash, so the last comparison
    // shows that a refused file leaves that hash in place too.
    const int hash = filled.checksum();
    QVERIFY(!cache.loadTable(filled));
    QCOMPARE(describe(filled), QStringLiteral("9:Ан,10:b"));
    QCOMPARE(filled.cachedHash(), hash);
}

void tst_TableCache::saveAllThenLoadAll()
{
    // Appended out of order, so that the sort done by saveAll shows both in memory and in the
    // file: 10, 20, 30.
    const int trmIds[] = {30, 10, 20};
    {
        Tree tree;
        for (int id : trmIds) {
            TrmTableRow row;
            row.id = id;
            row.descrip = QString::number(id);
            tree.tables->trmTableModel->table()->append(row);
        }
        fill(*tree.tables->cityTableModel->table());
        GroupTableRow group;
        group.id = 1;
        group.masks[5] = 5;
        tree.tables->groupTableModel->table()->append(group);

        Cache cache(&tree.root);
        QVERIFY(!QFileInfo::exists(Cache::cacheDir()));
        // The directory does not exist before this call, so saveAll has to create it.
        QVERIFY(cache.saveAll(0));
        // The sort stays in effect in memory.
        QCOMPARE(tree.tables->trmTableModel->table()->row(0)->id, 10);
    }

    QStringList expected;
    for (const QByteArray& name : StaticTableModel::tableNames())
        expected.append(QString::fromLatin1(name + ".dat"));
    expected.append(Cache::ownerFileName());
    // Both lists are sorted because the set's table order differs from the order of a directory
    // listing.
    expected.sort();
    QStringList files = QDir(Cache::cacheDir()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, expected);

    Tree tree;
    Cache cache(&tree.root);
    // One failed table makes the whole result false but does not stop the rest: the filled tables
    // checked below are loaded all the same.
    QVERIFY(!cache.loadAll()); // the empty tables' files hold only the tag
    TrmTable* terminals = tree.tables->trmTableModel->table();
    QCOMPARE(terminals->size(), 3);
    QCOMPARE(terminals->row(0)->id, 10);
    QCOMPARE(terminals->row(1)->id, 20);
    QCOMPARE(terminals->row(2)->id, 30);
    QCOMPARE(terminals->row(2)->descrip, QStringLiteral("30"));
    QCOMPARE(describe(*tree.tables->cityTableModel->table()), QStringLiteral("9:Ан,10:b"));
    QCOMPARE(tree.tables->groupTableModel->table()->rowById(1)->masks[5], quint64(5));
    QCOMPARE(tree.tables->userTableModel->table()->size(), 0);

    // The cache may also be pointed at the set itself.
    Tree other;
    Cache direct(other.tables);
    // The result is left unchecked, as the files of the empty tables make it false here as well.
    direct.loadAll();
    QCOMPARE(other.tables->cityTableModel->table()->size(), 2);
}

void tst_TableCache::loadGivesWholeTableHashAfterPagedDownload()
{
    TrmTable server;
    // Gives three pages: two full ones and a last one of five rows.
    for (int i = 0; i < 2 * TablePageRows + 5; ++i) {
        TrmTableRow row;
        row.id = i + 1;
        row.srnum = QString::number(i);
        server.append(row);
    }
    TrmTable client;
    bool complete = false;
    int next = 0;
    while (!complete) {
        MoxFixedBuf buf;
        MoxOStream out(&buf);
        QVERIFY(server.writeList(out, next, TablePageRows, -1));
        MoxIStream in(&buf, 0);
        // Reading a page sets next, the row the following request starts from, and complete, which
        // ends the loop.
        QVERIFY(client.readList(in, &complete, &next));
    }
    Cache cache(nullptr);
    QVERIFY(cache.saveTable(client));
    TrmTable loaded;
    QVERIFY(cache.loadTable(loaded));
    // cachedHash computes nothing new, so the load itself must have left the hash of the whole
    // table, not that of the last page.
    QCOMPARE(loaded.cachedHash(), server.checksum());
    QCOMPARE(client.checksum(), server.checksum());
}

void tst_TableCache::unwritableCacheDir()
{
    // VAR_PATH names a file: the cache directory cannot be made.
    const QString file = m_dir->path() + QStringLiteral("/plain");
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The cache path now runs through a plain file, so creating the directory fails whatever the
    // permissions are.
    MoxApplication::setVariable("VAR_PATH", file);

    Tree tree;
    fill(*tree.tables->cityTableModel->table());
    Cache cache(&tree.root);
    QVERIFY(!cache.saveAll(0));
    QVERIFY(!cache.loadAll());
    QCOMPARE(tree.tables->cityTableModel->table()->size(), 2);
}

// User.dat holds every user's name, e-mail and phone: it and the folders
// made for it are the owner's alone, also when an older version left the
// file open to others.
void tst_TableCache::usersFileIsPrivate()
{
    // With this mask default modes would come out as 0755 for folders and 0644 for files, so the
    // stricter modes below must be set by the cache itself.
    UmaskScope mask(022);
    const QString var = m_dir->path() + QStringLiteral("/Ulmar/Brevantor/var");
    MoxApplication::setVariable("VAR_PATH", var);
    Cache cache(nullptr);
    UserTable users;
    UserTableRow user;
    user.id = 10;
    user.name = QStringLiteral("Демидов Олег Павлович");
    user.email = QStringLiteral("demidov@example.invalid");
    user.phone = QStringLiteral("+7 900 000-00-00");
    users.append(user);
    QVERIFY(cache.saveTable(users));

    for (const QString& folder : {m_dir->path() + QStringLiteral("/Ulmar"), m_dir->path() + QStringLiteral("/Ulmar/Brevantor"),
                                  var, var + QStringLiteral("/cache")})
        QCOMPARE(fileModeOf(folder), 0700);
    const QString path = var + QStringLiteral("/cache/User.dat");
    QCOMPARE(fileModeOf(path), 0600);

    QVERIFY(setFileMode(path, 0644));
    // A further row is needed because an unchanged table is not rewritten, and the mode is
    // expected to be put right by the write.
    user.id = 11;
    users.append(user);
    QVERIFY(cache.saveTable(users));
    QCOMPARE(fileModeOf(path), 0600);
    UserTable back;
    QVERIFY(cache.loadTable(back));
    QCOMPARE(back.size(), 2);
}

QTEST_GUILESS_MAIN(tst_TableCache)
#include "tst_tablecache.moc"

void tst_TableCache::failedWriteKeepsTheOldFile()
{
    Cache cache(nullptr);
    CityTable table;
    fill(table);
    QVERIFY(cache.saveTable(table));
    const QString path = filePath(QStringLiteral("City.dat"));
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    // A disk that fills up half-way through the write: files may not grow
    // past 4 KiB, so the new, larger content cannot be written whole.
    for (int id = 100; id < 400; ++id)
        table.append(city(id, 1, QStringLiteral("Населённый пункт %1").arg(id)));
    // Makes sure the new content really exceeds the limit; otherwise the save could succeed and
    // the test would prove nothing.
    QVERIFY(Cache::fileContent(table).size() > 4096);
    bool written = false;
    {
        // The limit is confined to this block, so the result is carried out in written and checked
        // after the limit object is gone.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isSet());
        written = cache.saveTable(table);
    }

    QVERIFY(!written);
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), old);
    CityTable back;
    QVERIFY(cache.loadTable(back));
    QCOMPARE(describe(back), QStringLiteral("9:Ан,10:b"));
}

void tst_TableCache::oversizedFileIsIgnored()
{
    Cache cache(nullptr);
    CityTable table;
    fill(table);
    QVERIFY(cache.saveTable(table));

    // A valid file with a tail that takes it past the bound (sparse: the
    // test writes no half gigabyte).
    QFile file(filePath(QStringLiteral("City.dat")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // One byte past the bound is the smallest size that must be refused. The valid content at the
    // front stays as it was, so the size is what sets this file apart from a loadable one.
    QVERIFY(file.resize(Cache::MaxFileSize + 1));
    file.close();

    CityTable other;
    // A row the file does not contain, so that a load by mistake would show in the comparison.
    other.append(city(1, 1, QStringLiteral("x")));
    const int hash = other.checksum();
    QVERIFY(!cache.loadTable(other));
    QCOMPARE(describe(other), QStringLiteral("1:x"));
    QCOMPARE(other.cachedHash(), hash);
}
