/*
 * Drives a table view and its column chooser dialog through saving and restoring the header
 * layout, hiding columns, the header menu, copying, key handling and variant comparison. Tests
 * take their cells from GridModel, most header tests start from Fixture, and blob() builds saved
 * layouts byte by byte so that restoring is checked apart from saving. Two states are watched
 * throughout: what the header shows, and the view's own record of hidden columns and their widths.
 * Functions ending in _data supply the rows that the test of the same name fetches one at a time.
 */
#include <QtTest>
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>

#include "CfgViewTableDialog.h"
#include "HeaderColumnMenu.h"
#include "TableView.h"

namespace {
// Qt reports a Cyrillic letter key as the code point of its capital.
constexpr int KeyCyrillicEs = 0x0421;   // С

// Cells read "r<row>c<column>" unless set otherwise; headers "H<column>".
class GridModel : public QAbstractTableModel
{
public:
    GridModel(int rows, int columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_rows(rows), m_columns(columns)
    {
    }

    // A valid parent has no children, as Qt expects of a flat table; without this check each cell
    // would appear to have a grid of its own.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Answering only DisplayRole keeps the generated text out of other roles such as font,
        // alignment or check state.
        if (role != Qt::DisplayRole)
            return QVariant();
        const auto cell = m_texts.constFind(qMakePair(index.row(), index.column()));
        if (cell != m_texts.constEnd())
            return *cell;
        return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return QStringLiteral("H%1").arg(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // No dataChanged is emitted, so set texts before a view is attached, as copyCellFormat does.
    void setText(int row, int column, const QString& text) { m_texts.insert(qMakePair(row, column), text); }

private:
    int m_rows;
    int m_columns;
    // Holds only the overridden cells, keyed by (row, column); a cell not found here falls back to
    // its generated text.
    QMap<QPair<int, int>, QString> m_texts;
};

// One column's saved state, stored at its logical index; visual is the position at which that
// column is shown.
struct Entry
{
    bool hidden;
    qint32 width;
    qint32 visual;
};

// Layout: four qint32 (tag, count, order, sort column), then 9 bytes per entry: a one-byte bool
// and two qint32. The count is written as given and not taken from entries, so a test can make
// them disagree. An order of 1 equals Qt::DescendingOrder.
QByteArray blob(qint32 tag, qint32 count, qint32 order, qint32 sortColumn, const QVector<Entry>& entries)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << tag << count << order << sortColumn;
    for (const Entry& e : entries)
        out << e.hidden << e.width << e.visual;
    return bytes;
}

// Visible columns of equal width in their natural order, so a test needs to change only the entry
// it is about.
QVector<Entry> plainEntries(int count, qint32 width = 80)
{
    QVector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({false, width, i});
    return entries;
}

// Copies what can be read from the header, so two moments can be compared with ==. A hidden
// section reports size 0, so the width it will return to is not part of the comparison, and
// neither is the view's own record.
struct HeaderSnapshot
{
    int sortColumn;
    Qt::SortOrder order;
    QVector<int> sizes;
    QVector<int> visual;
    QVector<bool> hidden;

    explicit HeaderSnapshot(const QHeaderView* h)
        : sortColumn(h->sortIndicatorSection()), order(h->sortIndicatorOrder())
    {
        for (int i = 0; i < h->count(); ++i) {
            sizes.append(h->sectionSize(i));
            visual.append(h->visualIndex(i));
            hidden.append(h->isSectionHidden(i));
        }
    }
    bool operator==(const HeaderSnapshot& o) const
    {
        return sortColumn == o.sortColumn && order == o.order && sizes == o.sizes && visual == o.visual
               && hidden == o.hidden;
    }
};

// A view over a 4 x 6 grid with distinct column widths.
struct Fixture
{
    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    GridModel model{4, 6};
    TableView view{nullptr, QStringLiteral("TestTableView")};

