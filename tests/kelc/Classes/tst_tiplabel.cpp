/*
 * Checks the small messages laid over widgets: the load state tip in a view's corner, the centred
 * message label of a dialog, tooltips for fields and menu entries, and the info label style. The
 * tests build real widgets and read back text, geometry and visibility, so the parent is usually
 * shown first. Tooltips are shared by the whole application, which is why cleanup() waits for them
 * to vanish between tests. The last two tests cover rules across helpers: text is shown as typed,
 * and of two tips on one view only the worse is visible.
 */
#include "MoxHelpers.h"
#include "ShownRuns.h"
#include "TipLabel.h"
#include "ToolTipMenu.h"
#include "WidgetTips.h"

#include <QDialog>
#include <QHelpEvent>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

class TestTipLabel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void stateTexts_data();
    void stateTexts();
    void sitsInTheBottomLeftCorner();
    void withoutParentKeepsPosition();
    void sizedToItsText();
    void messageLabelGeometry_data();
    void messageLabelGeometry();
    void messageLabelIsReused();
    void widgetTips();
    void toolTipMenu();
    void infoLabelStyle();
    void serverTextIsNeverMarkup();
    void oneViewSaysItsWorstState_data();
    void oneViewSaysItsWorstState();
};

// Qt Test runs this after each test. hideText() closes the tooltip after a short delay, so its
// state is polled; a leftover tooltip would break the first check in widgetTips().
void TestTipLabel::cleanup()
{
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

// States 0 to 2 have texts of their own; a number without one, such as 7 or -1, is shown as it is
// after a general prefix.
void TestTipLabel::stateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");

    QTest::newRow("loading") << 0 << QStringLiteral("Загрузка ...");
    QTest::newRow("no answer") << 1 << QStringLiteral("Не отвечает");
    QTest::newRow("loaded") << 2 << QStringLiteral("Загруженно");
    QTest::newRow("other") << 7 << QStringLiteral("Статус: 7");
    QTest::newRow("negative") << -1 << QStringLiteral("Статус: -1");
}

void TestTipLabel::stateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);

    QWidget view;
    view.resize(300, 200);
    view.show();
    auto* tip = new TipLabel(&view);
    // Hidden first, so that the visibility checked below is the work of setState().
    tip->hide();
    tip->setState(TipLabel::State(state));
    QCOMPARE(tip->text(), text);
    // Loaded is shown too: hiding is the owner's step.
    QVERIFY(tip->isVisible());
    // The tip sits 3 pixels from the left and bottom edges, so its top is the view's height of 200
    // less its own height and 3.
    QCOMPARE(tip->pos(), QPoint(3, 200 - tip->height() - 3));
}

void TestTipLabel::sitsInTheBottomLeftCorner()
{
    QWidget view;
    view.resize(200, 100);
    view.show();
    auto* tip = new TipLabel(&view);
    // The tip is visible without a call to show(), so creating it under a visible view is enough.
    // It must also be a plain child widget and not a window, or its position would not be relative
    // to the view.
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->windowType(), Qt::Widget);
    QCOMPARE(tip->font().pointSize(), 10);

    tip->resize(50, 20);
    // Hiding and showing makes the tip place itself again for the new size: 100 - 20 - 3 = 77.
    // After the view grows to 300 the same sum gives 277, this time without a new show().
    tip->hide();
    tip->show();
    QCOMPARE(tip->pos(), QPoint(3, 77));

    // It follows its view as the view grows.
    view.resize(200, 300);
    QCOMPARE(tip->pos(), QPoint(3, 277));
    tip->hide();
    tip->show();
    QCOMPARE(tip->pos(), QPoint(3, 277));
}

// With no parent there is no corner to go to, so showing the text must leave the tip where the
// caller moved it.
void TestTipLabel::withoutParentKeepsPosition()
{
    TipLabel tip(nullptr);
    tip.hide();
    tip.move(40, 50);
    tip.showText("x");
    QCOMPARE(tip.pos(), QPoint(40, 50));
}

void TestTipLabel::sizedToItsText()
{
    QWidget view;
    view.resize(400, 300);
    view.show();
    auto* tip = new TipLabel(&view);
    tip->showText("Загрузка ...");
    // One pixel more than the size hint, so a plain text stays on one line. Text that looks like
    // markup turns wrapping on instead, yet is still not rendered as markup, as
    // serverTextIsNeverMarkup() checks.
    QCOMPARE(tip->width(), tip->sizeHint().width() + 1);
    QVERIFY(!tip->wordWrap());
    tip->showText("<b>Жирный</b> текст");
    QVERIFY(tip->wordWrap());
}

