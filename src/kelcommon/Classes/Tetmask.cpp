/*
 * Sets, names and serialises the event bits of a mask held as two 32-bit words. The named bits all
 * lie in the low word; the high word is only carried between the streams and the object.
 */
#include "Tetmask.h"

#include "MoxStream.h"

#include <cstring>

namespace {

// The names are shown as they stand, untranslated; "ОК" is spelt with
// Cyrillic letters.
const char* const BitNames[Tetmask::BitCount] = {
    "WD Статус",
    "WD ОК",
    "WD предупреждение",
    "WD тревога",
    "Питание ОК",
    "Питание предупреждение",
    "Питание тревога",
    "Датчики ОК",
    "Датчики тревога",
    "Терминал Статус",
    "Терминал ОК",
    "Терминал предупреждение",
    "Устр. Статус",
    "Устр. ОК",
    "Устр. предупреждение",
    "Устр. ошибка",
    "Устр. фатал.",
    "Расх. Статус",
    "Расх. ОК",
    "Расх. предупреждение",
};

} // namespace

void Tetmask::setBit(unsigned bit, bool on)
{
    // Also keeps the shift below the word's width; shifting by 32 or more would be undefined.
    if (bit >= BitCount)
        return;
    if (on)
        m_low |= 1u << bit;
    else
        m_low &= ~(1u << bit);
}

QString Tetmask::bitName(unsigned bit)
{
    if (bit >= BitCount)
        return QString();
    const char* name = BitNames[bit];
    return QString::fromUtf8(name, int(std::strlen(name)));
}

// Value 0x11 has bits 0 and 4 set and gives "WD Статус, Питание ОК"; an empty mask gives an empty
// string.
QString Tetmask::toString() const
{
    QString out;
    for (unsigned bit = 0; bit < BitCount; ++bit) {
        if (!testBit(bit))
            continue;
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        out += bitName(bit);
    }
    return out;
}

void Tetmask::writeTo(MoxOStream& out) const
{
    out.writeInt32(m_low);
    out.writeInt32(m_high);
}

bool Tetmask::readFrom(MoxIStream& in)
{
    // Checked before either read, so a short stream leaves both words as they were.
    if (in.remaining() < Size)
        return false;
    quint32 low = 0;
    quint32 high = 0;
    in.readInt32(low);
    in.readInt32(high);
    m_low = low;
    m_high = high;
    return true;
}
