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
        QCOMPARE(ShownDates::month(calendar, 2021, 3), QStringLiteral("март"));
        QCOMPARE(ShownDates::dayNames(calendar), ShownDates::russianWeek());
    }

    // A pop-up made before the call follows too.
    void calendarMadeEarlier()
    {
        QDateEdit edit;
        edit.setCalendarPopup(true);
        QCalendarWidget* calendar = edit.calendarWidget();
        QCOMPARE(ShownDates::month(calendar, 2021, 3), QStringLiteral("March"));
        QCOMPARE(ShownDates::dayNames(calendar).first(), QStringLiteral("Sun"));
        useRussianDates(&edit);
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
            QCOMPARE(ShownDates::modified(&dialog, dir.path(), name), expected);
            return;
        }
        // The choosers wait in the dialog's own loop; a timer looks at it
        // there and cancels it.
        QString shown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            shown = ShownDates::modified(dialog, dir.path(), name);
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
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    TestRussianDates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_russiandates.moc"
