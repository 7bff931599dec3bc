/*
 * Checks how moves of items travel as text from a dragging view to a dropping one, and how tree
 * views copy their cells and keep their columns. Pairs of items are encoded to bytes, decoded
 * again and handed to a drop tree, which reports them by signal together with the index under the
 * mouse. The column tests feed header bytes, built by hand or saved by another view, into a view
 * and read its header back. The drag distance and the application names are process-wide, so they
 * are set once before the first test. The tree widget test passes its header from one object to
 * the next through the user settings.
 */
#include <QtTest>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QStandardItemModel>

#include "DropTableView.h"
#include "DropTreeView.h"
#include "HeaderColumnMenu.h"
#include "MoveItems.h"
#include "MoxSettings.h"
#include "TreeView.h"
#include "TreeWidget.h"

namespace {

MOVE_ITEM item(const QString& type, qint32 id)
{
    MOVE_ITEM i;
    i.type = type;
    i.id = id;
    return i;
}

// The second item leads in the encoded text: move("user", 12, "team", 3) is written as
// "team:3:user:12". Swapping the arguments here reverses every expected move.
MoveItemPair move(const QString& firstType, qint32 firstId, const QString& secondType, qint32 secondId)
{
    return MoveItemPair(item(firstType, firstId), item(secondType, secondId));
}

// The caller owns the result; the tests hold it in a QScopedPointer. The bytes must sit under
// "move_items": the same text stored as plain text counts as other data and yields no moves.
QMimeData* moveItemsData(const QByteArray& text)
{
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("move_items"), text);
    return mime;
}

// Exposes the drop handling with a chosen drag source: a synthetic drop
// event has none, the drag manager of a real drag supplies it.
class TestDropTreeView : public DropTreeView
{
public:
    using DropTreeView::DropTreeView;
    using DropTreeView::dragEnterEvent;
    using DropTreeView::dragMoveEvent;
    using DropTreeView::dropMoves;
};

// Synthetic drag events go to the handlers directly: sent through the
// application they would leave the drag manager pointing at a dead view.
class TestDropTableView : public DropTableView
{
public:
    using DropTableView::DropTableView;
    using DropTableView::dragEnterEvent;
    using DropTableView::dragMoveEvent;
};

// Two top-level rows with two children each; cell texts "<parent>/<row>,<col>".
void fillTree(QStandardItemModel& model)
{
    model.setColumnCount(3);
    for (int top = 0; top < 2; ++top) {
        QList<QStandardItem*> parentRow;
        for (int c = 0; c < 3; ++c)
            parentRow << new QStandardItem(QStringLiteral("top%1,%2").arg(top).arg(c));
        for (int r = 0; r < 2; ++r) {
            QList<QStandardItem*> childRow;
            for (int c = 0; c < 3; ++c)
                childRow << new QStandardItem(QStringLiteral("%1/%2,%3").arg(top).arg(r).arg(c));
            // Children hang on the item of column 0, since a tree view only shows children of the
            // first column. With top = 1, r = 0 and c = 2 the cell reads "1/0,2", while the
            // parent's own cell in that column reads "top1,2". The model owns the items once the
            // parent row is appended.
            parentRow.first()->appendRow(childRow);
        }
        model.appendRow(parentRow);
    }
}

// Builds saved header bytes by hand, so that a test can choose flags and widths no view has
// produced. Each column gets the same width and its own index as the last number. The layout has
// to match what restoreHeaderState reads, field by field.
QByteArray blob(const QVector<bool>& hidden, qint32 width)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Every number needs its explicit qint32, because QDataStream writes as many bytes as the type
    // has. The four numbers take 16 bytes and each column adds 9, one for the bool and four for
    // each integer, so three columns make 43 bytes.
    out << qint32(28) << qint32(hidden.size()) << qint32(0) << qint32(0);
    for (int i = 0; i < hidden.size(); ++i)
        out << hidden.at(i) << width << qint32(i);
    return bytes;
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    // A move event is caused by no button, so the held ones are told only through buttons; press
    // and release name the left button as their cause.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row with fresh local objects.
class TestTreeViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The drag distance tests count on exactly 10 pixels; the platform default may differ.
        QApplication::setStartDragDistance(10);
        QCoreApplication::setOrganizationName(QStringLiteral("Ulmar"));
        QCoreApplication::setApplicationName(QStringLiteral("Brevantor"));
    }

    void encodeMoves_data()
    {
        QTest::addColumn<MoveItemList>("moves");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("none") << MoveItemList() << QByteArray();
        QTest::newRow("one") << MoveItemList{move("user", 12, "team", 3)} << QByteArray("team:3:user:12");
        QTest::newRow("two") << MoveItemList{move("user", 12, "team", 3), move("user", 7, "team", 3)}
                             << QByteArray("team:3:user:12#team:3:user:7");
        // A repeated move is written once, so the text can hold fewer entries than the list.
        QTest::newRow("same move twice") << MoveItemList{move("user", 12, "team", 3), move("user", 12, "team", 3)}
                                         << QByteArray("team:3:user:12");
        // Ids are written as unsigned 32-bit numbers: -1 becomes 4294967295, which is 2^32 - 1.
        // Decoding has to turn it back into -1.
        QTest::newRow("unsigned ids") << MoveItemList{move("user", -1, "project", 2)}
                                      << QByteArray("project:2:user:4294967295");
        QTest::newRow("utf-8 type") << MoveItemList{move(QStringLiteral("группа"), 1, "team", 2)}
                                    << QStringLiteral("team:2:группа:1").toUtf8();
    }

    void encodeMoves()
    {
        QFETCH(MoveItemList, moves);
        QFETCH(QByteArray, text);
        QCOMPARE(MoveItems::encode(moves), text);
    }

    void decodeMoves_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<MoveItemList>("moves");

        QTest::newRow("two, in order") << QByteArray("team:3:user:12#team:3:user:7")
                                       << MoveItemList{move("user", 12, "team", 3), move("user", 7, "team", 3)};
        // An entry needs exactly four fields. "team:3" has two and the text after the last # has
        // none, so both are dropped while the good entry before them stays.
        QTest::newRow("short and empty entries skipped") << QByteArray("team:3:user:12#team:3#")
                                                         << MoveItemList{move("user", 12, "team", 3)};
        QTest::newRow("five fields skipped") << QByteArray("a:1:b:2:c") << MoveItemList();
        // The field count is right here, so the entry is kept: "x" and the empty last field both
        // read as id 0.
        QTest::newRow("no number reads 0") << QByteArray("team:x:user:") << MoveItemList{move("user", 0, "team", 0)};
        // The length is given because a QByteArray built from a plain literal would end at the
        // zero byte by itself. The 29 bytes are 14 for the first entry, the zero, and 14 for the #
        // and second entry, which must not be read.
        QTest::newRow("up to the first zero byte") << QByteArray("team:3:user:12\0#team:4:user:5", 29)
                                                   << MoveItemList{move("user", 12, "team", 3)};
        QTest::newRow("unsigned id back to negative") << QByteArray("project:2:user:4294967295")
                                                      << MoveItemList{move("user", -1, "project", 2)};
        QTest::newRow("empty") << QByteArray() << MoveItemList();
    }

    void decodeMoves()
    {
        QFETCH(QByteArray, text);
        QFETCH(MoveItemList, moves);
        QCOMPARE(MoveItems::decode(text), moves);
    }

    void dropEmitsMovesFromOwnViews_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("withMoves");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("moves");   // -1: no signal

        QTest::newRow("from a drop tree") << "drop tree" << true << true << 2;
        QTest::newRow("from a drop table") << "drop table" << true << true << 2;
        // Moves count only when the drag source is one of the drop views. With no source, or with
        // some other widget as the source, the drop is refused and nothing is emitted, however
        // well formed the text is.
        QTest::newRow("from outside the process") << "none" << true << false << -1;
        QTest::newRow("from a foreign widget") << "widget" << true << false << -1;
        // Data in another format is accepted from anywhere. The signal still comes, with an empty
        // list, so a receiver has to expect zero moves.
        QTest::newRow("other data, outside") << "none" << false << true << 0;
    }

    void dropEmitsMovesFromOwnViews()
    {
        QFETCH(QString, source);
        QFETCH(bool, withMoves);
        QFETCH(bool, accepted);
        QFETCH(int, moves);

        DropTreeView tree;
        DropTableView table;
        QWidget widget;
        const QObject* sourceObject = source == QLatin1String("drop tree") ? static_cast<QObject*>(&tree)
                                      : source == QLatin1String("drop table") ? &table
                                      : source == QLatin1String("widget")     ? &widget
                                                                              : nullptr;
        QScopedPointer<QMimeData> mime(withMoves ? moveItemsData("team:3:user:12#team:3:user:7") : new QMimeData);
        if (!withMoves)
            mime->setText(QStringLiteral("team:3:user:12"));

        TestDropTreeView target;
        // The spy can only store an argument whose type is known to the meta-type system, so the
        // registration comes before the spy is made.
        qRegisterMetaType<MoveItemList>();
        QSignalSpy drops(&target, &DropTreeView::signal_dropPoint);
        QCOMPARE(target.dropMoves(mime.data(), QPoint(1, 1), sourceObject), accepted);
        QCOMPARE(drops.count(), moves < 0 ? 0 : 1);
        // Guards the access to the first signal as well: rows with -1 have none to read. Argument
        // 0 is the target index, argument 1 the list of moves.
        if (moves >= 0)
            QCOMPARE(drops.at(0).at(1).value<MoveItemList>().size(), moves);
    }

    void dropTargetIsTheIndexUnderTheMouse()
    {
        QStandardItemModel model;
        fillTree(model);
        TestDropTreeView view;
        view.setModel(&model);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy drops(&view, &DropTreeView::signal_dropPoint);
        QScopedPointer<QMimeData> mime(moveItemsData("team:3:user:12"));
        const QRect second = view.visualRect(model.index(1, 0));
        QVERIFY(view.dropMoves(mime.data(), second.center(), &view));
        // This point lies below both rows, as the tree is collapsed and 300 pixels high. The drop
        // is still accepted and reported, with an invalid index for the empty space.
        QVERIFY(view.dropMoves(mime.data(), QPoint(5, 290), &view));
        QCOMPARE(drops.count(), 2);
        QCOMPARE(drops.at(0).at(0).value<QModelIndex>(), model.index(1, 0));
        QVERIFY(!drops.at(1).at(0).value<QModelIndex>().isValid());
    }

    void dragEnterRefusesForeignMoves_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("withMoves");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("tree, moves from outside") << "tree" << true << false;
        QTest::newRow("tree, other data") << "tree" << false << true;
        QTest::newRow("table, moves from outside") << "table" << true << false;
        QTest::newRow("table, other data") << "table" << false << true;
    }

    void dragEnterRefusesForeignMoves()
    {
        QFETCH(QString, view);
        QFETCH(bool, withMoves);
        QFETCH(bool, accepted);
        QScopedPointer<QMimeData> mime(withMoves ? moveItemsData("team:3:user:12") : new QMimeData);
        if (!withMoves)
            mime->setText(QStringLiteral("x"));

        // A synthetic drag has no source, which is what a drag from another
        // application looks like.
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction | Qt::CopyAction, mime.data(), Qt::LeftButton,
                              Qt::NoModifier);
        QDragMoveEvent moveEvent(QPoint(3, 3), Qt::MoveAction | Qt::CopyAction, mime.data(), Qt::LeftButton,
                                 Qt::NoModifier);
        // One view gets both events, enter before move, as in a real drag. Each handler has to
        // decide for itself, so both results are compared.
        if (view == QLatin1String("tree")) {
            TestDropTreeView tree;
            tree.dragEnterEvent(&enter);
            tree.dragMoveEvent(&moveEvent);
        } else {
            TestDropTableView table;
            table.dragEnterEvent(&enter);
            table.dragMoveEvent(&moveEvent);
        }
        QCOMPARE(enter.isAccepted(), accepted);
        QCOMPARE(moveEvent.isAccepted(), accepted);
    }

    // The press is at (20, 20) and the distance is the sum of the horizontal and vertical steps.
    // (25, 24) gives 5 + 4 = 9 and stays a click; (30, 20) gives 10 and starts the drag, so the
    // limit itself counts.
    void dragStartsAtTheStartDistance_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("buttonHeld");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("2 pixels") << QPoint(22, 20) << true << false;
        QTest::newRow("9 pixels, diagonal") << QPoint(25, 24) << true << false;
        QTest::newRow("10 pixels") << QPoint(30, 20) << true << true;
        // 5 + 5 = 10 starts a drag, although the straight line is only about 7 pixels long. A
        // Euclidean distance would fail this row.
        QTest::newRow("10 pixels, diagonal") << QPoint(15, 15) << true << true;
        // Without a held button no distance is enough, even after a press that never saw its
        // release.
        QTest::newRow("far, button up") << QPoint(80, 80) << false << false;
    }

    void dragStartsAtTheStartDistance()
    {
        QFETCH(QPoint, to);
        QFETCH(bool, buttonHeld);
        QFETCH(bool, emitted);
        DropTreeView view;
        view.resize(200, 200);
        QSignalSpy drags(&view, &DropTreeView::signal_dragPoint);
        sendMouse(view.viewport(), QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton);
        sendMouse(view.viewport(), QEvent::MouseMove, to, buttonHeld ? Qt::LeftButton : Qt::NoButton);
        QCOMPARE(drags.count(), emitted ? 1 : 0);
    }

    void startMoveDragWithoutMovesDoesNothing()
    {
        DropTreeView view;
        view.startMoveDrag(MoveItemList());   // must return at once, no drag
        QVERIFY(view.dropTargetIndexes().isEmpty());
    }

    void treeCopyFlattensLines_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("copied");
        // CR and LF together give one space, not two. The last row shows that a CR at the end
        // leaves nothing behind.
        QTest::newRow("two lines") << "a\r\nb" << "a b";
        QTest::newRow("LF only") << "a\nb\nc" << "a b c";
        QTest::newRow("quotes stay") << "say \"hi\"\r" << "say \"hi\"";
    }

    void treeCopyFlattensLines()
    {
        QFETCH(QString, cell);
        QFETCH(QString, copied);
        QStandardItemModel model(1, 2);
        model.setItem(0, 0, new QStandardItem(cell));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("x")));
        TreeView view;
        view.setModel(&model);
        // selectAll does nothing in a mode that allows a single selection or none.
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.selectAll();
        // A known old text makes sure that a copy that did not happen cannot pass on a leftover
        // clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        // Ctrl with the Cyrillic letter, as a Russian layout sends it. Key code and text differ
        // from Qt::Key_C and "c", so a handler comparing only those would not copy.
        QKeyEvent key(QEvent::KeyPress, 0x0421, Qt::ControlModifier, 54, 0x6d3, 0, QStringLiteral("с"));
        QApplication::sendEvent(&view, &key);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied + QStringLiteral("\tx"));
        // The view copies but leaves the key event unaccepted, so it can still travel on to a
        // parent.
        QVERIFY(!key.isAccepted());
    }

    void treeCopyOrdersByRowWithinParent()
    {
        QStandardItemModel model;
        fillTree(model);
        TreeView view;
        view.setModel(&model);
        // The columns now show in the order 2, 0, 1. Copied cells follow this visual order, not
        // the model's.
        view.header()->moveSection(2, 0);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        auto* selection = view.selectionModel();
        const QModelIndex top0 = model.index(0, 0);
        // Row 1 of parent 0 and row 1 at the top level share their place:
        // only one of them is copied.
        selection->select(model.index(1, 0, top0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(model.index(0, 1, top0), QItemSelectionModel::Select);
        const QStringList lines = view.selectionText().split(QLatin1Char('\n'));
        // Three selections make two lines, because rows are told apart by row number alone. Row 0
        // comes first although it was selected last, and its single cell gets no empty neighbours.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("0/0,1"));
        QCOMPARE(lines.at(1).split(QLatin1Char('\t')).size(), 3);
        QVERIFY(lines.at(1).endsWith(QStringLiteral(",1")));   // column 2 was moved first
    }

    void treeRestoreIgnoresFixedHiddenColumns()
    {
        QStandardItemModel model(2, 3);
        TreeView view;
        view.setModel(&model);
        view.setFixedHiddenColumns({1});
        QVERIFY(view.header()->isSectionHidden(1));
        // The saved flags win over the fixed hidden columns: column 1 was hidden by the call above
        // and its entry says visible, so it shows again.
        view.restoreHeaderState(blob({false, false, true}, 120));
        QVERIFY(!view.header()->isSectionHidden(1));
        QVERIFY(view.header()->isSectionHidden(2));
        // The header reports size 0 for a hidden section, so the width of column 2 has to be asked
        // from the view's own memory.
        QCOMPARE(view.rememberedColumnWidth(2), 120);
        QCOMPARE(view.header()->sectionSize(1), 120);

        // Fewer saved columns than the header has: refused.
        view.restoreHeaderState(blob({true, true}, 50));
        QVERIFY(!view.header()->isSectionHidden(0));
    }

    void treeBlobRoundTrip()
    {
        QStandardItemModel model(2, 4);
        QByteArray bytes;
        {
            TreeView view;
            view.setModel(&model);
            // The width is set to 150 before the column is hidden. The saved bytes must carry this
            // value and not the 0 of a hidden section, or the column would come back without its
            // width.
            view.header()->resizeSection(2, 150);
            view.setColumnHidden(2, true);
            view.header()->moveSection(3, 0);
            bytes = view.saveHeaderState();
        }
        // 16 bytes of leading numbers and 9 for each of the four columns, 52 in all, the same
        // layout as blob() writes.
        QCOMPARE(bytes.size(), 16 + 9 * 4);
        // A new view with a default header, so the state checked below can only come from the
        // bytes.
        TreeView view;
        view.setModel(&model);
        view.restoreHeaderState(bytes);
        QVERIFY(view.header()->isSectionHidden(2));
        QCOMPARE(view.header()->logicalIndex(0), 3);
        view.setColumnHidden(2, false);
        QCOMPARE(view.header()->sectionSize(2), 150);
    }

    void treeHeaderMenuOverAnyModel()
    {
        QStandardItemModel model(2, 3);
        TreeView view;
        view.setModel(&model);
        bool opened = false;
        // The request below returns only when the menu is closed. The timer is started first and
        // fires inside the menu's event loop, where the lambda can work the menu and close it.
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (auto* menu = qobject_cast<HeaderColumnMenu*>(popup)) {
                opened = true;
                QCOMPARE(menu->columnActions().size(), 3);
                // Hiding all columns spares the first one, as the checks at the end show: column 0
                // stays, columns 1 and 2 go.
                menu->hideAllAction()->trigger();
            }
            // Any popup is closed, even one of another type; left open, it would keep the request
            // from returning. The opened flag then tells whether it was the right menu.
            if (popup)
                popup->close();
        });
        timer.start(0);
        view.headerViewCustomContextMenuRequested(QPoint(2, 2));
        QVERIFY(opened);
        QVERIFY(!view.header()->isSectionHidden(0));
        QVERIFY(view.header()->isSectionHidden(1));
        QVERIFY(view.header()->isSectionHidden(2));
    }

    void treeWidgetKeepsItsHeader()
    {
        {
            TreeWidget tree(nullptr, QStringLiteral("ZipTree"));
            tree.setColumnCount(3);
            // Only a tree that was on the screen keeps its widths.
            tree.show();
            // Column 1 is not the last of the three, so stretching the last section leaves its
            // width alone.
            tree.header()->resizeSection(1, 177);
        }   // saved on destruction
        {
            MoxUserSettings settings;
            QVERIFY(settings.contains(QStringLiteral("ZipTree/headerState")));
        }
        // The settings key is made from the name, so the second tree must carry the same one to
        // find the saved header. Its columns are created before the restore, as a width needs a
        // section to apply to.
        TreeWidget tree(nullptr, QStringLiteral("ZipTree"));
        tree.setColumnCount(3);
        tree.restoreHeaderState();
        QCOMPARE(tree.header()->sectionSize(1), 177);
    }

    void treeWidgetReportsPressedItem()
    {
        TreeWidget tree(nullptr, QStringLiteral("PressTree"));
        auto* item = new QTreeWidgetItem(&tree, {QStringLiteral("one")});
        tree.resize(200, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // A marker that is neither null nor the item, compared but never dereferenced. If the
        // first press sent no signal, the marker would remain and the comparison fail.
        QTreeWidgetItem* pressed = reinterpret_cast<QTreeWidgetItem*>(1);
        connect(&tree, &TreeWidget::mousePress, [&](QTreeWidgetItem* i, QMouseEvent*) { pressed = i; });
        QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.itemRect(item).center());
        QCOMPARE(pressed, item);
        // Below the only row there is no item. The signal must still come, with null, since
        // pressed holds the item from the first press until then.
        QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 190));
        QCOMPARE(pressed, nullptr);
    }
};

// Widgets, clipboard and popups need the QApplication that this macro creates. The moc include
// after it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTreeViews)
#include "tst_treeviews.moc"
