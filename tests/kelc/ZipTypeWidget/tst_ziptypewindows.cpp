// The type dialog, the card and the types window.

#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "TableView.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipCategoryEditWidget.h"
#include "ZipCategoryTableWidget.h"
#include "ZipPhotoWidget.h"
#include "ZipTypeEditWidget.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeWidget.h"
#include "ZipWidgetTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolTip>

#include <memory>

using namespace ZipTest;

namespace {

// List positions and ids differ here: index 1 holds id 2. Tests that choose by index must compare
// with the id.
QByteArray vendors() { return ZipWire::namedRows({{1, QStringLiteral("Бореал")}, {2, QStringLiteral("Радиан")}}); }
// The ids do not overlap with the vendors', so a mix-up of the two lists shows in the result.
QByteArray categories() { return ZipWire::namedRows({{3, QStringLiteral("Датчики")}, {4, QStringLiteral("Кассеты")}}); }

} // namespace

// Plays the server for the type dialogs, the card and the types window: each test opens a widget,
// checks the requests it sends on devices 21, 22 and 23, and feeds back replies in a chosen order.
// Results are read from the widgets' fields, tooltips, titles and dialog codes, and from the bytes
// sent on saving. All tests share one running catalogue session, prepared and tidied around each
// of them by the fixture.
class TestZipTypeWindows : public QObject
{
    Q_OBJECT

private:
    CatalogueFixture f;

    // Returns the tag of the model's open list request; the page delivered afterwards must carry
    // it.
    qint32 waitForPage(ZipTypeTableViewModel* model)
    {
        return f.waitForCookie([model] { return model->requestCookie(); }, 21, 1, 0);
    }

private slots:
    void initTestCase() { f.startCatalogue(); }
    void cleanupTestCase() { f.stop(); }
    void init() { f.beforeEach(); }
    void cleanup() { f.afterEach(); }

    // Both lists with fresh tags, then the type; disabled until it is in.
    void dialogAsks()
    {
        // A nonzero id opens the dialog for editing, so there is a row to load before OK makes
        // sense; addKeepsChoice() covers id 0.
        ZipTypeEditWidget dialog(nullptr, 17);
        QVERIFY(!dialog.okButton()->isEnabled());
        // The dialog itself keeps its input: it can be closed meanwhile.
        QVERIFY(dialog.isEnabled());
        // The type is asked for last. Once it has arrived, both list requests have too, so the
        // checks below need no waiting.
        QTRY_COMPARE(f.received(21, 3), 1);
        QCOMPARE(f.lastBody(21, 3), wire::le32(17));
        QCOMPARE(f.received(22, 1), 1);
        QCOMPARE(f.received(23, 1), 1);
        const QByteArray vendorRequest = f.lastBody(22, 1);
        const QByteArray categoryRequest = f.lastBody(23, 1);
        // The first four bytes are the tag, which varies from run to run. The rest is fixed:
        // offset 0, count 100, sort 0.
        QCOMPARE(vendorRequest.mid(4), wire::hex("00000000 64000000 0000"));
        QCOMPARE(categoryRequest.mid(4), wire::hex("00000000 64000000 0000"));
        QVERIFY(vendorRequest.left(4) != categoryRequest.left(4));
        QCOMPARE(dialog.size(), QSize(800, 100));
    }

    void replyOrders_data()
    {
        QTest::addColumn<bool>("rowFirst");
        QTest::newRow("lists, then the row") << false;
        QTest::newRow("the row before the lists") << true;
    }

