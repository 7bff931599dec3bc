// The category list and the category dialog.

#include "DictionaryPage.h"
#include "ReplyWaiter.h"
#include "ZipCategoryEditWidget.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipCategoryTableWidget.h"
#include "ZipWidgetTestUtil.h"

#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

using namespace ZipTest;
using DictionaryTest::MenuChooser;
using DictionaryTest::ModalWatcher;

// Checks the category list and its edit dialog against devices that only record. A model or widget
// sends a request to device 23, the test waits until it is logged, compares its bytes and hands in
// the reply with the command number that follows. Commands 1, 3, 5, 7 and 9 ask for the list, ask
// for one row, add, change and remove. Counts of received requests start from zero in each test,
// because init empties the shared fixture's log.
class TestZipCategories : public QObject
{
    Q_OBJECT

private:
    CatalogueFixture f;

    // Loads the list with this many categories named "Категория n".
    void load(ZipCategoryTableViewModel* model, int count)
    {
        // Counted from here and not from zero, so that a test can load more than once.
        const int before = f.received(23, 1);
        if (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        // The reply must not go out before its request has arrived. If the model refuses to fetch,
        // this wait fails, but it leaves only load(): the calling test runs on.
        QTRY_COMPARE(f.received(23, 1), before + 1);
        reply(f, 23, 2, ZipWire::namedRows(ZipWire::numbered(count, QStringLiteral("Категория "))));
    }

    // The texts in menu order, without the hidden actions, which stay in the menu. It reads each
    // action's own flag, so the menu need not be open.
    static QStringList visibleEntries(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->isVisible())
                out << a->text();
        }
        return out;
    }

