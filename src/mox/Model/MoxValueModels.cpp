/*
 * Implements the text, variant and byte forms of the value models, plus the calls that open their
 * modify dialogs. Incoming data is checked or converted first, then stored, and observers are told
 * through emitChanged with the caller's source. Most paths stay silent when the value is
 * unchanged; times and non-empty integer lists read from bytes are announced regardless. The byte
 * forms are raw, without type or length, so the reader must already know which model wrote them.
 */
#include "MoxValueModels.h"

#include <QStringList>

#include <cstring>

QString MoxBoolModel::toString() const
{
    return m_value ? QStringLiteral("True") : QStringLiteral("False");
}

void MoxBoolModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

QString MoxIntModel::toString() const { return QString::number(m_value); }
void MoxIntModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

QString MoxUIntModel::toString() const { return QString::number(m_value); }
void MoxUIntModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

QString MoxUInt64Model::toString() const { return QString::number(m_value); }
void MoxUInt64Model::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

MoxEnumModelBase::MoxEnumModelBase(MoxModel* parent, const QString& name, int value)
    : MoxIntModel(parent, name, value)
{
}

// Reads names in one of two layouts. Without a tab, the line number is the key: "Off\nOn" gives 0
// Off and 1 On. With tabs, each line is key, tab, name: "5\tFive" gives 5 Five.
MoxEnumModelBase::MoxEnumModelBase(MoxModel* parent, const QString& name, int value, const QString& names)
    : MoxIntModel(parent, name, value)
{
    const QStringList lines = names.split(QLatin1Char('\n'));
    // The whole text is tested once, so a single tab anywhere switches all lines to the keyed
    // layout.
    if (!names.contains(QLatin1Char('\t'))) {
        for (int i = 0; i < lines.size(); ++i)
            m_names.insert(i, lines.at(i));
        return;
    }
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Lines without exactly one tab are skipped, as are keys that are not integers. A repeated
        // key keeps the last name, since insert replaces.
        if (parts.size() != 2)
            continue;
        bool ok = false;
        const int key = parts.at(0).toInt(&ok);
        if (ok)
            m_names.insert(key, parts.at(1));
    }
}

// Gives an empty string for a value that has no name.
QString MoxEnumModelBase::toString() const { return m_names.value(m_value); }
void MoxEnumModelBase::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

QString MoxStringModel::toString() const { return m_value; }

bool MoxStringModel::fromString(const QString& text, const void* source)
{
    setValue(text, source);
    return true;
}

QVariant MoxStringModel::toVariant() const { return m_value; }

void MoxStringModel::fromVariant(const QVariant& value, const void* source)
{
    // A null variant keeps the current value and notifies nobody.
    if (!value.isNull())
        setValue(moxVariantTo<QString>(value), source);
}

// UTF-8 both ways, so that non-ASCII text survives the byte form.
void MoxStringModel::toBytes(QByteArray& out) const
{
    // The closing zero marks the end of the text for fromBytes: "ab" becomes the three bytes 61 62
    // 00.
    out.append(m_value.toUtf8());
    out.append('\0');
}

bool MoxStringModel::fromBytes(const QByteArray& bytes, const void* source)
{
    // Reads up to the first zero byte, or the whole array if there is none, so whatever follows
    // the terminator is ignored.
    const int nul = bytes.indexOf('\0');
    setValue(QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul)), source);
    return true;
}

void MoxStringModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

QString MoxByteArrayModel::toString() const { return QStringLiteral("Size: %1").arg(m_value.size()); }
QVariant MoxByteArrayModel::toVariant() const { return m_value; }

void MoxByteArrayModel::fromVariant(const QVariant& value, const void* source)
{
    if (!value.isNull())
        setValue(moxVariantTo<QByteArray>(value), source);
}

// Written without a length, so fromBytes takes the entire array as the value.
void MoxByteArrayModel::toBytes(QByteArray& out) const { out.append(m_value); }

