#include "MoxLogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "FileModes.h"

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 15, 2, 120));

// Collects what the log window would show.
class LogCollector : public QObject
{
    Q_OBJECT
public:
    LogCollector() { connectLogReceiver(this, SLOT(onLog(QString))); }
    QStringList lines;

public slots:
    void onLog(const QString &line) { lines.append(line); }
};

// A receiver that logs itself: it must be reachable while a handle is taken.
class LoggingReceiver : public QObject
{
    Q_OBJECT
public:
    LoggingReceiver() { connectLogReceiver(this, SLOT(onLog(QString))); }
    int calls = 0;

public slots:
    void onLog(const QString &)
    {
        if (m_inside)
            return;
        m_inside = true;
        ++calls;
        MoxLogFile log(QStringLiteral("Receiver"));
        log.write(MOX_LOG_NOTICE, QStringLiteral("seen"));
        m_inside = false;
    }

private:
    bool m_inside = false;
};

} // namespace

class TestMoxLogFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineFormat();
    void levelTags_data();
    void levelTags();
    void controlCharactersBecomeDots();
    void maskGatesDebugOnly();
    void handlesShareOneEntry();
    void writeHex_data();
    void writeHex();
    void writeHexLong();
    void writeBits();
    void rolloverAtMidnight();
    void oldFilesRemoved_data();
    void oldFilesRemoved();
    void openFailures_data();
    void openFailures();
    void receiverThatLogsDoesNotDeadlock();
    void logIsPrivate();
    void messageHandler_data();
    void messageHandler();

private:
    QString filePath(const QString &name, const QDate &date = kNow.date()) const;
    QByteArray readLog(const QString &name, const QDate &date = kNow.date()) const;
    void setNow(const QDateTime &now);

    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;
};

void TestMoxLogFile::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Brevantor"));
    setLogClockForTest([this] { return m_now; });
}

void TestMoxLogFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    setLogDir(m_dir->path());
    setLogLevelMask(30);
    setMaxLogFiles(3);
    setNow(kNow);
}

void TestMoxLogFile::cleanup()
{
    m_dir.reset();
}

QString TestMoxLogFile::filePath(const QString &name, const QDate &date) const
{
    return m_dir->path() + '/' + name + '-' + date.toString("yyyy-MM-dd") + ".log";
}

QByteArray TestMoxLogFile::readLog(const QString &name, const QDate &date) const
{
    QFile file(filePath(name, date));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestMoxLogFile::setNow(const QDateTime &now)
{
    m_now = now;
}

void TestMoxLogFile::lineFormat()
{
    LogCollector window;
    {
        MoxLogFile log;
        log.write(MOX_LOG_NOTICE, QStringLiteral("App start."));
        setNow(kNow.addMSecs(5));
        log.write(MOX_LOG_WARNING, QStringLiteral("second"));
    }
    QCOMPARE(QFileInfo(filePath("Brevantor")).fileName(), QStringLiteral("Brevantor-2024-03-05.log"));
    QCOMPARE(readLog("Brevantor"),
             QByteArray("09:15:02.120[N]: App start.\n09:15:02.125[W]: second\n"));
    QCOMPARE(window.lines, QStringList({ "09:15:02.120[N]: Brevantor: App start.",
                                         "09:15:02.125[W]: Brevantor: second" }));
}

void TestMoxLogFile::levelTags_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("tag");

    QTest::newRow("debug") << 1 << QByteArray("[D]: ");
    QTest::newRow("notice") << 2 << QByteArray("[N]: ");
    QTest::newRow("warning") << 4 << QByteArray("[W]: ");
    QTest::newRow("critical") << 8 << QByteArray("[C]: ");
    QTest::newRow("fatal") << 16 << QByteArray("[F]: ");
    QTest::newRow("two bits") << 3 << QByteArray(": ");
    QTest::newRow("zero") << 0 << QByteArray(": ");
    QTest::newRow("unknown bit") << 32 << QByteArray(": ");
}

