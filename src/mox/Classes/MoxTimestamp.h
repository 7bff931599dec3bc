#ifndef MOXTIMESTAMP_H
#define MOXTIMESTAMP_H

#include <QDateTime>

// A date-time kept as it travels: milliseconds since the epoch, 0 for none.
// Tables hold hundreds of thousands of them and show few, so the local time
// (a time-zone lookup for every value) is worked out only when one is used
// as a QDateTime. It converts to and from QDateTime implicitly and gives
// the same results: 0 stands for the invalid QDateTime, every other value
// for QDateTime::fromMSecsSinceEpoch of it, in local time.
class MoxTimestamp
{
public:
    constexpr MoxTimestamp() = default;
    MoxTimestamp(const QDateTime& time) : m_msecs(time.isValid() ? time.toMSecsSinceEpoch() : 0) {}

    static constexpr MoxTimestamp fromMSecs(qint64 msecs) { return MoxTimestamp(msecs, 0); }

    // The wire value: 0 when there is no date-time.
    constexpr qint64 msecs() const { return m_msecs; }

    QDateTime toDateTime() const
    {
        return m_msecs == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(m_msecs);
    }
    operator QDateTime() const { return toDateTime(); }

    // The QDateTime members rows are read with, without building one where
    // the answer does not need the time zone.
    constexpr bool isValid() const { return m_msecs != 0; }
    constexpr bool isNull() const { return m_msecs == 0; }
    qint64 toMSecsSinceEpoch() const { return m_msecs != 0 ? m_msecs : QDateTime().toMSecsSinceEpoch(); }
    qint64 toSecsSinceEpoch() const { return toMSecsSinceEpoch() / 1000; }
    QDate date() const { return toDateTime().date(); }
    QTime time() const { return toDateTime().time(); }
    QString toString(const QString& format) const { return toDateTime().toString(format); }
    QString toString(Qt::DateFormat format = Qt::TextDate) const { return toDateTime().toString(format); }

    // The order of valid QDateTimes; no date-time sorts before every date
    // after 1970, as the tables' sorts have always placed it.
    friend constexpr bool operator==(MoxTimestamp a, MoxTimestamp b) { return a.m_msecs == b.m_msecs; }
    friend constexpr bool operator!=(MoxTimestamp a, MoxTimestamp b) { return a.m_msecs != b.m_msecs; }
    friend constexpr bool operator<(MoxTimestamp a, MoxTimestamp b) { return a.m_msecs < b.m_msecs; }
    friend constexpr bool operator>(MoxTimestamp a, MoxTimestamp b) { return a.m_msecs > b.m_msecs; }
    friend constexpr bool operator<=(MoxTimestamp a, MoxTimestamp b) { return a.m_msecs <= b.m_msecs; }
    friend constexpr bool operator>=(MoxTimestamp a, MoxTimestamp b) { return a.m_msecs >= b.m_msecs; }

    // Mixed comparisons, which would otherwise be ambiguous between the two
    // conversions.
    friend bool operator==(MoxTimestamp a, const QDateTime& b) { return a.toDateTime() == b; }
    friend bool operator==(const QDateTime& a, MoxTimestamp b) { return a == b.toDateTime(); }
    friend bool operator!=(MoxTimestamp a, const QDateTime& b) { return a.toDateTime() != b; }
    friend bool operator!=(const QDateTime& a, MoxTimestamp b) { return a != b.toDateTime(); }
    friend bool operator<(MoxTimestamp a, const QDateTime& b) { return a.toDateTime() < b; }
    friend bool operator<(const QDateTime& a, MoxTimestamp b) { return a < b.toDateTime(); }
    friend bool operator>(MoxTimestamp a, const QDateTime& b) { return a.toDateTime() > b; }
    friend bool operator>(const QDateTime& a, MoxTimestamp b) { return a > b.toDateTime(); }

private:
    constexpr MoxTimestamp(qint64 msecs, int) : m_msecs(msecs) {}

    qint64 m_msecs = 0;
};

Q_DECLARE_TYPEINFO(MoxTimestamp, Q_PRIMITIVE_TYPE);

#endif // MOXTIMESTAMP_H
