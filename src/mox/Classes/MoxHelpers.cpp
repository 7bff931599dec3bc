/*
 * Independent helpers for duration texts, checksums, link names and a few fixed messages. Apart
 * from fileMd5Hex and fileMd5Prefix, which read a file, they work only on their arguments and
 * constant tables. The two duration functions share formatSpan, which takes units off from the
 * largest down.
 */
#include "MoxHelpers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <array>
#include <limits>

namespace {

// These bytes are read back with fromUtf8, so the source must stay in UTF-8.
const char requiredFieldUtf8[] = "Заполните обязательное поле";
const char serverNoAnswerUtf8[] = "Сервер не отвечает";
const char pleaseWaitUtf8[] = "Подождите";

// The smallest qint64 has no positive counterpart; it must not take any
// unit, so it falls through to milliseconds.
bool exceeds(qint64 v, qint64 unit)
{
    if (v == std::numeric_limits<qint64>::min())
        return false;
    return (v < 0 ? -v : v) > unit;
}

void takeUnit(QString &out, qint64 &v, qint64 unit, const QString &suffix)
{
    // The comparison is strict: a span of exactly one unit is left to the next smaller one, so
    // 60000 ms prints as "60c." and not as one minute.
    if (!exceeds(v, unit))
        return;
    const qint64 n = v / unit;
    out += QString::number(n);
    out += suffix;
    // Division truncates towards zero, so the remainder keeps its sign and a negative span carries
    // a minus on each part.
    v -= n * unit;
}

QString formatSpan(qint64 v, bool withDays)
{
    QString out;
    if (withDays)
        takeUnit(out, v, 86400000, QStringLiteral("д."));
    takeUnit(out, v, 3600000, QStringLiteral("ч."));
    takeUnit(out, v, 60000, QStringLiteral("м."));
    // Once a day, hour or minute was written, the rest is dropped: 3725000 ms gives "1ч.2м."
    // without its 5 seconds.
    if (!out.isEmpty())
        return out;
    if (exceeds(v, 1000))
        return QString::number(v / 1000) + QLatin1String("c.");
    return QString::number(v) + QStringLiteral("мс.");
}

constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    // Entry i is the CRC of the single byte i from a zero start. For 1 the bit reaches the top
    // after seven shifts and the eighth gives 0x1021.
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> crcTable = makeCrcTable();

} // namespace

QString formatDuration(qint64 ms)
{
    return formatSpan(ms, true);
}

QString formatDurationHours(qint64 ms)
{
    return formatSpan(ms, false);
}

quint32 tableContentHash(const void *data, int len)
{
    // Read as unsigned, so that bytes from 0x80 up add 128..255 and not a negative number.
    const uchar *p = static_cast<const uchar *>(data);
    quint32 h = 0;
    // The top nibble is shifted out by the next step before it can reach
    // the lower bits, so clearing it once at the end gives the same hash
    // with one operation less in the loop's dependency chain.
    for (int i = 0; i < len; ++i) {
        h = (h << 4) + p[i];
        // Folds bits 28..31 back into bits 5..8. The bytes 0x61, 0x62 never reach that range and
        // give 0x610 + 0x62 = 0x672.
        h ^= (h & 0xF0000000u) >> 23;
    }
    return h & 0x0FFFFFFFu;
}

quint16 crc16Ccitt(const void *data, quint32 len, quint16 init, quint16 finalXor)
{
    const uchar *p = static_cast<const uchar *>(data);
    quint16 crc = init;
    for (quint32 i = 0; i < len; ++i)
        crc = quint16((crc << 8) ^ crcTable[((crc >> 8) ^ p[i]) & 0xFF]);
    // With no data the result is init ^ finalXor.
    return crc ^ finalXor;
}

QString encodeLinkName(const QString &name)
{
    // Base64 leaves only "=", "+" and "/" outside letters and digits. "A" becomes "QQ==" and then
    // "QQeEQqeEQq". The replacement words contain none of the three characters, so the order of
    // the steps does not matter.
    QString s = QString::fromLatin1(name.toUtf8().toBase64());
    s.replace(QLatin1Char('='), QLatin1String("eEQq"));
    s.replace(QLatin1Char('+'), QLatin1String("pLUs"));
    s.replace(QLatin1Char('/'), QLatin1String("sLESh"));
    return s;
}

QString decodeLinkName(const QString &encoded)
{
    QString s = encoded;
    s.replace(QLatin1String("eEQq"), QLatin1String("="));
    s.replace(QLatin1String("pLUs"), QLatin1String("+"));
    s.replace(QLatin1String("sLESh"), QLatin1String("/"));
    return QString::fromUtf8(QByteArray::fromBase64(s.toLatin1()));
}

QString fileMd5Hex(const QString &path)
{
    // Large reads straight into one block: hashing through the device's own
    // 1 KB steps and read-ahead buffer costs more than the MD5 itself.
    constexpr qint64 BlockSize = 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The block follows the file size between 64 KB and 1 MB. A reported size of 0 still gets a
    // usable buffer, since the loop ends on a read of 0 bytes, not on the size.
    QByteArray block(int(qBound<qint64>(64 * 1024, file.size(), BlockSize)), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        // A read error discards the partial sum. An empty file is no error and gives the MD5 of no
        // data.
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(block.constData(), int(n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool sameMd5Hex(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString fileMd5Prefix(const QString &path)
{
    const QString hex = fileMd5Hex(path);
    // The null string of an unreadable file passes through unchanged.
    return hex.length() > 10 ? hex.left(10) : hex;
}

QString requiredFieldText()
{
    return QString::fromUtf8(requiredFieldUtf8);
}

QString serverNoAnswerText()
{
    return QString::fromUtf8(serverNoAnswerUtf8);
}

QString pleaseWaitText()
{
    return QString::fromUtf8(pleaseWaitUtf8);
}
