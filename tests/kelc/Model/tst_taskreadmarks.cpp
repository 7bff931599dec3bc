/*
 * Checks the read marks kept for tasks: a bit array where id n is bit n % 8 of byte n / 8, loaded
 * from a file, changed in memory and written back on save. Marks exist only between
 * loadTaskReadMarks and saveTaskReadMarks, since saving also unloads them; a test that saves has
 * to load again before it asks. That loaded state is global, so cleanup drops it between tests.
 * VAR_PATH points to a new temporary folder for each test, and the expected files are looked for
 * there.
 */
#include "FileModes.h"
#include "FileSizeLimit.h"
#include "MoxApplication.h"
#include "TaskReadMarks.h"
#include "TestApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestTaskReadMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void absentAnswersFalse();
    void markingGrowsByTheSlack();
    void markWithinTheArrayDoesNotGrow();
    void testingBeyondTheEndGrows();
    void saveAndLoadKeepTheBytes();
    void loadTwiceKeepsMemory();
    void unreadableFiles_data();
    void unreadableFiles();
    void idsOutOfBounds_data();
    void idsOutOfBounds();
    void missingFolderIsCreated();
    void failedWriteKeepsTheOldFile();
    void marksFileIsPrivate();
    void sharedFileStartsEachUser();

private:
    QString path() const { return taskReadMarksFilePath(); }
    void writeFile(const QByteArray& bytes);

    // Lives for the whole run, while m_dir is replaced for each test.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestTaskReadMarks::initTestCase()
{
    m_app.reset(newTestApplication());
}

void TestTaskReadMarks::init()
{
    m_dir.reset(new QTemporaryDir);
    // Has to be set before path() or a load, as both depend on the folder it names.
    MoxApplication::setVariable("VAR_PATH", m_dir->path());
}

void TestTaskReadMarks::cleanup()
{
    // Drop whatever a test left loaded, without touching the real home.
    saveTaskReadMarks();
    // Removes the folder from disk, so it comes after the save, which may still write into it.
    m_dir.reset();
}

void TestTaskReadMarks::writeFile(const QByteArray& bytes)
{
    // A failed check here leaves only this helper: the test is marked as failed but its body runs
    // on. The file is flushed and closed when the object goes out of scope, before the test loads
    // it.
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Without a load, marking is dropped, asking answers false and saving creates no file.
void TestTaskReadMarks::absentAnswersFalse()
{
    QVERIFY(!taskReadMarksLoaded());
    setTaskRead(5);
    QVERIFY(!isTaskRead(5));
    saveTaskReadMarks();
    QVERIFY(!QFile::exists(path()));
}

void TestTaskReadMarks::markingGrowsByTheSlack()
{
    loadTaskReadMarks();
    QVERIFY(taskReadMarksLoaded());
    QVERIFY(taskReadMarkBytes().isEmpty());

    setTaskRead(10);
    // Growth goes to the byte index plus 8191: id 10 lies in byte 10 / 8 = 1, so the size becomes
    // 8192. Its bit is 10 % 8 = 2, hence 0x04.
    QCOMPARE(taskReadMarkBytes().size(), 1 + 8191);
    QCOMPARE(quint8(taskReadMarkBytes().at(1)), quint8(0x04));
    setTaskRead(0);
    setTaskRead(1);
    const QByteArray bytes = taskReadMarkBytes();
    QCOMPARE(bytes.size(), 8192);
    // Ids 0 and 1 set bits 0 and 1 of the first byte, 0x03, and id 10 keeps its 0x04 in the
    // second.
    QCOMPARE(bytes.left(3), QByteArray::fromHex("030400"));
    QVERIFY(isTaskRead(0) && isTaskRead(1) && isTaskRead(10));
    QVERIFY(!isTaskRead(2) && !isTaskRead(9) && !isTaskRead(11));
}

void TestTaskReadMarks::markWithinTheArrayDoesNotGrow()
{
    writeFile(QByteArray::fromHex("0100"));
    loadTaskReadMarks();
    // Id 9 is bit 1 of byte 1, which the two loaded bytes already hold, so 00 becomes 02 and the
    // size stays 2.
    setTaskRead(9);
    QCOMPARE(taskReadMarkBytes(), QByteArray::fromHex("0102"));
}

void TestTaskReadMarks::testingBeyondTheEndGrows()
{
    writeFile(QByteArray(10, '\xff'));
    loadTaskReadMarks();
    QVERIFY(isTaskRead(79));
    // Asking is not read-only: ten bytes cover ids 0 to 79, and id 800 lies in byte 100, so the
    // question itself grows the array to 8291 bytes, leaving the old ones as they were.
    QVERIFY(!isTaskRead(800));
    QCOMPARE(taskReadMarkBytes().size(), 100 + 8191);
    QCOMPARE(taskReadMarkBytes().left(10), QByteArray(10, '\xff'));
}

void TestTaskReadMarks::saveAndLoadKeepTheBytes()
{
    loadTaskReadMarks();
    // Id 0 goes first on purpose of the size below: it grows the empty array to 0 + 8191 bytes,
    // and id 10 then fits. Marking 10 first would give 8192.
    setTaskRead(0);
    setTaskRead(1);
    setTaskRead(10);
    const QByteArray bytes = taskReadMarkBytes();
    saveTaskReadMarks();
    QVERIFY(!taskReadMarksLoaded());

    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(8191));
    QCOMPARE(file.readAll(), bytes);
    file.close();

    loadTaskReadMarks();
    QCOMPARE(taskReadMarkBytes(), bytes);
    QVERIFY(isTaskRead(10));
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"taskread.dat"});
}

