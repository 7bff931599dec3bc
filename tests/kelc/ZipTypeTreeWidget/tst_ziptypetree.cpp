// The types tree: nodes loaded page by page, the request rules and the window.

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "GroupTable.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "PagedSessionFixture.h"
#include "TreeView.h"
#include "ZipTypeTreeViewModel.h"
#include "ZipTypeTreeWidget.h"
#include "ZipWire.h"

#include <QAction>
#include <QMenu>

using namespace ZipWire;

namespace {

// Drives the tree's model, and at the end its window, with replies made by hand. fetchMore sends a
// page request to device 21, the test reads its fields back from the recorded bytes, then delivers
// a reply carrying that request's tag and checks the nodes. waitForRequest supplies the tag, so it
// has to run before the reply is built. One fixture serves the whole run, while init restores the
// rights and empties the log before each test.
constexpr int OffsetAt = 4;
constexpr int SortAt = 12;
// The sort word at 12 takes two bytes, so the parent id follows at 14 and is not aligned to four.
constexpr int ParentAt = 14;

// Replaces the current user's group by one with this mask in entry 4. The group is global, so the
// setting lasts until the next call: 0x3 allows changes to the catalogue, 0x1 does not.
void setZipRights(quint64 mask)
{
    GroupTableRow group;
    group.id = 1;
    group.masks[4] = mask;
    setCurrentUserGroup(group);
}

} // namespace

class TestZipTypeTree : public QObject
{
    Q_OBJECT

private:
    PagedSessionFixture f;

    // Polls for a pending request whose tag differs from the previous one. 0 stands for "not yet",
    // so a real tag must be non-zero. Without the previous tag, a second wait could take the old
    // request for the new one.
    qint32 waitForRequest(const ZipTypeTreeViewModel& model, qint32 previous = 0)
    {
        return f.waitForCookie(
            [&] { return model.isRequestPending() && model.request().tag != previous ? model.request().tag : 0; }, 21,
            1, 0);
    }
    QByteArray lastRequest() const { return f.lastBody(21, 1); }

private slots:
    void initTestCase() { f.start({21}); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        // window() lowers the mask to 0x1, so it has to be raised again before another test.
        setZipRights(0x3);
        f.server->clearReceived();
    }