    Fixture()
    {
        view.setModel(&model);
        // Gives widths 60, 70, 80, 90, 100 and 110. As no two are equal, a width found on the
        // wrong column shows up; later tests rely on column 2 being 80 and column 4 being 100.
        for (int i = 0; i < 6; ++i)
            view.horizontalHeader()->resizeSection(i, 60 + 10 * i);
        // A known sort state that differs from the one in the refused blobs, so applying such a
        // blob even in part would be noticed.
        view.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    }
    QHeaderView* header() { return view.horizontalHeader(); }
};

// Opens the view's header menu and hands it to act while it runs; false when
// no menu opened.
template<class View, class Act>
bool withHeaderMenu(View& view, Act act)
{
    bool opened = false;
    // The timer is started before the request because the menu blocks in its own event loop, and
    // only an event already queued can reach it there. If no menu opens, the request returns at
    // once, the timer is destroyed unfired and the result stays false.
    QTimer timer;   // dies with this frame, so act never outlives it
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        // A popup of another kind is closed below but does not count as opened. A failing QVERIFY
        // or QCOMPARE inside act returns from act alone, so the popup is still closed.
        if (auto* menu = qobject_cast<HeaderColumnMenu*>(popup)) {
            opened = true;
            act(menu);
        }
        // Closing the popup ends its event loop; otherwise the request below would not return and
        // the test would hang.
        if (popup)
            popup->close();
    });
    timer.start(0);
    view.headerViewCustomContextMenuRequested(QPoint(5, 5));
    return opened;
}

// Finds the action by the logical column stored in its property, since its place in the menu
// shifts when fixed hidden columns are left out. Callers use the result unchecked, so ask only for
// columns the menu lists.
QAction* columnAction(HeaderColumnMenu* menu, int column)
{
    for (QAction* a : menu->columnActions()) {
        if (a->property("columnIndex").toInt() == column)
            return a;
    }
    return nullptr;
}

// Goes by logical index, so moved sections do not change the order of the result.
QVector<int> visibleColumns(const QHeaderView* header)
{
    QVector<int> columns;
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i))
            columns.append(i);
    }
    return columns;
}

} // namespace

Q_DECLARE_METATYPE(QVector<int>)

