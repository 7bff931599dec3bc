/*
 * Defines models that hold one value each and tell observers when it changes. MoxTValueModel
 * stores the value and compares before notifying; MoxPodModel adds variant and little-endian byte
 * forms for plain numbers, and the concrete classes add text and a dialog. The list and range
 * models build directly on MoxModel because they keep more than a single value. Data from a
 * variant or from bytes usually ends in setValue, which passes the caller's source on to
 * emitChanged.
 */
#ifndef MOXVALUEMODELS_H
#define MOXVALUEMODELS_H

#include "MoxModel.h"
#include "MoxStream.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>

// Converts a variant to T: its own type directly, anything else through Qt's
// conversion, and a failed conversion to T's zero.
template<typename T>
T moxVariantTo(const QVariant& value)
{
    // The exact type is taken as it is, without a conversion step.
    if (value.userType() == qMetaTypeId<T>())
        return value.value<T>();
    // convert changes the variant in place, so it works on a copy. For int, the text "12" gives 12
    // and "abc" gives 0.
    QVariant converted(value);
    if (!converted.convert(qMetaTypeId<T>()))
        return T();
    return converted.value<T>();
}

// Base for models with a single value. T needs a default value, copying and operator==, which
// setValue uses to detect a change.
template<typename T>
class MoxTValueModel : public MoxModel
{
public:
    MoxTValueModel(MoxModel* parent, const QString& name, const T& value = T())
        : MoxModel(parent, name), m_value(value) {}

    const T& value() const { return m_value; }

    void setValue(const T& value, const void* source)
    {
        // Setting an equal value ends here, so two models that copy each other's changes do not
        // notify back and forth forever.
        if (value == m_value)
            return;
        m_value = value;
        emitChanged(source);
    }

    // Stores without telling anyone; for writers whose observers read the
    // value later on their own.
    void setValueQuietly(const T& value) { m_value = value; }

protected:
    T m_value;
};

// For plain numeric types only: the byte form is the memory of T itself, sizeof(T) bytes long,
// which would make no sense for a type that holds pointers.
template<typename T>
class MoxPodModel : public MoxTValueModel<T>
{
public:
    using MoxTValueModel<T>::MoxTValueModel;

    QVariant toVariant() const override { return QVariant::fromValue(this->m_value); }

    void fromVariant(const QVariant& value, const void* source) override
    {
        if (value.isNull())
            return;
        this->setValue(moxVariantTo<T>(value), source);
    }

    void toBytes(QByteArray& out) const override
    {
        // Swapped to little-endian before the copy, so the bytes are the same on every host: an
        // int of 258 is written as 02 01 00 00.
        const T v = qToLittleEndian(this->m_value);
        out.append(reinterpret_cast<const char*>(&v), int(sizeof(T)));
    }

    bool fromBytes(const QByteArray& bytes, const void* source) override
    {
        // Short input is refused and the value kept. Longer input is accepted, and only the first
        // sizeof(T) bytes are read.
        if (bytes.size() < int(sizeof(T)))
            return false;
        this->setValue(qFromLittleEndian<T>(bytes.constData()), source);
        return true;
    }
};

// A full specialization is an ordinary function, so it needs inline to be defined in a header that
// several sources include. It must also stand before MoxBoolModel, which instantiates
// MoxPodModel<bool>.
template<>
inline void MoxPodModel<bool>::toBytes(QByteArray& out) const
{
    out.append(m_value ? '\1' : '\0');
}

template<>
inline bool MoxPodModel<bool>::fromBytes(const QByteArray& bytes, const void* source)
{
    if (bytes.isEmpty())
        return false;
    // Any nonzero byte counts as true, so 7 reads as true and is written back as 1.
    setValue(bytes.at(0) != 0, source);
    return true;
}

class MoxBoolModel : public MoxPodModel<bool>
{
public:
    MoxBoolModel(MoxModel* parent, const QString& name, bool value)
        : MoxPodModel<bool>(parent, name, value) {}
    QString toString() const override;
    void showModifyDialog(QWidget* parent) override;
};

class MoxIntModel : public MoxPodModel<int>
{
public:
    MoxIntModel(MoxModel* parent, const QString& name, int value)
        : MoxPodModel<int>(parent, name, value) {}
    QString toString() const override;
    void showModifyDialog(QWidget* parent) override;
};

class MoxUIntModel : public MoxPodModel<unsigned int>
{
public:
    MoxUIntModel(MoxModel* parent, const QString& name, unsigned int value)
        : MoxPodModel<unsigned int>(parent, name, value) {}
    QString toString() const override;
    void showModifyDialog(QWidget* parent) override;
};

