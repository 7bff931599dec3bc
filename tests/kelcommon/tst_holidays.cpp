/*
 * Checks the working time that Holidays::calcMsecWithHolidays finds between two moments: 09:00 to
 * 18:00 of each working day in the local zone, expected here in seconds. The tests build
 * wall-clock times, switch the zone of the whole process and compare the count. They share two
 * things: the TZ setting, which has to be in place before a local time is built or read, and
 * Holidays::dayMap, filled once before the first test, so a test that adds a day has to take it
 * out again.
 */
#include "Holidays.h"

#include <QtTest>

#include <ctime>

namespace {

// The wall time belongs to whatever zone TZ names when it is read, so useTimeZone has to come
// first.
QDateTime at(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

constexpr qint64 H = 3600;

void useTimeZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    // The C library keeps the zone it has already read; without this call a changed TZ might not
    // reach local time conversions.
    tzset();
}

} // namespace

class tst_Holidays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Saved before any test switches the zone, so that cleanupTestCase can put it back.
        m_oldTz = qgetenv("TZ");
        Holidays::fill();
    }

    void cleanupTestCase()
    {
        useTimeZone(m_oldTz);
    }

    void workingTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("seconds");

        for (const QByteArray& zone : {QByteArray("UTC"), QByteArray("Europe/Moscow")}) {
            useTimeZone(zone);
            auto row = [&](const char* name, const QDateTime& s, const QDateTime& e, qint64 secs) {
                QTest::newRow(QByteArray(zone + ": " + name).constData()) << zone << s << e << secs;
            };
            row("same day", at(2015, 4, 14, 10), at(2015, 4, 14, 17, 30), 7 * H + 30 * 60);
            row("same day cut at 18", at(2015, 4, 14, 10), at(2015, 4, 14, 20), 8 * H);
            row("tue to thu", at(2015, 4, 14, 10), at(2015, 4, 16, 12), 20 * H);
            // When the span runs on to another day, this late start adds nothing for its own day:
            // Tuesday 17:00 to 18:00 is dropped and Wednesday 09:00 to 10:00 gives the 1 h. Within
            // a single day the hour from 16:00 does count, as a later row shows.
            row("start after 16", at(2015, 4, 14, 17), at(2015, 4, 15, 10), 1 * H);
            row("start before 9", at(2015, 4, 14, 7), at(2015, 4, 15, 8), 9 * H);
            row("over a weekend", at(2015, 4, 17, 10), at(2015, 4, 20, 10), 9 * H);
            // Friday 1 May and Monday 4 May are holidays in the map: 8 h on Thursday, nothing
            // until Tuesday, then 1 h.
            row("over the May holidays", at(2015, 4, 30, 10), at(2015, 5, 5, 10), 9 * H);
            row("from a saturday", at(2015, 4, 18, 10), at(2015, 4, 20, 11), 2 * H);
            row("end day cut at 18", at(2015, 4, 16, 10), at(2015, 4, 17, 20), 17 * H);
            row("same saturday", at(2015, 4, 18, 10), at(2015, 4, 18, 12), 0);
            row("same holiday", at(2015, 5, 1, 10), at(2015, 5, 1, 12), 0);
            row("same day before 9", at(2015, 4, 14, 7), at(2015, 4, 14, 10), 1 * H);
            row("same day from 16 counts", at(2015, 4, 14, 16), at(2015, 4, 14, 17), 1 * H);
            row("ends on a sunday", at(2015, 4, 17, 10), at(2015, 4, 19, 12), 8 * H);
            row("start after end", at(2015, 4, 16, 10), at(2015, 4, 14, 10), 0);
            row("same instant", at(2015, 4, 14, 10), at(2015, 4, 14, 10), 0);
            row("late in the evening", at(2015, 4, 14, 23, 30), at(2015, 4, 15, 0, 30), 0);
            row("invalid start", QDateTime(), at(2015, 4, 14, 10), 0);
            row("invalid end", at(2015, 4, 14, 10), QDateTime(), 0);
        }
    }

    void workingTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(qint64, seconds);
        // QtTest builds all the rows before it runs the first, which leaves the last zone of the
        // loop in force, so each row sets its own again.
        useTimeZone(zone);
        // The rows were made in their zone; read them as the same wall time.
        const QDateTime s = start.isValid() ? QDateTime(start.date(), start.time(), Qt::LocalTime) : start;
        const QDateTime e = end.isValid() ? QDateTime(end.date(), end.time(), Qt::LocalTime) : end;
        QCOMPARE(Holidays::calcMsecWithHolidays(s, e), seconds);
    }

    void timesInOtherZonesCountByLocalDays()
    {
        // 10:00 Moscow on Thursday is 07:00 UTC; the span is the same whatever
        // zone the values come in.
        useTimeZone("Europe/Moscow");
        const QDateTime startUtc(QDate(2015, 4, 16), QTime(7, 0), Qt::UTC);
        const QDateTime endUtc(QDate(2015, 4, 17), QTime(17, 0), Qt::UTC); // Fri 20:00 Moscow
        QCOMPARE(Holidays::calcMsecWithHolidays(startUtc, endUtc), 17 * H);

        // Tue 22:00 UTC is already Wednesday 01:00 in Moscow: one local day,
        // 09:00 to 15:00. Counting by UTC days would give 3 h.
        const QDateTime lateUtc(QDate(2015, 4, 14), QTime(22, 0), Qt::UTC);
        const QDateTime noonUtc(QDate(2015, 4, 15), QTime(12, 0), Qt::UTC);
        QCOMPARE(Holidays::calcMsecWithHolidays(lateUtc, noonUtc), 6 * H);
        useTimeZone("UTC");
        QCOMPARE(Holidays::calcMsecWithHolidays(lateUtc, noonUtc), 3 * H);
    }

    void workedWeekendDayCounts()
    {
        useTimeZone("UTC");
        const QDate saturday(2015, 4, 25);
        // An entry in dayMap overrides the weekend rule for that date. The map is shared, hence
        // the removal at the end: fillIsIdempotent expects exactly five entries.
        Holidays::dayMap.insert(saturday, Holidays::WorkedDay);
        // Fri 10:00 -> Mon 10:00: 8 h, the worked Saturday 9 h, 1 h.
        QCOMPARE(Holidays::calcMsecWithHolidays(at(2015, 4, 24, 10), at(2015, 4, 27, 10)), 18 * H);
        QCOMPARE(Holidays::calcMsecWithHolidays(at(2015, 4, 25, 10), at(2015, 4, 25, 12)), 2 * H);
        Holidays::dayMap.remove(saturday);
    }

    void longSpansAreCountedWithoutWalkingEveryDay()
    {
        useTimeZone("UTC");
        // 2015-01-05 (Mon) to 2016-01-04 (Mon): 52 weeks = 260 weekdays
        // between them minus the five holidays (all on weekdays), minus
        // the start Monday counted as the start part.
        const qint64 secs = Holidays::calcMsecWithHolidays(at(2015, 1, 5, 9), at(2016, 1, 4, 9));
        // The last Monday ends at 09:00 and adds nothing, so 1 + 254 days of 9 h make 8,262,000
        // seconds.
        QCOMPARE(secs, 9 * H + (260 - 1 - 5) * 9 * H);
        // Some 68 thousand million seconds, which a 32-bit total could not hold.
        QVERIFY(Holidays::calcMsecWithHolidays(at(1970, 1, 2, 9), at(9999, 1, 1, 9)) > 0);
    }

    void fillIsIdempotent()
    {
        const QMap<QDate, signed char> before = Holidays::dayMap;
        // initTestCase has filled the map already, so this is a second fill and must neither add
        // nor change an entry.
        Holidays::fill();
        QCOMPARE(Holidays::dayMap, before);
        QCOMPARE(Holidays::dayMap.value(QDate(2015, 5, 11)), qint8(1));
        QCOMPARE(Holidays::dayMap.size(), 5);
    }

private:
    QByteArray m_oldTz;
};

QTEST_GUILESS_MAIN(tst_Holidays)
#include "tst_holidays.moc"
