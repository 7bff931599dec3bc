/*
 * Checks small shell helpers one by one: the desktop rectangle and its centred part, date texts
 * relative to a given day, the colour scheme, and two composite widgets. The rectangle and date
 * slots take rows from their _data partners. The date helpers are tried in two ways: with an
 * explicit today, which makes the rows independent of the clock, and without one, where the day
 * the program started stands in. The widgets are driven by click() and read back through their
 * accessors, with no event loop run by the tests.
 */
#include "ColorScheme.h"
#include "LineEditButtonWidget.h"
#include "ListWidget.h"
#include "ShellHelpers.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QtTest>

class TestShellHelpers : public QObject
{
    Q_OBJECT

private slots:
    void desktopRectIsCached();
    void centeredRect_data();
    void centeredRect();
    void dateTexts_data();
    void dateTexts();
    void startDateIsToday();
    void colorScheme();
    void lineEditButtonWidget();
    void listWidget();
};

void TestShellHelpers::desktopRectIsCached()
{
    const QRect& first = desktopRect();
    QCOMPARE(first, QApplication::desktop()->geometry());
    // Equal addresses, not just equal values, show that a second call returns the same stored
    // rectangle.
    QCOMPARE(&desktopRect(), &first);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(centeredDesktopRect(), ::centeredRect(first));
}

void TestShellHelpers::centeredRect_data()
{
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QRect>("centered");

    // Measured from the origin, not from the desktop's own corner.
    QTest::newRow("fallback desktop") << QRect(50, 50, 100, 100) << QRect(16, 16, 66, 66);
    // The corner is a sixth of the size and the size two thirds of it: 1920 / 6 = 320 and 1920 * 2
    // / 3 = 1280.
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << QRect(320, 180, 1280, 720);
    // Fractions are dropped, not rounded: 7 * 2 / 3 is 4.67 and gives 4, while 1001 / 6 is 166.8
    // and gives 166.
    QTest::newRow("odd sizes truncate") << QRect(0, 0, 1001, 7) << QRect(166, 1, 667, 4);
}

void TestShellHelpers::centeredRect()
{
    QFETCH(QRect, desktop);
    QFETCH(QRect, centered);
    QCOMPARE(::centeredRect(desktop), centered);
}

void TestShellHelpers::dateTexts_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("full");

    // The day is passed in as today, so the expected texts hold whenever the suite runs.
    const QDate today(2024, 6, 15);
    const QDateTime noon(today, QTime(12, 5));
    // Russian month names whatever the system's locale.
    const QString thisYear = QStringLiteral("02 мар.");

    QTest::newRow("today") << today << noon << "15 июн." << "12:05" << "Сегод 12:05";
    // Calendar days count, not elapsed hours. The compact form shortens the word to "Вч", the full
    // form has "Вчера", and the short date never uses a word for the day.
    QTest::newRow("yesterday") << today << QDateTime(today.addDays(-1), QTime(23, 59)) << "14 июн." << "Вч 23:59"
                               << "Вчера 23:59";
    QTest::newRow("this year") << today << QDateTime(QDate(2024, 3, 2), QTime(8, 9)) << thisYear << thisYear
                               << thisYear + " 08:09";
    QTest::newRow("tomorrow is just a day") << today << QDateTime(today.addDays(1), QTime(1, 2)) << "16 июн."
                                            << "16 июн." << "16 июн. 01:02";
    QTest::newRow("every month: December") << today << QDateTime(QDate(2024, 12, 10), QTime(7, 0)) << "10 дек."
                                           << "10 дек." << "10 дек. 07:00";
    QTest::newRow("other year") << today << QDateTime(QDate(2023, 6, 15), QTime(10, 0)) << "15.06.2023"
                                << "15.06.2023" << "15.06.2023 10:00";
    // Being yesterday outranks the change of year: the compact and full texts keep the word, while
    // the short date, which looks at the year, turns numeric.
    QTest::newRow("new year's eve seen on 1 January")
            << QDate(2025, 1, 1) << QDateTime(QDate(2024, 12, 31), QTime(22, 30)) << "31.12.2024" << "Вч 22:30"
            << "Вчера 22:30";
}

void TestShellHelpers::dateTexts()
{
    QFETCH(QDate, today);
    QFETCH(QDateTime, stamp);
    QFETCH(QString, shortDate);
    QFETCH(QString, compact);
    QFETCH(QString, full);

    QCOMPARE(shortDateText(stamp, today), shortDate);
    QCOMPARE(compactDateTimeText(stamp, today), compact);
    QCOMPARE(dateTimeText(stamp, today), full);
}