void TestTaskReadMarks::loadTwiceKeepsMemory()
{
    loadTaskReadMarks();
    setTaskRead(3);
    // The file now says that nothing is read. A load while marks are already loaded must not take
    // it, or the unsaved mark of id 3 would be lost.
    writeFile(QByteArray(4, '\0'));
    loadTaskReadMarks();
    QVERIFY(isTaskRead(3));
}

void TestTaskReadMarks::unreadableFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("missing") << 0;
    QTest::newRow("empty") << 1;
    QTest::newRow("a folder") << 2;
    QTest::newRow("larger than any marks") << 3;
}

void TestTaskReadMarks::unreadableFiles()
{
    QFETCH(int, kind);
    switch (kind) {
    case 1:
        writeFile(QByteArray());
        break;
    case 2:
        QVERIFY(QDir().mkpath(path()));
        break;
    case 3: {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit; resizing reaches that length without building the contents in
        // memory.
        QVERIFY(file.resize(qint64(TaskReadMarkMaxBytes) + 1));
        break;
    }
    default:
        break;
    }
    loadTaskReadMarks();
    QVERIFY(taskReadMarksLoaded());
    // Compared before isTaskRead, which would grow the array and make it non-empty.
    QVERIFY(taskReadMarkBytes().isEmpty());
    QVERIFY(!isTaskRead(0));
}

void TestTaskReadMarks::idsOutOfBounds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("negative") << -1 << false;
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << false;
    QTest::newRow("largest") << TaskReadMarkMaxId << true;
    QTest::newRow("past the largest") << TaskReadMarkMaxId + 1 << false;
    QTest::newRow("int max") << std::numeric_limits<int>::max() << false;
}

void TestTaskReadMarks::idsOutOfBounds()
{
    QFETCH(int, id);
    QFETCH(bool, accepted);
    loadTaskReadMarks();
    setTaskRead(id);
    QCOMPARE(isTaskRead(id), accepted);
    // A refused id must leave the array empty after both the marking and the question; an accepted
    // one grows it by the usual rule, still within the byte limit.
    QCOMPARE(taskReadMarkBytes().size(), accepted ? id / 8 + 8191 : 0);
    QVERIFY(taskReadMarkBytes().size() <= TaskReadMarkMaxBytes);
}

