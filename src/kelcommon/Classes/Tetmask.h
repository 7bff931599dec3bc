#ifndef TETMASK_H
#define TETMASK_H

#include <QString>
#include <QtGlobal>

class MoxIStream;
class MoxOStream;

// The set of terminal event types, one bit per type (bits 0..19), in 8
// bytes. Bits 20..63 mean nothing: the operations never set or test them,
// but a mask read from the wire keeps them, so writing it back sends them
// unchanged.
class Tetmask
{
public:
    static constexpr unsigned BitCount = 20;
    static constexpr int Size = 8;

    Tetmask() = default;
    Tetmask(quint32 low, quint32 high) : m_low(low), m_high(high) {}
    explicit Tetmask(quint64 value) : m_low(quint32(value)), m_high(quint32(value >> 32)) {}

    void clear() { m_low = m_high = 0; }
    quint32 low() const { return m_low; }
    quint32 high() const { return m_high; }
    quint64 value() const { return quint64(m_low) | (quint64(m_high) << 32); }

    // False for bits 20 and above.
    bool testBit(unsigned bit) const { return bit < BitCount && (m_low & (1u << bit)); }
    // A bit of 20 or above changes nothing.
    void setBit(unsigned bit, bool on);

    // The name of an event type; empty for 20 and above.
    static QString bitName(unsigned bit);
    // The names of the set types in bit order, joined by ", ".
    QString toString() const;

    void writeTo(MoxOStream& out) const;
    // False, with nothing read, when fewer than 8 bytes remain.
    bool readFrom(MoxIStream& in);

    bool operator==(const Tetmask& o) const { return m_low == o.m_low && m_high == o.m_high; }
    bool operator!=(const Tetmask& o) const { return !(*this == o); }

private:
    quint32 m_low = 0;
    quint32 m_high = 0;
};

#endif // TETMASK_H
