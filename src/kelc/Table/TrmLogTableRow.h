#ifndef TRMLOGTABLEROW_H
#define TRMLOGTABLEROW_H

#include "TableRow.h"

#include <QString>

#include <array>
#include <limits>

// One entry of a terminal's event log as the server sends it: when it
// happened, which event type, who caused it, the readings the watchdog unit
// reported with it and the terminal's state word at that moment. Log rows
// belong to no replicated table; the log model owns them.
//
// Readings that a unit did not report carry a "none" value: -100 for the
// one-byte temperatures and levels, any negative value for the voltages and
// the hundredths readings, INT32_MIN for the counters and INT16_MIN for a
// cassette.
class TrmLogTableRow : public TableRow
{
public:
    static constexpr int FixedSize = 67;
    static constexpr int CassetteCount = 8;
    static constexpr qint8 NoByteReading = -100;
    static constexpr qint32 NoCounter = std::numeric_limits<qint32>::min();
    static constexpr qint16 NoCassette = std::numeric_limits<qint16>::min();

    qint32 id = 0;
    MoxTimestamp dateTime;
    qint32 eventTypeId = 0;
    qint32 sourceUserId = 0;
    qint8 tempOut = 0;
    qint8 tempIn = 0;
    qint8 battery = 0;
    qint8 rssi = 0;
    qint16 dc1 = -1;
    qint16 dc2 = -1;
    qint16 ac = -1;
    qint32 trn = NoCounter;
    qint32 trnd = NoCounter;
    // Cassette 1 first.
    std::array<qint16, CassetteCount> cassettes = filledCassettes();
    qint16 asValue = -1;
    qint8 sfValue = -1;
    qint8 srValue = -1;
    qint8 shdValue = -1;
    // The state word, low bits first as on the wire.
    quint64 trmState = 0;
    QString status;
    QString event;
    QString description;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;

private:
    static std::array<qint16, CassetteCount> filledCassettes()
    {
        std::array<qint16, CassetteCount> c{};
        c.fill(NoCassette);
        return c;
    }
};

// The fixed blocks of the log device (device 6).
namespace TrmLogVD {

// Sort byte: bits 0-5 column, bit 6 ascending, bit 7 descending.
enum SortBits : quint8 {
    SortColumnMask = 0x3F,
    SortAscending = 0x40,
    SortDescending = 0x80
};

// A window of log records by position in the server's sort order. Travels
// as one block of exactly BlockSize bytes.
struct ReqListHeader
{
    static constexpr int BlockSize = 26;

    qint32 cookie = 0;
    qint32 trmId = 0;
    qint32 first = 0;
    qint32 count = 0;
    quint8 sort = 0;
    quint8 prevSort = 0;
    // Two words the client always leaves zero.
    qint32 filter[2] = {0, 0};

    // The 26 bytes without a length prefix.
    void writeFields(MoxOStream& stream) const;
    void fromBytes(const char* block);
    // Writes the length-prefixed block.
    void writeTo(MoxOStream& stream) const;
};

// Head of every reply 2: the result, the log's size and the request as
// served, whose first and count say which rows follow.
struct ResListHeader
{
    static constexpr int BlockSize = 38;

    qint32 error = 0;
    qint32 reserved = 0;
    qint32 total = 0;
    ReqListHeader req;

    void writeTo(MoxOStream& stream) const;
    // False (and the stream where it was) unless a whole block of exactly
    // BlockSize bytes stands at the stream's position.
    bool readFrom(MoxIStream& stream);
};

} // namespace TrmLogVD

#endif // TRMLOGTABLEROW_H
