#include <QtTest>

#include "DropTreeView.h"
#include "TeamTableModel.h"
#include "TeamUserWidget.h"
#include "TreeSessionFixture.h"
#include "WindowOpeners.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QTimer>

// Stands for the users page built into the tab.
class TestUserPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Keeps the id lists in call order, so a test can check both how often the tab filtered and
    // with what.
    QList<QList<int>> filters;
    int clears = 0;

signals:
    // Emitted by the test in the page's name; the tab is expected to pass it on as its own
    // signal_loadUser.
    void signal_loadUser(const QMap<int, QString>& users);

public slots:
    void setIdFilter(const QList<int>& ids) { filters.append(ids); }
    void clearFilter() { ++clears; }
};

namespace {

using Info = TreeItem::ItemInfo;

// Without a title the node gets one from its type and id: info("team", 2, 16) is titled "team 2".
Info info(const QString& type, int id, quint64 permission, const QString& title = QString())
{
    Info i;
    i.type = type;
    i.id = id;
    i.permission = permission;
    i.title = title.isEmpty() ? QStringLiteral("%1 %2").arg(type).arg(id) : title;
    return i;
}

// The menu's entries, "(off)" after the disabled ones; separators left out.
QStringList entries(QMenu* menu)
{
    QStringList result;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Marking the state in the text lets one list comparison cover wording, order and enabled
        // state together.
        result.append(action->isEnabled() ? action->text() : action->text() + " (off)");
    }
    return result;
}

// Matches the whole text and returns the first hit, or nullptr if there is none, so check the
// result before triggering it.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestTeamUserWidget : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase() and stopped in cleanupTestCase(); what tests change on the server
    // is reset by init().
    TreeSessionFixture f;

    // Stops the first-load timer, so that it cannot start a second load, then reloads and waits up
    // to 10 seconds. It returns a bool instead of using QVERIFY, which would only leave this
    // helper and let the calling test run on; callers wrap the call in QVERIFY themselves.
    static bool loaded(TeamUserWidget& tab)
    {
        tab.firstLoadTimer()->stop();
        tab.model()->reloadTree();
        QDeadlineTimer deadline(10000);
        // Both conditions are needed: an idle model without rows does not count as loaded. qWait()
        // runs the event loop, without which no reply could be handled.
        while ((tab.model()->isLoading() || tab.model()->rootItems().isEmpty()) && !deadline.hasExpired())
            QTest::qWait(10);
        return !tab.model()->isLoading() && !tab.model()->rootItems().isEmpty();
    }

    // A tree with chosen rights: all_objects above an organisation and
    // two groups with a user and an organisation.
    static NodeInfoList menuTree()
    {
        NodeInfoList tree;
        // append() returns the stored node. Nodes keep their address while the list grows, so
        // these references and the parent pointers made from them stay usable as siblings are
        // added.
        NodeInfo& all = tree.append(NodeInfo(info("all_objects", 1, 32), nullptr));
        all.children.append(NodeInfo(info("org", 1, 8), &all));
        // The two groups are mirror images: this one has 16 without 8, team 5 has 8 without 16, so
        // the menu rows can tell the two rights apart.
        NodeInfo& locked = all.children.append(NodeInfo(info("team", 2, 16), &all));
        locked.children.append(NodeInfo(info("user", 12, 0), &locked));
        locked.children.append(NodeInfo(info("org", 3, 8), &locked));
        NodeInfo& open = all.children.append(NodeInfo(info("team", 5, 8), &all));
        // User 10 is the session's own user. User 11 has 16 on himself, yet his removal is
        // expected to be off because his group has only 8.
        open.children.append(NodeInfo(info("user", 10, 32), &open));
        open.children.append(NodeInfo(info("user", 11, 16), &open));
        NodeInfo::rebuildParents(tree);
        return tree;
    }

    // The sent move of device 31 as (type, id, permission) entries.
    QStringList lastMove()
    {
        QStringList result;
        // With no move recorded the result is an empty list, so a comparison in the caller fails
        // instead of last() being called on an empty list.
        const QList<QJsonObject> moves = f.requests(31, 11);
        if (moves.isEmpty())
            return result;
        // The permission field tells the roles apart in the expected lists: 0 marks the
        // destination, 2 the moved object, 16 the place it leaves. "team:7:0", "user:13:2",
        // "root:0:16" moves user 13 from the top level into team 7.
        for (const QJsonValue& v : moves.last().value("children").toArray()) {
            const QJsonObject o = v.toObject();
            result.append(QStringLiteral("%1:%2:%3")
                              .arg(o.value("type").toString())
                              .arg(o.value("id").toInt())
                              .arg(o.value("permission").toInt()));
        }
        return result;
    }