    // Whatever the order, the type's vendor and category end up chosen and
    // the dialog stops listening once all three are in.
    void replyOrders()
    {
        QFETCH(bool, rowFirst);
        ZipTypeEditWidget dialog(nullptr, 17);
        // Vendor 2 and category 4 are the second entries of their lists, so a dialog that merely
        // kept the first entry would fail.
        const QByteArray row =
            ZipWire::typeRow(17, QStringLiteral("Ремень"), 2, QStringLiteral("Радиан"), 4, QString(),
                             QStringLiteral("Belt"), QStringLiteral("B-17"));
        if (rowFirst)
            reply(f, 21, 4, row);
        // When the row came first, its vendor id could not be selected yet; the dialog has to
        // remember it until this list arrives.
        reply(f, 22, 2, vendors());
        // Categories are still outstanding in both orders, so it must not stop yet.
        QVERIFY(dialog.isListening());
        reply(f, 23, 2, categories());
        if (!rowFirst) {
            QVERIFY(dialog.isListening());
            reply(f, 21, 4, row);
        }
        QVERIFY(!dialog.isListening());
        QVERIFY(dialog.isEnabled());
        QVERIFY(dialog.okButton()->isEnabled());
        QCOMPARE(dialog.vendorField()->currentData().toInt(), 2);
        QCOMPARE(dialog.categoryField()->currentData().toInt(), 4);
        QCOMPARE(dialog.nameField()->text(), QStringLiteral("Ремень"));
        QCOMPARE(dialog.originalNameField()->text(), QStringLiteral("Belt"));
        QCOMPARE(dialog.articleField()->text(), QStringLiteral("B-17"));

        // Saving sends the changed type as command 7, names left empty.
        dialog.nameField()->setText(QStringLiteral("Ремень "));
        dialog.request();
        QTRY_COMPARE(f.received(21, 7), 1);
        QCOMPARE(f.lastBody(21, 7), ZipWire::typeRow(17, QStringLiteral("Ремень "), 2, QString(), 4, QString(),
                                                     QStringLiteral("Belt"), QStringLiteral("B-17")));
        // Command 6 with a zero result means success, and only then is the dialog accepted.
        reply(f, 21, 6, wire::le32(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A vendor missing from the list: none chosen, and "&ОК" asks for one.
    void missingVendor()
    {
        ZipTypeEditWidget dialog(nullptr, 17);
        reply(f, 22, 2, vendors());
        reply(f, 23, 2, categories());
        reply(f, 21, 4, ZipWire::typeRow(17, QStringLiteral("Ролик"), 99, QString(), 3));
        // Vendor 99 is not among the two offered. Falling back to the first entry would silently
        // change the vendor on saving, so the field is left empty and the required-field check
        // stops the request.
        QCOMPARE(dialog.vendorField()->currentIndex(), -1);
        QCOMPARE(dialog.categoryField()->currentData().toInt(), 3);
        dialog.request();
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        // Nothing may be sent while a required field is empty.
        QCOMPARE(f.received(21, 7), 0);
    }

    // A row that never comes leaves the edit dialogs waiting with their
    // fields and OK disabled, but never past closing: Escape closes them.
    void waitingEditCloses_data()
    {
        QTest::addColumn<bool>("category");
        QTest::newRow("spare part type") << false;
        QTest::newRow("category") << true;
    }

    void waitingEditCloses()
    {
        QFETCH(bool, category);
        // The two dialogs share only QDialog as a base here, and okButton() is not part of it, so
        // the button is fetched before the pointer is stored.
        std::unique_ptr<QDialog> dialog;
        QPushButton* ok = nullptr;
        if (category) {
            auto* edit = new ZipCategoryEditWidget(nullptr, 4);
            ok = edit->okButton();
            dialog.reset(edit);
        } else {
            auto* edit = new ZipTypeEditWidget(nullptr, 17);
            ok = edit->okButton();
            dialog.reset(edit);
        }
        dialog->show();
        // The key press goes to a window that is really on screen; no reply is delivered in this
        // test, so the dialog is still waiting when Escape comes.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Adding: the user's choice survives a late list that still holds it;
    // the article may stay empty.
    void addKeepsChoice()
    {
        ZipTypeEditWidget dialog(nullptr, 0);
        QVERIFY(dialog.isEnabled());
        // With id 0 there is no row to load, so only the two lists are awaited.
        QCOMPARE(f.received(21, 3), 0);
        reply(f, 22, 2, vendors());
        reply(f, 23, 2, categories());
        // Index 1 is vendor 2, and index 0 on the next line is category 3; both ids appear in the
        // saved row below.
        dialog.vendorField()->setCurrentIndex(1);
        dialog.categoryField()->setCurrentIndex(0);
        dialog.nameField()->setText(QStringLiteral("Шестерня"));
        // The original name is still empty. The name alone is not enough, and no add command goes
        // out.
        dialog.request();
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QCOMPARE(f.received(21, 5), 0);
        dialog.originalNameField()->setText(QStringLiteral("Gear"));

        // Still listening? No: both lists are in. A later list is another
        // window's and leaves the choice alone.
        QVERIFY(!dialog.isListening());
        reply(f, 22, 2, ZipWire::namedRows({{7, QStringLiteral("Таймыр")}}));
        QCOMPARE(dialog.vendorField()->count(), 2);
        QCOMPARE(dialog.vendorField()->currentData().toInt(), 2);

        dialog.request();
        QTRY_COMPARE(f.received(21, 5), 1);
        // Adding uses command 5 with id 0, where saving an existing type uses 7. The last empty
        // text is the article, which is optional.
        QCOMPARE(f.lastBody(21, 5), ZipWire::typeRow(0, QStringLiteral("Шестерня"), 2, QString(), 3, QString(),
                                                     QStringLiteral("Gear"), QString()));
        // One byte is too short for the four-byte result, so this is not taken as an answer and
        // the waiter goes on.
        reply(f, 21, 6, wire::hex("00"));
        QVERIFY(dialog.waiter()->isWaiting());
        // Command 8 carries an error number, which is shown to the user as it is.
        reply(f, 21, 8, wire::le32(3));
        QCOMPARE(QToolTip::text(), QStringLiteral("Ошибка 3"));
        // Rejected is also the result a QDialog has before it is closed, so this shows that the
        // dialog was not accepted, not that it went away.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void lateListKeepsChoiceWhileListening()
    {
        ZipTypeEditWidget dialog(nullptr, 0);
        // The category list is not delivered in this test, which keeps the dialog listening and
        // lets further vendor lists through.
        reply(f, 22, 2, vendors());
        dialog.vendorField()->setCurrentIndex(0);
        reply(f, 22, 2, ZipWire::namedRows({{5, QStringLiteral("Цефей")}, {1, QStringLiteral("Бореал")}}));
        // Vendor 1 moved from index 0 to index 1. The choice follows the id; keeping the index
        // would have switched to vendor 5.
        QCOMPARE(dialog.vendorField()->currentData().toInt(), 1);
        reply(f, 22, 2, ZipWire::namedRows({{5, QStringLiteral("Цефей")}}));
        // The chosen vendor is gone from the list, so the field is cleared and no neighbour takes
        // its place.
        QCOMPARE(dialog.vendorField()->currentIndex(), -1);
    }

    // The card escapes what the server wrote and takes only its own type.
    void card()
    {
        ZipTypeWidget card(nullptr, 4, QString());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.objectName(), QStringLiteral("ZipTypeWidget"));
        QTRY_COMPARE(f.received(21, 3), 1);
        QCOMPARE(f.lastBody(21, 3), wire::le32(4));
        // Contains both a tag and an entity. Without escaping, the tag would vanish from the plain
        // text and the entity would turn into a bare ampersand.
        const QString hostile = QStringLiteral("<img src=\"/etc/passwd\">&amp;");
        reply(f, 21, 4, ZipWire::typeRow(5, QStringLiteral("Другой")));
        // The reply was for type 5 while the card shows 4, so it must leave the description empty.
        QVERIFY(card.description()->toPlainText().isEmpty());
        reply(f, 21, 4, ZipWire::typeRow(4, hostile, 1, QString(), 2, QString(), QStringLiteral("Orig"),
                                         QStringLiteral("A<1>")));
        // The markup is checked on the function that builds it, because a text browser's toHtml()
        // returns HTML of its own making rather than what was set.
        const QString html = ZipTypeWidget::rowHtml([&] {
            ZipTypeVD::Row row;
            row.name = hostile;
            row.originalName = QStringLiteral("Orig");
            row.article = QStringLiteral("A<1>");
            return row;
        }());
        QVERIFY(html.startsWith(QStringLiteral("<table><tr><td><b>Артикул: </b></td><td>A&lt;1&gt;</td></tr>")));
        // An empty value keeps its line, so the table has the same captions for every type.
        QVERIFY(html.contains(QStringLiteral("<tr><td><b>Поставщик: </b></td><td></td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><td><b>Наименование: </b></td><td>") + hostile.toHtmlEscaped()
                              + QStringLiteral("</td></tr>")));
        const QString text = card.description()->toPlainText();
        // Plain text equal to the original string proves that the browser displayed the characters
        // and did not interpret them.
        QVERIFY2(text.contains(hostile), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Оригинальное наименование:")));
        QVERIFY(text.contains(QStringLiteral("Orig")));
        QCOMPARE(card.findChild<ZipPhotoWidget*>()->size(), QSize(256, 256));

        // Its models: the types below it, with their count in the box title.
        const qint32 tag = waitForPage(card.modelsModel());
        QVERIFY(tag);
        // Offset 14 is the parent field of the list request: the card asks for types under its own
        // id.
        QCOMPARE(PagedSessionFixture::int32At(f.lastBody(21, 1), 14), 4);
        // The final 4 repeats the parent; a page with another parent would be passed over.
        f.deliver(ZipWire::typeListReply(0, 2, tag, 0, 2, ZipWire::typeRows(10, 2), 4));
        QCOMPARE(card.modelsModel()->rowCount(), 2);
        QCOMPARE(card.modelsBox()->title(), QStringLiteral("Модели деталей - 2"));
    }

    // The card opens like the other cards, inside the screen and wide enough
    // for its captions; "Редактировать" opens the dialog of its own type.
    void cardSizeAndEdit()
    {
        ZipTypeWidget card(nullptr, 4, QString());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(card.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                     .arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height())));
        // Strictly greater, so a card pushed into the top left corner fails even though it lies
        // inside the screen.
        QVERIFY(card.x() > screen.left() && card.y() > screen.top());
        QVERIFY(card.width() >= card.minimumSizeHint().width());
        QFont bold = card.description()->font();
        bold.setBold(true);
        // Measured on the viewport, since the frame takes part of the widget's width, and in bold,
        // as the captions are bold in the table.
        QVERIFY(card.description()->viewport()->width()
                > QFontMetrics(bold).horizontalAdvance(QStringLiteral("Оригинальное наименование: ")));

        // Waits for the card's own request first, so that the dialog's request can be told apart
        // by the count below.
        QTRY_COMPARE(f.received(21, 3), 1);
        int opened = 0;
        QTimer watcher;
        // The timer has to be running before the action is triggered: if the dialog opens in its
        // own event loop, trigger() does not return until something closes it. Each tick looks for
        // an active type dialog, notes its id and rejects it.
        connect(&watcher, &QTimer::timeout, [&opened] {
            if (auto* dialog = qobject_cast<ZipTypeEditWidget*>(QApplication::activeModalWidget())) {
                opened = dialog->typeId();
                dialog->reject();
            }
        });
        watcher.start(5);
        card.actions().edit->trigger();
        QTRY_COMPARE(opened, 4);
        // One request came from the card, so at least one more must have come from the dialog.
        QTRY_VERIFY(f.received(21, 3) >= 2);
        QCOMPARE(f.lastBody(21, 3), wire::le32(4));
    }

    // The window: the count in its title, the category list feeding the
    // filter, cards on double click, state kept on closing.
    void typesWindow()
    {
        // Created on the heap because the test has to destroy it before the end and then look at
        // what it saved.
        auto* window = new ZipTypeTableWidget(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Типы запчастей"));
        QVERIFY(window->actions().add->isVisible());
        qint32 tag = waitForPage(window->model());
        QVERIFY(tag);
        f.deliver(ZipWire::typeListReply(0, 120, tag, 0, 50, ZipWire::typeRows(0, 50)));
        // The title shows the total from the server, 120, not the 50 rows loaded so far.
        QCOMPARE(window->windowTitle(), QStringLiteral("Типы запчастей - 120"));

        // A category: the title loses its count until the next page.
        QTRY_VERIFY(f.received(23, 1) >= 1);
        reply(f, 23, 2, ZipWire::namedRows({{3, QStringLiteral("Датчики")}}));
        ZipCategoryTableWidget* list = window->categories();
        // The reply held a single category, yet it sits at row 1: row 0 is supplied by the list
        // itself.
        list->tableViewClicked(list->model()->index(1, 0));
        QCOMPARE(window->windowTitle(), QStringLiteral("Типы запчастей"));
        // The previous tag counts as no request, so this waits for the one caused by the new
        // category.
        tag = f.waitForCookie(
            [&] { return window->model()->requestCookie() != tag ? window->model()->requestCookie() : 0; }, 21, 1, 0);
        QVERIFY(tag);
        QCOMPARE(PagedSessionFixture::int32At(f.lastBody(21, 1), 18), 3);
        f.deliver(ZipWire::typeListReply(0, 0, tag, 0, 0, QByteArray(), 0, 3));
        // A known total of zero is written out, unlike the unknown one just after the click, when
        // the title had no number.
        QCOMPARE(window->windowTitle(), QStringLiteral("Типы запчастей - 0"));

        // Search from the field; an empty field does nothing.
        window->findField()->setText(QStringLiteral("ролик"));
        window->findSlot();
        tag = f.waitForCookie(
            [&] { return window->model()->requestCookie() != tag ? window->model()->requestCookie() : 0; }, 21, 1, 0);
        QVERIFY(tag);
        // These rows have ids 21 and 22; the double click below relies on the second one.
        f.deliver(ZipWire::typeListReply(0, 2, tag, 0, 2, ZipWire::typeRows(20, 2), 0, 0, QStringLiteral("ролик")));
        QCOMPARE(window->model()->rowCount(), 2);

        // A double click opens the card of the row; nothing below the rows.
        window->taskListTableViewDoubleClicked(QModelIndex());
        QVERIFY(!window->findChild<ZipTypeWidget*>());
        // Column 2 is the name, not the id. The card must still open for id 22, so the id comes
        // from the row and not from the clicked cell.
        window->taskListTableViewDoubleClicked(window->model()->index(1, 2));
        auto* card = window->findChild<ZipTypeWidget*>();
        QVERIFY(card);
        QTRY_VERIFY(f.received(21, 3) >= 1);
        QCOMPARE(f.lastBody(21, 3), wire::le32(22));
        QCOMPARE(card->typeId(), 22);
        // The card is responsible for its own deletion, so this test only closes it and does not
        // delete it.
        QVERIFY(card->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(card->windowModality(), Qt::ApplicationModal);
        card->close();

        // "Редактировать" without a current row does nothing.
        window->view()->setCurrentIndex(QModelIndex());
        // The count is taken just before the trigger, because the card has already used the same
        // command.
        const int asked = f.received(21, 3);
        window->actions().edit->trigger();
        // Leaves an unwanted request time to arrive before the count is compared.
        QTest::qWait(20);
        QCOMPARE(f.received(21, 3), asked);

        // Destroying the window comes before the settings are read, so that the header, splitter
        // and geometry have been stored by then.
        delete window;
        MoxUserSettings settings;
        QVERIFY(!settings.value(QStringLiteral("ZipTypeTableWidget/headerState")).toByteArray().isEmpty());
        QVERIFY(!settings.value(QStringLiteral("ZipTypeTableWidget/_splitter")).toByteArray().isEmpty());
        QVERIFY(settings.value(QStringLiteral("ZipTypeTableWidget/WidgetGeometry")).toRect().isValid());
    }

    void viewOnlyHidesChanges()
    {
        // The rights are set before the window is built, and the window is checked as constructed,
        // with no later change of rights.
        setZipRights(ZipView);
        ZipTypeTableWidget window(nullptr, Qt::Dialog, QStringLiteral("ZipTypeTableWidget"));
        // The visibility of an action is its own property and does not depend on the window being
        // shown, so show() is not needed.
        QVERIFY(!window.actions().add->isVisible());
        QVERIFY(!window.actions().edit->isVisible());
        // Hiding is not enough by itself: the add action must be disabled as well.
        QVERIFY(!window.actions().add->isEnabled());
    }
};

QTEST_MAIN(TestZipTypeWindows)
#include "tst_ziptypewindows.moc"