void TestMoxLogFile::levelTags()
{
    QFETCH(int, level);
    QFETCH(QByteArray, tag);

    MoxLogFile("Tags").write(level, QStringLiteral("x"));
    QCOMPARE(readLog("Tags"), "09:15:02.120" + tag + "x\n");
}

void TestMoxLogFile::controlCharactersBecomeDots()
{
    LogCollector window;
    MoxLogFile("Ctl").write(MOX_LOG_NOTICE, QStringLiteral("a\r\nb\tc\x01"));
    QCOMPARE(readLog("Ctl"), QByteArray("09:15:02.120[N]: a..b\tc.\n"));
    QCOMPARE(window.lines, QStringList("09:15:02.120[N]: Ctl: a..b\tc."));
}

void TestMoxLogFile::maskGatesDebugOnly()
{
    LogCollector window;
    MoxLogFile log; // keeps the application log open between the calls

    log.write(MOX_LOG_DEBUG, QStringLiteral("direct"));
    MoxLogFile::debug(QStringLiteral("gated"));
    QCOMPARE(readLog("Brevantor"), QByteArray("09:15:02.120[D]: direct\n"));
    QCOMPARE(window.lines.size(), 1);

    setLogLevelMask(30 | MOX_LOG_DEBUG);
    MoxLogFile::debug(QStringLiteral("let through"));
    QCOMPARE(readLog("Brevantor"),
             QByteArray("09:15:02.120[D]: direct\n09:15:02.120[D]: let through\n"));
}

void TestMoxLogFile::handlesShareOneEntry()
{
    QTemporaryDir otherDir;
    auto byEmptyName = std::make_unique<MoxLogFile>(QString());
    byEmptyName->write(MOX_LOG_NOTICE, QStringLiteral("one"));

    // A directory change applies only to entries opened afterwards, so further
    // handles on the same log must reuse the open entry.
    setLogDir(otherDir.path());
    auto byAppName = std::make_unique<MoxLogFile>(QStringLiteral("Brevantor"));
    byAppName->write(MOX_LOG_NOTICE, QStringLiteral("two"));
    auto third = std::make_unique<MoxLogFile>(QStringLiteral("Brevantor"));
    byEmptyName.reset();
    byAppName.reset();
    third->write(MOX_LOG_NOTICE, QStringLiteral("three"));
    QCOMPARE(readLog("Brevantor"),
             QByteArray("09:15:02.120[N]: one\n09:15:02.120[N]: two\n09:15:02.120[N]: three\n"));
    QVERIFY(QDir(otherDir.path()).isEmpty());

    // Names are case-sensitive.
    MoxLogFile(QStringLiteral("brevantor")).write(MOX_LOG_NOTICE, QStringLiteral("other log"));
    QVERIFY(QFile::exists(otherDir.path() + "/brevantor-2024-03-05.log"));

    // The last handle closed the entry: the next one opens in the new directory.
    third.reset();
    MoxLogFile(QStringLiteral("Brevantor")).write(MOX_LOG_NOTICE, QStringLiteral("four"));
    QVERIFY(QFile::exists(otherDir.path() + "/Brevantor-2024-03-05.log"));
    QVERIFY(!readLog("Brevantor").contains("four"));
}

void TestMoxLogFile::writeHex_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("empty") << QByteArray() << QByteArray("[0] rx\n");
    QTest::newRow("one full line")
            << QByteArray("0123456789ABCDEF")
            << QByteArray("[16] rx"
                          "\n\t[30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46] 0123456789ABCDEF"
                          " ");
    QTest::newRow("20 bytes")
            << QByteArray("0123456789ABCDEF\x01\x7f\xffy")
            << QByteArray("[20] rx"
                          "\n\t[30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46] 0123456789ABCDEF"
                          "\n\t[01 7f ff 79                                    ] .\x7f\xffy            "
                          " ");
}

