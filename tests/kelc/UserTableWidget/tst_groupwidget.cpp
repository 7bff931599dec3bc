/*
 * Drives the group page against a RootModel filled by hand, so what the page lists and offers
 * depends just on three rows and on the rights given to setRights(). Input goes straight to the
 * page's handlers; because menus and dialogs run modally there, a ModalWatcher or MenuChooser is
 * set up before the handler is called and acts from inside it. Just the delete test connects a
 * socket, to see whether a request leaves. Rights and user settings are global, so cleanup()
 * clears them after each test.
 */
#include <QtTest>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CheckPickerRecorder.h"
#include "DictionaryPage.h"
#include "GroupEditWidget.h"
#include "GroupRights.h"
#include "GroupViewModel.h"
#include "GroupWidget.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ShellHelpers.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TableView.h"
#include "TestApplication.h"
#include "WireTestUtil.h"

#include <memory>

using namespace DictionaryTest;

namespace {

using Ids = QList<int>;

// Fills masks 0 and 2 and leaves the others at their defaults. The row is appended without any
// notice to existing models, so a model built earlier shows it after announce().
void addGroup(RootModel* root, int id, const QString& name, quint64 general, quint64 trm)
{
    GroupTableRow row;
    row.id = id;
    row.name = name;
    row.masks[0] = general;
    row.masks[2] = trm;
    tables(root)->groupTableModel->table()->append(row);
}

// Compares the number shown in column 0. An id that is not listed gives an invalid index, which
// pageMenu() relies on for its id 0.
QModelIndex indexOfId(QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return model->index(row, 0);
    }
    return QModelIndex();
}

// Keeps the model's order, so one comparison checks both which groups are listed and how they are
// sorted.
Ids idsOf(QAbstractItemModel* model)
{
    Ids ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

} // namespace