// Its byte form takes 8 bytes, where MoxUIntModel writes 4, so the two cannot read each other's
// data interchangeably.
class MoxUInt64Model : public MoxPodModel<unsigned long long>
{
public:
    MoxUInt64Model(MoxModel* parent, const QString& name, unsigned long long value)
        : MoxPodModel<unsigned long long>(parent, name, value) {}
    QString toString() const override;
    void showModifyDialog(QWidget* parent) override;
};

// An integer with a table of display names. Variant and byte forms come from MoxIntModel and carry
// the number; the names serve toString and are never stored with the value.
class MoxEnumModelBase : public MoxIntModel
{
public:
    MoxEnumModelBase(MoxModel* parent, const QString& name, int value);
    MoxEnumModelBase(MoxModel* parent, const QString& name, int value, const QString& names);

    const QMap<int, QString>& names() const { return m_names; }
    QString toString() const override;
    void showModifyDialog(QWidget* parent) override;

private:
    QMap<int, QString> m_names;
};

// Adds only the casts between T and int, which keeps the name table and its parsing out of the
// template.
template<typename T>
class MoxEnumModel : public MoxEnumModelBase
{
public:
    MoxEnumModel(MoxModel* parent, const QString& name, T value)
        : MoxEnumModelBase(parent, name, int(value)) {}
    MoxEnumModel(MoxModel* parent, const QString& name, T value, const QString& names)
        : MoxEnumModelBase(parent, name, int(value), names) {}

    // The cast is not checked against the names: a number read from bytes comes back as T even if
    // no name belongs to it.
    T enumValue() const { return T(value()); }
    void setEnumValue(T value, const void* source) { setValue(int(value), source); }
};

// Text model that also accepts input through fromString, which takes any text and returns true.
class MoxStringModel : public MoxTValueModel<QString>
{
public:
    MoxStringModel(MoxModel* parent, const QString& name, const QString& value = QString())
        : MoxTValueModel<QString>(parent, name, value) {}

    QString toString() const override;
    bool fromString(const QString& text, const void* source) override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;
    void showModifyDialog(QWidget* parent) override;
};

class MoxByteArrayModel : public MoxTValueModel<QByteArray>
{
public:
    MoxByteArrayModel(MoxModel* parent, const QString& name, const QByteArray& value = QByteArray())
        : MoxTValueModel<QByteArray>(parent, name, value) {}

    QString toString() const override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;
    void showModifyDialog(QWidget* parent) override;
};

// Setting an equal time through setValue or fromVariant is silent, but fromBytes notifies on every
// successful read.
class MoxDateTimeModel : public MoxTValueModel<QDateTime>
{
public:
    MoxDateTimeModel(MoxModel* parent, const QString& name, const QDateTime& value)
        : MoxTValueModel<QDateTime>(parent, name, value) {}

    QString toString() const override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;
    void showModifyDialog(QWidget* parent) override;
};

bool operator==(const MoxFixedBuf& a, const MoxFixedBuf& b);
inline bool operator!=(const MoxFixedBuf& a, const MoxFixedBuf& b) { return !(a == b); }

// Holds a buffer that can also be filled from outside through buffer(). Such writes bypass the
// change check, so the writer must notify observers itself.
class MoxFixedBufModel : public MoxTValueModel<MoxFixedBuf>
{
public:
    MoxFixedBufModel(MoxModel* parent, const QString& name);
    MoxFixedBufModel(MoxModel* parent, const QString& name, const MoxFixedBuf& value);

    // The socket fills the buffer in place and announces it itself.
    MoxFixedBuf& buffer() { return m_value; }

    // Hides the base setValue, which is not virtual: a call through MoxTValueModel<MoxFixedBuf>
    // still runs the base version.
    void setValue(const MoxFixedBuf& value, const void* source);
    QString toString() const override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;
    void showModifyDialog(QWidget* parent) override;

private:
    bool assignBytes(const char* data, int len);
};

class MoxHostAddressPort
{
public:
    MoxHostAddressPort() = default;
    MoxHostAddressPort(const QString& host, quint16 port) : m_host(host), m_port(port) {}
    // The parse result is dropped here; isValid tells afterwards whether both a host and a nonzero
    // port were found.
    explicit MoxHostAddressPort(const QString& text) { parse(text, m_host, m_port); }

    // "host:port"; a missing, non-numeric or out-of-range port gives port 0 and false.
    static bool parse(const QString& text, QString& host, quint16& port);

    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString toString() const;
    bool isValid() const { return !m_host.isEmpty() && m_port != 0; }

    bool operator==(const MoxHostAddressPort& o) const { return m_host == o.m_host && m_port == o.m_port; }
    bool operator!=(const MoxHostAddressPort& o) const { return !(*this == o); }

private:
    QString m_host;
    quint16 m_port = 0;
};

