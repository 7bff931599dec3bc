// MoxTimestamp stands in for the QDateTime a row used to hold: it must give
// the same QDateTime, the same validity, the same wire value and the order
// the sorts used (msecs of a valid date, 0 for none), under a zone whose
// offset is not 0, and read like MoxIStream::readDateTime.

#include "MoxStream.h"
#include "MoxTimestamp.h"

#include <QtTest>

#include <ctime>

class tst_MoxTimestamp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Moscow");
        tzset();
    }

    void sameAsQDateTime_data()
    {
        QTest::addColumn<qint64>("wire");
        QTest::newRow("none") << qint64(0);
        QTest::newRow("before 1970") << qint64(-86400000LL * 400);
        QTest::newRow("hour that came twice") << qint64(1288479600000LL);
        QTest::newRow("now-ish") << qint64(1700000000123LL);
    }

    void sameAsQDateTime()
    {
        QFETCH(qint64, wire);
        const QDateTime old = wire == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(wire);
        const MoxTimestamp t = MoxTimestamp::fromMSecs(wire);
        QCOMPARE(t.msecs(), wire);
        QCOMPARE(t.isValid(), old.isValid());
        QCOMPARE(t.toDateTime(), old);
        QCOMPARE(QDateTime(t), old);
        QCOMPARE(t.toMSecsSinceEpoch(), old.toMSecsSinceEpoch());
        QCOMPARE(t.toString(QStringLiteral("dd.MM.yyyy hh:mm t")), old.toString(QStringLiteral("dd.MM.yyyy hh:mm t")));
        QCOMPARE(t.date(), old.date());
        QVERIFY(t == old && old == t && !(t != old));
        // From the QDateTime back: the same value, the same wire bytes.
        const MoxTimestamp back = old;
        QVERIFY(back == t);
        MoxFixedBuf a;
        MoxFixedBuf b;
        MoxOStream(&a).writeDateTime(t);
        MoxOStream(&b).writeDateTime(old);
        QCOMPARE(a.data.left(a.len), b.data.left(b.len));
    }

    void epochIsADate()
    {
        // A QDateTime at the epoch stays a date; on the wire it is 0 as before.
        const MoxTimestamp epoch = QDateTime::fromMSecsSinceEpoch(0);
        QVERIFY(epoch.isValid());
        QVERIFY(epoch != MoxTimestamp());
        QCOMPARE(epoch.msecs(), qint64(0));
        QCOMPARE(epoch.toDateTime(), QDateTime::fromMSecsSinceEpoch(0));
        QVERIFY(MoxTimestamp::fromMSecsSinceEpoch(0) == epoch);
    }

    void orderOfTheSorts()
    {
        const MoxTimestamp none;
        const MoxTimestamp early = MoxTimestamp::fromMSecs(-1000);
        const MoxTimestamp late = MoxTimestamp::fromMSecs(1000);
        QVERIFY(early < none && none < late && early < late);
        QVERIFY(late > none && !(none < MoxTimestamp::fromMSecsSinceEpoch(0)));
        QVERIFY(none <= MoxTimestamp::fromMSecsSinceEpoch(0) && none >= MoxTimestamp::fromMSecsSinceEpoch(0));
    }

    void readsLikeTheQDateTimeForm()
    {
        MoxFixedBuf buf;
        MoxOStream(&buf).writeInt64(qint64(1400000000000LL));
        MoxTimestamp t;
        QVERIFY(MoxIStream(&buf, 0).readDateTime(t));
        QCOMPARE(t.msecs(), qint64(1400000000000LL));
        // A short read clears the target, as the QDateTime form does.
        buf.len = 7;
        QVERIFY(!MoxIStream(&buf, 0).readDateTime(t));
        QVERIFY(!t.isValid());
    }
};

QTEST_GUILESS_MAIN(tst_MoxTimestamp)

#include "tst_moxtimestamp.moc"