bool MoxByteArrayModel::fromBytes(const QByteArray& bytes, const void* source)
{
    setValue(bytes, source);
    return true;
}

void MoxByteArrayModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

// Digits only: Qt's text form names the day and month in English, and a
// user of the Russian program reads this form of a date everywhere else.
QString MoxDateTimeModel::toString() const { return m_value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }
QVariant MoxDateTimeModel::toVariant() const { return m_value; }

void MoxDateTimeModel::fromVariant(const QVariant& value, const void* source)
{
    if (!value.isNull())
        setValue(moxVariantTo<QDateTime>(value), source);
}

void MoxDateTimeModel::toBytes(QByteArray& out) const
{
    // Stored as 8 little-endian bytes of milliseconds since the epoch: one second after it is
    // 1000, or E8 03 followed by six zeros. An invalid time is written as 0.
    const qint64 ms = qToLittleEndian(qint64(m_value.isValid() ? m_value.toMSecsSinceEpoch() : 0));
    out.append(reinterpret_cast<const char*>(&ms), 8);
}

bool MoxDateTimeModel::fromBytes(const QByteArray& bytes, const void* source)
{
    // Too few bytes leave the old time in place; bytes after the eighth are ignored.
    if (bytes.size() < 8)
        return false;
    // A time read from bytes is announced every time, also when unchanged.
    m_value = QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(bytes.constData()));
    emitChanged(source);
    return true;
}

void MoxDateTimeModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

bool operator==(const MoxFixedBuf& a, const MoxFixedBuf& b)
{
    // Lengths are compared first, so memcmp runs over a range both buffers have filled. Bytes
    // beyond len do not count.
    return a.len == b.len && std::memcmp(a.data.constData(), b.data.constData(), size_t(a.len)) == 0;
}

MoxFixedBufModel::MoxFixedBufModel(MoxModel* parent, const QString& name)
    : MoxTValueModel<MoxFixedBuf>(parent, name)
{
}

MoxFixedBufModel::MoxFixedBufModel(MoxModel* parent, const QString& name, const MoxFixedBuf& value)
    : MoxTValueModel<MoxFixedBuf>(parent, name)
{
    // assignBytes does not notify, so construction stays silent.
    assignBytes(value.data.constData(), value.len);
}

// Replaces the content and reports whether it changed. It never notifies; setValue, fromVariant
// and fromBytes do so when it returns true.
bool MoxFixedBufModel::assignBytes(const char* data, int len)
{
    if (len == m_value.len && std::memcmp(m_value.data.constData(), data, size_t(len)) == 0)
        return false;
    // The length goes back to 0 so that append replaces the old content instead of extending it.
    m_value.len = 0;
    m_value.append(data, len);
    return true;
}

void MoxFixedBufModel::setValue(const MoxFixedBuf& value, const void* source)
{
    if (assignBytes(value.data.constData(), value.len))
        emitChanged(source);
}

QString MoxFixedBufModel::toString() const { return QStringLiteral("Size: %1").arg(m_value.len); }
// QByteArray copies the bytes here, so the variant stays as it is when the buffer is refilled.
QVariant MoxFixedBufModel::toVariant() const { return QByteArray(m_value.data.constData(), m_value.len); }

void MoxFixedBufModel::fromVariant(const QVariant& value, const void* source)
{
    if (value.isNull())
        return;
    const QByteArray bytes = moxVariantTo<QByteArray>(value);
    if (assignBytes(bytes.constData(), bytes.size()))
        emitChanged(source);
}

void MoxFixedBufModel::toBytes(QByteArray& out) const { out.append(m_value.data.constData(), m_value.len); }

bool MoxFixedBufModel::fromBytes(const QByteArray& bytes, const void* source)
{
    if (assignBytes(bytes.constData(), bytes.size()))
        emitChanged(source);
    return true;
}

void MoxFixedBufModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

