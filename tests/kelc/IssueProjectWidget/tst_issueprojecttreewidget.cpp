#include <QtTest>

#include "DropTreeView.h"
#include "IssueProjectTreeModel.h"
#include "IssueProjectTreeWidget.h"
#include "IssuePropWidget.h"
#include "NewIssueWidget.h"
#include "TreeMoves.h"
#include "TreeSessionFixture.h"
#include "TerminalProjects.h"
#include "WindowOpeners.h"

#include <QCheckBox>
#include <QDrag>
#include <QJsonArray>
#include <QMenu>


namespace {

using Info = TreeItem::ItemInfo;

// An empty title becomes the type and id, for example "task 40". The permission is a sum of bits:
// 18 is 16 + 2.
Info info(const QString& type, int id, quint64 permission, const QString& title = QString())
{
    Info i;
    i.type = type;
    i.id = id;
    i.permission = permission;
    i.title = title.isEmpty() ? QStringLiteral("%1 %2").arg(type).arg(id) : title;
    return i;
}

// Turns a menu into text lines, so one comparison covers wording, order and enabled state.
// Separators are left out and a disabled entry gets " (off)", which keeps it distinct from an
// entry that is absent.
QStringList entries(QMenu* menu)
{
    QStringList result;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            result.append(action->isEnabled() ? action->text() : action->text() + " (off)");
    }
    return result;
}

// Finds the first action with exactly this text, or null if the menu has none. The action still
// belongs to the menu, so the menu must outlive its use.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// An organisation with a project holding an issue, a terminal and a
// request, and a project without the read right.
NodeInfoList projectTree()
{
    NodeInfoList tree;
    NodeInfo& org = tree.append(NodeInfo(info("org", 1, 8), nullptr));
    // Has 10 = 8 + 2: things may be created in it and it may be opened, but without 16 or 32 it
    // may not be moved.
    NodeInfo& project = org.children.append(NodeInfo(info("project", 3, 10, "Банкоматы"), &org));
    project.children.append(NodeInfo(info("task", 40, 2), &project));
    project.children.append(NodeInfo(info("device", 50, 18), &project));
    project.children.append(NodeInfo(info("request", 60, 2), &project));
    // Has 32 alone, and the tests expect that to be enough for editing, deleting, cutting and
    // creating.
    NodeInfo& sub = project.children.append(NodeInfo(info("project", 5, 32, "Москва"), &project));
    Q_UNUSED(sub)
    // Write alone: it may be moved, nothing may be made in it.
    org.children.append(NodeInfo(info("project", 7, 16, "Закрытый"), &org));
    // Parent pointers were taken while the lists were still growing, and appending project 7 may
    // move project 3, to which four nodes point. They are therefore set anew once the tree is
    // complete.
    NodeInfo::rebuildParents(tree);
    return tree;
}

} // namespace

class TestIssueProjectTreeWidget : public QObject
{
    Q_OBJECT

private:
    TreeSessionFixture f;

    // Runs the event loop until the tree has arrived or time is up. Both conditions are needed:
    // before the first load begins the model may be idle and still empty. The result is false on a
    // timeout, so callers wrap it in QVERIFY.
    static bool loaded(IssueProjectTreeWidget& tab)
    {
        QDeadlineTimer deadline(kelctest::testTimeout(10000));
        while ((tab.model()->isLoading() || tab.model()->rootItems().isEmpty()) && !deadline.hasExpired())
            QTest::qWait(10);
        return !tab.model()->isLoading() && !tab.model()->rootItems().isEmpty();
    }

    // Gives the nodes of the latest move request as "type:id:permission" in the order sent, or an
    // empty list if no move was logged.
    QStringList lastMove()
    {
        QStringList result;
        const QList<QJsonObject> moves = f.requests(30, 11);
        if (moves.isEmpty())
            return result;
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
        // QSignalSpy can record a signal argument only if its type is registered; doubleClicks()
        // reads the filters back from such a spy.
        qRegisterMetaType<IssueTableVD::Filters>();
        f.initApp();
        TREE_LOGIN(f);
    }

    void init()
    {
        // Openers are shared by the whole process, and those set in doubleClicks() hold references
        // to that test's locals. They must be gone before another test could trigger them.
        WindowOpeners::clear();
        f.trees()->build(f.server->data());
        f.server->clearReceived();
    }

    void cleanupTestCase()
    {
        WindowOpeners::clear();
        f.stop();
    }

