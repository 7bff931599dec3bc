/*
 * Collects one message at a time in m_buf, with m_pos as the only record of how far it has come.
 * feed() fills the header, learns the full length from it and then fills the body, across as many
 * calls as that takes. After Complete the caller can unpack() the message and then settle() the
 * buffers; the next feed() writes over it from the start.
 */
#include "CommFrameAssembler.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

CommFrameAssembler::CommFrameAssembler(MoxFixedBuf* buf)
    : m_buf(buf)
{
}

void CommFrameAssembler::reset()
{
    m_pos = 0;
    m_length = 0;
}

void CommFrameAssembler::settle(QByteArray& bytes)
{
    if (bytes.capacity() > UsualCapacity)
        bytes = QByteArray();
}

void CommFrameAssembler::settle(MoxFixedBuf& buf)
{
    if (buf.data.capacity() <= UsualCapacity)
        return;
    buf.data = QByteArray();
    buf.len = 0;
}

void CommFrameAssembler::settle()
{
    // A nonzero position means m_buf holds part of a message, which releasing it would lose.
    if (m_pos != 0)
        return;
    settle(*m_buf);
    settle(m_scratch);
}

CommFrameAssembler::Result CommFrameAssembler::fail(Error error)
{
    m_error = error;
    reset();
    return Failed;
}

// Appends at the receive position. The buffer may have been touched by a
// receiver in between, so its size is checked on every write.
void CommFrameAssembler::put(const char* src, int n)
{
    const int end = m_pos + n;
    if (m_buf->data.size() < end)
        m_buf->data.resize(end);
    std::memcpy(m_buf->data.data() + m_pos, src, size_t(n));
    m_pos = end;
    m_buf->len = end;
}

CommFrameAssembler::Result CommFrameAssembler::feed(const char*& data, qint64& size)
{
    m_error = NoError;
    if (size <= 0)
        return NeedMore;

    if (m_pos == 0) {
        m_length = 0;
        if (quint8(*data) != CommMsgHeader::StartByte) {
            put(data, 1);
            ++data;
            --size;
            return fail(BadStartByte);
        }
    }

    if (m_pos < CommMsgHeader::Size) {
        const int n = int(std::min<qint64>(size, CommMsgHeader::Size - m_pos));
        put(data, n);
        data += n;
        size -= n;
        if (m_pos < CommMsgHeader::Size)
            return NeedMore;
        m_length = qFromLittleEndian<quint32>(m_buf->data.constData() + CommMsgHeader::LengthOffset);
        // The length includes the header, so a smaller value would make the subtraction below wrap
        // around.
        if (m_length < quint32(CommMsgHeader::Size))
            return fail(LengthTooSmall);
        if (m_length > m_maxLength)
            return fail(LengthTooLarge);
    }

    // With a length of 20 and the 8 header bytes in, 12 are missing. If 5 arrive, m_pos becomes 13
    // and the next call skips the header and waits for 7. A length of 8 completes at once.
    const quint32 missing = m_length - quint32(m_pos);
    if (missing > 0) {
        const int n = int(std::min<qint64>(size, qint64(missing)));
        if (n > 0) {
            put(data, n);
            data += n;
            size -= n;
        }
        if (quint32(m_pos) < m_length)
            return NeedMore;
    }

    // m_length is kept, so wireLength() still answers until the next message begins.
    m_pos = 0;
    return Complete;
}

bool CommFrameAssembler::unpack()
{
    MoxFixedBuf& buf = *m_buf;
    if (buf.len <= CommMsgHeader::Size || buf.data.size() < buf.len)
        return true;
    if (!(quint8(buf.data.at(CommMsgHeader::FlagsOffset)) & CommMsgHeader::FlagCompressed))
        return true;
    // The size the body claims uncompressed is held to the same limit
    // before anything is allocated for it.
    if (buf.len >= CommMsgHeader::Size + 4
        && qFromBigEndian<quint32>(buf.data.constData() + CommMsgHeader::Size)
            > m_maxLength - quint32(CommMsgHeader::Size)) {
        m_error = BadCompressedBody;
        return false;
    }
    // A body too short for its four size bytes skips the check above and is refused here.
    if (CommMsgCodec::uncompressBody(buf, m_scratch))
        return true;
    m_error = BadCompressedBody;
    return false;
}