class MoxHostAddressPortModel : public MoxTValueModel<MoxHostAddressPort>
{
public:
    MoxHostAddressPortModel(MoxModel* parent, const QString& name,
                            const MoxHostAddressPort& value = MoxHostAddressPort())
        : MoxTValueModel<MoxHostAddressPort>(parent, name, value) {}

    QString toString() const override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;
    void showModifyDialog(QWidget* parent) override;
};

// Base for models that hold a container. It supplies storage and a text with the size; setting and
// converting the content is left to derived classes.
template<typename L, typename T>
class MoxListModel : public MoxModel
{
public:
    MoxListModel(MoxModel* parent, const QString& name, const L& list = L())
        : MoxModel(parent, name), m_list(list) {}

    const L& value() const { return m_list; }
    QString toString() const override { return QStringLiteral("Size: %1").arg(m_list.size()); }
    // Empties the list without notifying, so the caller has to emit the change, as
    // MoxIntListModel::fromBytes does once it has refilled the list.
    virtual void clear() { m_list.clear(); }

protected:
    L m_list;
};

class MoxIntListModel : public MoxListModel<QList<int>, int>
{
public:
    MoxIntListModel(MoxModel* parent, const QString& name, const QList<int>& list = QList<int>())
        : MoxListModel<QList<int>, int>(parent, name, list) {}

    void setValue(const QList<int>& list, const void* source);
    QString toString() const override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;
    void showModifyDialog(QWidget* parent) override;
};

template<typename T>
struct MoxRangeValue
{
    // The order of these fields matters: MoxRangeValueModel fills the struct by position with
    // value, min, max, although its own constructor takes min, max, value. Reordering them would
    // still compile and mix up the limits.
    T value;
    T min;
    T max;
};

// R must have the members value, min and max in that order, as MoxRangeValue does. The limits are
// fixed at construction, and min must not exceed max for the clamping to work.
template<typename R, typename T>
class MoxRangeValueModel : public MoxModel
{
public:
    // The starting value is stored as given; clamping happens in setValue.
    MoxRangeValueModel(MoxModel* parent, const QString& name, T min, T max, T value)
        : MoxModel(parent, name), m_range{value, min, max} {}

    T value() const { return m_range.value; }
    T minimum() const { return m_range.min; }
    T maximum() const { return m_range.max; }

    // Clamps into [min, max]; notifies only when the stored value changes.
    void setValue(T value, const void* source)
    {
        if (value == m_range.value)
            return;
        value = qBound(m_range.min, value, m_range.max);
        // The second comparison catches values that clamp back to the current one: with limits 0
        // and 10 and a value of 10, setting 15 becomes 10 and notifies nobody.
        if (value == m_range.value)
            return;
        m_range.value = value;
        emitChanged(source);
    }

    QVariant toVariant() const override { return QVariant::fromValue(m_range.value); }
    void fromVariant(const QVariant& value, const void* source) override
    {
        if (!value.isNull())
            setValue(moxVariantTo<T>(value), source);
    }
    void toBytes(QByteArray& out) const override
    {
        const T v = qToLittleEndian(m_range.value);
        out.append(reinterpret_cast<const char*>(&v), int(sizeof(T)));
    }
    bool fromBytes(const QByteArray& bytes, const void* source) override
    {
        if (bytes.size() < int(sizeof(T)))
            return false;
        // An out-of-range number is clamped rather than refused, so the result is still true.
        setValue(qFromLittleEndian<T>(bytes.constData()), source);
        return true;
    }

protected:
    R m_range;
};

class MoxRangeIntModel : public MoxRangeValueModel<MoxRangeValue<int>, int>
{
public:
    MoxRangeIntModel(MoxModel* parent, const QString& name, int min, int max, int value)
        : MoxRangeValueModel<MoxRangeValue<int>, int>(parent, name, min, max, value) {}

    QString toString() const override;
    void showModifyDialog(QWidget* parent) override;
};

// Lets Qt signals drive a bool model. QObject has to be the first base, as moc requires, and it
// gets no QObject parent, so Qt's parent ownership does not delete it.
class MoxSlotBoolModel : public QObject, public MoxBoolModel
{
    Q_OBJECT
public:
    MoxSlotBoolModel(MoxModel* parent, const QString& name, bool value)
        : QObject(nullptr), MoxBoolModel(parent, name, value) {}

public slots:
    // The source is the address of the QObject part, which differs from that of the MoxBoolModel
    // part; an observer that compares sources must use the same cast. This slot also hides the
    // two-argument setValue, which needs the MoxBoolModel:: prefix.
    void setValue(bool value) { MoxBoolModel::setValue(value, static_cast<QObject*>(this)); }
};

#endif // MOXVALUEMODELS_H
