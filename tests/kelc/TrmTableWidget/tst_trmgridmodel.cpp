// The monitoring grid's model and page over a model tree filled by hand.
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "ShellRegistry.h"
#include "TestApplication.h"
#include "WindowOpeners.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmListModel.h"
#include "TrmStateText.h"

#include <QComboBox>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QtTest>

#include <memory>

namespace {

// Checks what the monitoring grid shows for a known set of terminals. init() builds a fresh model
// tree with small dictionaries before a test, and terminal() makes rows whose ids point into them.
// setTerminals() swaps the table's rows and then announces the change; the grid model answers with
// a reset, and shownIds() or shownTiles() read the result back through data(), as a view would.
// Live values such as state and temperature bypass the table and are set through liveModel(). The
// page tests also go through the user settings and the window registries, which outlive a page, so
// they are cleared between tests.
TrmTableRow terminal(int id, int wdha, bool blocked = false)
{
    TrmTableRow row;
    row.id = id;
    row.wdha = wdha;
    row.blocked = blocked;
    // These four ids match the dictionary entries that init() appends, so a row from here resolves
    // in the organisation, model, city and term columns. A test that wants an unresolved column
    // overwrites the id afterwards.
    row.orgId = 2;
    row.trmTypeId = 3;
    row.cityId = 7;
    row.liabilityId = 4;
    row.srnum = QStringLiteral("SN%1").arg(id);
    // The zeros are a fixed prefix, not padding to a width: id 11 gives "0011" and id 1 gives
    // "001".
    row.pcnum = QStringLiteral("00%1").arg(id);
    row.cityAddr = QStringLiteral("ул. Ленина, д. %1").arg(id);
    return row;
}

// Reads column 0 through data() rather than the model's own entries, so the order and content
// compared are those a view would get.
QList<int> shownIds(const TrmGridViewModel& model)
{
    QList<int> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids.append(model.index(r, 0).data().toInt());
    return ids;
}

} // namespace