bool MoxHostAddressPort::parse(const QString& text, QString& host, quint16& port)
{
    // Both outputs are reset first, so no earlier port survives a failed parse. The host is kept
    // even then: "srv:70000" returns false with host "srv" and port 0.
    host.clear();
    port = 0;
    const QStringList parts = text.split(QLatin1Char(':'));
    // split yields at least one part even for an empty text, so index 0 exists. Parts after the
    // second are ignored: "srv:80:x" gives port 80.
    host = parts.at(0);
    if (parts.size() < 2)
        return false;
    bool ok = false;
    const uint number = parts.at(1).toUInt(&ok);
    // A port above 65535 is refused rather than wrapped onto another port.
    if (!ok || number > 65535)
        return false;
    port = quint16(number);
    return true;
}

QString MoxHostAddressPort::toString() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

QString MoxHostAddressPortModel::toString() const { return m_value.toString(); }
QVariant MoxHostAddressPortModel::toVariant() const { return m_value.toString(); }

void MoxHostAddressPortModel::fromVariant(const QVariant& value, const void* source)
{
    if (value.isNull())
        return;
    QString host;
    quint16 port = 0;
    // The result is not checked: a text without a usable port is stored as its host with port 0.
    MoxHostAddressPort::parse(moxVariantTo<QString>(value), host, port);
    setValue(MoxHostAddressPort(host, port), source);
}

// This model has no byte form: nothing is appended, and fromBytes refuses any input.
void MoxHostAddressPortModel::toBytes(QByteArray&) const {}
bool MoxHostAddressPortModel::fromBytes(const QByteArray&, const void*) { return false; }
void MoxHostAddressPortModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

void MoxIntListModel::setValue(const QList<int>& list, const void* source)
{
    if (list == m_list)
        return;
    m_list = list;
    emitChanged(source);
}

// Each number is followed by a semicolon, the last one too: 1 and 2 give "1;2;".
QString MoxIntListModel::toString() const
{
    QString text;
    for (int v : m_list) {
        text += QString::number(v);
        text += QLatin1Char(';');
    }
    return text;
}

// The variant carries the byte form, not a list, and fromVariant expects the same.
QVariant MoxIntListModel::toVariant() const
{
    QByteArray bytes;
    toBytes(bytes);
    return bytes;
}

void MoxIntListModel::fromVariant(const QVariant& value, const void* source)
{
    // There is no null check as in the other models: a null variant converts to an empty array,
    // which empties the list.
    fromBytes(value.toByteArray(), source);
}

void MoxIntListModel::toBytes(QByteArray& out) const
{
    for (int v : m_list) {
        // Goes through qint32 so that each entry takes 4 bytes whatever the host's byte order: 1
        // is written as 01 00 00 00.
        const qint32 le = qToLittleEndian(qint32(v));
        out.append(reinterpret_cast<const char*>(&le), 4);
    }
}

bool MoxIntListModel::fromBytes(const QByteArray& bytes, const void* source)
{
    // A length that is not a multiple of 4 is refused before the list is touched.
    if (bytes.size() % 4)
        return false;
    // Empty input is valid and means an empty list; observers hear of it only if there was
    // something to remove.
    if (bytes.isEmpty()) {
        if (m_list.isEmpty())
            return true;
        clear();
        emitChanged(source);
        return true;
    }
    // The old list is dropped and rebuilt 4 bytes at a time, so 8 bytes give two entries.
    // Observers are told once, after the last entry, even if the numbers are the same as before.
    clear();
    for (int i = 0; i < bytes.size(); i += 4)
        m_list.append(qFromLittleEndian<qint32>(bytes.constData() + i));
    emitChanged(source);
    return true;
}

void MoxIntListModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }

// Shows the value alone, without its limits.
QString MoxRangeIntModel::toString() const { return QString::number(m_range.value); }
void MoxRangeIntModel::showModifyDialog(QWidget* parent) { moxOpenModifyDialog(this, parent); }