    // The check boxes choose the leaves the tree asks for.
    void modes_data()
    {
        QTest::addColumn<bool>("tasks");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QString>("desc");
        QTest::newRow("tasks") << true << false << QList<int>{1, 3} << "task,request";
        // The two lists differ in order: turning devices on appends 2 to the modes, giving 1, 3,
        // 2, while the request names the types as task, device, request.
        QTest::newRow("both") << true << true << QList<int>{1, 3, 2} << "task,device,request";
        // With both boxes off a request still goes out, with an empty type list.
        QTest::newRow("none") << false << false << QList<int>{} << "";
    }

    void modes()
    {
        QFETCH(bool, tasks);
        QFETCH(bool, devices);
        QFETCH(QList<int>, modes);
        QFETCH(QString, desc);
        IssueProjectTreeWidget tab;
        QCOMPARE(tab.objectName(), QString("IssueProjectTreeWidget"));
        QCOMPARE(tab.treeView()->objectName(), QString("tableView"));
        QVERIFY(loaded(tab));
        QTRY_VERIFY(f.server->receivedCount(30, 1) > 0);
        tab.tasksCheck()->setChecked(tasks);
        tab.devicesCheck()->setChecked(devices);
        // The tab's opening load is already in the log; without clearing it, first() below would
        // return that request instead of the one for the new modes.
        f.server->clearReceived();
        tab.slot_changeMode();
        QCOMPARE(tab.model()->modes(), modes);
        QTRY_VERIFY(f.server->receivedCount(30, 1) > 0);
        QCOMPARE(f.requests(30, 1).first().value("desc").toString(), desc);
        QVERIFY(loaded(tab));
    }