// The tests share one application object, but the model tree is rebuilt around each of them by
// init() and cleanup(), so rows, live states and settings from one test do not reach the next.
class TestTrmGridModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the application object exists before init() builds a
    // model tree.
    void initTestCase()
    {
        m_app.reset(newTestApplication());
    }

    void init()
    {
        // Replacing the whole tree also discards the live terminal models that liveModel() created
        // in it.
        m_root.reset(new RootModel);
        // The grid model and page are constructed without a root argument, so this global is set
        // before a test creates one. It does not own the tree; m_root does.
        rootModelPtr = m_root.get();
        StaticTableModel* tables = m_root->dataModel->staticTableModel.typed();
        OrgTableRow org;
        org.id = 2;
        org.name = QStringLiteral("АО «Северный торговый банк»");
        tables->orgTableModel->table()->append(org);
        TrmTypeTableRow type;
        type.id = 3;
        type.name = QStringLiteral("NCR SelfServ 22");
        tables->trmTypeTableModel->table()->append(type);
        RegionTableRow region;
        region.id = 1;
        region.name = QStringLiteral("Омская область");
        tables->regionTableModel->table()->append(region);
        CityTableRow city;
        city.id = 7;
        city.region = 1;
        city.name = QStringLiteral("Омск");
        tables->cityTableModel->table()->append(city);
        city.id = 8;
        // No region has id 99, so a terminal in this city has a city name but no region. columns()
        // and expectedTiles() rely on that.
        city.region = 99;
        city.name = QStringLiteral("Тара");
        tables->cityTableModel->table()->append(city);
        LiabilityTypeTableRow termType;
        termType.id = 1;
        termType.name = QStringLiteral("A");
        tables->liabilityTypeTableModel->table()->append(termType);
        LiabilityTableRow term;
        term.id = 4;
        term.typeId = 1;
        term.weekDays = 5;
        // One number holds both ends of the service day: 918 is shown as "9-18". With type name A,
        // 5 days, 120 and 24, the term column reads "A:5:9-18:120:24".
        term.serviceHours = 918;
        term.reactionMinutes = 120;
        term.completionHours = 24;
        tables->liabilityTableModel->table()->append(term);
    }

    void cleanup()
    {
        WindowOpeners::clear();
        // The global pointer is reset before the tree is destroyed, so it does not dangle while
        // the tree is taken apart or before the next init().
        rootModelPtr = nullptr;
        m_root.reset();
        // Saved combo positions and tile sizes would otherwise be picked up by the next page, and
        // newPageDefaults() expects none.
        MoxUserSettings().settings()->clear();
    }

    void columns()
    {
        setTerminals({terminal(11, 5), terminal(12, 6)});
        // The second row is edited in place with no announcement. That is enough here because the
        // model is built afterwards and reads the table as it then stands.
        TrmTableRow* second = trmTable()->row(1);
        second->orgId = 77;
        second->trmTypeId = 78;
        second->cityId = 8;
        second->liabilityId = 79;
        TrmGridViewModel model;
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 13);
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
        // Valid columns are 0 to 12 and valid rows 0 to 1, so these two checks sit one step past
        // each end.
        QVERIFY(!model.index(0, 13).isValid());
        QVERIFY(!model.index(2, 0).isValid());

        // Ten values for columns 0 to 9 in column order, the ones that come from the table row and
        // its dictionaries. The live columns 10 to 12 are checked separately.
        const QVariantList expected = {11, QStringLiteral("АО «Северный торговый банк»"),
                                       QStringLiteral("A:5:9-18:120:24"), QStringLiteral("NCR SelfServ 22"),
                                       QStringLiteral("SN11"), QStringLiteral("0011"),
                                       QStringLiteral("Омская область"), QStringLiteral("Омск"),
                                       QStringLiteral("ул. Ленина, д. 11"), 5};
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(model.index(0, c).data(), expected.at(c));
        // Dictionary ids that lead nowhere leave their columns without value.
        QVERIFY(!model.index(1, 1).data().isValid());
        // The term column differs from the other dictionary columns: an unknown term gives an
        // empty string, which is still a valid value, while an unknown organisation or model gives
        // an invalid QVariant.
        QCOMPARE(model.index(1, 2).data(), QVariant(QString()));
        QVERIFY(!model.index(1, 3).data().isValid());
        // City 8 is found but its region 99 is not, so the region is without value while the city
        // name next to it is shown.
        QVERIFY(!model.index(1, 6).data().isValid());
        QCOMPARE(model.index(1, 7).data(), QVariant(QStringLiteral("Тара")));

        // The live state: text and colour from the terminal's live model.
        TrmState state;
        state.setValue(0x55555554ULL);
        // The state is set after the model was built and without announcing the table, so data()
        // has to deliver the current live value. The expected text and colour come from the shared
        // helpers, which makes this a check of the wiring, not of the wording.
        liveModel(11)->trmState->setValue(state, nullptr);
        QCOMPARE(model.index(0, 10).data(), QVariant(trmStateText(state)));
        QCOMPARE(model.index(0, 10).data(Qt::BackgroundRole), QVariant(QColor::fromRgba(trmStateColor(state))));
        // The colour belongs to the state column; its neighbour, column 9, must have no
        // background.
        QVERIFY(!model.index(0, 9).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(0, 10).data(Qt::ToolTipRole).isValid());
    }

    // The rows sit on both edges of the displayable range: -99 and 119 are shown, -100 and 120
    // give no value. Zero is an ordinary reading. Shown temperatures are strings, not numbers.
    void temperatures_data()
    {
        QTest::addColumn<int>("temperature");
        QTest::addColumn<QVariant>("shown");
        QTest::newRow("-100") << -100 << QVariant();
        QTest::newRow("-99") << -99 << QVariant(QStringLiteral("-99"));
        QTest::newRow("0") << 0 << QVariant(QStringLiteral("0"));
        QTest::newRow("119") << 119 << QVariant(QStringLiteral("119"));
        QTest::newRow("120") << 120 << QVariant();
    }

    void temperatures()
    {
        QFETCH(int, temperature);
        QFETCH(QVariant, shown);
        setTerminals({terminal(11, 5)});
        TrmGridViewModel model;
        liveModel(11)->temperature->setValue(temperature, nullptr);
        QCOMPARE(model.index(0, 12).data(), shown);
    }

    // A connect time counts as real only when it lies more than 10000 seconds after the epoch, so
    // 10000 is hidden and 10001 is shown.
    void lastConnect_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("shown");
        QTest::newRow("never") << qint64(0) << false;
        QTest::newRow("10000 s") << qint64(10000) << false;
        QTest::newRow("10001 s") << qint64(10001) << true;
        QTest::newRow("2015") << qint64(1428998000) << true;
    }

    void lastConnect()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, shown);
        setTerminals({terminal(11, 5)});
        TrmGridViewModel model;
        // Zero seconds becomes an invalid QDateTime, not the epoch itself, to cover a terminal
        // that has no connect time.
        const QDateTime time = seconds ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
        liveModel(11)->lastConnect->setValue(time, nullptr);
        const QVariant value = model.index(0, 11).data();
        QCOMPARE(value.isValid(), shown);
        // The expected text is formatted from the same QDateTime, so the check does not depend on
        // the machine's time zone.
        if (shown)
            QCOMPARE(value.toString(), time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }

    // A negative filter lets both kinds through, 0 keeps terminals that are not blocked, and a
    // positive number keeps the blocked ones, so 7 gives the same list as 1.
    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("all") << -1 << QList<int>{1, 2, 5};
        QTest::newRow("in service") << 0 << QList<int>{1, 5};
        QTest::newRow("out of service") << 1 << QList<int>{2};
        QTest::newRow("any positive") << 7 << QList<int>{2};
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QList<int>, ids);
        // Terminals 3 and 4 have a wdha of 0 and -1. They appear in none of the expected lists,
        // not even under -1, because a tile needs a positive wdha whatever the filter.
        setTerminals({terminal(1, 5), terminal(2, 6, true), terminal(3, 0), terminal(4, -1, true), terminal(5, 1)});
        TrmGridViewModel model;
        QCOMPARE(model.statusFilter(), 0);
        QCOMPARE(shownIds(model), (QList<int>{1, 5}));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setStatusFilter(filter);
        // One reset is expected even in the row that sets 0, the value the model already has.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(shownIds(model), ids);
    }

    void rebuildInPlace()
    {
        setTerminals({terminal(1, 5), terminal(2, 6), terminal(3, 7), terminal(4, 8)});
        TrmGridViewModel model;
        // The entry's address is kept to prove later that a rebuild reuses the storage instead of
        // allocating new entries.
        const TrmGridViewModel::ShownTerminal* first = model.shownTerminal(0);
        QVERIFY(first);
        // Four terminals occupy positions 0 to 3; a position past the end yields a null pointer.
        QVERIFY(!model.shownTerminal(4));

        // Terminal 2 leaves, 9 comes last: the entries are overwritten where
        // they are, the surplus goes from the end, the order is the table's.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        setTerminals({terminal(1, 5), terminal(3, 7), terminal(4, 8)});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(shownIds(model), (QList<int>{1, 3, 4}));
        QCOMPARE(model.shownTerminal(0), first);
        // Entries lie next to each other in memory, so the second one is found at first + 1 after
        // the rebuild too.
        QCOMPARE(model.shownTerminal(1), first + 1);
        QCOMPARE(model.shownTerminal(1)->id, 3);
        // tableRow is the position in the table, which moved up when terminal 2 left: terminal 3
        // was at 2 and is now at 1.
        QCOMPARE(model.shownTerminal(1)->tableRow, 1);
        QVERIFY(!model.shownTerminal(3));

        setTerminals({terminal(1, 5), terminal(3, 7), terminal(4, 8), terminal(9, 9)});
        QCOMPARE(shownIds(model), (QList<int>{1, 3, 4, 9}));
        // Back to four entries, the number the model started with, so the last one is expected in
        // the old storage.
        QCOMPARE(model.shownTerminal(3), first + 3);
        // Five entries exceed the earlier size, so the storage may move and first may no longer be
        // valid. From here the ids alone are compared.
        setTerminals({terminal(1, 5), terminal(3, 7), terminal(4, 8), terminal(9, 9), terminal(10, 9)});
        QCOMPARE(shownIds(model), (QList<int>{1, 3, 4, 9, 10}));
    }

    // Every column of every tile after a sequence of table changes, against
    // what the rows of the table say at that moment: terminals in and out of
    // service, with and without a unit, one removed and one added between
    // rebuilds, a rename in place, and the status filter changed over them.
    void tilesAfterRebuilds_data()
    {
        QTest::addColumn<int>("filter");
        QTest::newRow("all") << -1;
        QTest::newRow("in service") << 0;
        QTest::newRow("out of service") << 1;
    }

    void tilesAfterRebuilds()
    {
        QFETCH(int, filter);
        // The model is built over an empty table, so its first rows arrive through an
        // announcement, not through construction.
        TrmGridViewModel model;
        model.setStatusFilter(filter);
        QList<TrmTableRow> rows = {terminal(1, 5),         terminal(2, 6, true), terminal(3, 0),
                                   terminal(4, -1, true),  terminal(5, 7),       terminal(6, 8, true),
                                   terminal(7, 9)};
        // Three incomplete tiles for the first comparison: terminal 5 in a city without a known
        // region, terminal 6 with an unknown organisation, terminal 7 with an empty serial number.
        rows[4].cityId = 8;
        rows[5].orgId = 77;
        rows[6].srnum.clear();
        setTerminals(rows);
        QCOMPARE(shownTiles(model), expectedTiles(filter));

        // Terminal 2 leaves, 8 comes in the middle, 5 is renamed, moves to
        // another city and gets an unknown model and term, 7 gets a unit
        // number of 0.
        rows.removeAt(1);
        // After the removal the list is 1, 3, 4, 5, 6, 7, and inserting at 2 makes it 1, 3, 8, 4,
        // 5, 6, 7. Terminal 8 is blocked only when the filter asks for blocked ones, so it is
        // visible in all three runs.
        rows.insert(2, terminal(8, 10, filter > 0));
        QCOMPARE(rows[4].id, 5);
        rows[4].pcnum = QStringLiteral("renamed");
        rows[4].cityAddr = QStringLiteral("пр. Мира, д. 1");
        rows[4].srnum = QStringLiteral("SN-new");
        rows[4].cityId = 7;
        rows[4].trmTypeId = 78;
        rows[4].liabilityId = 79;
        QCOMPARE(rows[6].id, 7);
        rows[6].wdha = 0;
        setTerminals(rows);
        QCOMPARE(shownTiles(model), expectedTiles(filter));
        QCOMPARE(shownIds(model).contains(8), true);
        QCOMPARE(shownIds(model).contains(7), false);

        // Filters switched back and forth over the same table.
        for (int other : {-1, 0, 1, filter}) {
            // The last value in the list is the run's own filter, so the model leaves the loop as
            // the later steps expect it.
            model.setStatusFilter(other);
            QCOMPARE(shownTiles(model), expectedTiles(other));
        }

        // Rows reordered without an announcement: every tile still shows its
        // own terminal's serial number and address.
        const QList<QVariantList> before = shownTiles(model);
        // The comparison is with the earlier snapshot, not expectedTiles(), because that would
        // follow the table's new order. The tiles must keep their old order and still find their
        // own rows, although the remembered table positions no longer match.
        trmTable()->sortByColumn(0, 1);
        QCOMPARE(shownTiles(model), before);

        // Everything gone, then one terminal back.
        setTerminals({});
        QCOMPARE(model.rowCount(), 0);
        // The blocked flag follows the filter so that this single terminal passes it in each run.
        setTerminals({terminal(42, 3, filter > 0)});
        QCOMPARE(shownTiles(model), expectedTiles(filter));
        QCOMPARE(model.rowCount(), 1);
    }

    // A status record asks the views again for the live columns of every
    // tile; the shown rows stay as they are, and no reset drops the
    // persistent indexes the views hold (the pressed tile among them).
    void statusRecordChangesLiveColumnsWithoutRebuild()
    {
        setTerminals({terminal(1, 5), terminal(2, 6)});
        TrmGridViewModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        const QPersistentModelIndex pressed = model.index(1, 0);
        // A probe: the table now differs from what the tile shows. If the old "001" is still there
        // at the end, the model did not rebuild its rows.
        trmTable()->row(0)->pcnum = QStringLiteral("changed silently");
        MoxIntModel* changed = m_root->dataModel->trmIdTrmStateChanged.typed();
        // Setting the value quietly and then emitting gives one notification, and the list model's
        // emission below gives the second. Together they account for the two dataChanged signals.
        changed->setValueQuietly(2);
        changed->emitChanged(nullptr);
        m_root->dataModel->trmListModelPtr->emitChanged(nullptr);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 2);
        for (const QList<QVariant>& change : changes) {
            // The range runs from the first tile's column 10 to the last tile's column 12, so both
            // terminals are refreshed although the record names only terminal 2.
            QCOMPARE(change.at(0).value<QModelIndex>(), model.index(0, 10));
            QCOMPARE(change.at(1).value<QModelIndex>(), model.index(1, 12));
        }
        QVERIFY(pressed.isValid());
        QCOMPARE(model.index(0, 5).data(), QVariant(QStringLiteral("001")));

        // No shown terminal: nothing to ask again.
        model.setStatusFilter(1);
        // Neither terminal is blocked, so this filter empties the model. With no rows there is no
        // valid index range to report, and the count stays at 2.
        QCOMPARE(model.rowCount(), 0);
        changed->emitChanged(nullptr);
        QCOMPARE(changes.count(), 2);
    }

    void newPageDefaults()
    {
        setTerminals({terminal(1, 5), terminal(2, 6, true)});
        TrmGridWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("TrmGridWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Мониторинг"));
        // The combo's position and the filter value differ by one: items 0, 1 and 2 carry -1, 0
        // and 1. The default position 1 therefore means filter 0.
        QCOMPARE(page.statusCombo()->currentIndex(), 1);
        QCOMPARE(page.statusCombo()->count(), 3);
        QCOMPARE(page.statusCombo()->itemData(0).toInt(), -1);
        QCOMPARE(page.statusCombo()->itemData(2).toInt(), 1);
        QCOMPARE(page.model()->statusFilter(), 0);
        QCOMPARE(shownIds(*page.model()), QList<int>{1});
        QCOMPARE(page.view()->cellSize(), QSize(196, 40));
        QCOMPARE(page.view()->model(), page.model());

        page.statusCombo()->setCurrentIndex(0);
        QCOMPARE(page.model()->statusFilter(), -1);
        QCOMPARE(shownIds(*page.model()), (QList<int>{1, 2}));
    }

    void settingsAreKept()
    {
        setTerminals({terminal(1, 5), terminal(2, 6, true)});
        {
            // The inner scope destroys the first page before the settings are read, so the second
            // page can take its state from them alone.
            TrmGridWidget page;
            // Only a page that was on the screen keeps its widths.
            page.show();
            page.statusCombo()->setCurrentIndex(2);
            page.view()->setCellSize(QSize(205, 42));
            page.splitter()->setSizes({150, 700});
        }
        MoxUserSettings settings;
        // The combo's position is stored, not the filter: 2 is saved here, and the restored page
        // turns it into filter 1.
        QCOMPARE(settings.value(QStringLiteral("TrmGridWidget/_blockedTrmWidget")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("TrmGridWidget/_view/cellSize")).toSize(), QSize(205, 42));
        QVERIFY(!settings.value(QStringLiteral("TrmGridWidget/_splitter")).toByteArray().isEmpty());

        TrmGridWidget page;
        QCOMPARE(page.statusCombo()->currentIndex(), 2);
        QCOMPARE(page.model()->statusFilter(), 1);
        QCOMPARE(shownIds(*page.model()), QList<int>{2});
        QCOMPARE(page.view()->cellSize(), QSize(205, 42));
    }

    // An invalid QVariant stands for a key that is not written. Unusable sizes and an index past
    // the last item fall back to the defaults, 196 x 40 and filter 0, while a size that is merely
    // too tall keeps its width: 300 x 900 becomes 300 x 130.
    void savedValues_data()
    {
        QTest::addColumn<QVariant>("index");
        QTest::addColumn<QVariant>("cellSize");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QSize>("applied");
        QTest::newRow("index 0 applies -1") << QVariant(0) << QVariant() << -1 << QSize(196, 40);
        QTest::newRow("index 1 keeps 0") << QVariant(1) << QVariant(QSize(250, 60)) << 0 << QSize(250, 60);
        QTest::newRow("size 0 x 0 ignored") << QVariant() << QVariant(QSize(0, 0)) << 0 << QSize(196, 40);
        QTest::newRow("negative width ignored") << QVariant() << QVariant(QSize(-5, 40)) << 0 << QSize(196, 40);
        QTest::newRow("tall size bounded") << QVariant() << QVariant(QSize(300, 900)) << 0 << QSize(300, 130);
        QTest::newRow("index beyond the items") << QVariant(9) << QVariant() << 0 << QSize(196, 40);
    }

    void savedValues()
    {
        QFETCH(QVariant, index);
        QFETCH(QVariant, cellSize);
        QFETCH(int, filter);
        QFETCH(QSize, applied);
        // The keys are written before the page is constructed, because the checks follow at once
        // with no reload in between.
        MoxUserSettings settings;
        if (index.isValid())
            settings.setValue(QStringLiteral("TrmGridWidget/_blockedTrmWidget"), index);
        if (cellSize.isValid())
            settings.setValue(QStringLiteral("TrmGridWidget/_view/cellSize"), cellSize);
        setTerminals({terminal(1, 5), terminal(2, 6, true)});
        TrmGridWidget page;
        QCOMPARE(page.model()->statusFilter(), filter);
        QCOMPARE(page.view()->cellSize(), applied);
    }

    void doubleClickOpensTheCard()
    {
        setTerminals({terminal(1, 5), terminal(2, 6)});
        TrmGridWidget page;
        const QModelIndex tile = page.model()->index(1, 0);

        // No card yet: nothing opens.
        page.viewDoubleClicked(tile);

        QList<int> asked;
        QList<Qt::WindowModality> modalities;
        QPointer<QWidget> card;
        // The opener records its arguments and creates a plain window in place of the card. It
        // holds references to this test's locals, so it must not be called after the test;
        // cleanup() removes it.
        WindowOpeners::setOpener(WindowKind::TrmCard, [&](QWidget* parent, int trmId, int, Qt::WindowModality modality,
                                                          const WindowContext&) {
            asked.append(trmId);
            modalities.append(modality);
            card = new QWidget(parent, Qt::Window);
            card->setAttribute(Qt::WA_DeleteOnClose);
            card->setWindowModality(modality);
            card->show();
            return true;
        });
        page.viewDoubleClicked(QModelIndex());
        // The model has two rows, so index(5, 0) is invalid as well, and neither call may reach
        // the opener.
        page.viewDoubleClicked(page.model()->index(5, 0));
        QVERIFY(asked.isEmpty());
        // Column 10 is clicked instead of column 0: the row alone decides, and row 1 is terminal
        // 2.
        page.viewDoubleClicked(page.model()->index(1, 10));
        QCOMPARE(asked, QList<int>{2});
        QCOMPARE(modalities, QList<Qt::WindowModality>{Qt::ApplicationModal});
        QVERIFY(card);
        QCOMPARE(card->parentWidget(), &page);
        card->close();
        // WA_DeleteOnClose deletes the window later from the event loop, so the test waits for the
        // QPointer to become null instead of checking it at once.
        QTRY_VERIFY(!card);
    }

    void pageIsRegistered()
    {
        // The registry is global, so it is emptied first to make sure the factory comes from the
        // call below, and again at the end to leave nothing for other tests.
        ShellRegistry::clear();
        registerTrmGridWindows();
        const ShellRegistry::WidgetFactory factory = ShellRegistry::monitoringFactory();
        QVERIFY(factory);
        std::unique_ptr<QWidget> page(factory(nullptr));
        QVERIFY(qobject_cast<TrmGridWidget*>(page.get()));
        ShellRegistry::clear();
    }