// Covers the calls without a today argument, which measure from the application's start date.
// Stamps are built from that same date, so a run that crosses midnight still gets the expected
// words.
void TestShellHelpers::startDateIsToday()
{
    const QDateTime start = appStartDateTime();
    QVERIFY(start.isValid());
    QVERIFY(start <= QDateTime::currentDateTime());

    // The start date stays today for the whole run, whatever the clock says.
    const QDateTime laterThatDay(start.date(), QTime(23, 58));
    QCOMPARE(compactDateTimeText(laterThatDay), QStringLiteral("23:58"));
    QCOMPARE(dateTimeText(laterThatDay), QStringLiteral("Сегод 23:58"));
    QCOMPARE(dateTimeText(QDateTime(start.date().addDays(-1), QTime(0, 1))), QStringLiteral("Вчера 00:01"));
    static const char* const months[] = {"янв.", "февр.", "мар.", "апр.", "мая", "июн.",
                                         "июл.", "авг.", "сент.", "окт.", "нояб.", "дек."};
    // Day 5 becomes "05": the field is two wide, in base 10, filled with zeros. The month is 1 to
    // 12, hence the minus one for the array index.
    QCOMPARE(shortDateText(laterThatDay), QStringLiteral("%1 %2")
                                              .arg(start.date().day(), 2, 10, QLatin1Char('0'))
                                              .arg(QString::fromUtf8(months[start.date().month() - 1])));
}

void TestShellHelpers::colorScheme()
{
    const ColorScheme scheme;
    QCOMPARE(scheme.white, QColor(Qt::white));
    QCOMPARE(scheme.nearBlack, QColor(16, 16, 16, 240));
    QCOMPARE(scheme.black, QColor(Qt::black));
    QCOMPARE(scheme.greyLine, QColor(160, 160, 160, 96));
    QCOMPARE(scheme.yellowTint, QColor(255, 255, 0, 32));
    QCOMPARE(scheme.buttonFace, QColor(214, 211, 206));
    QCOMPARE(scheme.greenTint, QColor(208, 224, 208, 48));
    QCOMPARE(scheme.green, QColor(0, 255, 0));
    // The brush has the colour of green at alpha 63. Colour comparison includes alpha, so an
    // opaque brush would fail.
    QCOMPARE(scheme.greenBrush, QBrush(QColor(0, 255, 0, 63)));
    QCOMPARE(scheme.blue, QColor(144, 156, 218));
    QCOMPARE(scheme.blueBrush, QBrush(QColor(144, 156, 218, 63)));
}

void TestShellHelpers::lineEditButtonWidget()
{
    LineEditButtonWidget widget;
    QCOMPARE(widget.buttonText(), QStringLiteral("..."));
    widget.setText("abc");
    QCOMPARE(widget.lineEdit()->text(), QStringLiteral("abc"));
    QCOMPARE(widget.text(), QStringLiteral("abc"));
    widget.setButtonText("…");
    QCOMPARE(widget.button()->text(), QStringLiteral("…"));
    QCOMPARE(widget.layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    QSignalSpy clicked(&widget, &LineEditButtonWidget::buttonClicked);
    widget.button()->click();
    QCOMPARE(clicked.count(), 1);
    // The button is not checkable, so its clicked signal carries false, and the widget's own
    // signal passes that argument on.
    QCOMPARE(clicked.first().first().toBool(), false);
}

void TestShellHelpers::listWidget()
{
    QWidget parent;
    // Declared after its parent, the dialog is destroyed first and takes itself off the parent's
    // list; in the opposite order the parent would delete an object on the stack.
    ListWidget dialog(&parent, "PickList");
    QCOMPARE(dialog.objectName(), QStringLiteral("PickList"));
    QCOMPARE(dialog.width(), 400);
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("&ОК"));
    QCOMPARE(dialog.closeButton()->text(), QStringLiteral("&Закрыть"));
    QVERIFY(dialog.okButton()->isDefault());

    QStringListModel model({"a", "b"});
    // The model lives on the stack, so the dialog must not take ownership of it.
    dialog.setModel(&model);
    QCOMPARE(dialog.listView()->model(), &model);

    dialog.show();
    dialog.okButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepting hid the dialog, so it is shown again for the other button. Rejected is 0, which a
    // fresh dialog also reports; the visibility check adds that the button really closed it.
    dialog.show();
    dialog.closeButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestShellHelpers)
#include "tst_shellhelpers.moc"
