/*
 * Checks on a real disk that private folders come out as 0700 and private files as 0600, by
 * creating them under several umasks and reading the modes back. Each test works in its own
 * temporary directory, which init() replaces before the test and before each of its data rows. The
 * fixtures get deliberately open modes first, so that a tightened mode can only come from the call
 * being tested. Links and folders that existed beforehand are compared against the modes they
 * started with.
 */
#include "MoxPrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "FileModes.h"

namespace {

// The single byte gives the file a size that a later check can compare, so a truncated file would
// be noticed. The mode is set after closing, which makes it independent of the umask in force at
// creation.
void writeFile(const QString& path, int mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QVERIFY(setFileMode(path, mode));
}

// Only the last folder of the path gets the given mode; parents that mkpath() creates on the way
// keep what the umask gives them.
void makeDir(const QString& path, int mode)
{
    QVERIFY(QDir().mkpath(path));
    QVERIFY(setFileMode(path, mode));
}

} // namespace

// Folders 0700 and files 0600 whatever the umask, folders that were there
// (and links) left alone unless asked to tighten them.
class TestMoxPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void makeFolderMakesEveryMissingFolderPrivate_data() { addUmaskRows(); }
    void makeFolderMakesEveryMissingFolderPrivate()
    {
        QFETCH(int, umask);
        const QString base = m_dir->path() + "/home";
        // Created before the umask scope begins, so this folder counts as already present and its
        // 0755 must survive.
        makeDir(base, 0755);
        const QString leaf = base + "/Ulmar/Brevantor/var/cache";
        {
            // The inner block ends the scope object before the modes are read. Under 0277 a plain
            // mkdir with 0700 would give 0500, a folder whose owner could not create the next one
            // inside it.
            UmaskScope scope(umask);
            QVERIFY(MoxPrivateFiles::makeFolder(leaf));
        }
        for (const QString& folder : {base + "/Ulmar", base + "/Ulmar/Brevantor", base + "/Ulmar/Brevantor/var", leaf})
            QCOMPARE(fileModeOf(folder), 0700);
        // Not the program's: left as it was.
        QCOMPARE(fileModeOf(base), 0755);

        // There already: nothing changes, and it is no failure.
        makeDir(base + "/own", 0750);
        QVERIFY(MoxPrivateFiles::makeFolder(base + "/own"));
        QCOMPARE(fileModeOf(base + "/own"), 0750);
    }

    void makeFolderFailsOverAFile()
    {
        writeFile(m_dir->path() + "/plain", 0644);
        QVERIFY(!MoxPrivateFiles::makeFolder(m_dir->path() + "/plain/logs"));
        QVERIFY(!MoxPrivateFiles::makeFolder(m_dir->path() + "/plain"));
        // An empty path is reported as a failure, not taken as the current directory.
        QVERIFY(!MoxPrivateFiles::makeFolder(QString()));
    }

    void makeFileIsPrivateFromTheStart_data() { addUmaskRows(); }
    void makeFileIsPrivateFromTheStart()
    {
        QFETCH(int, umask);
        const QString path = m_dir->path() + "/taskread.dat";
        {
            UmaskScope scope(umask);
            QVERIFY(MoxPrivateFiles::makeFile(path));
        }
        QCOMPARE(fileModeOf(path), 0600);
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }

    void makeFileTightensWhatIsThere()
    {
        const QString path = m_dir->path() + "/User.dat";
        writeFile(path, 0644);
        QVERIFY(MoxPrivateFiles::makeFile(path));
        QCOMPARE(fileModeOf(path), 0600);
        QCOMPARE(QFileInfo(path).size(), qint64(1)); // the content stays
    }

    // A link is never followed: what it points at is not the program's.
    void linksAreLeftAlone()
    {
        const QString outside = m_dir->path() + "/outside";
        writeFile(outside, 0644);
        const QString link = m_dir->path() + "/link";
        QVERIFY(QFile::link(outside, link));
        QVERIFY(!MoxPrivateFiles::restrictFile(link));
        QVERIFY(!MoxPrivateFiles::makeFile(link));
        QCOMPARE(fileModeOf(outside), 0644);
    }

    void restrictTreeTightensFoldersAndFiles()
    {
        const QString var = m_dir->path() + "/var";
        makeDir(var + "/cache", 0755);
        makeDir(var + "/log/Brevantor", 0775);
        // makeDir() above set modes on the two leaf folders only. These two parents were made
        // under the current umask, so they are opened here to prove that the tree's root and a
        // middle folder are tightened too.
        QVERIFY(setFileMode(var, 0755));
        QVERIFY(setFileMode(var + "/log", 0755));
        writeFile(var + "/cache/User.dat", 0644);
        writeFile(var + "/cache/.hidden", 0664);
        writeFile(var + "/log/Brevantor/Brevantor-2024-03-05.log", 0644);
        writeFile(var + "/taskread.dat", 0666);
        const QString outsideFolder = m_dir->path() + "/elsewhere";
        makeDir(outsideFolder, 0755);
        writeFile(outsideFolder + "/file", 0644);
        // One link leads to a folder and one to a file, both outside the tree. Following either
        // would change the modes compared at the end, 0755 and 0644.
        QVERIFY(QFile::link(outsideFolder, var + "/folderLink"));
        QVERIFY(QFile::link(outsideFolder + "/file", var + "/cache/fileLink"));

        MoxPrivateFiles::restrictTree(var);

        for (const QString& folder : {var, var + "/cache", var + "/log", var + "/log/Brevantor"})
            QCOMPARE(fileModeOf(folder), 0700);
        for (const QString& file : {var + "/cache/User.dat", var + "/cache/.hidden",
                                    var + "/log/Brevantor/Brevantor-2024-03-05.log", var + "/taskread.dat"})
            QCOMPARE(fileModeOf(file), 0600);
        QCOMPARE(fileModeOf(outsideFolder), 0755);
        QCOMPARE(fileModeOf(outsideFolder + "/file"), 0644);

        // A folder that is not there is no failure and makes nothing.
        MoxPrivateFiles::restrictTree(m_dir->path() + "/missing");
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/missing"));
    }

private:
    // Shared by the folder and the file test. The row names are octal like the values: 022 is a
    // usual mask, and 0 removes nothing, so the private mode cannot be owed to the mask.
    static void addUmaskRows()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("022") << 022;
        QTest::newRow("000") << 0;
        // A mask that would take the owner's own bits away.
        QTest::newRow("277") << 0277;
    }

    QScopedPointer<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestMoxPrivateFiles)
#include "tst_moxprivatefiles.moc"