private:
    // Columns 0 to 9 of every shown row, and the state column's text and
    // colour, as a view would read them.
    static QList<QVariantList> shownTiles(const TrmGridViewModel& model)
    {
        QList<QVariantList> tiles;
        for (int r = 0; r < model.rowCount(); ++r) {
            QVariantList tile;
            // Going by columnCount() puts 13 values in a tile, and the state colour makes 14.
            // expectedTiles() has to list its values in the same order and number.
            for (int c = 0; c < model.columnCount(); ++c)
                tile.append(model.index(r, c).data());
            tile.append(model.index(r, TrmGridViewModel::StateColumn).data(Qt::BackgroundRole));
            tiles.append(tile);
        }
        return tiles;
    }

    // The same values worked out from the rows of the table directly.
    QList<QVariantList> expectedTiles(int filter)
    {
        QList<QVariantList> tiles;
        const QMap<int, QString> orgs = {{2, QStringLiteral("АО «Северный торговый банк»")}};
        const QMap<int, QString> cities = {{7, QStringLiteral("Омск")}, {8, QStringLiteral("Тара")}};
        for (const TrmTableRow* row : trmTable()->rows()) {
            // The same rule the model is held to: a positive wdha, then a negative filter accepts
            // the row, and otherwise blocked must equal whether the filter is non-zero.
            if (row->wdha <= 0 || (filter >= 0 && row->blocked != (filter != 0)))
                continue;
            TrmModel* live = liveModel(row->id);
            const QVariant region = row->cityId == 7 ? QVariant(QStringLiteral("Омская область")) : QVariant();
            // The two empty values after the state text are the last connect and the temperature,
            // which the tests using this helper do not set. The term falls back to an empty
            // string, the other dictionary columns to no value.
            tiles.append({row->id, orgs.contains(row->orgId) ? QVariant(orgs.value(row->orgId)) : QVariant(),
                          row->liabilityId == 4 ? QStringLiteral("A:5:9-18:120:24") : QString(),
                          row->trmTypeId == 3 ? QVariant(QStringLiteral("NCR SelfServ 22")) : QVariant(), row->srnum,
                          row->pcnum, region, cities.value(row->cityId), row->cityAddr, row->wdha,
                          trmStateText(live->trmState->value()), QVariant(), QVariant(),
                          QColor::fromRgba(trmStateColor(live->trmState->value()))});
        }
        return tiles;
    }

    TrmTable* trmTable() { return m_root->dataModel->staticTableModel->trmTableModel->table(); }

    // Replaces the replicated terminals and announces it as device 7 does.
    void setTerminals(const QList<TrmTableRow>& rows)
    {
        trmTable()->clear();
        for (const TrmTableRow& row : rows)
            trmTable()->append(row);
        // One announcement after the last append gives the model one reset with the complete list.
        // Without it the model would go on showing the previous terminals.
        m_root->dataModel->staticTableModel->trmTableModel->emitChanged(nullptr);
    }

    // Creates the live model on first use, so a test can set a state for an id directly. The
    // grid's live columns are expected to follow values set through it.
    TrmModel* liveModel(int trmId)
    {
        return m_root->dataModel->trmListModelPtr->findOrCreateTrm(trmId).typed();
    }

    // Declared before m_root so that, with members destroyed in reverse order, the application
    // object outlives the model tree.
    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<RootModel> m_root;
};

QTEST_MAIN(TestTrmGridModel)
#include "tst_trmgridmodel.moc"