private slots:
    void initTestCase()
    {
        f.initApp();
        TREE_LOGIN(f);
    }

    // Qt Test calls this before each test function and each data row. The openers outlive a single
    // test, and the one set in usersPage() refers to a local variable there, so it must be gone
    // before another tab is created. The trees are rebuilt because earlier tests move objects
    // about in them.
    void init()
    {
        WindowOpeners::clear();
        f.trees()->build(f.server->data());
        f.server->clearReceived();
    }

    // No init() follows the last test, so the openers are cleared here once more before the
    // session stops.
    void cleanupTestCase()
    {
        WindowOpeners::clear();
        f.stop();
    }

    // The first load waits 5 s, and only it opens the top level.
    void firstLoadAndError()
    {
        TeamUserWidget tab;
        QCOMPARE(tab.objectName(), QString("TeamUserWidget"));
        QVERIFY(tab.firstLoadTimer()->isActive());
        QCOMPARE(tab.firstLoadTimer()->interval(), 5000);
        QVERIFY(tab.firstLoadTimer()->isSingleShot());
        QCOMPARE(f.server->receivedCount(31, 1), 0);
        QSignalSpy loads(&tab, &TeamUserWidget::signal_loadAll);
        QVERIFY(loaded(tab));
        QTRY_COMPARE(loads.count(), 1);
        const QModelIndex all = tab.model()->findIndex("all_objects", 1);
        QVERIFY(all.isValid());
        QVERIFY(tab.teamView()->isExpanded(all));
        tab.teamView()->collapse(all);
        QVERIFY(loaded(tab));
        QTRY_COMPARE(loads.count(), 2);

        // The message is escaped before it is put into the font tag, so markup inside it shows as
        // plain text: "<b>" becomes "&lt;b&gt;".
        tab.slot_updateError("<b>сбой</b>");
        QCOMPARE(tab.errorLabel()->text(), QString("<font color='red'>&lt;b&gt;сбой&lt;/b&gt;</font>"));
        // isHidden() is used because the tab is never shown: isVisible() would be false whatever
        // the label's own state.
        QVERIFY(!tab.errorLabel()->isHidden());
        tab.slot_updateError(QString());
        QVERIFY(tab.errorLabel()->isHidden());
    }

    void menus_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("expected");
        // An empty type stands for an invalid index, that is, a click beside the nodes.
        QTest::newRow("empty space") << QString() << 0 << QStringList{"Обновить", "Добавить группу"};
        QTest::newRow("all_objects") << "all_objects" << 1 << QStringList{"Обновить"};
        // 16 is not taken to include 8: editing and deleting are on while adding stays off.
        QTest::newRow("team with 16 only")
            << "team" << 2
            << QStringList{"Обновить", "Добавить группу (off)", "Редактировать группу", "Удалить группу", "Права доступа"};
        QTest::newRow("team with 8 only")
            << "team" << 5
            << QStringList{"Обновить", "Добавить группу", "Редактировать группу (off)", "Удалить группу (off)",
                           "Права доступа"};
        // The session is demo's (10): he may leave a group he may add to;
        // taking anybody else out takes write on the group.
        QTest::newRow("oneself, owned, in a group with 8")
            << "user" << 10
            << QStringList{"Обновить", "Удалить пользователя", "Права доступа", "Доступные объекты"};
        QTest::newRow("another user in a group with 8, no 16")
            << "user" << 11 << QStringList{"Обновить", "Удалить пользователя (off)", "Права доступа"};
        // The user's own right is 0 here and removal is still on, since the 16 of team 2 is what
        // counts.
        QTest::newRow("another user in a group with 16")
            << "user" << 12 << QStringList{"Обновить", "Удалить пользователя", "Права доступа"};
        QTest::newRow("org under all_objects with 8 not 16")
            << "org" << 1 << QStringList{"Обновить", "Добавить группу", "Удалить организацию", "Права доступа"};
        // Org 1 above carries the same right 8 and can be removed, so the right on the
        // organisation alone does not decide this entry.
        QTest::newRow("org in a group with 8 not 16")
            << "org" << 3
            << QStringList{"Обновить", "Добавить группу", "Удалить организацию (off)", "Права доступа"};
    }

    void menus()
    {
        QFETCH(QString, type);
        QFETCH(int, id);
        QFETCH(QStringList, expected);
        TeamUserWidget tab;
        tab.firstLoadTimer()->stop();
        // Sets the tree directly, without a request; the timer was stopped above so that a server
        // load cannot replace it.
        tab.model()->setTree(menuTree());
        const QModelIndex index = type.isEmpty() ? QModelIndex() : tab.model()->findIndex(type, id);
        // Without this check a node missing from the tree would go unnoticed and the row would
        // test the empty-space menu.
        QCOMPARE(index.isValid(), !type.isEmpty());
        // The test owns the menu. Declared after the tab, it is destroyed first, so the tab can
        // never delete it a second time.
        QScopedPointer<QMenu> menu(tab.createContextMenu(index));
        QCOMPARE(entries(menu.data()), expected);
    }

    // "Удалить пользователя" takes the user out of its group: a move to
    // type "" id 0; the stand-in unlinks it.
    void userLeavesItsGroup()
    {
        TeamUserWidget tab;
        QVERIFY(loaded(tab));
        const QModelIndex group = tab.model()->findIndex("team", 2);
        QVERIFY(group.isValid());
        // Children are loaded when a node is opened, so wait for the rows and then for the model
        // to become idle before using them.
        tab.teamView()->expand(group);
        QTRY_VERIFY(tab.model()->rowCount(group) > 0);
        QTRY_VERIFY(!tab.model()->isLoading());
        const QModelIndex user = tab.model()->index(0, 0, group);
        // A copy, because the id is still needed after the removal, when the index may no longer
        // point to this user.
        const Info record = tab.model()->itemInfo(user);
        QCOMPARE(record.type, QString("user"));
        QScopedPointer<QMenu> menu(tab.createContextMenu(user));
        QAction* remove = entry(menu.data(), "Удалить пользователя");
        QVERIFY(remove && remove->isEnabled());
        remove->trigger();
        QTRY_COMPARE(f.server->receivedCount(31, 11), 1);
        QCOMPARE(lastMove(), (QStringList{":0:0", QStringLiteral("user:%1:2").arg(record.id), "team:2:16"}));
        // The request being received does not mean the tree has changed yet, so this is polled as
        // well.
        QTRY_VERIFY(!f.trees()->object({"team", 2})->children.contains({"user", record.id}));
    }

    // Drops: a user from the users page onto a group joins it; onto a
    // user means onto its group; empty space is the top level.
    void drops()
    {
        TeamUserWidget tab;
        QVERIFY(loaded(tab));
        const QModelIndex group = tab.model()->findIndex("team", 7);
        QVERIFY(group.isValid());
        // A user dragged from the users page has no source group; the empty source goes out as
        // "root:0:16".
        const MoveItemList fromUsersPage{MoveItemPair(MOVE_ITEM{"user", 13}, MOVE_ITEM{QString(), 0})};
        tab.slot_dropPoint(group, fromUsersPage);
        QTRY_COMPARE(f.server->receivedCount(31, 11), 1);
        QCOMPARE(lastMove(), (QStringList{"team:7:0", "user:13:2", "root:0:16"}));
        QTRY_VERIFY(f.trees()->object({"team", 7})->children.contains({"user", 13}));
        QTRY_VERIFY(!tab.model()->isLoading());

        // The index is looked up again because the move may have refreshed the tree, and a plain
        // QModelIndex does not survive that reliably.
        tab.teamView()->expand(tab.model()->findIndex("team", 7));
        QTRY_VERIFY(tab.model()->findIndex("user", 13).isValid());
        QTRY_VERIFY(!tab.model()->isLoading());
        QModelIndex user;
        const QModelIndex seven = tab.model()->findIndex("team", 7);
        // Searches the rows of team 7 itself: a user can appear in several groups, and findIndex()
        // might return the one elsewhere.
        for (int row = 0; row < tab.model()->rowCount(seven); ++row) {
            const QModelIndex i = tab.model()->index(row, 0, seven);
            if (tab.model()->itemInfo(i).type == "user")
                user = i;
        }
        QVERIFY(user.isValid());
        tab.slot_dropPoint(user, {MoveItemPair(MOVE_ITEM{"team", 4}, MOVE_ITEM{"team", 3})});
        QTRY_COMPARE(f.server->receivedCount(31, 11), 2);
        QCOMPARE(lastMove(), (QStringList{"team:7:0", "team:4:2", "team:3:16"}));
        QTRY_VERIFY(f.trees()->object({"team", 7})->children.contains({"team", 4}));

        // Here the destination is sent as "root:0", unlike the removal from a group, which sends
        // an empty type with id 0.
        tab.slot_dropPoint(QModelIndex(), {MoveItemPair(MOVE_ITEM{"team", 4}, MOVE_ITEM{"team", 7})});
        QTRY_COMPARE(f.server->receivedCount(31, 11), 3);
        QCOMPARE(lastMove(), (QStringList{"root:0:0", "team:4:2", "team:7:16"}));

        QTRY_VERIFY(!f.trees()->object({"team", 7})->children.contains({"team", 4}));
    }

    // With a users page: a double click filters it; without one the tab
    // tells the replicated users itself once it is linked.
    void usersPage()
    {
        {
            TeamUserWidget bare;
            QSignalSpy users(&bare, &TeamUserWidget::signal_loadUser);
            // Nothing is emitted during construction. The signal comes later from the event loop,
            // which leaves the owner time to connect to it.
            QCOMPARE(users.count(), 0);
            QTRY_COMPARE(users.count(), 1);
            const auto map = users.first().first().value<QMap<int, QString>>();
            QCOMPARE(map, TeamUserWidget::replicatedUsers());
            QVERIFY(map.contains(10));
            QVERIFY(!bare.userPage());
        }

        // The page is a child of the tab and dies with it; QPointer then turns null instead of
        // dangling.
        QPointer<TestUserPage> page;
        WindowOpeners::setOpener(WindowKind::UserPage,
                                 [&page](QWidget* parent, int, int mode, Qt::WindowModality, const WindowContext&) {
                                     // Only mode 0 gets a page; for other modes the opener returns
                                     // false to say that it opened nothing.
                                     if (mode != 0)
                                         return false;
                                     page = new TestUserPage(parent);
                                     return true;
                                 });
        TeamUserWidget tab;
        // The tab asks for its page while it is being constructed, so the opener has to be
        // registered before the tab is created.
        QVERIFY(page);
        QCOMPARE(tab.userPage(), page.data());
        QSignalSpy users(&tab, &TeamUserWidget::signal_loadUser);
        emit page->signal_loadUser({{12, "Кузнецов"}});
        QCOMPARE(users.count(), 1);
        QVERIFY(loaded(tab));

        // Open the way down to the group, so that its users are loaded.
        for (const auto& k : {StandinObjectTrees::Key("org", 1), StandinObjectTrees::Key("team", 3),
                              StandinObjectTrees::Key("team", 4), StandinObjectTrees::Key("team", 5)}) {
            // The order of the keys matters: a node can be found only after the one above it has
            // been opened and its children have arrived.
            QTRY_VERIFY(tab.model()->findIndex(k.first, k.second).isValid());
            tab.teamView()->expand(tab.model()->findIndex(k.first, k.second));
            QTRY_VERIFY(!tab.model()->isLoading());
        }
        const QModelIndex group = tab.model()->findIndex("team", 3);
        QTRY_VERIFY(tab.model()->findIndex("team", 5).isValid());
        tab.slot_doubleClick(group);
        QCOMPARE(page->filters.size(), 1);
        QList<int> expected;
        // A std::function, since the lambda calls itself. It gathers the users of team 3 and of
        // the teams nested in it from the server's own tree, taking a user who is in several of
        // them once.
        const std::function<void(const StandinObjectTrees::Key&)> collect = [&](const StandinObjectTrees::Key& k) {
            for (const auto& c : f.trees()->object(k)->children) {
                if (c.first == "user" && !expected.contains(c.second))
                    expected.append(c.second);
                if (c.first == "team")
                    collect(c);
            }
        };
        collect({"team", 3});
        QList<int> got = page->filters.first();
        // Both lists are sorted because the order of ids in the filter does not matter.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        // Guards against a hollow pass: two empty lists would compare equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(got, expected);

        // A user changes nothing; "all_objects" shows everybody.
        tab.slot_doubleClick(tab.model()->findIndex("user", got.first()));
        QCOMPARE(page->filters.size(), 1);
        QCOMPARE(page->clears, 0);
        tab.slot_doubleClick(tab.model()->findIndex("all_objects", 1));
        QCOMPARE(page->clears, 1);
        QCOMPARE(page->filters.size(), 1);
    }
};

// The Q_OBJECT classes are declared in this .cpp, so the moc output has to be included below for
// their signals and slots to link.
QTEST_MAIN(TestTeamUserWidget)
#include "tst_teamuserwidget.moc"