    void menus_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("expected");
        // An empty type becomes an invalid index in menus(), which is what a click beside the rows
        // gives.
        QTest::newRow("empty space") << QString() << 0 << QStringList{"Обновить", "Добавить проект"};
        // Right 8 enables the two adding entries, while editing, deleting and cutting stay off.
        QTest::newRow("project with 8 without 32")
            << "project" << 3
            << QStringList{"Обновить", "Добавить проект", "Редактировать проект (off)", "Удалить проект (off)",
                           "Права доступа", "Добавить задачу", "Вырезать (off)", "Вставить (off)"};
        // Paste is off here for another reason than the rights: nothing has been cut yet.
        QTest::newRow("owned project")
            << "project" << 5
            << QStringList{"Обновить", "Добавить проект", "Редактировать проект", "Удалить проект", "Права доступа",
                           "Добавить задачу", "Вырезать", "Вставить (off)"};
        // Without 8 or 32 the entries for adding an issue, cutting and pasting are missing
        // altogether, not merely disabled.
        QTest::newRow("project without rights")
            << "project" << 7
            << QStringList{"Обновить", "Добавить проект (off)", "Редактировать проект (off)", "Удалить проект (off)",
                           "Права доступа"};
        QTest::newRow("issue") << "task" << 40 << QStringList{"Обновить", "Добавить проект (off)", "Права доступа"};
    }

    void menus()
    {
        QFETCH(QString, type);
        QFETCH(int, id);
        QFETCH(QStringList, expected);
        IssueProjectTreeWidget tab;
        QVERIFY(loaded(tab));
        // Done after the load has finished, so that a reply still under way cannot replace this
        // tree.
        tab.model()->setTree(projectTree());
        const QModelIndex index = type.isEmpty() ? QModelIndex() : tab.model()->findIndex(type, id);
        // The menu is handed over to the caller, hence the scoped pointer.
        QScopedPointer<QMenu> menu(tab.createContextMenu(index));
        QCOMPARE(entries(menu.data()), expected);
    }

    // Cuts add up until a paste sends them all; a row's cells count once.
    void cutAndPaste()
    {
        IssueProjectTreeWidget tab;
        QVERIFY(loaded(tab));
        tab.model()->setTree(projectTree());
        QItemSelectionModel* selection = tab.treeView()->selectionModel();
        const QModelIndex task = tab.model()->findIndex("task", 40);
        const QModelIndex device = tab.model()->findIndex("device", 50);
        selection->select(task, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(device, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Selecting by rows puts every column's cell into the selection, so two rows give more
        // than two indexes. This makes sure the count of 2 below really depends on merging cells.
        QVERIFY(selection->selectedIndexes().size() > 2);
        // Called on one row but takes the whole selection. The issue may be cut with right 2
        // alone, whereas project 3 with 8 + 2 may not, as refusedMovesStartNothing() shows.
        tab.cut(task);
        QCOMPARE(tab.cutList().size(), 2);
        selection->clearSelection();
        // The selection is empty now, so this adds just the given node to the two already cut: 2 +
        // 1 = 3.
        tab.cut(tab.model()->findIndex("project", 7));
        QCOMPARE(tab.cutList().size(), 3);

        QScopedPointer<QMenu> menu(tab.createContextMenu(tab.model()->findIndex("project", 5)));
        QAction* paste = entry(menu.data(), "Вставить");
        QVERIFY(paste && paste->isEnabled());
        paste->trigger();
        QTRY_COMPARE(f.server->receivedCount(30, 11), 1);
        // The target comes first with 0, then a pair for each moved node: the node with 2 and its
        // old parent with 16. Three nodes make 1 + 3 * 2 = 7 entries, and project 3 appears twice
        // because two of them leave it.
        QCOMPARE(lastMove(), (QStringList{"project:5:0", "task:40:2", "project:3:16", "device:50:2", "project:3:16",
                                          "project:7:2", "org:1:16"}));
        QVERIFY(tab.cutList().isEmpty());
        QScopedPointer<QMenu> again(tab.createContextMenu(tab.model()->findIndex("project", 5)));
        QVERIFY(!entry(again.data(), "Вставить")->isEnabled());
    }

    // A node the user may not write is neither cut nor dragged, however the
    // move starts (a shortcut, a selection, the mouse): the paste or drop
    // would be refused whole. A drag says why.
    void refusedMovesStartNothing()
    {
        IssueProjectTreeWidget tab;
        QVERIFY(loaded(tab));
        tab.model()->setTree(projectTree());
        const QModelIndex readOnly = tab.model()->findIndex("project", 3);
        const QModelIndex writable = tab.model()->findIndex("project", 5);
        tab.cut(readOnly);
        QVERIFY(tab.cutList().isEmpty());
        // The read-only node in the selection, a writable one clicked.
        QItemSelectionModel* selection = tab.treeView()->selectionModel();
        // One node that may not be moved spoils the whole cut; the writable one is not taken
        // alone.
        selection->select(readOnly, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tab.cut(writable);
        QVERIFY(tab.cutList().isEmpty());
        selection->clearSelection();

        // A started drag leaves a QDrag object under the view, so counting these children shows
        // whether one began, without any mouse events.
        const int dragsBefore = tab.treeView()->findChildren<QDrag*>().size();
        tab.slot_dragPoint({readOnly, writable});
        QCOMPARE(tab.treeView()->findChildren<QDrag*>().size(), dragsBefore);
        QVERIFY2(tab.errorLabel()->text().contains(QStringLiteral("Нет прав на перемещение «Банкоматы»")),
                 qPrintable(tab.errorLabel()->text()));
        // What may move still does.
        tab.cut(writable);
        QCOMPARE(tab.cutList().size(), 1);
        tab.slot_dragPoint({writable});
        QCOMPARE(tab.treeView()->findChildren<QDrag*>().size(), dragsBefore + 1);
    }

    // Users dragged in move nothing; a project dropped on an issue's row
    // targets the issue.
    void drops()
    {
        IssueProjectTreeWidget tab;
        QVERIFY(loaded(tab));
        tab.model()->setTree(projectTree());
        tab.slot_dropPoint(tab.model()->findIndex("project", 3), {MoveItemPair(MOVE_ITEM{"user", 12}, MOVE_ITEM{})});
        // Time for a wrongly sent move to arrive before the count is taken as zero.
        QTest::qWait(100);
        QCOMPARE(f.server->receivedCount(30, 11), 0);
        // A mixed drop: the user's pair is filtered out and the project's is still sent, so the
        // request holds the target, project 5 and its old parent, three entries in all.
        tab.slot_dropPoint(tab.model()->findIndex("task", 40),
                           {MoveItemPair(MOVE_ITEM{"user", 12}, MOVE_ITEM{"team", 2}),
                            MoveItemPair(MOVE_ITEM{"project", 5}, MOVE_ITEM{"project", 3})});
        QTRY_COMPARE(f.server->receivedCount(30, 11), 1);
        QCOMPARE(lastMove(), (QStringList{"task:40:0", "project:5:2", "project:3:16"}));

        // The drag side: one pair per row, its parent beside it.
        QList<QModelIndex> indexes;
        const QModelIndex five = tab.model()->findIndex("project", 5);
        // Passes all cells of one row, as a row selection does; they must collapse into a single
        // pair. The organisation has no parent, so its pair ends in an empty type and id 0.
        for (int column = 0; column < tab.model()->columnCount(); ++column)
            indexes.append(five.sibling(five.row(), column));
        indexes.append(tab.model()->findIndex("org", 1));
        QCOMPARE(TreeMoves::dragMoves(indexes),
                 (MoveItemList{MoveItemPair(MOVE_ITEM{"project", 5}, MOVE_ITEM{"project", 3}),
                               MoveItemPair(MOVE_ITEM{"org", 1}, MOVE_ITEM{QString(), 0})}));
    }

    // Opening nodes: the right 2 decides; each type has its window.
    void doubleClicks()
    {
        IssueProjectTreeWidget tab;
        QVERIFY(loaded(tab));
        tab.model()->setTree(projectTree());
        QSignalSpy tabs(&tab, &IssueProjectTreeWidget::signal_switchTab);
        QSignalSpy filters(&tab, &IssueProjectTreeWidget::signal_setTaskFilter);

        // This project has 16 but not 2, so opening it must not switch the tab.
        tab.slot_showTask(tab.model()->findIndex("project", 7));
        QCOMPARE(tabs.count(), 0);

        QStringList opened;
        for (WindowKind kind : {WindowKind::TrmCard, WindowKind::TaskCard}) {
            // The kind is captured by value because the loop variable changes; the other captures
            // refer to locals of this test. Returning false for a foreign parent records nothing,
            // which makes the comparison below fail.
            WindowOpeners::setOpener(kind, [&, kind](QWidget* parent, int id, int, Qt::WindowModality modality,
                                                     const WindowContext&) {
                if (parent != &tab)
                    return false;
                opened.append(QStringLiteral("%1:%2:%3").arg(kind == WindowKind::TrmCard ? "trm" : "task").arg(id).arg(int(modality)));
                return true;
            });
        }
        tab.slot_showTask(tab.model()->findIndex("device", 50));
        tab.slot_showTask(tab.model()->findIndex("request", 60));
        // The terminal opens non-modal, which is 0 in Qt, while the request opens in the issue
        // card as an application-modal window.
        QCOMPARE(opened, (QStringList{"trm:50:0", QStringLiteral("task:60:%1").arg(int(Qt::ApplicationModal))}));
        // The card's editor offers the projects of this tree a terminal may
        // be put in: those the user creates in ("Закрытый" he may not).
        using Projects = QList<QPair<int, QString>>;
        TerminalProjects::current()->takeTree(tab.model()->rootItems());
        QCOMPARE(TerminalProjects::current()->projects(), (Projects{{3, "Банкоматы"}, {5, "Москва"}}));

        int issueOpened = 0;
        // Stands in for running the dialog modally, which would block the test. It answers as if
        // the user had cancelled.
        tab.setDialogRunner([&](QDialog* dialog) {
            auto* window = qobject_cast<IssuePropWidget*>(dialog);
            if (window && window->projectNodes.size() == 1 && window->issueId() == 40)
                ++issueOpened;
            return int(QDialog::Rejected);
        });
        tab.slot_showTask(tab.model()->findIndex("task", 40));
        QCOMPARE(issueOpened, 1);

        tab.slot_showTask(tab.model()->findIndex("project", 3));
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.first().first().toInt(), 0);
        QCOMPARE(filters.count(), 1);
        // The filter must name the opened project and nothing else, so the issue list is narrowed
        // by project alone.
        const auto sent = filters.first().first().value<IssueTableVD::Filters>();
        QCOMPARE(sent.projects, QList<int>{3});
        QVERIFY(sent.states.isEmpty() && sent.creators.isEmpty() && sent.executors.isEmpty());
    }

    // The user list handed to the new-issue dialog: by name, namesakes kept.
    void userList()
    {
        IssueProjectTreeWidget tab;
        tab.slot_saveUserList({{31, "Петров"}, {12, "Андреев"}, {13, "Петров"}, {11, "Яковлев"}});
        QStringList got;
        for (const auto& user : tab.userList())
            got.append(QStringLiteral("%1=%2").arg(user.name).arg(user.id));
        // Equal names are ordered by id: 13 comes before 31 although 31 was given first.
        QCOMPARE(got, (QStringList{"Андреев=12", "Петров=13", "Петров=31", "Яковлев=11"}));
        QVERIFY(loaded(tab));
        tab.model()->setTree(projectTree());
        int shown = 0;
        tab.setDialogRunner([&](QDialog* dialog) {
            if (qobject_cast<NewIssueWidget*>(dialog))
                ++shown;
            return int(QDialog::Rejected);
        });
        QScopedPointer<QMenu> menu(tab.createContextMenu(tab.model()->findIndex("project", 3)));
        // The runner is called before trigger() returns, so the count can be checked at once
        // without waiting.
        entry(menu.data(), "Добавить задачу")->trigger();
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestIssueProjectTreeWidget)
#include "tst_issueprojecttreewidget.moc"