// The label is at most 256 x 60 and centred. For 800 x 600 that puts it at (800 - 256) / 2 = 272
// and (600 - 60) / 2 = 270. A dialog of 200 x 50 is too small, so margins of 10 and 5 leave 180 x
// 40.
void TestTipLabel::messageLabelGeometry_data()
{
    QTest::addColumn<QSize>("dialogSize");
    QTest::addColumn<QRect>("label");

    QTest::newRow("small dialog") << QSize(200, 50) << QRect(10, 5, 180, 40);
    QTest::newRow("large dialog") << QSize(800, 600) << QRect(272, 270, 256, 60);
}

void TestTipLabel::messageLabelGeometry()
{
    QFETCH(QSize, dialogSize);
    QFETCH(QRect, label);

    QDialog dialog;
    dialog.resize(dialogSize);
    dialog.show();
    showMessageLabel(&dialog, "Подождите");
    auto* message = dialog.findChild<QLabel*>("MessageLabel");
    QVERIFY(message);
    QCOMPARE(message->geometry(), label);
    QVERIFY(message->isVisible());
    QCOMPARE(message->frameShape(), QFrame::Panel);
    QCOMPARE(message->frameShadow(), QFrame::Raised);
    QCOMPARE(message->alignment(), Qt::Alignment(Qt::AlignCenter));
}

// A second message replaces the text of the existing label and does not stack another on top. The
// label is looked up by object name at any depth and moved back to be a direct child of the
// dialog.
void TestTipLabel::messageLabelIsReused()
{
    QDialog dialog;
    dialog.resize(300, 200);
    auto* page = new QWidget(&dialog);
    showMessageLabel(&dialog, "Подождите");
    // Found also when someone moved it below the dialog.
    dialog.findChild<QLabel*>("MessageLabel")->setParent(page);
    showMessageLabel(&dialog, "Сервер не отвечает");

    const auto labels = dialog.findChildren<QLabel*>("MessageLabel");
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("Сервер не отвечает"));
    QCOMPARE(labels.first()->parentWidget(), &dialog);

    // A null dialog must be accepted and do nothing.
    showMessageLabel(nullptr, "ignored");
}

// A null widget shows no tooltip. For a real one the text appears at once, and a second call
// replaces the first text.
void TestTipLabel::widgetTips()
{
    showWidgetTip(nullptr, "nothing");
    QVERIFY(!QToolTip::isVisible());

    QWidget window;
    window.resize(300, 200);
    auto* field = new QWidget(&window);
    field->setGeometry(20, 30, 100, 20);
    window.show();

    showWidgetTip(field, "Подсказка");
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Подсказка"));

    showRequiredFieldTip(field);
    QCOMPARE(QToolTip::text(), requiredFieldText());
}

void TestTipLabel::toolTipMenu()
{
    ToolTipMenu menu;
    QAction* plain = menu.addAction("Без подсказки");
    QAction* action = menu.addAction("Права");
    action->setToolTip("Изменить права");
    menu.show();

    // The help event only says that a tooltip is wanted; the expected text is that of the active
    // action, so it has to be set first.
    menu.setActiveAction(action);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), menu.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&menu, &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Изменить права"));

    QEvent other(QEvent::Leave);
    QApplication::sendEvent(&menu, &other);
    // Hiding is delayed here too, hence the polling.
    QTRY_VERIFY(!QToolTip::isVisible());

    // The first entry only gives the menu a second action to choose from, and the macro silences
    // the warning about its unused variable.
    Q_UNUSED(plain)
}