    // The top level in three pages; then the root is loaded.
    void topLevelPages()
    {
        ZipTypeTreeViewModel model;
        // The root claims children before a single row has come.
        QVERIFY(model.hasChildren());
        qint32 tag = 0;
        for (int offset : {0, 50, 100}) {
            QVERIFY(model.canFetchMore(QModelIndex()));
            model.fetchMore(QModelIndex());
            tag = waitForRequest(model, tag);
            QVERIFY(tag);
            QCOMPARE(PagedSessionFixture::int32At(lastRequest(), OffsetAt), offset);
            QCOMPARE(PagedSessionFixture::int32At(lastRequest(), 8), 50);
            QCOMPARE(lastRequest().mid(SortAt, 2), wire::hex("0000"));
            QCOMPARE(PagedSessionFixture::int32At(lastRequest(), ParentAt), 0);
            // 120 types in pages of 50: offsets 0 and 50 bring 50 rows each, offset 100 the last
            // 20.
            const int count = qMin(50, 120 - offset);
            // The arguments start with the result code, the total, the tag, the offset, the row
            // count, the rows and the parent id, where 0 is the root.
            f.deliver(typeListReply(0, 120, tag, offset, count, typeRows(offset, count), 0, 0, QString(), 0));
            QCOMPARE(model.rowCount(), offset + count);
        }
        QVERIFY(!model.canFetchMore(QModelIndex()));
        // Rows count from 0 and the made ids from 1, so row 119 carries id 120.
        QCOMPARE(model.index(119, 1).data().toInt(), 120);
        QCOMPARE(model.index(119, 0).data().toString(), QStringLiteral("Тип 120"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
        QCOMPARE(model.findNode(120), model.nodeOf(model.index(119, 0)));
        QCOMPARE(model.parent(model.index(3, 0)), QModelIndex());
    }

    // Expanding a node asks its children; an empty page marks it loaded.
    void children()
    {
        ZipTypeTreeViewModel model;
        model.fetchMore(QModelIndex());
        qint32 tag = waitForRequest(model);
        f.deliver(typeListReply(0, 2, tag, 0, 2, typeRow(17, QStringLiteral("Диспенсер")) + typeRow(18, QStringLiteral("Сейф")),
                                0, 0, QString(), 0));
        // Both indexes are used to the end of the test. Later rows come only beneath them, so rows
        // 0 and 1 keep their places.
        const QModelIndex first = model.index(0, 0);
        const QModelIndex second = model.index(1, 0);
        QVERIFY(model.hasChildren(first));

        model.fetchMore(first);
        tag = waitForRequest(model, tag);
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), ParentAt), 17);
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), OffsetAt), 0);
        // A second node while the first one's request is pending asks nothing.
        const int asked = f.received(21, 1);
        model.fetchMore(second);
        // Gives a request sent by mistake time to reach the server before the counts are compared.
        QTest::qWait(30);
        QCOMPARE(f.received(21, 1), asked);

        // Replies for other parents, at other offsets or with more rows than
        // asked are not this one's.
        f.deliver(typeListReply(0, 1, tag, 0, 1, typeRow(40, QStringLiteral("Х")), 18, 0, QString(), 0));
        // The right tag and offset are not enough: parent 18 was not the one asked for, so the
        // request for 17 stays open and the next reply can still answer it.
        QVERIFY(model.isRequestPending());
        f.deliver(typeListReply(0, 1, tag, 0, 1, typeRow(41, QStringLiteral("Кассета")), 17, 0, QString(), 0));
        QVERIFY(!model.isRequestPending());
        QCOMPARE(model.rowCount(first), 1);
        QCOMPARE(model.parent(model.index(0, 0, first)), first);
        QCOMPARE(model.findNode(41)->parent, model.nodeOf(first));
        // One row out of a total of one completes the node.
        QVERIFY(model.nodeOf(first)->loaded);

        const QModelIndex grandChild = model.index(0, 0, first);
        model.fetchMore(grandChild);
        tag = waitForRequest(model, tag);
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), ParentAt), 41);
        f.deliver(typeListReply(0, 0, tag, 0, 0, QByteArray(), 41, 0, QString(), 0));
        QVERIFY(!model.hasChildren(grandChild));
        QVERIFY(!model.canFetchMore(grandChild));

        // Second node: a page not starting at its end is dropped; a broken
        // row drops the page whole; an unknown parent is ignored.
        model.fetchMore(second);
        tag = waitForRequest(model, tag);
        f.deliver(typeListReply(0, 5, tag, 3, 1, typeRow(50, QStringLiteral("Ю")), 18, 0, QString(), 0));
        QCOMPARE(model.rowCount(second), 0);
        // The page is dropped but its request is over, so the same node can be asked for again
        // below.
        QVERIFY(!model.isRequestPending());
        model.fetchMore(second);
        tag = waitForRequest(model, tag);
        // Ids 61 and 62 with the last byte cut off: the first row is whole, yet it is not kept
        // either.
        const QByteArray rows = typeRows(60, 2);
        f.deliver(typeListReply(0, 2, tag, 0, 2, rows.left(rows.size() - 1), 18, 0, QString(), 0));
        QCOMPARE(model.rowCount(second), 0);
        QVERIFY(model.canFetchMore(second));
    }

    // A node whose children were refused is not asked for again by the
    // view's next fetch (at every layout it would be); the other nodes are.
    void failedNodeIsNotAskedAgain()
    {
        ZipTypeTreeViewModel model;
        model.fetchMore(QModelIndex());
        qint32 tag = waitForRequest(model);
        f.deliver(typeListReply(0, 2, tag, 0, 2, typeRow(17, QStringLiteral("Диспенсер")) + typeRow(18, QStringLiteral("Сейф")),
                                0, 0, QString(), 0));
        const QModelIndex first = model.index(0, 0);
        model.fetchMore(first);
        tag = waitForRequest(model, tag);
        f.deliver(typeListReply(5, 0, tag, 0, 0, QByteArray(), 17, 0, QString(), 0));
        QCOMPARE(model.load()->state(), ListLoad::Refused);
        model.fetchMore(first);
        // The fetch returns without sending, and the earlier refusal with its code 5 stays
        // readable.
        QVERIFY(!model.isRequestPending());
        QCOMPARE(model.load()->state(), ListLoad::Refused);
        QCOMPARE(model.load()->error(), 5);
        // The refusal counts against node 17 only, so its neighbour is asked for although the load
        // still stands at Refused.
        model.fetchMore(model.index(1, 0));
        QVERIFY(model.isRequestPending());
        tag = waitForRequest(model, tag);
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), ParentAt), 18);
    }

    void unknownParentIgnored()
    {
        ZipTypeTreeViewModel model;
        model.fetchMore(QModelIndex());
        const qint32 tag = waitForRequest(model);
        f.deliver(typeListReply(0, 1, tag, 0, 1, typeRow(3, QStringLiteral("Вал")), 77, 0, QString(), 0));
        // Parent 77 is neither the root nor a known node, so the row is not put at the top level
        // and the root still counts as not loaded.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.canFetchMore(QModelIndex()));
        QVERIFY(!model.findNode(77));
    }

    // The window: the top level is asked as it opens; "Добавить" only for
    // users who may change the catalogue; state kept on closing.
    void window()
    {
        // On the heap, because deleting the window is itself a step of the test. The name passed
        // in has no effect: the object name is fixed, and the settings key read below starts with
        // it.
        auto* tree = new ZipTypeTreeWidget(nullptr, QStringLiteral("ignored"));
        QCOMPARE(tree->objectName(), QStringLiteral("ZipTypeTreeWidget"));
        QCOMPARE(tree->windowTitle(), QStringLiteral("Типы запчастей"));
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree));
        const qint32 tag = waitForRequest(*tree->model());
        QVERIFY(tag);
        f.deliver(typeListReply(0, 1, tag, 0, 1, typeRow(5, QStringLiteral("Принтер")), 0, 0, QString(), 0));
        QCOMPARE(tree->model()->rowCount(), 1);
        QCOMPARE(tree->addAction()->shortcut(), QKeySequence(QStringLiteral("Alt+N")));
        QPointer<QAction> same = tree->addAction();
        QCOMPARE(tree->makeAction(same, QStringLiteral("x"), QKeySequence()), tree->addAction());
        QScopedPointer<QMenu> menu(tree->createContextMenu());
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(menu->actions().first()->isVisible());
        // The menu goes before its window, so the scoped pointer cannot be left holding a menu
        // that the window has already deleted.
        menu.reset();
        // The widths are kept once the columns were fitted to the rows.
        QTRY_VERIFY(tree->findChild<ColumnFit*>()->widthsSettled());
        delete tree;
        QVERIFY(!MoxUserSettings().value(QStringLiteral("ZipTypeTreeWidget/_view/headerState")).toByteArray().isEmpty());

        setZipRights(0x1);
        ZipTypeTreeWidget viewer(nullptr, QString());
        // An action has its own visible flag, so the window need not be shown for this.
        QVERIFY(!viewer.addAction()->isVisible());
    }
};

QTEST_MAIN(TestZipTypeTree)
#include "tst_ziptypetree.moc"
