#ifndef MOXSTREAM_H
#define MOXSTREAM_H

#include "MoxText.h"
#include "MoxTimestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <type_traits>

// Growing byte buffer reused from message to message: len counts the bytes
// in use, the storage behind it never shrinks.
struct MoxFixedBuf
{
    int len = 0;
    QByteArray data;

    // The common case (room left in the storage) stays inline: every
    // field of every message goes through here.
    void append(const void* src, int n)
    {
        if (n > 0 && len + n <= data.size() && data.isDetached()) {
            std::memcpy(data.data() + len, src, size_t(n));
            len += n;
            return;
        }
        appendSlow(src, n);
    }
    const char* constData() const { return data.constData(); }

private:
    void appendSlow(const void* src, int n);
};

// Writes the little-endian body encoding into a MoxFixedBuf.
class MoxOStream
{
public:
    MoxOStream();
    explicit MoxOStream(MoxFixedBuf* buf);
    ~MoxOStream();

    MoxOStream(const MoxOStream&) = delete;
    MoxOStream& operator=(const MoxOStream&) = delete;

    MoxFixedBuf* buffer() const { return m_buf; }

    void writeInt8(qint8 v) { writeRaw(v); }
    void writeInt8(quint8 v) { writeRaw(v); }
    void writeInt8(char v) { writeRaw(v); }
    void writeInt8(bool v) { const quint8 b = v ? 1 : 0; writeRaw(b); }
    void writeInt16(qint16 v) { writeRaw(v); }
    void writeInt16(quint16 v) { writeRaw(v); }
    void writeInt32(qint32 v) { writeRaw(v); }
    void writeInt32(quint32 v) { writeRaw(v); }
    void writeInt32(float v) { writeRaw(v); }
    void writeInt64(qint64 v) { writeRaw(v); }
    void writeInt64(quint64 v) { writeRaw(v); }
    void writeInt64(double v) { writeRaw(v); }

    void writeData(const void* src, int n)
    {
        MoxFixedBuf& b = *m_buf;
        if (n >= 0 && b.len + 4 + n <= b.data.size() && b.data.isDetached()) {
            char* out = b.data.data() + b.len;
            const qint32 count = qToLittleEndian(qint32(n));
            std::memcpy(out, &count, 4);
            if (n)
                std::memcpy(out + 4, src, size_t(n));
            b.len += 4 + n;
            return;
        }
        writeDataSlow(src, n);
    }
    void writeByteArray(const QByteArray& bytes);
    void writeString(const QString& text);
    // The same bytes as the QString of text.
    void writeString(const MoxText& text);
    void writeDateTime(const QDateTime& time);
    void writeDateTime(MoxTimestamp time) { writeInt64(time.msecs()); }

private:
    void writeDataSlow(const void* src, int n);

    template<typename T>
    void writeRaw(T v)
    {
        static_assert(std::is_trivially_copyable<T>::value, "raw values only");
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        v = qToLittleEndian(v);
#endif
        m_buf->append(&v, int(sizeof(T)));
    }

    MoxFixedBuf* m_buf;
    bool m_ownsBuffer;
};

// Reads the body encoding from a MoxFixedBuf; a read that runs short fails
// and leaves the position where the failure rules say.
class MoxIStream
{
public:
    MoxIStream(MoxFixedBuf* buf, int pos);
    ~MoxIStream() = default;

    int pos() const { return m_pos; }
    void setPos(int pos) { m_pos = pos; }
    int remaining() const { return m_buf->len - m_pos; }
    MoxFixedBuf* buffer() const { return m_buf; }