void TestTaskReadMarks::missingFolderIsCreated()
{
    // None of these nested folders exists yet, so the save has to create the whole chain.
    MoxApplication::setVariable("VAR_PATH", m_dir->path() + QStringLiteral("/Ulmar/Brevantor/var"));
    loadTaskReadMarks();
    setTaskRead(16);
    saveTaskReadMarks();
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(3), QByteArray::fromHex("000001"));
}

// The bodies below still run: the slots are taken from the class declaration above, not from where
// they are defined.
QTEST_MAIN(TestTaskReadMarks)
#include "tst_taskreadmarks.moc"

void TestTaskReadMarks::failedWriteKeepsTheOldFile()
{
    loadTaskReadMarks();
    setTaskRead(3);
    saveTaskReadMarks();
    QFile before(path());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    QVERIFY(old.size() < 16384);

    // The marks grow past what the disk still takes: the write fails and
    // the marks saved before stay whole.
    loadTaskReadMarks();
    // Id 160000 lies in byte 20000, so the array grows to 28191 bytes, over the 16384 the limit
    // allows; the first file, 8191 bytes, was under it.
    setTaskRead(8 * 20000);
    QVERIFY(taskReadMarkBytes().size() > 16384);
    {
        FileSizeLimit limit(16384);
        QVERIFY(limit.isSet());
        saveTaskReadMarks();
    }
    QFile after(path());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), old);
    after.close();
    // No partly written file may stay beside the old one.
    QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path()).fileName()});
    // This reads the disk again only because the failed save unloaded the marks too; the new mark
    // is therefore gone.
    loadTaskReadMarks();
    QVERIFY(isTaskRead(3));
    QVERIFY(!isTaskRead(8 * 20000));
}

// Which requests the user has read is the user's own business.
void TestTaskReadMarks::marksFileIsPrivate()
{
    // With this mask, default modes would come out as 0755 and 0644, so the stricter ones below
    // must be set by the save itself.
    UmaskScope mask(022);
    const QString var = m_dir->path() + QStringLiteral("/var");
    MoxApplication::setVariable("VAR_PATH", var);
    loadTaskReadMarks();
    setTaskRead(5);
    saveTaskReadMarks();
    QCOMPARE(fileModeOf(var), 0700);
    QCOMPARE(fileModeOf(path()), 0600);

    // A file that was opened up to others is narrowed again by the next save.
    QVERIFY(setFileMode(path(), 0644));
    loadTaskReadMarks();
    setTaskRead(6);
    saveTaskReadMarks();
    QCOMPARE(fileModeOf(path()), 0600);
}

// Marks kept before each user had a file of their own were the shared
// file's: every user starts from them once, none takes them from the rest.
void TestTaskReadMarks::sharedFileStartsEachUser()
{
    // 0x08 is bit 3 of byte 0, so the shared file marks id 3 alone.
    writeFile(QByteArray::fromHex("08"));
    loadTaskReadMarks(7);
    QCOMPARE(taskReadMarksOwner(), 7);
    QVERIFY(isTaskRead(3));
    setTaskRead(4);
    saveTaskReadMarks();

    loadTaskReadMarks(8);
    QVERIFY(isTaskRead(3));
    QVERIFY(!isTaskRead(4));
    saveTaskReadMarks();

    // User 7 now has a file, which must win over the shared one: starting from the shared file
    // again would lose id 4.
    loadTaskReadMarks(7);
    QVERIFY(isTaskRead(3));
    QVERIFY(isTaskRead(4));
    saveTaskReadMarks();

    QFile shared(path());
    QVERIFY(shared.open(QIODevice::ReadOnly));
    // Saving for a user leaves the shared file untouched, so a user who comes later starts from
    // the same marks.
    QCOMPARE(shared.readAll(), QByteArray::fromHex("08"));
    QVERIFY(QFile::exists(taskReadMarksFilePath(7)));
    QVERIFY(QFile::exists(taskReadMarksFilePath(8)));
}
