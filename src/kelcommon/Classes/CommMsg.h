#ifndef COMMMSG_H
#define COMMMSG_H

#include "MoxStream.h"

#include <QByteArray>
#include <QtGlobal>

// The 8-byte header in front of every message:
//   0xFE, uint32 LE total length (header included, as on the wire),
//   flags (bit 0: body compressed), device number, command number.
struct CommMsgHeader
{
    typedef quint8 DevId;
    typedef quint8 MsgId;

    static constexpr int Size = 8;
    static constexpr quint8 StartByte = 0xFE;
    static constexpr quint8 FlagCompressed = 0x01;
    // Largest message either side accepts, header included; also bounds the
    // plain size a compressed body may declare.
    static constexpr quint32 MaxMsgSize = 16777214;
    // Bodies of messages longer than this are compressed.
    static constexpr int CompressThreshold = 1024;
    static constexpr int FastLevelLimit = 10240;

    static constexpr int LengthOffset = 1;
    static constexpr int FlagsOffset = 5;
    static constexpr int DevIdOffset = 6;
    static constexpr int MsgIdOffset = 7;

    quint8 start = StartByte;
    quint32 length = 0;
    quint8 flags = 0;
    DevId devId = 0;
    MsgId msgId = 0;

    // False when fewer than Size bytes are given.
    static bool read(const char* bytes, int size, CommMsgHeader& out);
    void write(char* bytes) const;
};

// Bodies compressed in the qCompress format: 4-byte big-endian plain size,
// then a zlib stream. Both work in place on a message buffer (header kept).
namespace CommMsgCodec {

// Replaces the body by its compressed form and sets the flag bit. False (and
// the buffer untouched) only when zlib fails.
bool compressBody(MoxFixedBuf& buf, int level, QByteArray& scratch);

// Replaces a compressed body by its plain form. False for a body that is not
// a complete zlib stream, whose output exceeds its declared size, or whose
// declared size would make the message longer than MaxMsgSize.
bool uncompressBody(MoxFixedBuf& buf, QByteArray& scratch);

}

// Outgoing message: a stream appending to the transmit buffer, whose first 8
// bytes are always the header.
class TxCommMsg : public MoxOStream
{
public:
    explicit TxCommMsg(MoxFixedBuf* buf);

    MoxFixedBuf* buf() const { return buffer(); }

    // Drops any previous body: used length 8, header 0xFE 0 0 0 0 0 dev msg.
    void setMsgHeader(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId);

    CommMsgHeader::DevId devId() const;
    CommMsgHeader::MsgId msgId() const;

    // Readies the buffer for the wire: refuses a message longer than
    // MaxMsgSize (length field 0, false), compresses a long body and writes
    // the final length into the header.
    bool flushHeader();

private:
    void ensureHeader();

    QByteArray m_scratch;
};

// Incoming message: a reader over the receive buffer starting at the first
// body byte. Readers take it by value, so each starts at the body.
class RxCommMsg : public MoxIStream
{
public:
    explicit RxCommMsg(MoxFixedBuf* buf) : MoxIStream(buf, CommMsgHeader::Size) {}

    MoxFixedBuf* buf() const { return buffer(); }

    // Header fields of the message in the buffer; 0 while it holds none.
    CommMsgHeader::DevId devId() const { return headerByte(CommMsgHeader::DevIdOffset); }
    CommMsgHeader::MsgId msgId() const { return headerByte(CommMsgHeader::MsgIdOffset); }
    quint8 flags() const { return headerByte(CommMsgHeader::FlagsOffset); }
    int bodySize() const;

private:
    quint8 headerByte(int offset) const;
};

#endif // COMMMSG_H
