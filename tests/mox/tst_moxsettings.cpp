/*
 * Exercises the settings store and the window fitting against real Qt widgets and a real file on
 * disk. Values, models, widget geometry and header states go in through one handle and come back
 * through the same or another one, and some tests write a stored value directly to imitate a state
 * saved elsewhere. The handles share one store, so cleanup() empties it after each test and data
 * row. The header and geometry tests check that a saved state is applied, adjusted or refused
 * depending on the titles, the layout and the screen.
 */
#include <QtTest>
#include <QBitArray>
#include <QHeaderView>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "MoxApplication.h"
#include "MoxSettings.h"
#include "MoxValueModels.h"
#include "MoxWindowFit.h"

#include "FileModes.h"

namespace {

// Counts change events and remembers the source of the latest one, so a test can tell both whether
// a model changed and who changed it.
class ChangeCounter : public MoxHandler
{
public:
    int changes = 0;
    const void* source = nullptr;
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        ++changes;
        source = e->source;
    }
};

// QDataStream writes big-endian by default, so 26 becomes the bytes 00 00 00 1a. The fields follow
// one another without a count, which leaves the reader to derive the number of widths from the
// length.
QByteArray headerBlob(const QVector<qint32>& fields)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    for (qint32 f : fields)
        out << f;
    return blob;
}

// Where a saved width lies against a title of two lines.
enum class SavedWidth { BelowWiderLine, WiderLine, BetweenWiderLineAndOneLine, OneLine };

} // namespace

// QtTest passes column values through QVariant, which needs the type registered. The macro has to
// stand outside the namespace that holds the enum.
Q_DECLARE_METATYPE(SavedWidth)

class TestMoxSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The organisation and application names given here decide where
    // the user store lies, as handlesShareOneStore() checks, so this must come before the first
    // settings handle.
    void initTestCase()
    {
        m_app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"),
                                       QStringLiteral("Ulmar"), "UTF8", 6717));
    }

    void cleanup()
    {
        // The store is a file that outlives the handles. Without clearing it, keys such as
        // "V/headerState" would leak into the next row, and tests that rely on an absent key would
        // depend on the order of execution.
        MoxUserSettings s;
        s.settings()->clear();
    }

    void handlesShareOneStore()
    {
        // Allocated on the heap so that the test decides when each handle ends: the one the copy
        // was made from goes first, and the copy must still reach the store.
        auto* first = new MoxUserSettings;
        auto* second = new MoxUserSettings(*first);
        QVERIFY(first->settings() == second->settings());
        QVERIFY(first->settings() != nullptr);
        first->setValue(QStringLiteral("k"), 1);
        delete first;
        QVERIFY(second->settings() != nullptr);
        QCOMPARE(second->value(QStringLiteral("k")).toInt(), 1);
        delete second;
        // The last handle wrote the store to disk, under organisation/application.
        QSettings plain(QStringLiteral("Ulmar"), QStringLiteral("Brevantor"));
        // Read through a separate QSettings object after both handles are gone, so the value is
        // known to have reached the store under these two names and not just the handle's memory.
        QCOMPARE(plain.value(QStringLiteral("k")).toInt(), 1);
        MoxUserSettings third;
        QCOMPARE(third.value(QStringLiteral("k")).toInt(), 1);
    }

    void modelsUnderTheirPath()
    {
        MoxRootModel root;
        MoxModel* comm = new MoxModel(&root, QStringLiteral("commClientModel"));
        MoxTModelPtr<MoxHostAddressPortModel> host(comm, QStringLiteral("hostAddressPort"),
                                                   MoxHostAddressPort(QStringLiteral("srv"), 4243));
        ChangeCounter c;
        // Attached before the first read, so that an event sent for an absent key would be counted
        // as well.
        c.attach(host);
        {
            MoxUserSettings s;
            s >> host;  // absent key: unchanged, no event
            QCOMPARE(c.changes, 0);
            s << host;
            QCOMPARE(s.value(QStringLiteral("commClientModel/hostAddressPort")).toString(), QStringLiteral("srv:4243"));
            s.setValue(QStringLiteral("commClientModel/hostAddressPort"), QStringLiteral("other:1"));
            s >> host;
            QCOMPARE(host->toString(), QStringLiteral("other:1"));
            QCOMPARE(c.changes, 1);
            // The source is an untyped pointer, so the comparison has to be made with the address
            // of the MoxSettings base part. Casting the derived object straight to void could give
            // another address if the base does not lie at its start.
            QCOMPARE(c.source, static_cast<const void*>(static_cast<MoxSettings*>(&s)));
            // A null model pointer counts as success in both directions, so callers need no check
            // of their own.
            QVERIFY(s.writeModel(MoxModelPtr()));
            QVERIFY(s.readModel(MoxModelPtr()));
        }
    }

    void readInt()
    {
        MoxUserSettings s;
        int v = 7;
        // An absent key is a success that leaves the variable alone, which lets a caller preset
        // its default: 7 stays 7.
        QVERIFY(s.read(QStringLiteral("absent"), v));
        QCOMPARE(v, 7);
        s.setValue(QStringLiteral("text"), QStringLiteral("abc"));
        // A value that is present but not a number is a failure, and unlike the absent key it
        // overwrites the variable, here from 7 to 0.
        QVERIFY(!s.read(QStringLiteral("text"), v));
        QCOMPARE(v, 0);
        s.setValue(QStringLiteral("num"), QStringLiteral("42"));
        QVERIFY(s.read(QStringLiteral("num"), v));
        QCOMPARE(v, 42);
        QString str = QStringLiteral("keep");
        QVERIFY(s.read(QStringLiteral("absent"), str));
        QCOMPARE(str, QStringLiteral("keep"));
    }

    void geometry()
    {
        QWidget w;
        w.setGeometry(10, 20, 300, 200);
        MoxUserSettings s;
        w.setObjectName(QString());
        // The key is built from the object name. A widget without one has no place in the store,
        // so saving it must write nothing.
        s.saveWidgetGeometry(&w);
        QVERIFY(s.settings()->allKeys().isEmpty());

        w.setObjectName(QStringLiteral("Probe"));
        // Nothing is stored under "Probe" yet. Without a default the widget keeps its present
        // geometry; with one, as in the next call, it takes the default.
        s.restoreWidgetGeometry(&w);
        QCOMPARE(w.geometry(), QRect(10, 20, 300, 200));
        s.restoreWidgetGeometry(&w, QRect(5, 6, 150, 100));
        QCOMPARE(w.geometry(), QRect(5, 6, 150, 100));

        w.setGeometry(30, 40, 320, 240);
        s.saveWidgetGeometry(&w);
        QCOMPARE(s.value(QStringLiteral("Probe/WidgetGeometry")).toRect(), QRect(30, 40, 320, 240));
        w.setGeometry(0, 0, 100, 100);
        s.restoreWidgetGeometry(&w);
        QCOMPARE(w.geometry(), QRect(30, 40, 320, 240));

        QWidget unnamed;
        unnamed.setGeometry(1, 2, 110, 120);
        // The default rectangle is ignored too when the widget has no name, so a nameless widget
        // keeps its geometry whatever is passed.
        s.restoreWidgetGeometry(&unnamed, QRect(5, 6, 150, 100));
        QCOMPARE(unnamed.geometry(), QRect(1, 2, 110, 120));
    }

    void mainWindowState()
    {
        QMainWindow w;
        w.setObjectName(QStringLiteral("Main"));
        MoxUserSettings s;
        s.saveWidgetState(&w);
        // QMainWindow accepts a saved state only with the version number it was saved under, so
        // the stored bytes are compared with those for version 0.
        QCOMPARE(s.value(QStringLiteral("Main/WidgetState")).toByteArray(), w.saveState(0));
        s.restoreWidgetState(&w);
    }

    void headerBlobBytes()
    {
        QStandardItemModel model(1, 3);
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(20);
        header->resizeSection(0, 50);
        header->resizeSection(1, 60);
        header->resizeSection(2, 70);
        header->setSortIndicator(2, Qt::DescendingOrder);
        MoxUserSettings s;
        s.saveHeaderState(QStringLiteral("View/headerState"), header);
        // Pins the stored layout byte by byte: the leading 26, the sort order (1 is descending),
        // the sort section 2, then the widths 50, 60 and 70 as 32, 3c and 46. The restore tests
        // build their input in the same order.
        QCOMPARE(s.value(QStringLiteral("View/headerState")).toByteArray(),
                 QByteArray::fromHex("0000001a" "00000001" "00000002" "00000032" "0000003c" "00000046"));
    }

    void headerRestore_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QVector<int>>("sizes");
        QTest::addColumn<int>("sortSection");
        // Five sections, minimum size 20, current size 40 each.
        QTest::newRow("three stored, two get the minimum")
            << headerBlob({26, 1, 1, 50, 60, 70}) << QVector<int>{50, 60, 70, 20, 20} << 1;
        // Each width is brought into the range from the header's minimum to 1024: 3000 becomes
        // 1024 and 0 becomes 20, while 30 passes unchanged.
        QTest::newRow("clamped above and below")
            << headerBlob({26, 0, 0, 3000, 0, 30, 30, 30}) << QVector<int>{1024, 20, 30, 30, 30} << 0;
        // Seven widths are stored for five sections; the two of 99 have no section to go to and
        // must not spoil the rest.
        QTest::newRow("extra sizes ignored")
            << headerBlob({26, 0, 4, 30, 30, 30, 30, 30, 99, 99}) << QVector<int>{30, 30, 30, 30, 30} << 4;
        // Differs from the first row in its leading number, 28 in place of 26. That alone makes
        // the whole state be ignored, so both the widths and the sort section stay as they were.
        QTest::newRow("table view blob ignored")
            << headerBlob({28, 1, 1, 50, 60, 70}) << QVector<int>{40, 40, 40, 40, 40} << -1;
        QTest::newRow("empty ignored") << QByteArray() << QVector<int>{40, 40, 40, 40, 40} << -1;
    }

    void headerRestore()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QVector<int>, sizes);
        QFETCH(int, sortSection);
        QStandardItemModel model(1, 5);
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(20);
        // Starting with no sort section makes a refused state visible: -1 remains, whereas an
        // applied one gives 0 or more in these rows.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        for (int i = 0; i < 5; ++i)
            header->resizeSection(i, 40);
        MoxUserSettings s;
        s.setValue(QStringLiteral("V/headerState"), blob);
        s.restoreHeaderState(QStringLiteral("V/headerState"), header);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(header->sectionSize(i), sizes.at(i));
        QCOMPARE(header->sortIndicatorSection(), sortSection);
    }

    void headerCuttingTitlesIsNotApplied_data()
    {
        QTest::addColumn<QVector<qint32>>("stored");
        QTest::addColumn<bool>("applied");
        QTest::newRow("every title shown") << QVector<qint32>{400, 150} << true;
        // These are the very widths the view has now. 100 is too narrow for the first title, but
        // restoring it cuts nothing that was not cut already, so the state is accepted.
        QTest::newRow("narrower than the title, not than now") << QVector<qint32>{100, 90} << true;
        // The first width would be an improvement, 200 against 100, yet the 24 for the second
        // column refuses the state as a whole.
        QTest::newRow("a collapsed column") << QVector<qint32>{200, 24} << false;
        QTest::newRow("every column collapsed") << QVector<qint32>{24, 24} << false;
        // The second column has no stored width and would get the minimum of 20, which cuts its
        // title just as a stored 20 would.
        QTest::newRow("missing widths take the minimum") << QVector<qint32>{400} << false;
    }

    // A state saved from a collapsed view would cut the titles: the view
    // keeps its own widths and sort column.
    void headerCuttingTitlesIsNotApplied()
    {
        QFETCH(QVector<qint32>, stored);
        QFETCH(bool, applied);
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("Наименование организации"), QStringLiteral("Телефон")});
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(20);
        header->setSortIndicator(0, Qt::AscendingOrder);
        // Narrower than the first title, as a program's default may be.
        header->resizeSection(0, 100);
        header->resizeSection(1, 90);
        MoxUserSettings s;
        s.setValue(QStringLiteral("V/headerState"), headerBlob(QVector<qint32>{26, 1, 1} + stored));
        s.restoreHeaderState(QStringLiteral("V/headerState"), header);
        // All or nothing: when the state is refused, both widths and the sort section keep their
        // earlier values, including a width that would have been acceptable by itself.
        QCOMPARE(header->sectionSize(0), applied ? stored.at(0) : 100);
        QCOMPARE(header->sectionSize(1), applied ? stored.at(1) : 90);
        QCOMPARE(header->sortIndicatorSection(), applied ? 1 : 0);
    }

    // A title of two lines, as a column fitted to what it shows may have,
    // is as wide as its wider line: a saved width between that line and the
    // whole title on one line shows the title whole and is restored.
    void multiLineTitleNeedsItsWidestLine_data()
    {
        // The pixel widths depend on the font, so the rows carry only a symbolic position and the
        // test turns it into a number once it has the header's metrics.
        QTest::addColumn<SavedWidth>("saved");
        QTest::addColumn<bool>("applied");
        QTest::newRow("narrower than the wider line") << SavedWidth::BelowWiderLine << false;
        QTest::newRow("as wide as the wider line") << SavedWidth::WiderLine << true;
        QTest::newRow("between the wider line and the title on one line")
            << SavedWidth::BetweenWiderLineAndOneLine << true;
        QTest::newRow("as wide as the title on one line") << SavedWidth::OneLine << true;
    }

    void multiLineTitleNeedsItsWidestLine()
    {
        QFETCH(SavedWidth, saved);
        QFETCH(bool, applied);
        const QString title = QStringLiteral("Тип\nзаявки");
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({title, QStringLiteral("Телефон")});
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(10);
        const QFontMetrics metrics(header->font());
        const int widest = qMax(metrics.horizontalAdvance(QStringLiteral("Тип")),
                                metrics.horizontalAdvance(QStringLiteral("заявки")));
        // horizontalAdvance() does not break lines, so this measures both words side by side,
        // which is the width a naive check would demand.
        const int oneLine = metrics.horizontalAdvance(title);
        // Guards the middle case. With a gap of at least 3 pixels the halfway value lies strictly
        // between the two, for example 40 and 43 give 41; with a smaller gap the rows would no
        // longer be distinct.
        QVERIFY2(widest + 2 < oneLine, qPrintable(QStringLiteral("%1 and %2 px").arg(widest).arg(oneLine)));
        int width = oneLine;
        switch (saved) {
        case SavedWidth::BelowWiderLine:
            width = widest - 1;
            break;
        case SavedWidth::WiderLine:
            width = widest;
            break;
        case SavedWidth::BetweenWiderLineAndOneLine:
            width = (widest + oneLine) / 2;
            break;
        case SavedWidth::OneLine:
            break;
        }
        // The present width shows the title on one line.
        header->resizeSection(0, oneLine + 20);
        header->resizeSection(1, 90);
        MoxUserSettings s;
        s.setValue(QStringLiteral("V/headerState"), headerBlob({26, 1, 1, width, 90}));
        s.restoreHeaderState(QStringLiteral("V/headerState"), header);
        QCOMPARE(header->sectionSize(0), applied ? width : oneLine + 20);
    }

    // Widths that would cut a title are refused only for the sections that
    // will show: a hidden one shows no title, whatever its width.
    void widthsCutTitlesOfShownSections_data()
    {
        QTest::addColumn<QVector<int>>("widths");
        QTest::addColumn<QBitArray>("hidden");
        QTest::addColumn<bool>("cuts");
        // A new QBitArray has its bits clear, meaning shown; a set bit marks that section as
        // hidden.
        QBitArray firstHidden(2);
        firstHidden.setBit(0);
        QBitArray secondHidden(2);
        secondHidden.setBit(1);
        QTest::newRow("hidden section narrower than its title") << QVector<int>{20, 300} << firstHidden << false;
        QTest::newRow("the same section shown") << QVector<int>{20, 300} << QBitArray(2) << true;
        QTest::newRow("another section hidden") << QVector<int>{20, 300} << secondHidden << true;
        // An empty array is not the same as one of two clear bits, but must lead to the same
        // answer, so callers that hide nothing can pass the default.
        QTest::newRow("no hidden list: every section shows") << QVector<int>{20, 300} << QBitArray() << true;
        QTest::newRow("every shown title whole") << QVector<int>{300, 20} << secondHidden << false;
    }

    void widthsCutTitlesOfShownSections()
    {
        QFETCH(QVector<int>, widths);
        QFETCH(QBitArray, hidden);
        QFETCH(bool, cuts);
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("Наименование организации"), QStringLiteral("Телефон и адрес")});
        QTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        header->setMinimumSectionSize(10);
        // Both sections start wide, so that a width of 20 is narrower than the present one as well
        // as than the title, while 300 is neither.
        header->resizeSection(0, 300);
        header->resizeSection(1, 300);
        QCOMPARE(MoxWindowFit::widthsCutTitles(header, widths, hidden), cuts);
    }

    // Where a window may go: the wanted rectangle grown to what its layout
    // needs, then moved and shrunk into the screen's free area.
    void fitRect_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("fits as it is") << QRect(100, 100, 600, 400) << QSize(300, 200) << screen
                                       << QRect(100, 100, 600, 400);
        // The layout raises the width from 1024 to 1248. From x 128 that would end at 1376, past
        // the screen's 1280, so the window moves left to 1280 - 1248 = 32. The height already
        // suffices, and 102 + 819 = 921 fits, so y stays.
        QTest::newRow("grown to the layout, moved back on screen")
            << QRect(128, 102, 1024, 819) << QSize(1248, 600) << screen << QRect(32, 102, 1248, 819);
        QTest::newRow("larger than the screen") << QRect(0, 0, 2718, 1136) << QSize(400, 300)
                                                << QRect(0, 0, 1400, 900) << QRect(0, 0, 1400, 900);
        // The width grows to 1600 for the layout and is then cut to the 1400 available, which
        // forces x to 0. The vertical side is handled separately and keeps y 10 and height 300.
        QTest::newRow("layout larger than the screen: the screen wins")
            << QRect(10, 10, 300, 300) << QSize(1600, 300) << QRect(0, 0, 1400, 900) << QRect(0, 10, 1400, 300);
        QTest::newRow("too small for its layout") << QRect(300, 200, 240, 100) << QSize(520, 380) << screen
                                                  << QRect(300, 200, 520, 380);
        // An invalid QSize asks for no minimum. Position is pulled back until the far edges touch:
        // 1280 - 400 = 880 and 1024 - 300 = 724.
        QTest::newRow("off the screen to the lower right")
            << QRect(3000, 2000, 400, 300) << QSize() << screen << QRect(880, 724, 400, 300);
        // The free area need not start at zero: the left edge is held at this screen's own 1280,
        // not at 0.
        QTest::newRow("off to the upper left of a second screen")
            << QRect(-500, -500, 400, 300) << QSize() << QRect(1280, 0, 1920, 1040) << QRect(1280, 0, 400, 300);
        QTest::newRow("task bar at the top") << QRect(100, 0, 400, 300) << QSize() << QRect(0, 40, 1280, 984)
                                             << QRect(100, 40, 400, 300);
        QTest::newRow("empty saved rectangle takes the minimum")
            << QRect() << QSize(320, 240) << screen << QRect(0, 0, 320, 240);
        // With an empty free area there is nothing to move into, so only the size is adjusted: the
        // width grows from 100 to 200, and the height of 100 already exceeds 50.
        QTest::newRow("no screen: only the minimum") << QRect(5, 6, 100, 100) << QSize(200, 50) << QRect()
                                                     << QRect(5, 6, 200, 100);
    }

    void fitRect()
    {
        QFETCH(QRect, wanted);
        QFETCH(QSize, minimum);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(MoxWindowFit::fitRect(wanted, minimum, available), fitted);
    }

    // A saved geometry from a larger screen or for a smaller layout is
    // fitted to this screen and to the window's layout.
    void restoredGeometryIsFitted_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::newRow("larger than the screen") << QRect(128, 0, 2718, 1136);
        QTest::newRow("too narrow for the layout") << QRect(100, 100, 40, 30);
        QTest::newRow("off the screen") << QRect(5000, 3000, 300, 200);
    }

    void restoredGeometryIsFitted()
    {
        QFETCH(QRect, saved);
        QWidget window;
        window.setObjectName(QStringLiteral("Fitted"));
        auto* layout = new QVBoxLayout(&window);
        auto* wide = new QWidget(&window);
        wide->setMinimumSize(250, 120);
        layout->addWidget(wide);
        MoxUserSettings s;
        // Written under the key that saveWidgetGeometry() uses for a widget of this name, which
        // imitates a geometry saved on another screen.
        s.setValue(QStringLiteral("Fitted/WidgetGeometry"), saved);
        s.restoreWidgetGeometry(&window);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(window.geometry()));
        // The window's minimum is that of the inner widget plus the layout's margins, and the
        // margins depend on the style, so only the lower bound is compared.
        QVERIFY(window.width() >= 250 && window.height() >= 120);

        // A geometry set before, without a saved one, is fitted the same way.
        s.settings()->clear();
        QWidget set;
        set.setObjectName(QStringLiteral("Set"));
        auto* setLayout = new QVBoxLayout(&set);
        auto* inner = new QWidget(&set);
        inner->setMinimumSize(250, 120);
        setLayout->addWidget(inner);
        set.setGeometry(saved);
        s.restoreWidgetGeometry(&set);
        QVERIFY(screen.contains(set.geometry()));
        QVERIFY(set.width() >= 250 && set.height() >= 120);
    }

    void systemSettingsUseConfPath()
    {
        QTemporaryDir dir;
        // The variable has to be set before the handle is made. The inner block then ends the
        // handle, so the file can be looked for after the store has been written out.
        MoxApplication::setVariable("CONF_PATH", dir.path());
        {
            MoxSystemSettings s;
            s.setValue(QStringLiteral("a"), 1);
        }
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/Brevantor.conf")));
    }

    // The store keeps the last login and the server's address: private
    // from its first write, closed again when an older version left it
    // open, and still private after QSettings has rewritten it.
    void userStoreIsPrivate()
    {
        // Under this mask, newly made folders and files would normally end up as 0755 and 0644, so
        // private modes must come from the store itself.
        UmaskScope mask(022);
        QString file;
        {
            MoxUserSettings s;
            file = s.settings()->fileName();
        }
        const QString folder = QFileInfo(file).absolutePath();
        // Also protects the next step: QCOMPARE leaves the test on a mismatch, so the recursive
        // removal runs only on the expected folder below XDG_CONFIG_HOME. That variable must
        // therefore be set for the run.
        QCOMPARE(folder, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Ulmar"));
        QVERIFY(QDir(folder).removeRecursively());

        {
            MoxUserSettings s;
            s.setValue(QStringLiteral("k"), 1);
        }
        QCOMPARE(fileModeOf(folder), 0700);
        QCOMPARE(fileModeOf(file), 0600);

        // Opens folder and file again, as a store from before the private modes would be found.
        QVERIFY(setFileMode(folder, 0755));
        QVERIFY(setFileMode(file, 0644));
        {
            MoxUserSettings s;
            // Checked before anything is written: making the handle is enough to tighten an
            // existing store, so a session that only reads is covered too.
            QCOMPARE(fileModeOf(folder), 0700);
            QCOMPARE(fileModeOf(file), 0600);
            s.setValue(QStringLiteral("k2"), 2);
        }
        QCOMPARE(fileModeOf(file), 0600);
        // A separate QSettings reads the file by its path, showing that the tightening and the
        // rewrite kept the file readable and its content intact.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("k2")).toInt(), 2);
    }

private:
    QScopedPointer<MoxApplication> m_app;
};

QTEST_MAIN(TestMoxSettings)
#include "tst_moxsettings.moc"