void TestMoxLogFile::writeHex()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, message);

    MoxLogFile("Hex").writeHex(MOX_LOG_NOTICE, QStringLiteral("rx"), data);
    QCOMPARE(readLog("Hex"), "09:15:02.120[N]: " + message + "\n");
}

void TestMoxLogFile::writeHexLong()
{
    QByteArray data(200, 'z');
    data[127] = 'L';
    data[128] = 'X'; // beyond the dump
    MoxLogFile("Hex").writeHex(MOX_LOG_NOTICE, QStringLiteral("big"), data);

    const QByteArray content = readLog("Hex");
    QVERIFY(content.startsWith("09:15:02.120[N]: [200] big\n\t["));
    QVERIFY(content.endsWith("zL \n\t...\n"));
    QVERIFY(!content.contains('X'));

    const QList<QByteArray> lines = content.split('\n');
    QCOMPARE(lines.size(), 1 + 8 + 2); // header, dump lines, "\t...", after the last line feed
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(lines.at(i).size(), 67 + (i == 8 ? 1 : 0)); // the last one carries the space
}

void TestMoxLogFile::writeBits()
{
    MoxLogFile("Bits").writeBits(MOX_LOG_NOTICE, QStringLiteral("state"),
                                 QByteArray("\x80\x01\xff\x00\xa5", 5));
    const QByteArray expected =
            "09:15:02.120[N]: state\n"
            "\t\t      7654 3210  7654 3210  7654 3210  7654 3210\n"
            "\t\t0000  1000 0000  0000 0001  1111 1111  0000 0000\n"
            "\t\t0001  1010 0101                                 \n"
            "\n";
    QCOMPARE(readLog("Bits"), expected);
}

void TestMoxLogFile::rolloverAtMidnight()
{
    for (int day = 2; day <= 4; ++day)
        QVERIFY(QFile(filePath("Roll", QDate(2024, 3, day))).open(QIODevice::WriteOnly));

    setNow(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 900)));
    MoxLogFile log(QStringLiteral("Roll"));
    log.write(MOX_LOG_NOTICE, QStringLiteral("before"));
    setNow(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 100)));
    log.write(MOX_LOG_NOTICE, QStringLiteral("after"));

    QCOMPARE(readLog("Roll", QDate(2024, 3, 5)), QByteArray("23:59:59.900[N]: before\n"));
    QCOMPARE(readLog("Roll", QDate(2024, 3, 6)), QByteArray("00:00:00.100[N]: after\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList({ "Roll-2024-03-03.log", "Roll-2024-03-04.log", "Roll-2024-03-05.log",
                           "Roll-2024-03-06.log" }));
}

void TestMoxLogFile::oldFilesRemoved_data()
{
    QTest::addColumn<bool>("todayExists");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("new day") << false
                             << QStringList({ "Brevantor-2024-02-27.log", "Brevantor-2024-02-28.log" });
    QTest::newRow("today's file exists") << true << QStringList();
}

void TestMoxLogFile::oldFilesRemoved()
{
    QFETCH(bool, todayExists);
    QFETCH(QStringList, removed);

    QStringList files = { "Brevantor-2024-03-01.log", "Brevantor-2024-02-28.log",
                          "Brevantor-2024-02-29.log", "Brevantor-2024-02-27.log",
                          "Brevantor-2024-03-02.log", "Other-2023-01-01.log",
                          "Brevantor-net-2023-01-01.log" };
    if (todayExists)
        files << "Brevantor-2024-03-05.log";
    for (const QString &file : qAsConst(files))
        QVERIFY(QFile(m_dir->path() + '/' + file).open(QIODevice::WriteOnly));

    MoxLogFile log;

    QStringList expected = files;
    for (const QString &file : qAsConst(removed))
        expected.removeOne(file);
    expected << "Brevantor-2024-03-05.log";
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name), expected);
}