class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    // Each blob must be turned down as a whole: a different tag, fewer columns than the header's
    // six, no bytes at all, or a stream that ends right after a valid tag.
    void restoreRefusesBlob_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("tag of the settings header blob")
            << blob(26, 6, 1, 3, plainEntries(6, 200));
        QTest::newRow("fewer saved columns") << blob(28, 5, 1, 3, plainEntries(5, 200));
        QTest::newRow("empty") << QByteArray();
        // left(4) keeps just the first qint32, so the tag reads correctly and the count is the
        // first value missing.
        QTest::newRow("tag only") << blob(28, 0, 0, 0, {}).left(4);
    }

    void restoreRefusesBlob()
    {
        QFETCH(QByteArray, bytes);
        Fixture f;
        // Gives the record something to lose: a restore that cleared it before checking the blob
        // would fail the last line of this test.
        f.view.setColumnHidden(2, true);
        const HeaderSnapshot before(f.header());
        f.view.restoreHeaderState(bytes);
        QVERIFY(HeaderSnapshot(f.header()) == before);
        // Checked separately because the snapshot reads only the header, not the view's record.
        QVERIFY(f.view.isColumnRecordedHidden(2));
    }

    // A shown width ends up between the header's minimum section size and 1024. The two hidden
    // rows check that the same limit holds when the column is shown later.
    void restoreClampsWidths_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("shown");   // -1: the header's minimum section size

        QTest::newRow("zero") << 0 << false << -1;
        QTest::newRow("negative") << -5 << false << -1;
        QTest::newRow("too wide") << 2000 << false << 1024;
        QTest::newRow("ordinary") << 150 << false << 150;
        QTest::newRow("hidden, too wide") << 2000 << true << 1024;
        QTest::newRow("hidden, ordinary") << 150 << true << 150;
    }

    // For a hidden column the limit applies on showing, not on restoring: a saved 2000 is
    // remembered as 2000, and setColumnHidden(3, false) then gives a section of 1024.
    void restoreClampsWidths()
    {
        QFETCH(int, saved);
        QFETCH(bool, hidden);
        QFETCH(int, shown);
        Fixture f;
        QVector<Entry> entries = plainEntries(6);
        entries[3] = {hidden, saved, 3};
        f.view.restoreHeaderState(blob(28, 6, 0, 0, entries));

        QCOMPARE(f.header()->isSectionHidden(3), hidden);
        if (hidden) {
            // The raw saved width is what the record keeps.
            QCOMPARE(f.view.rememberedColumnWidth(3), saved);
            f.view.setColumnHidden(3, false);
        }
        QCOMPARE(f.header()->sectionSize(3), shown < 0 ? f.header()->minimumSectionSize() : shown);
    }

    // Element i is the visual position of logical column i, not the column found at position i.
    // For "rotated", {2, 0, 1, 5, 3, 4} puts column 0 third, and the header reads 1, 2, 0, 4, 5, 3
    // from left to right.
    void restoreRebuildsVisualOrder_data()
    {
        QTest::addColumn<QVector<int>>("visual");
        QTest::newRow("identity") << QVector<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("reversed") << QVector<int>{5, 4, 3, 2, 1, 0};
        QTest::newRow("rotated") << QVector<int>{2, 0, 1, 5, 3, 4};
        QTest::newRow("pairs swapped") << QVector<int>{1, 0, 3, 2, 5, 4};
        QTest::newRow("last first") << QVector<int>{1, 2, 3, 4, 5, 0};
    }

    void restoreRebuildsVisualOrder()
    {
        QFETCH(QVector<int>, visual);
        Fixture f;
        // Start from a moved header: the blob must win whatever the start.
        f.header()->moveSection(0, 4);
        QVector<Entry> entries;
        // Column 4 is hidden in each row, since a hidden section still takes up a visual position
        // and must be moved like the others.
        for (int i = 0; i < 6; ++i)
            entries.append({i == 4, 90, visual.at(i)});
        f.view.restoreHeaderState(blob(28, 6, 0, 0, entries));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(f.header()->visualIndex(i), visual.at(i));
        QVERIFY(f.header()->isSectionHidden(4));
    }

    // More saved columns than the header has is accepted, unlike fewer: the first six entries
    // apply and the seventh is dropped.
    void restoreIgnoresExtraSavedColumns()
    {
        Fixture f;
        QVector<Entry> entries = plainEntries(7, 111);
        // The surplus entry differs from the rest in each field, and its visual position 6 does
        // not exist in a six-column header, so any use of it would disturb the result.
        entries[6] = {true, 5, 6};
        f.view.restoreHeaderState(blob(28, 7, 1, 2, entries));
        QCOMPARE(f.header()->sortIndicatorSection(), 2);
        QCOMPARE(f.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(f.header()->sectionSize(i), 111);
            QVERIFY(!f.header()->isSectionHidden(i));
        }
    }

    // A fixed hidden column stays hidden even when the blob calls it visible, and the record
    // agrees with the header. The saved width 123 is still remembered.
    void restoreKeepsFixedHiddenColumn()
    {
        Fixture f;
        f.view.setFixedHiddenColumns({1});
        QVector<Entry> entries = plainEntries(6);
        entries[1] = {false, 123, 1};
        f.view.restoreHeaderState(blob(28, 6, 0, 0, entries));
        QVERIFY(f.header()->isSectionHidden(1));
        QVERIFY(f.view.isColumnRecordedHidden(1));
        QCOMPARE(f.view.rememberedColumnWidth(1), 123);
    }

    // The counterpart of the fixed column: an ordinary hidden column follows the blob, and its
    // entry in the record is cleared along with the header's hidden state.
    void restoreShowsColumnTheBlobSaysVisible()
    {
        Fixture f;
        f.view.setColumnHidden(2, true);
        f.view.restoreHeaderState(blob(28, 6, 0, 0, plainEntries(6, 77)));
        QVERIFY(!f.header()->isSectionHidden(2));
        QVERIFY(!f.view.isColumnRecordedHidden(2));
        QCOMPARE(f.header()->sectionSize(2), 77);
    }

    void saveWritesTheLayout()
    {
        Fixture f;
        f.view.setColumnHidden(2, true);            // 80 wide when hidden
        // Column 5 moves to the front and the others shift right by one, so visual and logical
        // positions differ in all columns.
        f.header()->moveSection(5, 0);
        f.header()->setSortIndicator(4, Qt::DescendingOrder);
        // Hidden behind the view's back: the record still calls it visible.
        f.view.QTableView::setColumnHidden(3, true);

        const QByteArray bytes = f.view.saveHeaderState();
        // 16 bytes for the four leading numbers and 9 for each of six columns, 70 in total.
        QCOMPARE(bytes.size(), 16 + 9 * 6);
        QDataStream in(bytes);
        qint32 tag, count, order, sortColumn;
        in >> tag >> count >> order >> sortColumn;
        QCOMPARE(tag, 28);
        QCOMPARE(count, 6);
        QCOMPARE(order, 1);
        QCOMPARE(sortColumn, 4);
        for (int i = 0; i < 6; ++i) {
            bool hidden;
            qint32 width, visual;
            in >> hidden >> width >> visual;
            QCOMPARE(hidden, i == 2);
            QCOMPARE(visual, f.header()->visualIndex(i));
            // Expected widths are 60, 70, 80, 0, 100 and 110. Column 2 takes its width from the
            // record; column 3 counts as visible, so its width comes from the header, which
            // reports 0 for a hidden section.
            const int expectedWidth = i == 2 ? 80 : (i == 3 ? 0 : 60 + 10 * i);
            QCOMPARE(width, expectedWidth);
        }
        // Pins the byte order: QDataStream writes big-endian by default, so 28 becomes 00 00 00
        // 1c. The explicit length is needed because the literal begins with zero bytes.
        QCOMPARE(bytes.left(4), QByteArray("\0\0\0\x1c", 4));
    }

    // The inner block destroys the first view before the second is made, so only the bytes carry
    // the layout over. The new view has default widths, which means the 150 can come from nowhere
    // but the blob.
    void roundTripIntoNewView()
    {
        QByteArray bytes;
        {
            Fixture f;
            f.header()->resizeSection(1, 150);
            f.view.setColumnHidden(1, true);
            f.header()->moveSection(3, 0);
            f.header()->setSortIndicator(2, Qt::DescendingOrder);
            bytes = f.view.saveHeaderState();
        }
        GridModel model(2, 6);
        TableView view;
        view.setModel(&model);
        view.restoreHeaderState(bytes);
        QHeaderView* header = view.horizontalHeader();
        QVERIFY(header->isSectionHidden(1));
        QCOMPARE(view.rememberedColumnWidth(1), 150);
        QCOMPARE(header->logicalIndex(0), 3);
        QCOMPARE(header->sortIndicatorSection(), 2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        view.setColumnHidden(1, false);
        QCOMPARE(header->sectionSize(1), 150);
    }

    // The record is written at the moment of hiding. Resizing the visible column to 40 leaves the
    // remembered 100 alone until the next hide replaces it.
    void hidingRemembersWidth()
    {
        Fixture f;
        f.view.setColumnHidden(4, true);
        QCOMPARE(f.view.rememberedColumnWidth(4), 100);
        f.view.setColumnHidden(4, false);
        QCOMPARE(f.header()->sectionSize(4), 100);
        QCOMPARE(f.view.rememberedColumnWidth(4), 100);   // kept until the next hide
        f.header()->resizeSection(4, 40);
        f.view.setColumnHidden(4, true);
        QCOMPARE(f.view.rememberedColumnWidth(4), 40);
    }

    // A fixed hidden column is left out of the menu altogether, while one hidden by the user is
    // listed unchecked so that it can be brought back. Here column 5 is missing and column 1 is
    // unchecked.
    void headerMenuListsUserColumns()
    {
        Fixture f;
        f.view.setFixedHiddenColumns({5});
        f.view.setColumnHidden(1, true);
        const bool opened = withHeaderMenu(f.view, [](HeaderColumnMenu* menu) {
            QCOMPARE(menu->showAllAction()->text(), QStringLiteral("Отобразить всё"));
            QCOMPARE(menu->hideAllAction()->text(), QStringLiteral("Скрыть всё"));
            QStringList texts;
            QList<bool> checked;
            for (QAction* a : menu->columnActions()) {
                texts << a->text();
                checked << a->isChecked();
                QVERIFY(a->isEnabled());
            }
            QCOMPARE(texts, (QStringList{"H0", "H1", "H2", "H3", "H4"}));
            QCOMPARE(checked, (QList<bool>{true, false, true, true, true}));
            QCOMPARE(menu->columnActions().at(3)->property("columnIndex").toInt(), 3);
        });
        QVERIFY(opened);
    }

    // With column 0 fixed and 1, 2, 3 and 5 hidden, only column 4 is visible. Its entry is
    // disabled so the user cannot hide the last column and be left without a header to click;
    // hidden columns keep enabled entries.
    void headerMenuDisablesLastVisibleColumn()
    {
        Fixture f;
        f.view.setFixedHiddenColumns({0});
        for (int i = 1; i < 6; ++i) {
            if (i != 4)
                f.view.setColumnHidden(i, true);
        }
        QVERIFY(withHeaderMenu(f.view, [](HeaderColumnMenu* menu) {
            QVERIFY(!columnAction(menu, 4)->isEnabled());
            QVERIFY(columnAction(menu, 2)->isEnabled());
        }));
    }

    void headerMenuActions_data()
    {
        QTest::addColumn<QVector<int>>("hiddenBefore");
        QTest::addColumn<int>("fixedHidden");   // -1: none
        QTest::addColumn<QString>("entry");     // "show all", "hide all" or a column number
        QTest::addColumn<QVector<int>>("visibleAfter");

        // "Hide all" leaves the first column that is visible at that moment: with 1, 4 and 5
        // hidden that is column 0, and with 0 and 1 hidden, as in the next row, it is column 2.
        QTest::newRow("hide all keeps the first visible") << QVector<int>{1, 4, 5} << -1 << "hide all"
                                                          << QVector<int>{0};
        QTest::newRow("hide all, first column hidden") << QVector<int>{0, 1} << -1 << "hide all"
                                                       << QVector<int>{2};
        QTest::newRow("show all but the fixed column") << QVector<int>{1, 2} << 3 << "show all"
                                                       << QVector<int>{0, 1, 2, 4, 5};
        QTest::newRow("uncheck a column") << QVector<int>{} << -1 << "2" << QVector<int>{0, 1, 3, 4, 5};
        QTest::newRow("check a column") << QVector<int>{2, 3} << -1 << "3" << QVector<int>{0, 1, 3, 4, 5};
    }

    // Triggers the entries on a real open menu, then checks both the header and the record,
    // because a column hidden through the base class alone would change only the header.
    void headerMenuActions()
    {
        QFETCH(QVector<int>, hiddenBefore);
        QFETCH(int, fixedHidden);
        QFETCH(QString, entry);
        QFETCH(QVector<int>, visibleAfter);

        Fixture f;
        if (fixedHidden >= 0)
            f.view.setFixedHiddenColumns({fixedHidden});
        for (int column : hiddenBefore)
            f.view.setColumnHidden(column, true);
        QVERIFY(withHeaderMenu(f.view, [&](HeaderColumnMenu* menu) {
            if (entry == QLatin1String("show all"))
                menu->showAllAction()->trigger();
            else if (entry == QLatin1String("hide all"))
                menu->hideAllAction()->trigger();
            else
                columnAction(menu, entry.toInt())->trigger();
        }));
        QCOMPARE(visibleColumns(f.header()), visibleAfter);
        // Every column hidden through the menu went into the record.
        for (int column = 0; column < 6; ++column)
            QCOMPARE(f.view.isColumnRecordedHidden(column), !visibleAfter.contains(column));
    }

    // "Hide all" must pass over columns already hidden. Hiding column 2 again would replace its
    // remembered 80 with whatever the header then reports; column 3 was visible, so its current 90
    // is recorded.
    void headerMenuHideAllRemembersWidths()
    {
        Fixture f;
        f.view.setColumnHidden(2, true);   // 80 wide
        f.header()->resizeSection(2, 33);  // the header keeps this for later
        QVERIFY(withHeaderMenu(f.view, [](HeaderColumnMenu* menu) { menu->hideAllAction()->trigger(); }));
        QCOMPARE(f.view.rememberedColumnWidth(2), 80);
        QCOMPARE(f.view.rememberedColumnWidth(3), 90);
    }

    // Two cases without a menu: QStandardItemModel, which derives from QAbstractItemModel and not
    // from QAbstractTableModel, and a table model with no columns.
    void noHeaderMenuForOtherModels()
    {
        QStandardItemModel model(3, 3);
        TableView view;
        view.setModel(&model);
        QVERIFY(!withHeaderMenu(view, [](HeaderColumnMenu*) {}));

        GridModel empty(3, 0);
        view.setModel(&empty);
        QVERIFY(!withHeaderMenu(view, [](HeaderColumnMenu*) {}));
    }

    // Moving section 2 to position 1 gives the visual order 0, 2, 1, 3. Cells are selected out of
    // order on purpose, yet row 1 comes out as c2, c1, c3 and row 2 follows. Unselected cells
    // leave no gap: r2c1 starts its line without a leading tab, and no newline follows the last
    // row.
    void copyOrdersByRowThenVisualColumn()
    {
        GridModel model(4, 4);
        TableView view;
        view.setModel(&model);
        view.horizontalHeader()->moveSection(2, 1);
        auto* selection = view.selectionModel();
        selection->select(model.index(2, 1), QItemSelectionModel::Select);
        selection->select(model.index(1, 2), QItemSelectionModel::Select);
        selection->select(model.index(1, 1), QItemSelectionModel::Select);
        selection->select(model.index(1, 3), QItemSelectionModel::Select);
        QCOMPARE(view.selectionText(), QStringLiteral("r1c2\tr1c1\tr1c3\nr2c1"));
    }

    // Row 1 and column 1 lie inside the selected range, so they have to be filtered out when the
    // text is built.
    void copySkipsHiddenRowsAndColumns()
    {
        GridModel model(3, 3);
        TableView view;
        view.setModel(&model);
        view.setColumnHidden(1, true);
        view.setRowHidden(1, true);
        view.selectAll();
        QCOMPARE(view.selectionText(), QStringLiteral("r0c0\tr0c2\nr2c0\tr2c2"));
    }

    // A carriage return is what triggers quoting: the cell is wrapped in double quotes and its
    // inner double quotes become single ones. Without one, quotes and line feeds are copied
    // unchanged.
    void copyCellFormat_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("copied");

        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("quote without CR") << "say \"hi\"" << "say \"hi\"";
        QTest::newRow("LF only") << "a\nb" << "a\nb";
        QTest::newRow("CR LF and quote") << "a\r\n\"b" << "\"a\r\n'b\"";
        QTest::newRow("lone CR") << "a\rb" << "\"a\rb\"";
        QTest::newRow("empty") << "" << "";
    }

    // The second cell is there to show that the tab is kept even after an empty cell: "" gives
    // "\tr0c1".
    void copyCellFormat()
    {
        QFETCH(QString, cell);
        QFETCH(QString, copied);
        GridModel model(1, 2);
        model.setText(0, 0, cell);
        TableView view;
        view.setModel(&model);
        view.selectAll();
        QCOMPARE(view.selectionText(), copied + QStringLiteral("\tr0c1"));
    }

    // Nothing is selected, so the copied text is empty and still replaces "old"; the copy is not
    // skipped.
    void copyReplacesClipboardEvenWhenEmpty()
    {
        GridModel model(2, 2);
        TableView view;
        view.setModel(&model);
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        view.copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // The rows share a scan code but differ in key and text: with a Russian layout active the key
    // code is not Qt::Key_C, and the shortcut must work all the same. An added Shift does not
    // prevent it either.
    void ctrlCCopiesAndPassesTheKeyOn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<QString>("text");

        QTest::newRow("latin") << int(Qt::Key_C) << int(Qt::ControlModifier) << 54u << "c";
        QTest::newRow("russian layout") << KeyCyrillicEs << int(Qt::ControlModifier) << 54u
                                        << QStringLiteral("с");
        QTest::newRow("ctrl+shift") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << 54u
                                    << "C";
    }

    void ctrlCCopiesAndPassesTheKeyOn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(QString, text);

        GridModel model(2, 2);
        TableView view;
        view.setModel(&model);
        view.selectionModel()->select(model.index(1, 1), QItemSelectionModel::Select);
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));

        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0, text);
        QApplication::sendEvent(&view, &event);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("r1c1"));
        // A new QKeyEvent starts out accepted, so this shows that the view ignored it on purpose,
        // which lets a parent see the key as well.
        QVERIFY(!event.isAccepted());
    }

    // The signal comes before the view acts. A receiver that ignores the event stops both the copy
    // and the standard handling, so the clipboard keeps "old" and Down leaves the current cell in
    // place.
    void keyPressReceiverCanStopTheView()
    {
        GridModel model(3, 2);
        TableView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(0, 0));
        view.selectionModel()->select(model.index(1, 1), QItemSelectionModel::Select);
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        int seen = 0;
        connect(&view, &TableView::keyPress, this, [&](QKeyEvent* e) {
            ++seen;
            e->ignore();
        });

        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, 54, 0x63, 0, QStringLiteral("c"));
        QApplication::sendEvent(&view, &copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));

        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&view, &down);
        QCOMPARE(view.currentIndex(), model.index(0, 0));
        QCOMPARE(seen, 2);
    }

    // The counterpart with no receiver connected: Down goes through to the standard handling and
    // moves from row 0 to row 1.
    void otherKeysReachTheStandardHandling()
    {
        GridModel model(3, 2);
        TableView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(0, 0));
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&view, &down);
        QCOMPARE(view.currentIndex(), model.index(1, 0));
    }

    void compareVariants_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("result");

        QTest::newRow("equal ints") << QVariant(3) << QVariant(3) << 0;
        QTest::newRow("smaller int") << QVariant(-7) << QVariant(2) << -1;
        QTest::newRow("greater int") << QVariant(9) << QVariant(2) << 1;
        QTest::newRow("texts equal ignoring case") << QVariant("abc") << QVariant("ABC") << 0;
        QTest::newRow("cyrillic ignoring case") << QVariant(QStringLiteral("ёж")) << QVariant(QStringLiteral("ЁЖ"))
                                                << 0;
        // Case is ignored only for equality. Texts that differ are ordered by character code, so
        // "a" (0x61) comes after "B" (0x42), although the alphabet would put it first.
        QTest::newRow("lower case after upper case") << QVariant("a") << QVariant("B") << 1;
        QTest::newRow("upper case before lower case") << QVariant("B") << QVariant("a") << -1;
        QTest::newRow("prefix first") << QVariant("ab") << QVariant("abc") << -1;
        // Pairs other than two ints or two texts give 0, even 1.5 against 2.5, so here 0 does not
        // mean that the values are equal.
        QTest::newRow("int and text") << QVariant(3) << QVariant("3") << 0;
        QTest::newRow("doubles") << QVariant(1.5) << QVariant(2.5) << 0;
        QTest::newRow("invalid") << QVariant() << QVariant(1) << 0;
    }

    void compareVariants()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, result);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(::compareVariants(a, b), result);
    }

    void columnChooserTogglesColumns()
    {
        GridModel model(2, 4);
        // Created on the heap so it can be deleted while the dialog is still alive.
        auto* view = new TableView;
        view->setModel(&model);
        view->horizontalHeader()->resizeSection(2, 140);
        view->setColumnHidden(3, true);
        CfgViewTableDialog dialog(nullptr, view, {"A", "B", "C", "D"});

        const QList<QCheckBox*> boxes = dialog.columnCheckBoxes();
        QCOMPARE(boxes.size(), 4);
        QCOMPARE(boxes.at(2)->text(), QStringLiteral("C"));
        QVERIFY(boxes.at(2)->isChecked());
        QVERIFY(!boxes.at(3)->isChecked());

        // The first click hides the column and records 140, the second shows it again at that
        // width, so the chooser goes through the view's own hiding and not only the header's.
        boxes.at(2)->click();
        QVERIFY(view->isColumnHidden(2));
        QCOMPARE(view->rememberedColumnWidth(2), 140);
        boxes.at(2)->click();
        QVERIFY(!view->isColumnHidden(2));
        QCOMPARE(view->horizontalHeader()->sectionSize(2), 140);

        delete view;
        boxes.at(1)->click();   // must not touch the gone view
        QVERIFY(!boxes.at(1)->isEnabled());
    }

    // An empty name list yields no check boxes, but the dialog still has its close button, which
    // is the only push button searched for.
    void columnChooserWithoutColumns()
    {
        GridModel model(1, 1);
        TableView view;
        view.setModel(&model);
        CfgViewTableDialog dialog(nullptr, &view, {});
        QVERIFY(dialog.columnCheckBoxes().isEmpty());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* closeButton = dialog.findChild<QPushButton*>();
        QVERIFY(closeButton);
        QCOMPARE(closeButton->text(), QStringLiteral("Закрыть"));
        closeButton->click();
        QVERIFY(!dialog.isVisible());
    }
};

// QTEST_MAIN creates the QApplication that widgets, menus and the clipboard need. The moc include
// that follows is required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
