#ifndef MOXTIMESTAMP_H
#define MOXTIMESTAMP_H

#include <QDateTime>

#include <limits>

// A date-time kept as it travels: milliseconds since the epoch. Tables hold
// hundreds of thousands of them and show few, so the local time (a
// time-zone lookup for every value) is worked out only when one is used as
// a QDateTime. It converts to and from QDateTime implicitly and gives the
// same results: no value stands for the invalid QDateTime, a value for
// QDateTime::fromMSecsSinceEpoch of it, in local time.
class MoxTimestamp
{
public:
    constexpr MoxTimestamp() = default;
    MoxTimestamp(const QDateTime& time) : m_value(time.isValid() ? time.toMSecsSinceEpoch() : None) {}

    // The wire form, where 0 means no date-time.
    static constexpr MoxTimestamp fromMSecs(qint64 msecs) { return MoxTimestamp(msecs == 0 ? None : msecs); }
    // Always a date-time, the epoch included.
    static constexpr MoxTimestamp fromMSecsSinceEpoch(qint64 msecs) { return MoxTimestamp(msecs); }

    // The wire value: 0 when there is no date-time.
    constexpr qint64 msecs() const { return m_value == None ? 0 : m_value; }

    QDateTime toDateTime() const
    {
        return m_value == None ? QDateTime() : QDateTime::fromMSecsSinceEpoch(m_value);
    }
    operator QDateTime() const { return toDateTime(); }

    // The QDateTime members rows are read with, without building one where
    // the answer does not need the time zone.
    constexpr bool isValid() const { return m_value != None; }
    constexpr bool isNull() const { return m_value == None; }
    qint64 toMSecsSinceEpoch() const { return m_value != None ? m_value : QDateTime().toMSecsSinceEpoch(); }
    qint64 toSecsSinceEpoch() const { return toMSecsSinceEpoch() / 1000; }
    QDate date() const { return toDateTime().date(); }
    QTime time() const { return toDateTime().time(); }
    QString toString(const QString& format) const { return toDateTime().toString(format); }
    QString toString(Qt::DateFormat format = Qt::TextDate) const { return toDateTime().toString(format); }

    // Equal as QDateTimes are. The order is that of the wire values, which
    // the tables' sorts have always used: no date-time sorts as the epoch.
    friend constexpr bool operator==(MoxTimestamp a, MoxTimestamp b) { return a.m_value == b.m_value; }
    friend constexpr bool operator!=(MoxTimestamp a, MoxTimestamp b) { return a.m_value != b.m_value; }
    friend constexpr bool operator<(MoxTimestamp a, MoxTimestamp b) { return a.msecs() < b.msecs(); }
    friend constexpr bool operator>(MoxTimestamp a, MoxTimestamp b) { return a.msecs() > b.msecs(); }
    friend constexpr bool operator<=(MoxTimestamp a, MoxTimestamp b) { return a.msecs() <= b.msecs(); }
    friend constexpr bool operator>=(MoxTimestamp a, MoxTimestamp b) { return a.msecs() >= b.msecs(); }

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
    static constexpr qint64 None = std::numeric_limits<qint64>::min();
    explicit constexpr MoxTimestamp(qint64 value) : m_value(value) {}

    qint64 m_value = None;
};

Q_DECLARE_TYPEINFO(MoxTimestamp, Q_PRIMITIVE_TYPE);

#endif // MOXTIMESTAMP_H