void TestMoxLogFile::openFailures_data()
{
    QTest::addColumn<bool>("blockDirectory");
    QTest::addColumn<QString>("failure");

    QTest::newRow("directory cannot be made") << true << "Cannot mkpath: ";
    QTest::newRow("file cannot be opened") << false << "Cannot open file: ";
}

void TestMoxLogFile::openFailures()
{
    QFETCH(bool, blockDirectory);
    QFETCH(QString, failure);

    QString path;
    if (blockDirectory) {
        // A plain file where a parent directory should be.
        QVERIFY(QFile(m_dir->path() + "/plain").open(QIODevice::WriteOnly));
        setLogDir(m_dir->path() + "/plain/logs");
        path = m_dir->path() + "/plain/logs";
    } else {
        path = filePath("Fail");
        QVERIFY(QDir().mkpath(path)); // a directory in place of the file
    }

    setLogLevelMask(0); // failure lines do not depend on the mask
    LogCollector window;
    MoxLogFile log(QStringLiteral("Fail"));
    log.write(MOX_LOG_NOTICE, QStringLiteral("window only"));

    QCOMPARE(window.lines, QStringList({ "09:15:02.120[W]: Fail: " + failure + path,
                                         "09:15:02.120[N]: Fail: window only" }));
    QVERIFY(!QFileInfo(filePath("Fail")).isFile());
}

// A log tells who did what: the folders it makes and its files are its
// owner's alone, also a file of the day that an older version left open.
void TestMoxLogFile::logIsPrivate()
{
    UmaskScope mask(022);
    const QString var = m_dir->path() + "/var";
    setLogDir(var + "/log/Brevantor");
    {
        MoxLogFile log(QStringLiteral("Fresh"));
        log.write(MOX_LOG_NOTICE, QStringLiteral("start"));
    }
    for (const QString &folder : { var, var + "/log", var + "/log/Brevantor" })
        QCOMPARE(fileModeOf(folder), 0700);
    const QString fresh = var + "/log/Brevantor/Fresh-2024-03-05.log";
    QCOMPARE(fileModeOf(fresh), 0600);

    const QString old = var + "/log/Brevantor/Old-2024-03-05.log";
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier\n");
    }
    QVERIFY(setFileMode(old, 0644));
    {
        MoxLogFile log(QStringLiteral("Old"));
        log.write(MOX_LOG_NOTICE, QStringLiteral("again"));
    }
    QCOMPARE(fileModeOf(old), 0600);
    QFile file(old);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier\n09:15:02.120[N]: again\n"));
}

void TestMoxLogFile::receiverThatLogsDoesNotDeadlock()
{
    QVERIFY(QFile(m_dir->path() + "/plain").open(QIODevice::WriteOnly));
    setLogDir(m_dir->path() + "/plain/logs");

    LoggingReceiver receiver;
    LogCollector window;
    MoxLogFile log(QStringLiteral("Fail")); // its failure line reaches the receiver

    QVERIFY(receiver.calls > 0);
    QVERIFY(window.lines.contains("09:15:02.120[N]: Receiver: seen"));
}

void TestMoxLogFile::messageHandler_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray();
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray();
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("09:15:02.120[W]: m\x01\n");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("09:15:02.120[C]: m\x01\n");
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("09:15:02.120[F]: m\x01\n");
}

void TestMoxLogFile::messageHandler()
{
    QFETCH(int, type);
    QFETCH(QByteArray, written);

    moxLogMessageHandler(QtMsgType(type), QMessageLogContext(), QStringLiteral("m\x01"));
    QCOMPARE(readLog("Brevantor"), written);

    setLogLevelMask(31);
    moxLogMessageHandler(QtMsgType(type), QMessageLogContext(), QStringLiteral("again"));
    QVERIFY(readLog("Brevantor").endsWith("again\n"));
}

int main(int argc, char *argv[])
{
    // A deadlock should fail the run quickly, not at the test-wide timeout.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "60000");
    QCoreApplication app(argc, argv);
    TestMoxLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_moxlogfile.moc"