    bool readInt8(qint8& v) { return readRaw(v); }
    bool readInt8(quint8& v) { return readRaw(v); }
    bool readInt8(char& v) { return readRaw(v); }
    bool readInt8(bool& v);
    bool readInt16(qint16& v) { return readRaw(v); }
    bool readInt16(quint16& v) { return readRaw(v); }
    bool readInt32(qint32& v) { return readRaw(v); }
    bool readInt32(quint32& v) { return readRaw(v); }
    bool readInt32(float& v) { return readRaw(v); }
    bool readInt64(qint64& v) { return readRaw(v); }
    bool readInt64(quint64& v) { return readRaw(v); }
    bool readInt64(double& v) { return readRaw(v); }

    // Fixed-size raw record (8-byte masks, state records): exactly n bytes, no count.
    bool readRawBytes(void* dst, int n);

    bool readData(void* dst, int expected);
    int readDataSize();
    bool readByteArray(QByteArray& out)
    {
        const int count = fittingBlockSize();
        if (count < 0)
            return readByteArraySlow(out);
        out.resize(count);
        if (count)
            std::memcpy(out.data(), m_buf->data.constData() + m_pos + 4, size_t(count));
        m_pos += 4 + count;
        return true;
    }

    bool readString(QString& out)
    {
        const int count = fittingBlockSize();
        if (count < 0 || (count & 1))
            return readStringSlow(out);
        if (count == 0) {
            // Empty but not null, as a resize to 0 leaves it, without
            // allocating for it.
            out = QString(QLatin1String(""));
            m_pos += 4;
            return true;
        }
        sizeText(out, count / 2);
        std::memcpy(out.data(), m_buf->data.constData() + m_pos + 4, size_t(count));
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        qFromLittleEndian<quint16>(out.utf16(), out.size(), out.data());
#endif
        m_pos += 4 + count;
        return true;
    }
    // As the QString form: the same texts, the same failures (out keeps
    // its value). The characters go to the current MoxTextArena if any.
    bool readString(MoxText& out)
    {
        const int count = fittingBlockSize();
        if (count < 0 || (count & 1))
            return false;
        if (count == 0)
            out = MoxText::empty();
        else
            out = MoxText::fromUtf16Le(m_buf->data.constData() + m_pos + 4, count / 2, MoxTextArena::current());
        m_pos += 4 + count;
        return true;
    }
    bool readDateTime(QDateTime& out);
    // Like the QDateTime form (cleared on a short read), without the
    // time-zone work.
    bool readDateTime(MoxTimestamp& out)
    {
        qint64 ms = 0;
        const bool ok = readRaw(ms);
        out = MoxTimestamp::fromMSecs(ms);
        return ok;
    }

private:
    // Makes out a text of n code units to be overwritten. Its own storage is
    // reused when it holds them; otherwise the new one has exactly that
    // room, where a resize would round it up to the next power of two for
    // growing, which a text read from a message never does.
    static void sizeText(QString& out, int n)
    {
        if (out.isDetached() && out.capacity() >= n)
            out.resize(n);
        else
            out = QString(n, Qt::Uninitialized);
    }

    // Count of the block at pos when the whole block is there, else -1.
    int fittingBlockSize() const
    {
        if (m_pos < 0 || m_buf->len - m_pos < 4)
            return -1;
        qint32 count;
        std::memcpy(&count, m_buf->data.constData() + m_pos, 4);
        count = qFromLittleEndian(count);
        return count >= 0 && count <= m_buf->len - m_pos - 4 ? count : -1;
    }
    bool readByteArraySlow(QByteArray& out);
    bool readStringSlow(QString& out);

    template<typename T>
    bool readRaw(T& v)
    {
        static_assert(std::is_trivially_copyable<T>::value, "raw values only");
        if (m_pos < 0 || m_buf->len - m_pos < int(sizeof(T)))
            return false;
        T tmp;
        std::memcpy(&tmp, m_buf->data.constData() + m_pos, sizeof(T));
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
        tmp = qFromLittleEndian(tmp);
#endif
        v = tmp;
        m_pos += int(sizeof(T));
        return true;
    }

    MoxFixedBuf* m_buf;
    int m_pos;
};

#endif // MOXSTREAM_H
