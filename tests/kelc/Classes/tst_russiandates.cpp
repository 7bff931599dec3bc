/*
 * Runs the Russian date and size helpers in a program whose locale is English, so that a Russian
 * text can come from the helpers alone. A slot named with _data fills a table, and the slot of the
 * same name runs once per row, fetching its columns. Plain texts are checked first, then date
 * edits with their calendars, then file dialogs, which are read through ShownDates. main must fix
 * the locale before the application and the widgets exist, and initTestCase confirms that it did.
 */
#include <QtTest>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include "RussianDates.h"
#include "ShownDates.h"

#include <functional>
#include <memory>



// Dates carry Russian names whatever the system's locale: the suite runs in
// an English one (see main).
class TestRussianDates : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots and skips them all if it fails: under a Russian
    // locale they could pass without the helpers doing anything.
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
        // With a day the month stands in the genitive, "марта"; the calendar's heading in edits()
        // expects the nominative "март".
        QTest::newRow("month of a day") << "dd MMMM yyyy" << "14 марта 2021";
        QTest::newRow("day names") << "ddd, dddd" << "вс, воскресенье";
        QTest::newRow("numbers only") << "dd.MM.yyyy hh:mm" << "14.03.2021 09:05";
    }

    void texts()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(russianDateText(QDateTime(QDate(2021, 3, 14), QTime(9, 5)), format), text);
        // The overload for a plain date has no time to show, so the row with hh:mm is left out of
        // this second comparison.
        if (!format.contains(QLatin1Char('h')))
            QCOMPARE(russianDateText(QDate(2021, 3, 14), format), text);
    }

    // A file's size: the byte count in the form its number takes, larger
    // sizes in Russian binary units.
    void dataSizes_data()
    {
        // The last two digits choose the word: 2 and 22 take "байта", while 12 and 112 take "байт"
        // like 11. From 1024 on the value is divided and given two decimals: 1853 / 1024 = 1.8096,
        // shown as 1,81.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "0 байт";
        QTest::newRow("one") << qint64(1) << "1 байт";
        QTest::newRow("two") << qint64(2) << "2 байта";
        QTest::newRow("four") << qint64(4) << "4 байта";
        QTest::newRow("five") << qint64(5) << "5 байт";
        QTest::newRow("eleven") << qint64(11) << "11 байт";
        QTest::newRow("twelve") << qint64(12) << "12 байт";
        QTest::newRow("twenty-one") << qint64(21) << "21 байт";
        QTest::newRow("twenty-two") << qint64(22) << "22 байта";
        QTest::newRow("three hundred twenty-seven") << qint64(327) << "327 байт";
        QTest::newRow("one hundred twelve") << qint64(112) << "112 байт";
        QTest::newRow("last below a kibibyte") << qint64(1023) << "1 023 байта";
        QTest::newRow("a kibibyte") << qint64(1024) << "1,00 КиБ";
        QTest::newRow("1.81 KiB") << qint64(1853) << "1,81 КиБ";
        QTest::newRow("a mebibyte and a half") << qint64(3 * 512 * 1024) << "1,50 МиБ";
        // The first factor is already 64-bit, so the product 5368709120 is not computed in int,
        // which it would overflow.
        QTest::newRow("gibibytes") << qint64(5) * 1024 * 1024 * 1024 << "5,00 ГиБ";
    }

    void dataSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // Russian groups thousands with a no-break space.
        QCOMPARE(russianDataSize(bytes).replace(QChar(0xA0), QLatin1Char(' ')), text);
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
        // Without the pop-up switched on, calendarWidget() returns null. The calendar is created
        // when first asked for, here after useRussianDates.
        edit->setCalendarPopup(true);
        useRussianDates(edit.get());
        edit->setDateTime(QDateTime(QDate(2021, 3, 14), QTime(9, 5)));
        QCOMPARE(edit->text(), text);

        QCalendarWidget* calendar = edit->calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(ShownDates::month(calendar, 2021, 3), QStringLiteral("март"));
        QCOMPARE(ShownDates::dayNames(calendar), ShownDates::russianWeek());
    }

    // A pop-up made before the call follows too.
    void calendarMadeEarlier()
    {
        QDateEdit edit;
        edit.setCalendarPopup(true);
        QCalendarWidget* calendar = edit.calendarWidget();
        // The English names come first to prove that the later Russian ones are the work of the
        // call.
        QCOMPARE(ShownDates::month(calendar, 2021, 3), QStringLiteral("March"));
        QCOMPARE(ShownDates::dayNames(calendar).first(), QStringLiteral("Sun"));
        useRussianDates(&edit);
        // The same pointer means that the existing calendar was changed in place, not replaced by
        // a new one.
        QCOMPARE(edit.calendarWidget(), calendar);
        QCOMPARE(ShownDates::month(calendar, 2021, 3), QStringLiteral("март"));
        QCOMPARE(ShownDates::dayNames(calendar), ShownDates::russianWeek());
    }

    // Qt's file dialog writes when a file was changed in the system's
    // locale; the client's show it in Russian.
    void fileDialogs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("dialog") << 0;
        QTest::newRow("folder chooser") << 1;
        QTest::newRow("save name") << 2;
    }

    void fileDialogs()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = kind == 1 ? QStringLiteral("отчёты") : QStringLiteral("отчёт.txt");
        const QString path = dir.filePath(name);
        QVERIFY(ShownDates::makeDated(path, kind == 1));
        const QString expected = QStringLiteral("15.12.2026 11:28");

        if (kind == 0) {
            QFileDialog dialog;
            useRussianDates(&dialog);
            // This dialog is never run, so it can be read directly, without the timer below.
            QCOMPARE(ShownDates::modified(&dialog, dir.path(), name), expected);
            return;
        }
        // The choosers wait in the dialog's own loop; a timer looks at it
        // there and cancels it.
        QString shown;
        // The lambda holds references to locals, which is sound because the chooser returns before
        // they go out of scope. The result is compared after that, since a failed QCOMPARE inside
        // the lambda would leave just the lambda.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is up; the next tick, 10 ms later, tries again.
            if (!dialog)
                return;
            poll.stop();
            shown = ShownDates::modified(dialog, dir.path(), name);
            // Rejecting ends the dialog's loop, so the chooser returns, with an empty name.
            dialog->reject();
        });
        poll.start(10);
        const QString chosen = kind == 1 ? chooseExistingFolder(nullptr, dir.path()) : chooseSaveFileName(nullptr);
        QCOMPARE(shown, expected);
        QVERIFY(chosen.isEmpty());
    }
};

int main(int argc, char* argv[])
{
    // An English system and default locale, whatever the machine has.
    qputenv("LC_ALL", "C.UTF-8");
    // Widgets take the default locale when they are constructed, so this precedes them all.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    TestRussianDates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_russiandates.moc"
