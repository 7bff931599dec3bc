#include "CommMsg.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

bool CommMsgHeader::read(const char* bytes, int size, CommMsgHeader& out)
{
    if (!bytes || size < Size)
        return false;
    out.start = quint8(bytes[0]);
    out.length = qFromLittleEndian<quint32>(bytes + LengthOffset);
    out.flags = quint8(bytes[FlagsOffset]);
    out.devId = quint8(bytes[DevIdOffset]);
    out.msgId = quint8(bytes[MsgIdOffset]);
    return true;
}

void CommMsgHeader::write(char* bytes) const
{
    bytes[0] = char(start);
    qToLittleEndian<quint32>(length, bytes + LengthOffset);
    bytes[FlagsOffset] = char(flags);
    bytes[DevIdOffset] = char(devId);
    bytes[MsgIdOffset] = char(msgId);
}

namespace {

// One deflate state per thread, reset between messages: setting one up
// allocates a quarter of a megabyte, more than compressing a chunk costs.
// A reset stream writes the same bytes as a fresh one.
class Deflater
{
public:
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }

    // Compresses in[0, size) into out with room for capacity bytes; false
    // when it does not fit or zlib fails.
    bool compress(Bytef* out, uLongf* outSize, const Bytef* in, uLong size, int level)
    {
        if (m_ready && m_level == level) {
            if (deflateReset(&m_stream) != Z_OK)
                return false;
        } else {
            if (m_ready)
                deflateEnd(&m_stream);
            m_ready = false;
            m_stream = z_stream();
            if (deflateInit(&m_stream, level) != Z_OK)
                return false;
            m_ready = true;
            m_level = level;
        }
        m_stream.next_in = const_cast<Bytef*>(in);
        m_stream.avail_in = uInt(size);
        m_stream.next_out = out;
        m_stream.avail_out = uInt(*outSize);
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return false;
        *outSize = m_stream.total_out;
        return true;
    }

private:
    z_stream m_stream = z_stream();
    int m_level = 0;
    bool m_ready = false;
};

// The same for inflating: a reset stream reads as a fresh one, and a stream
// left broken by a corrupt body is reset before the next.
class Inflater
{
public:
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }

    // zlib's uncompress() with a stream kept between calls: true only for a
    // whole stream that fits into capacity bytes.
    bool uncompress(Bytef* out, uLongf* outSize, const Bytef* in, uLong size)
    {
        if (m_ready) {
            if (inflateReset(&m_stream) != Z_OK)
                return false;
        } else {
            m_stream = z_stream();
            if (inflateInit(&m_stream) != Z_OK)
                return false;
            m_ready = true;
        }
        m_stream.next_in = const_cast<Bytef*>(in);
        m_stream.avail_in = uInt(size);
        m_stream.next_out = out;
        m_stream.avail_out = uInt(*outSize);
        int rc = Z_OK;
        do {
            rc = inflate(&m_stream, Z_NO_FLUSH);
        } while (rc == Z_OK);
        if (rc != Z_STREAM_END)
            return false;
        *outSize = m_stream.total_out;
        return true;
    }

private:
    z_stream m_stream = z_stream();
    bool m_ready = false;
};

} // namespace