private slots:
    void initTestCase() { f.startCatalogue(); }
    void cleanupTestCase() { f.stop(); }
    void init() { f.beforeEach(); }
    // The tip belongs to the whole application, so one left here could be read by the next test.
    void cleanup() { f.afterEach(); }

    void listShowsEverySentRow_data()
    {
        QTest::addColumn<int>("sent");
        QTest::newRow("three") << 3;
        QTest::newRow("more than asked for") << 150;
    }

    // "Все" first, then every category in the order received; asked once
    // for 100 from the start, and fetched no more after that.
    void listShowsEverySentRow()
    {
        QFETCH(int, sent);
        ZipCategoryTableViewModel model;
        QVERIFY(model.canFetchMore(QModelIndex()));
        load(&model, sent);
        // The tag in bytes 0 to 3 varies, so the comparison starts at 4: offset 0, then 64000000,
        // which is 0x64 or 100 in little-endian order, then a two-byte zero.
        QCOMPARE(f.lastBody(23, 1).mid(4), wire::hex("00000000 64000000 0000"));
        QVERIFY(PagedSessionFixture::int32At(f.lastBody(23, 1), 0) != 0);
        // "Все" takes row 0 with id 0, so category n stands in row n: 3 sent make 4 rows, and row
        // 3 has id 3.
        QCOMPARE(model.rowCount(), sent + 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Все"));
        QCOMPARE(model.index(0, 1).data().toInt(), 0);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Категория 1"));
        QCOMPARE(model.index(sent, 1).data().toInt(), sent);
        QVERIFY(!model.canFetchMore(QModelIndex()));

        // A refresh empties it and lets the view ask again.
        model.refresh();
        // Even "Все" is gone until the new reply comes.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.canFetchMore(QModelIndex()));
        load(&model, 2);
        QCOMPARE(model.rowCount(), 3);
    }

    void nothingAskedWithoutSession()
    {
        setAppState(APPSTATE_LOGIN_FAIL, nullptr);
        ZipCategoryTableViewModel model;
        model.fetchMore(QModelIndex());
        QVERIFY(!model.isRequestPending());
        // The state is global. It is put back before the last check, so a wrong count cannot leave
        // later tests without a session.
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        QCOMPARE(f.received(23, 1), 0);
    }

    void clickAndMenu()
    {
        ZipCategoryTableWidget list(nullptr, Qt::WindowFlags(), QStringLiteral("ZipCategoryTableWidget"));
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Showing the window is enough: the view fetches by itself.
        QTRY_VERIFY(f.received(23, 1) >= 1);
        reply(f, 23, 2, ZipWire::namedRows({{4, QStringLiteral("Датчики")}, {9, QStringLiteral("Кассеты")}}));
        QCOMPARE(list.model()->rowCount(), 3);

        QSignalSpy ids(&list, &ZipCategoryTableWidget::changeCurrentId);
        QListView* view = list.view();
        // Row 2 is id 9 and row 0 is "Все", so the signals must carry 9 and then 0.
        for (int row : {2, 0}) {
            const QRect rect = view->visualRect(list.model()->index(row, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        }
        QCOMPARE(ids.count(), 2);
        QCOMPARE(ids.at(0).at(0).toInt(), 9);
        QCOMPARE(ids.at(1).at(0).toInt(), 0);

        const QPoint onAll = view->visualRect(list.model()->index(0, 0)).center();
        const QPoint onCategory = view->visualRect(list.model()->index(1, 0)).center();
        // Two pixels above the lower edge, where the three short rows do not reach, so the point
        // hits no row.
        const QPoint below(5, view->viewport()->height() - 2);
        const QStringList all{"Добавить", "Редактировать", "Удалить"};
        for (const auto& [pos, entries] :
             {std::pair{onAll, QStringList{"Добавить"}}, {onCategory, all}, {below, QStringList{"Добавить"}}}) {
            QScopedPointer<QMenu> menu(list.createContextMenu(pos));
            QCOMPARE(visibleEntries(menu.data()), entries);
        }
        // Without zipEdit the catalogue cannot be changed from here.
        setZipRights(ZipView);
        // The same window, opened with both rights, has to follow the lowered ones in its next
        // menu.
        QScopedPointer<QMenu> menu(list.createContextMenu(onCategory));
        QVERIFY(visibleEntries(menu.data()).isEmpty());
    }

    // "Удалить": the question (Cancel by default, plain text), then 23/9 and
    // a new list at once.
    void removeAsksThenSendsAndReloads()
    {
        ZipCategoryTableWidget list(nullptr, Qt::WindowFlags(), QStringLiteral("ZipCategoryTableWidget"));
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY(f.received(23, 1) >= 1);
        reply(f, 23, 2, ZipWire::namedRows({{4, QStringLiteral("<b>Датчики</b>")}}));
        const QPoint pos = list.view()->visualRect(list.model()->index(1, 0)).center();

        // Cancel: nothing goes out.
        {
            // The watcher and the chooser must exist before the call below, which brings up the
            // menu and the question. The braces end both, so this Cancel cannot answer the second
            // question.
            ModalWatcher<QMessageBox> watcher([](QMessageBox* box) {
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
                box->button(QMessageBox::Cancel)->click();
            });
            MenuChooser chooser(DictionaryPage::DeleteAction);
            list.taskListTableViewCustomContextMenuRequested(pos);
        }
        QCOMPARE(f.received(23, 9), 0);

        QString text;
        // No text format has the value -1, so the check below fails if the box never appeared.
        int textFormat = -1;
        ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
            text = box->text();
            textFormat = box->textFormat();
            QCOMPARE(box->windowTitle(), QStringLiteral("Предупреждение"));
            box->button(QMessageBox::Ok)->click();
        });
        MenuChooser chooser(DictionaryPage::DeleteAction);
        // Taken before the removal, so that the reload shows as exactly one more request.
        const int lists = f.received(23, 1);
        list.taskListTableViewCustomContextMenuRequested(pos);
        QTRY_COMPARE(f.received(23, 9), 1);
        QCOMPARE(f.lastBody(23, 9), wire::le32(4));
        QCOMPARE(text, QStringLiteral("Вы хотите удалить\n"));
        QCOMPARE(textFormat, int(Qt::PlainText));
        // No reply to 23/9 was handed in, so the reload does not depend on the result.
        QTRY_COMPARE(f.received(23, 1), lists + 1);
    }

    // Editing: disabled until its own category has come; the name goes out
    // untrimmed; either result reply is taken.
    void editDialog()
    {
        ZipCategoryEditWidget dialog(nullptr, 4);
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(!dialog.nameField()->isEnabled());
        // The dialog itself keeps its input: it can be closed meanwhile.
        QVERIFY(dialog.isEnabled());
        // The constructor sends this request; the dialog is never shown here.
        QTRY_COMPARE(f.received(23, 3), 1);
        QCOMPARE(f.lastBody(23, 3), wire::le32(4));
        // The reply names row 5 while 4 is being edited, so the dialog ignores it and stays
        // locked.
        reply(f, 23, 4, ZipWire::namedRows({{5, QStringLiteral("Чужая")}}));
        QVERIFY(!dialog.okButton()->isEnabled());
        reply(f, 23, 4, ZipWire::namedRows({{4, QStringLiteral("Датчики")}}));
        QVERIFY(dialog.okButton()->isEnabled());
        QVERIFY(dialog.nameField()->isEnabled());
        QCOMPARE(dialog.nameField()->text(), QStringLiteral("Датчики"));

        // Two spaces pass the check for an empty name and are sent as they stand.
        dialog.nameField()->setText(QStringLiteral("  "));
        dialog.request();
        QTRY_COMPARE(f.received(23, 7), 1);
        QCOMPARE(f.lastBody(23, 7), wire::le32(4) + wire::text(QStringLiteral("  ")));
        // A body too short for a code leaves the dialog waiting.
        reply(f, 23, 8, wire::hex("0100"));
        // The code needs four bytes and only two came.
        QVERIFY(dialog.waiter()->isWaiting());
        reply(f, 23, 8, wire::le32(5));
        QCOMPARE(QToolTip::text(), QStringLiteral("Ошибка 5"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // After an error the dialog stays usable, and the same change can be sent again.
        dialog.request();
        QTRY_COMPARE(f.received(23, 7), 2);
        // Command 6 answers an addition, yet it ends this change too; code 0 means success.
        reply(f, 23, 6, wire::le32(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void addDialog()
    {
        // Id 0 means a new category: there is no row to wait for, so the name can be entered at
        // once.
        ZipCategoryEditWidget dialog(nullptr, 0);
        QVERIFY(dialog.isEnabled());
        dialog.request();
        // An empty name gives only the tip. The single 23/5 counted below shows that this attempt
        // sent nothing.
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        dialog.nameField()->setText(QStringLiteral("Шлейфы"));
        dialog.request();
        QTRY_COMPARE(f.received(23, 5), 1);
        QCOMPARE(f.lastBody(23, 5), wire::le32(0) + wire::text(QStringLiteral("Шлейфы")));
        // Checked last, when the addition has already arrived, so a row request sent before it
        // would be in the log.
        QCOMPARE(f.received(23, 3), 0);
    }
};

QTEST_MAIN(TestZipCategories)
#include "tst_zipcategories.moc"
