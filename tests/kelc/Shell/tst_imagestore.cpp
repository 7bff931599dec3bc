/*
 * Checks how picture files become entries of two global maps: imageMap, keyed by the lower-case
 * path relative to the loaded folder, and taskStateIconMap, keyed by task state code. The tests
 * write small files into temporary folders, call loadImages() and then read the maps; the last
 * test loads the installed share folder instead. loadImages() fills both maps, so setIconsPath()
 * has to come before it. As the maps and the icons path outlive a test, init() resets them each
 * time.
 */
#include "ImageStore.h"
#include "ShareDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestImageStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keysAreLowerCaseRelativeNames();
    void brokenAndMissing();
    void taskStateIcons_data();
    void taskStateIcons();
    void shippedPictures();

private:
    static void writePng(const QString& path, const QColor& colour, int size = 4);
};

void TestImageStore::init()
{
    imageMap.clear();
    taskStateIconMap.clear();
    // A folder that does not exist leaves the state icons null until a test names a real one.
    setIconsPath(QStringLiteral("/nonexistent"));
}

// Creates the parent folder first, so callers can name nested files. A failed QVERIFY returns from
// this helper alone: the test is marked failed, but the caller goes on.
void TestImageStore::writePng(const QString& path, const QColor& colour, int size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

void TestImageStore::keysAreLowerCaseRelativeNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The key is the whole name in lower case with nothing stripped: Top.PNG.png gives
    // top.png.png.
    writePng(dir.filePath(QStringLiteral("Top.PNG.png")), Qt::red);
    writePng(dir.filePath(QStringLiteral("TrmState/WD-Online.png")), Qt::green, 8);
    // Two folders down is left out, since loading goes one folder deep.
    writePng(dir.filePath(QStringLiteral("trmstate/deeper/too-deep.png")), Qt::blue);
    // writePng() stores PNG data here too, so it is the name that keeps this file out.
    writePng(dir.filePath(QStringLiteral("Top.jpg")), Qt::red);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("empty")));

    loadImages(dir.path());

    QCOMPARE(imageMap.keys(), (QStringList{"top.png.png", "trmstate/wd-online.png"}));
    QCOMPARE(imageMap.value(QStringLiteral("trmstate/wd-online.png")).size(), QSize(8, 8));
    QCOMPARE(imageMap.value(QStringLiteral("top.png.png")).pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(imageMap.value(QStringLiteral("absent.png")).isNull());

    // Loading again replaces a picture under its key.
    writePng(dir.filePath(QStringLiteral("Top.PNG.png")), Qt::yellow);
    loadImages(dir.path());
    QCOMPARE(imageMap.size(), 2);
    QCOMPARE(imageMap.value(QStringLiteral("top.png.png")).pixelColor(0, 0), QColor(Qt::yellow));
}

void TestImageStore::brokenAndMissing()
{
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n but not really");
    broken.close();

    loadImages(dir.path());
    // The key exists but its picture is null, so contains() does not tell whether a file decoded.
    QVERIFY(imageMap.contains(QStringLiteral("broken.png")));
    QVERIFY(imageMap.value(QStringLiteral("broken.png")).isNull());

    // No folder: no pictures, but the state icons are filled in any case.
    imageMap.clear();
    loadImages(dir.filePath(QStringLiteral("missing")));
    QVERIFY(imageMap.isEmpty());
    // Eleven matches the rows of taskStateIcons_data() that name a file.
    QCOMPARE(taskStateIconMap.size(), 11);
    QVERIFY(taskStateIconMap.value(0).isNull());
}

void TestImageStore::taskStateIcons_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << 0 << "task.png";
    QTest::newRow("open group") << -1 << "task_opened.png";
    QTest::newRow("in work group") << -3 << "task_opened.png";
    QTest::newRow("new") << 100 << "task_new.png";
    QTest::newRow("assigned") << 200 << "task_assigned.png";
    QTest::newRow("accepted") << 300 << "task_accepted.png";
    QTest::newRow("done") << 600 << "task_success.png";
    QTest::newRow("checked") << 700 << "task_success.png";
    QTest::newRow("paused") << 750 << "task.png";
    QTest::newRow("closed") << 800 << "task_closed.png";
    QTest::newRow("rejected") << 900 << "task_reject.png";
    QTest::newRow("unknown") << 500 << QString();
    QTest::newRow("in work has none") << 401 << QString();
}

void TestImageStore::taskStateIcons()
{
    QFETCH(int, code);
    QFETCH(QString, file);

    // Every icon file a different colour, so the picture tells which it is.
    QTemporaryDir icons;
    const QStringList files{"task.png",         "task_opened.png",  "task_new.png",    "task_assigned.png",
                            "task_accepted.png", "task_success.png", "task_closed.png", "task_reject.png"};
    // Hues run from 0 to 280 in steps of 40, below 360, so no two files share a colour.
    for (int i = 0; i < files.size(); ++i)
        writePng(icons.filePath(files.at(i)), QColor::fromHsv(i * 40, 255, 255), 16);
    setIconsPath(icons.path());
    loadImages(icons.filePath(QStringLiteral("no-images")));

    const QIcon icon = taskStateIcon(code);
    QCOMPARE(icon.cacheKey(), taskStateIconMap.value(code).cacheKey());
    if (file.isEmpty()) {
        // Checked after the lookup above, so it also shows that asking for an unknown code adds no
        // entry.
        QVERIFY(!taskStateIconMap.contains(code));
        QVERIFY(icon.isNull());
        return;
    }
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8),
             QImage(icons.filePath(file)).pixelColor(8, 8));
}

void TestImageStore::shippedPictures()
{
    // The pictures installed with the program decode and use the keys the
    // terminal views ask for.
    const QString share = shareDir();
    loadImages(share + QStringLiteral("/images"));
    for (const char* key : {"trmstate/wd-online.png", "trmstate/wd-offline.png", "trmstate/trm-online.png",
                            "trmstate/cr-fatal.png", "trmstate/srd-open.png"}) {
        QVERIFY2(!imageMap.value(QLatin1String(key)).isNull(), key);
    }
    setIconsPath(share + QStringLiteral("/icons"));
    // The first load filled the icon map from the folder set in init(). Icons are read while
    // loading, so the new path needs a second load.
    loadImages(share + QStringLiteral("/images"));
    for (int code : taskStateIconMap.keys())
        QVERIFY2(!taskStateIconMap.value(code).isNull(), QByteArray::number(code));
}

QTEST_MAIN(TestImageStore)
#include "tst_imagestore.moc"