namespace CommMsgCodec {

bool compressBody(MoxFixedBuf& buf, int level, QByteArray& scratch)
{
    const int header = CommMsgHeader::Size;
    if (buf.len < header || buf.data.size() < buf.len)
        return false;
    const uLong plain = uLong(buf.len - header);
    const uLong bound = compressBound(plain);
    if (bound > uLong(INT_MAX - header - 4))
        return false;
    if (scratch.size() < int(bound) + 4)
        scratch.resize(int(bound) + 4);
    uLongf packed = bound;
    auto* out = reinterpret_cast<Bytef*>(scratch.data());
    const auto* in = reinterpret_cast<const Bytef*>(buf.data.constData() + header);
    thread_local Deflater deflater;
    if (!deflater.compress(out + 4, &packed, in, plain, level))
        return false;
    qToBigEndian<quint32>(quint32(plain), out);
    const int total = header + 4 + int(packed);
    if (buf.data.size() < total)
        buf.data.resize(total);
    char* dst = buf.data.data();
    std::memcpy(dst + header, scratch.constData(), size_t(packed) + 4);
    dst[CommMsgHeader::FlagsOffset] = char(quint8(dst[CommMsgHeader::FlagsOffset]) | CommMsgHeader::FlagCompressed);
    buf.len = total;
    return true;
}

bool uncompressBody(MoxFixedBuf& buf, QByteArray& scratch)
{
    const int header = CommMsgHeader::Size;
    if (buf.len < header || buf.data.size() < buf.len)
        return false;
    const int packedSize = buf.len - header - 4;
    if (packedSize < 0)
        return false;
    const char* body = buf.data.constData() + header;
    const quint32 declared = qFromBigEndian<quint32>(body);
    if (declared > CommMsgHeader::MaxMsgSize - quint32(header))
        return false;
    // qCompress writes an empty body as the size alone.
    if (packedSize == 0) {
        if (declared != 0)
            return false;
        buf.len = header;
        return true;
    }
    // zlib stops at the declared size: a stream that would write more is
    // refused instead of growing the output. Sized in 64 bits and checked
    // here, where the size is used, not only by the bound above.
    const qint64 scratchSize = qint64(declared) + 1;
    if (scratchSize > qint64(INT_MAX) - header)
        return false;
    if (scratch.size() < scratchSize)
        scratch.resize(int(scratchSize));
    uLongf plain = declared;
    auto* out = reinterpret_cast<Bytef*>(scratch.data());
    const auto* in = reinterpret_cast<const Bytef*>(body + 4);
    thread_local Inflater inflater;
    // zlib's own call for an empty result: it wants a byte to write into.
    const bool ok = declared == 0 ? uncompress(out, &plain, in, uLong(packedSize)) == Z_OK
                                  : inflater.uncompress(out, &plain, in, uLong(packedSize));
    if (!ok || plain > declared)
        return false;
    const int total = header + int(plain);
    if (buf.data.size() < total)
        buf.data.resize(total);
    if (plain > 0)
        std::memcpy(buf.data.data() + header, scratch.constData(), size_t(plain));
    buf.len = total;
    return true;
}

} // namespace CommMsgCodec

TxCommMsg::TxCommMsg(MoxFixedBuf* buf)
    : MoxOStream(buf)
{
}

void TxCommMsg::ensureHeader()
{
    MoxFixedBuf* b = buffer();
    if (b->data.size() < CommMsgHeader::Size)
        b->data.resize(CommMsgHeader::Size);
    if (b->len < CommMsgHeader::Size)
        b->len = CommMsgHeader::Size;
}

void TxCommMsg::setMsgHeader(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId)
{
    MoxFixedBuf* b = buffer();
    if (b->data.size() < CommMsgHeader::Size)
        b->data.resize(CommMsgHeader::Size);
    b->len = CommMsgHeader::Size;
    CommMsgHeader header;
    header.devId = devId;
    header.msgId = msgId;
    header.write(b->data.data());
}

CommMsgHeader::DevId TxCommMsg::devId() const
{
    const MoxFixedBuf* b = buffer();
    return b->len >= CommMsgHeader::Size ? quint8(b->data.at(CommMsgHeader::DevIdOffset)) : 0;
}

CommMsgHeader::MsgId TxCommMsg::msgId() const
{
    const MoxFixedBuf* b = buffer();
    return b->len >= CommMsgHeader::Size ? quint8(b->data.at(CommMsgHeader::MsgIdOffset)) : 0;
}

bool TxCommMsg::flushHeader()
{
    ensureHeader();
    MoxFixedBuf* b = buffer();
    if (quint32(b->len) > CommMsgHeader::MaxMsgSize) {
        qToLittleEndian<quint32>(0, b->data.data() + CommMsgHeader::LengthOffset);
        return false;
    }
    if (b->len > CommMsgHeader::CompressThreshold) {
        const int level = b->len <= CommMsgHeader::FastLevelLimit ? 3 : 5;
        if (!CommMsgCodec::compressBody(*b, level, m_scratch)) {
            qToLittleEndian<quint32>(0, b->data.data() + CommMsgHeader::LengthOffset);
            return false;
        }
    }
    qToLittleEndian<quint32>(quint32(b->len), b->data.data() + CommMsgHeader::LengthOffset);
    return true;
}

int RxCommMsg::bodySize() const
{
    const MoxFixedBuf* b = buffer();
    return b->len > CommMsgHeader::Size ? b->len - CommMsgHeader::Size : 0;
}

quint8 RxCommMsg::headerByte(int offset) const
{
    const MoxFixedBuf* b = buffer();
    if (b->len < CommMsgHeader::Size || b->data.size() < CommMsgHeader::Size)
        return 0;
    return quint8(b->data.at(offset));
}