void TestTipLabel::infoLabelStyle()
{
    QLabel label("Инфо");
    styleInfoLabel(&label);
    QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(label.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(label.textInteractionFlags(), Qt::TextInteractionFlags(Qt::TextBrowserInteraction));
    QCOMPARE(label.frameShape(), QFrame::Box);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // A label paints its Window brush only with this flag set. The brush is then checked in all
    // three colour groups, so the label stays white when its window is inactive or disabled.
    QVERIFY(label.autoFillBackground());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(label.palette().brush(group, QPalette::Window), QBrush(Qt::white));
}

// Helpers that may be handed server text show it as typed.
void TestTipLabel::serverTextIsNeverMarkup()
{
    // A link and an image, which Qt would detect as rich text if the format were left to guessing.
    const QString text = QStringLiteral("<a href='http://example.invalid/'>Ошибка</a> <img src='x'>");

    QDialog dialog;
    dialog.resize(300, 200);
    showMessageLabel(&dialog, text);
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("MessageLabel"));
    QVERIFY(message);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    // As drawn: the invisible breaks in long runs left out.
    QCOMPARE(ShownRuns::withoutBreaks(message->text()), text);

    QWidget parent;
    TipLabel tip(&parent);
    tip.showText(text);
    QCOMPARE(tip.textFormat(), Qt::PlainText);
    QCOMPARE(tip.text(), text);

    // Tooltips guess rich text from the text itself; ours are escaped.
    const QString plain = plainToolTipText(text);
    QVERIFY(!plain.contains(QStringLiteral("<a ")));
    QTextDocument document;
    document.setHtml(plain);
    // Rendering the escaped text as HTML must give back the original characters. That proves more
    // than the missing tag above, since lost text would pass that check.
    QCOMPARE(ShownRuns::withoutBreaks(document.toPlainText()).trimmed(), text);
    // Text without markup comes back unchanged, with no wrapping added.
    QCOMPARE(plainToolTipText(QStringLiteral("Ошибка 5")), QStringLiteral("Ошибка 5"));
}

// Two loads on one view (a picker's list and the ids it ticks), each with its
// own tip: whichever was made or set first, the view says the worse state,
// and the other shows once the worse one hides.
void TestTipLabel::oneViewSaysItsWorstState_data()
{
    QTest::addColumn<int>("better");
    QTest::addColumn<int>("worse");
    QTest::addColumn<bool>("worseFirst");

    // The states rank Loading, NoAnswer, Refused, from better to worse. Each pair is tried in both
    // orders, so neither creation order nor the latest call can decide which tip wins.
    const int refused = TipLabel::Refused;
    QTest::newRow("loading, no answer") << int(TipLabel::Loading) << int(TipLabel::NoAnswer) << false;
    QTest::newRow("no answer, loading") << int(TipLabel::Loading) << int(TipLabel::NoAnswer) << true;
    QTest::newRow("loading, refusal") << int(TipLabel::Loading) << refused << false;
    QTest::newRow("refusal, loading") << int(TipLabel::Loading) << refused << true;
    QTest::newRow("no answer, refusal") << int(TipLabel::NoAnswer) << refused << false;
    QTest::newRow("refusal, no answer") << int(TipLabel::NoAnswer) << refused << true;
}

void TestTipLabel::oneViewSaysItsWorstState()
{
    QFETCH(int, better);
    QFETCH(int, worse);
    QFETCH(bool, worseFirst);

    QWidget view;
    view.resize(300, 200);
    view.show();
    QPointer<TipLabel> first;
    QPointer<TipLabel> second;
    // Both pointers start out null and the call fills them in, one tip per load; the check below
    // confirms that the second load does not take over the first one's tip.
    TipLabel::showLoadState(&view, first, worseFirst ? worse : better, 5);
    TipLabel::showLoadState(&view, second, worseFirst ? better : worse, 5);
    QVERIFY(first && second && first != second);
    TipLabel* worseTip = worseFirst ? first : second;
    TipLabel* betterTip = worseFirst ? second : first;
    QVERIFY(worseTip->isVisible());
    QVERIFY(!betterTip->isVisible());
    // The hidden one still says its own state.
    QCOMPARE(TipLabel::shownText(betterTip), better == TipLabel::Loading ? QStringLiteral("Загрузка ...")
                                                                         : QStringLiteral("Не отвечает"));
    // The worse load ends: the other's state is said.
    TipLabel::showLoadState(&view, worseFirst ? first : second, TipLabel::Loaded);
    // Only the worse load was reported as finished. The other tip comes back without a call of its
    // own, so it must have kept its state while hidden.
    QVERIFY(!worseTip->isVisible());
    QVERIFY(betterTip->isVisible());
}

QTEST_MAIN(TestTipLabel)
#include "tst_tiplabel.moc"
