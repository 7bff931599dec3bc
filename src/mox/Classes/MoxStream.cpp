/*
 * Encodes and decodes message bodies as little-endian values and blocks that start with a 32-bit
 * byte count. The writer appends at the buffer's len, while the reader moves its own position over
 * the same kind of buffer. The header handles the common cases inline; the slow forms here take
 * over when the storage must grow or is shared, or when a block does not fit. Texts travel as
 * UTF-16 units, and times as milliseconds with 0 for no time.
 */
#include "MoxStream.h"


void MoxFixedBuf::appendSlow(const void* src, int n)
{
    if (n <= 0)
        return;
    // Bytes past len are leftovers to overwrite, so QByteArray's own append fits only when len is
    // at the end. Otherwise, with 10 bytes of storage, len 8 and n 5, the storage is resized to
    // 13.
    if (len == data.size()) {
        data.append(static_cast<const char*>(src), n);
    } else {
        if (data.size() < len + n)
            data.resize(len + n);
        std::memcpy(data.data() + len, src, size_t(n)); // data() detaches a shared copy
    }
    len += n;
}

MoxOStream::MoxOStream()
    : m_buf(new MoxFixedBuf)
    , m_ownsBuffer(true)
{
}

// The caller keeps the buffer, which must outlive the stream; writing goes on after what it holds.
MoxOStream::MoxOStream(MoxFixedBuf* buf)
    : m_buf(buf)
    , m_ownsBuffer(false)
{
}

MoxOStream::~MoxOStream()
{
    if (m_ownsBuffer)
        delete m_buf;
}

void MoxOStream::writeDataSlow(const void* src, int n)
{
    writeInt32(qint32(n));
    m_buf->append(src, n);
}

void MoxOStream::writeByteArray(const QByteArray& bytes)
{
    writeData(bytes.constData(), bytes.size());
}

void MoxOStream::writeString(const QString& text)
{
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), units.data());
    writeData(units.constData(), units.size());
#else
    // The count is in bytes, not characters: "ab" gives 4, then 61 00 62 00.
    writeData(text.utf16(), text.size() * 2);
#endif
}

void MoxOStream::writeString(const MoxText& text)
{
    const int n = text.size();
    // The count covers the whole text, since the steps below append bare units.
    writeInt32(qint32(n * 2));
    // In steps through a small buffer: the stored form is mostly one byte
    // a character.
    ushort units[256];
    QString whole;
    const ushort* all = nullptr;
    // toUtf16 has no range argument and would overrun units, so a longer text is converted once
    // and cut up: 600 characters go out as 256, 256 and 88.
    if (n > 256) {
        whole = text.toString();
        all = whole.utf16();
    }
    for (int at = 0; at < n; at += 256) {
        const int k = qMin(256, n - at);
        const ushort* part = all ? all + at : units;
        if (!all)
            text.toUtf16(units);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        ushort swapped[256];
        qToLittleEndian<quint16>(part, k, swapped);
        part = swapped;
#endif
        m_buf->append(part, k * 2);
    }
}

void MoxOStream::writeDateTime(const QDateTime& time)
{
    writeInt64(qint64(time.isValid() ? time.toMSecsSinceEpoch() : 0));
}

MoxIStream::MoxIStream(MoxFixedBuf* buf, int pos)
    : m_buf(buf)
    , m_pos(pos)
{
}

bool MoxIStream::readInt8(bool& v)
{
    quint8 b;
    if (!readRaw(b))
        return false;
    v = b != 0;
    return true;
}

bool MoxIStream::readRawBytes(void* dst, int n)
{
    // Subtracting keeps a huge n from overflowing, as m_pos + n could.
    if (n < 0 || m_pos < 0 || m_buf->len - m_pos < n)
        return false;
    std::memcpy(dst, m_buf->data.constData() + m_pos, size_t(n));
    m_pos += n;
    return true;
}

bool MoxIStream::readData(void* dst, int expected)
{
    qint32 count;
    if (!readRaw(count))
        return false;
    // An expected of 0 or less accepts any count that fits, so dst must have room for it. On
    // failure here the position is already past the count.
    if (count < 0 || count > m_buf->len - m_pos || (expected > 0 && expected != count))
        return false;
    if (count > 0)
        std::memcpy(dst, m_buf->data.constData() + m_pos, size_t(count));
    m_pos += count;
    return true;
}

int MoxIStream::readDataSize()
{
    // Only looks: the position stays on the count, which readData reads again.
    if (m_pos < 0 || m_buf->len - m_pos < 4)
        return -1;
    qint32 count;
    std::memcpy(&count, m_buf->data.constData() + m_pos, 4);
    count = qFromLittleEndian(count);
    // A short block is the caller's to report: hostile input must not be
    // able to flood the log.
    if (qint64(m_pos) + 4 + count > m_buf->len)
        return -1;
    // May be a negative stored count, so callers test for below 0 and not just for -1.
    return count;
}

bool MoxIStream::readByteArraySlow(QByteArray& out)
{
    const int count = readDataSize();
    if (count < 0)
        return false;
    out.resize(count);
    return readData(out.data(), count);
}

bool MoxIStream::readStringSlow(QString& out)
{
    const int count = readDataSize();
    // An odd byte count cannot be UTF-16; it fails before out or the position changes.
    if (count < 0 || (count & 1))
        return false;
    sizeText(out, count / 2);
    if (!readData(out.data(), count))
        return false;
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    qFromLittleEndian<quint16>(out.utf16(), out.size(), out.data());
#endif
    return true;
}

bool MoxIStream::readDateTime(QDateTime& out)
{
    qint64 ms;
    if (!readRaw(ms)) {
        // Unlike the other reads, a short one clears out.
        out = QDateTime();
        return false;
    }
    out = ms == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms);
    return true;
}
