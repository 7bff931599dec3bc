#include <QtTest>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QToolButton>

#include "RussianDates.h"

#include <memory>

// Dates carry Russian names whatever the system's locale: the suite runs in
// an English one (see main).
class TestRussianDates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QLocale::system().language() != QLocale::Russian);
        QCOMPARE(QLocale().language(), QLocale::English);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("short month") << "d MMM yyyy" << "14 мар. 2021";
        QTest::newRow("month of a day") << "dd MMMM yyyy" << "14 марта 2021";
        QTest::newRow("day names") << "ddd, dddd" << "вс, воскресенье";
        QTest::newRow("numbers only") << "dd.MM.yyyy hh:mm" << "14.03.2021 09:05";
    }

    void texts()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(russianDateText(QDateTime(QDate(2021, 3, 14), QTime(9, 5)), format), text);
        if (!format.contains(QLatin1Char('h')))
            QCOMPARE(russianDateText(QDate(2021, 3, 14), format), text);
    }

    void edits_data()
    {
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << false << "14.03.2021";
        QTest::newRow("date and time") << true << "14.03.2021 09:05";
    }

    // The edit's own text and its calendar pop-up.
    void edits()
    {
        QFETCH(bool, withTime);
        QFETCH(QString, text);
        std::unique_ptr<QDateTimeEdit> edit(withTime ? new QDateTimeEdit : new QDateEdit);
        edit->setCalendarPopup(true);
        useRussianDates(edit.get());
        edit->setDateTime(QDateTime(QDate(2021, 3, 14), QTime(9, 5)));
        QCOMPARE(edit->text(), text);

        QCalendarWidget* calendar = edit->calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(calendar->locale().language(), QLocale::Russian);
        calendar->setCurrentPage(2021, 3);
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("март"));
    }

    // A pop-up made before the call follows too.
    void calendarMadeEarlier()
    {
        QDateEdit edit;
        edit.setCalendarPopup(true);
        QCalendarWidget* calendar = edit.calendarWidget();
        QCOMPARE(calendar->locale().language(), QLocale::English);
        useRussianDates(&edit);
        QCOMPARE(edit.calendarWidget(), calendar);
        QCOMPARE(calendar->locale().language(), QLocale::Russian);
    }
};

int main(int argc, char* argv[])
{
    // An English system and default locale, whatever the machine has.
    qputenv("LC_ALL", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    TestRussianDates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_russiandates.moc"