// The group page without a server session: what it lists, what its menu,
// keys and double click offer to whom, and what it keeps.
class TestGroupWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
        // The three rows stand for three cases: group 1 is not listed at all, group 2 is listed
        // but closed to changes, and group 15 can be edited and deleted.
        addGroup(m_root.data(), 1, QStringLiteral("Администраторы"), ~0ULL, ~0ULL);
        addGroup(m_root.data(), 2, QStringLiteral("Системная"), 0x4, 0x0);
        addGroup(m_root.data(), 15, QStringLiteral("Кассиры"), 0x0, 0x1);
    }

    void cleanup()
    {
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        // Header widths outlive the page that stored them. If they stayed, the next page would
        // take them over in place of the 50, 256 and 512 that pageLayout() expects.
        MoxUserSettings().settings()->clear();
    }

    void viewModel()
    {
        // Added before the model is built, so that its absence from the list is due to the filter
        // and not to a missing announce().
        addGroup(m_root.data(), 0, QStringLiteral("Никто"), 0, 0);
        GroupViewModel model;
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Доступ"));
        // By name at first; groups 0 and 1 are not listed.
        QCOMPARE(idsOf(&model), (Ids{15, 2}));
        const GroupTableRow* cashiers = tables(m_root.data())->groupTableModel->table()->rowById(15);
        // Row 0 is group 15, because "Кассиры" sorts before "Системная". Its mask 2 is 0x1, which
        // is why trmView shows as set.
        QCOMPARE(model.index(0, 2).data().toString(), rightsToText(*cashiers));
        QVERIFY(model.index(0, 2).data().toString().contains(QStringLiteral("[trmView=1]")));
        // The display role only.
        QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::CheckStateRole).isValid());
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x"), Qt::EditRole));
        QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

        // The rights texts sort like any other column.
        model.sort(2, Qt::AscendingOrder);
        // The texts of groups 15 and 2 first differ at cfgView, which group 2 has through its 0x4,
        // so group 15 comes first in ascending order. Both texts are kept as strings, because the
        // next sort moves the rows.
        const QString first = model.index(0, 2).data().toString();
        const QString second = model.index(1, 2).data().toString();
        QVERIFY(first <= second);
        model.sort(2, Qt::DescendingOrder);
        QCOMPARE(model.index(0, 2).data().toString(), second);

        // A push of the table copies the rows again.
        addGroup(m_root.data(), 16, QStringLiteral("Аудиторы"), 0, 0);
        // Makes the model read the table again. Of the five groups now in the table it lists 2, 15
        // and 16.
        announce(tables(m_root.data())->groupTableModel);
        QCOMPARE(model.rowCount(), 3);
    }

    void pageMenu_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<int>("groupId");   // 0: empty space
        QTest::addColumn<QStringList>("entries");

        // In a menu text, Qt shows what follows the tab as the shortcut.
        const QStringList all = {QStringLiteral("Добавить"), QStringLiteral("Редактировать\tAlt+E"),
                                 QStringLiteral("Удалить")};
        const QStringList add = {QStringLiteral("Добавить")};
        QTest::newRow("cfgEdit, group 15") << CfgEdit << quint64(0) << 15 << all;
        QTest::newRow("cfgEdit, system group 2") << CfgEdit << quint64(0) << 2 << add;
        QTest::newRow("cfgEdit, below the rows") << CfgEdit << quint64(0) << 0 << add;
        // The right to edit terminals does not open the group menu: even on an editable group no
        // entry is visible.
        QTest::newRow("trmEdit is not enough") << quint64(0) << TrmEdit << 15 << QStringList();
        QTest::newRow("no right, below the rows") << quint64(0) << quint64(0) << 0 << QStringList();
    }

    void pageMenu()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(int, groupId);
        QFETCH(QStringList, entries);
        setRights(general, trm);
        GroupWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QModelIndex index = indexOfId(page.viewModel(), groupId);
        // The row's rectangle exists once the page has been laid out, hence the wait above. Empty
        // space is taken 5 pixels above the bottom of the viewport: the two listed rows fill about
        // 40 pixels of a page 400 high. For id 0 the invalid index is not used.
        const QPoint pos = groupId ? page.view()->visualRect(index.sibling(index.row(), 1)).center()
                                   : QPoint(10, page.view()->viewport()->height() - 5);
        // Builds the menu without running it. The menu exists even when the user may do nothing;
        // its entries are then hidden and the expected list is empty.
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        QVERIFY(menu);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
    }

    void pageActions_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<QString>("input");
        // 2 is the edit mode and 3 the view mode of GroupEditWidget.
        QTest::addColumn<int>("mode");   // 0: nothing opens

        QTest::newRow("Return on 2 views") << CfgEdit << 2 << "return" << 3;
        QTest::newRow("Return without cfgEdit views") << quint64(0) << 15 << "return" << 3;
        QTest::newRow("double click on 2 does nothing") << CfgEdit << 2 << "double" << 0;
        QTest::newRow("double click on 15 edits") << CfgEdit << 15 << "double" << 2;
        QTest::newRow("double click without cfgEdit does nothing") << quint64(0) << 15 << "double" << 0;
        QTest::newRow("Alt+E on 15 edits") << CfgEdit << 15 << "alt+e" << 2;
        // Alt+E does not fall back to viewing for a user who may edit but not this group, while
        // without cfgEdit it opens the view. Return opens the view in both of its cases.
        QTest::newRow("Alt+E on 2 does nothing") << CfgEdit << 2 << "alt+e" << 0;
        QTest::newRow("Alt+E without cfgEdit views") << quint64(0) << 15 << "alt+e" << 3;
        QTest::newRow("Enter does nothing") << CfgEdit << 15 << "enter" << 0;
    }

    void pageActions()
    {
        QFETCH(quint64, general);
        QFETCH(int, groupId);
        QFETCH(QString, input);
        QFETCH(int, mode);
        setRights(general, 0);
        GroupWidget page;
        const QModelIndex index = indexOfId(page.viewModel(), groupId);
        // The key handler gets no index and works on the current one, whereas the double click is
        // passed its index directly.
        page.view()->setCurrentIndex(index);
        int opened = 0;
        QString name;
        ModalWatcher<GroupEditWidget> watcher([&](GroupEditWidget* d) {
            opened = d->mode();
            name = d->nameField()->text();
        });
        if (input == QLatin1String("double")) {
            page.tableViewDoubleClicked(index);
        } else {
            const bool alt = input == QLatin1String("alt+e");
            const int key = input == QLatin1String("return") ? int(Qt::Key_Return)
                            : alt                            ? int(Qt::Key_E)
                                                             : int(Qt::Key_Enter);
            // The fourth argument is the native scan code. Return and Enter carry the same one
            // here, so the page tells them apart by the Qt key: Return opens the view, Enter
            // nothing.
            QKeyEvent event(QEvent::KeyPress, key, alt ? Qt::AltModifier : Qt::NoModifier, alt ? 26 : 36, 0, 0);
            page.tableViewKeyPress(&event);
        }
        // Gives a dialog that opens late time to reach the watcher. Without the wait, the rows
        // that expect no dialog could pass too early.
        QTest::qWait(20);
        QCOMPARE(opened, mode);
        if (mode)
            QCOMPARE(name, groupId == 2 ? QStringLiteral("Системная") : QStringLiteral("Кассиры"));
    }

    void pageAddOpensTheAddDialog()
    {
        GroupWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        int opened = 0;
        ModalWatcher<GroupEditWidget> watcher([&opened](GroupEditWidget* d) { opened = d->mode(); });
        // Watcher and chooser both have to be in place before the next call, since the menu runs
        // inside it and the chosen entry then opens the dialog.
        MenuChooser chooser(DictionaryPage::AddAction);
        page.tableViewCustomContextMenuRequested(QPoint(10, page.view()->viewport()->height() - 5));
        QTRY_COMPARE(opened, int(GroupEditWidget::AddMode));
    }

    void pageDeleteAsks()
    {
        // Without a connection the send fails and the server would count nothing, whichever button
        // was pressed.
        connectSocket();
        GroupWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QModelIndex index = indexOfId(page.viewModel(), 15);
        const QPoint pos = page.view()->visualRect(index.sibling(index.row(), 1)).center();
        // Cancel comes first because the server's count adds up over both rounds: it must still be
        // 0 after Cancel and become 1 after OK.
        for (bool ok : {false, true}) {
            QString text;
            ModalWatcher<QMessageBox> watcher([&, ok](QMessageBox* box) {
                text = box->text();
                box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
            });
            MenuChooser chooser(DictionaryPage::DeleteAction);
            page.tableViewCustomContextMenuRequested(pos);
            QCOMPARE(text, QStringLiteral("Вы хотите удалить\nКассиры"));
            // The comparison below succeeds at once when it expects 0, so a request wrongly sent
            // after Cancel needs this time to arrive.
            QTest::qWait(20);
            QTRY_COMPARE_WITH_TIMEOUT(m_link.server->receivedCount(12, 5), ok ? 1 : 0, 20000);
        }
        // The body is just the id in little endian, 0f 00 00 00.
        QCOMPARE(m_link.server->lastReceived(12, 5).body, wire::le32(15));
    }

    void pageLayout_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<quint64>("general");
        QTest::addColumn<bool>("menuBar");
        QTest::newRow("window with cfgEdit") << true << CfgEdit << true;
        QTest::newRow("window without cfgEdit") << true << quint64(0) << false;
        QTest::newRow("page with cfgEdit") << false << CfgEdit << false;
    }

    void pageLayout()
    {
        QFETCH(bool, window);
        QFETCH(quint64, general);
        QFETCH(bool, menuBar);
        setRights(general, 0);
        // Declared before the page, so it is destroyed after it. The other way round, the host
        // would delete its child, a page that lives on the stack.
        QWidget host;
        GroupWidget page(window ? nullptr : &host, window ? Qt::Window : Qt::WindowFlags());
        // isHidden() is asked because isVisible() is false for every child of a page that has not
        // been shown. The menu bar needs both a window of its own and cfgEdit.
        QCOMPARE(!page.menuBar()->isHidden(), menuBar);
        QCOMPARE(page.objectName(), QStringLiteral("GroupWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Группы"));
        QCOMPARE(page.geometry(), centeredRect(desktopRect()));
        QCOMPARE(page.view()->objectName(), QStringLiteral("UserTableView"));
        QCOMPARE(page.view()->columnWidth(0), 50);
        QCOMPARE(page.view()->columnWidth(1), 256);
        QCOMPARE(page.view()->columnWidth(2), 512);
        QCOMPARE(page.view()->verticalHeader()->defaultSectionSize(), 20);
        QCOMPARE(page.view()->selectionMode(), QAbstractItemView::ContiguousSelection);
        QVERIFY(page.view()->isSortingEnabled());
        QCOMPARE(page.closeAction()->text(), QStringLiteral("Закрыть"));
        QVERIFY(page.closeAction()->shortcut().isEmpty());
    }

    void pageHeaderState()
    {
        {
            GroupWidget page;
            // Only a page that was on the screen keeps its widths.
            page.show();
            // 300 differs from the default of 512, so the second page can have it just from the
            // stored state.
            page.view()->setColumnWidth(2, 300);
            page.view()->sortByColumn(0, Qt::DescendingOrder);
            QCOMPARE(idsOf(page.viewModel()), (Ids{15, 2}));
        }
        // Read after the block above has ended, because the first page stores its header state by
        // the time it is destroyed.
        const QByteArray stored = MoxUserSettings().value(QStringLiteral("GroupWidget/headerState")).toByteArray();
        QVERIFY(stored.startsWith(QByteArray::fromHex("0000001c")));
        GroupWidget again;
        QCOMPARE(again.view()->columnWidth(2), 300);
        QCOMPARE(idsOf(again.viewModel()), (Ids{15, 2}));
    }

    // The session that ends closes its windows, also one whose menu runs.
    void pageGoneWhileMenuOpen() { QVERIFY(pageGoesWhileMenuRuns(std::make_unique<GroupWidget>())); }

private:
    void connectSocket() { QVERIFY(m_link.connect()); }

    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestGroupWidget)
#include "tst_groupwidget.moc"
