/*
 * Describes replicated rows as ordered lists of typed fields and drives each conversion from those
 * lists: JSON to bytes, bytes to values and back, or a walk over the bytes. The bytes hold field
 * after field with no names or type marks, so writer and reader agree through order and width
 * alone. A caller gets a Table from find and passes it on with a stream standing at the start of a
 * row. The list of tables is the one shared state, built once and then constant.
 */
#include "StandinSchema.h"

#include "MoxStream.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace StandinSchema {

namespace {

using T = Type;

// The order of the fields is the order of the bytes, so moving, adding or retyping one changes the
// binary row. Each table starts with an Int32 id, which StandinServer::putRow relies on. The last
// member of an entry lists keys that encode accepts but does not write.
QVector<Table> buildTables()
{
    const QStringList none;
    return {
        {"User", {{"id", T::Int32}, {"stamp", T::DateTime}, {"extraInt", T::Int32}, {"name", T::String},
                  {"login", T::String}, {"extraFlag", T::UInt8}, {"phone", T::String}, {"email", T::String},
                  {"job_id", T::Int32}, {"city_id", T::Int32}, {"lat", T::Float32}, {"lon", T::Float32},
                  {"orgId", T::Int32}, {"emailMask", T::UInt64}, {"extraMask", T::UInt64},
                  {"ratePerHour", T::Float32}},
         {QStringLiteral("group"), QStringLiteral("password")}},
        {"Group", {{"id", T::Int32}, {"name", T::String}, {"mask0", T::UInt64}, {"mask1", T::UInt64},
                   {"mask2", T::UInt64}, {"mask3", T::UInt64}, {"mask4", T::UInt64}, {"mask5", T::UInt64}},
         none},
        {"Trm", {{"id", T::Int32}, {"cts", T::DateTime}, {"blocked", T::UInt8}, {"crtUserId", T::Int32},
                 {"wdha", T::Int32}, {"orgId", T::Int32}, {"trmTypeId", T::Int32}, {"trmSoftId", T::Int32},
                 {"descrip", T::String}, {"cityId", T::Int32}, {"cityAddr", T::String}, {"lat", T::Float32},
                 {"lon", T::Float32}, {"intnum", T::String}, {"srnum", T::String}, {"pcnum", T::String},
                 {"assignts", T::DateTime}, {"liabilityId", T::Int32}, {"permission", T::UInt64},
                 {"owner_id", T::Int32}, {"owner_name", T::String}, {"project_id", T::Int32},
                 {"kmxParams", T::String}},
         none},
        {"org", {{"id", T::Int32}, {"name", T::String}, {"phone", T::String}, {"email", T::String},
                 {"site", T::String}, {"newTaskEmail", T::String}, {"taskStateEmail", T::String},
                 {"newTaskSms", T::String}, {"taskStateSms", T::String}},
         {QStringLiteral("owner_id")}},
        {"branchorg", {{"id", T::Int32}, {"name", T::String}, {"orgId", T::Int32}}, none},
        {"TrmType", {{"id", T::Int32}, {"name", T::String}}, none},
        {"Region", {{"id", T::Int32}, {"name", T::String}}, none},
        {"City", {{"id", T::Int32}, {"region", T::Int32}, {"name", T::String}}, none},
        {"TrmEvent", {{"id", T::Int32}, {"code", T::String}, {"stateMask", T::UInt64}, {"subject", T::String},
                      {"descrip", T::String}, {"descripEn", T::String}, {"type", T::UInt64},
                      {"autotask", T::UInt8}, {"sendsms", T::UInt8}},
         none},
        {"TaskType", {{"id", T::Int32}, {"name", T::String}}, none},
        {"TaskState", {{"id", T::Int32}, {"name", T::String}, {"auxText", T::String}, {"auxValue", T::UInt64}},
         none},
        {"Job", {{"id", T::Int32}, {"name", T::String}}, none},
        {"IssueProject", {{"id", T::Int32}, {"inactive", T::UInt8}, {"private", T::UInt8}, {"name", T::String},
                          {"description", T::String}},
         none},
        {"Contract", {{"id", T::Int32}, {"date", T::DateTime}, {"orgId", T::Int32}, {"number", T::String},
                      {"endDate", T::String}, {"note", T::String}},
         none},
        {"LiabilityType", {{"id", T::Int32}, {"name", T::String}, {"secondText", T::String}}, none},
        {"Liability", {{"id", T::Int32}, {"stamp", T::DateTime}, {"contractId", T::Int32}, {"typeId", T::Int32},
                       {"weekDays", T::Int32}, {"serviceHours", T::Int32}, {"reactionMinutes", T::Int32},
                       {"completionHours", T::Int32}},
         none},
        {"settlements", {{"id", T::Int32}, {"userId", T::Int32}, {"userName", T::String}, {"taskId", T::Int32},
                         {"hours", T::Int32}, {"ratePerHour", T::Float32}, {"paidAmount", T::Float32},
                         {"createDate", T::DateTime}, {"paidUp", T::UInt8}},
         none},
    };
}

// Integers may be JSON numbers or texts; masks above 2^53 must be texts
// ("0xFFFFFFFFFFFFFFFF") to survive JSON.
bool toInteger(const QJsonValue& v, qint64 min, quint64 max, quint64* out)
{
    if (v.isBool()) {
        *out = v.toBool() ? 1 : 0;
        return max >= 1;
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Fractions are refused, as is anything beyond 2^53, where a double no longer holds each
        // integer; this also keeps the casts below in range. A negative number is stored in two's
        // complement, so -5 becomes 2^64 - 5 and the caller casts it back.
        if (d != std::floor(d) || d < double(min) || d > double(max) || std::fabs(d) > 9007199254740992.0)
            return false;
        *out = d < 0 ? quint64(qint64(d)) : quint64(d);
        return true;
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        // Negative texts are decimal only, so "-0x10" fails. They need no test against max, which
        // is positive for each field type.
        if (s.startsWith(QLatin1Char('-'))) {
            const qint64 n = s.toLongLong(&ok, 10);
            if (!ok || n < min)
                return false;
            *out = quint64(n);
            return true;
        }
        // A hex text is an unsigned number, not a bit pattern: for an Int32 field "0xFFFFFFFF" is
        // 4294967295, above 2147483647, and is refused instead of becoming -1.
        const quint64 n = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toULongLong(&ok, 16)
                                                                                    : s.toULongLong(&ok, 10);
        if (!ok || n > max)
            return false;
        *out = n;
        return true;
    }
    return false;
}

// Writes one field, or gives the reason in why and writes nothing. An absent or null value skips
// the check and leaves n at 0. The range checks come before the integer casts, so those lose
// nothing.
bool writeField(const Field& f, const QJsonValue& v, MoxOStream& out, QString* why)
{
    const bool missing = v.isUndefined() || v.isNull();
    quint64 n = 0;
    switch (f.type) {
    case T::Int32:
        if (!missing && !toInteger(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &n)) {
            *why = QStringLiteral("expected a 32-bit integer");
            return false;
        }
        // Going through qint64 brings the sign back: -1 is held in n as 0xFFFFFFFFFFFFFFFF.
        out.writeInt32(qint32(qint64(n)));
        return true;
    case T::UInt8:
        if (!missing && !toInteger(v, 0, 255, &n)) {
            *why = QStringLiteral("expected 0..255");
            return false;
        }
        out.writeInt8(quint8(n));
        return true;
    case T::UInt64:
        if (!missing && !toInteger(v, std::numeric_limits<qint64>::min(), std::numeric_limits<quint64>::max(), &n)) {
            *why = QStringLiteral("expected a 64-bit value (a \"0x...\" text above 2^53)");
            return false;
        }
        out.writeInt64(n);
        return true;
    case T::Float32:
        if (!missing && !v.isDouble()) {
            *why = QStringLiteral("expected a number");
            return false;
        }
        out.writeInt32(float(v.toDouble()));
        return true;
    case T::String:
        if (!missing && !v.isString()) {
            *why = QStringLiteral("expected a text");
            return false;
        }
        out.writeString(v.toString());
        return true;
    case T::DateTime: {
        QDateTime time;
        if (v.isString()) {
            // A text without an offset is taken as local time, so it may name another moment on a
            // machine in another zone. An empty text is an error; no date is written as null or by
            // leaving the key out.
            time = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
            if (!time.isValid()) {
                *why = QStringLiteral("expected an ISO 8601 date-time");
                return false;
            }
        } else if (v.isDouble()) {
            if (!toInteger(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), &n)) {
                *why = QStringLiteral("expected milliseconds since 1970");
                return false;
            }
            // Zero means no date, as it does in Values, so it becomes a null QDateTime and not the
            // first moment of 1970.
            time = qint64(n) == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(qint64(n), Qt::UTC);
        } else if (!missing) {
            *why = QStringLiteral("expected an ISO 8601 date-time");
            return false;
        }
        out.writeDateTime(time);
        return true;
    }
    }
    return false;
}

} // namespace

// The list is built on the first call and not changed afterwards, so callers may keep the pointer.
// Names match with their case: "Trm" is found, "trm" is not.
const Table* find(const QByteArray& name)
{
    static const QVector<Table> tables = buildTables();
    for (const Table& t : tables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

// Checks the keys first, so a misspelt one fails before a byte is written. The second loop writes
// as it checks, so an error there leaves the earlier fields in out, and the caller must discard
// the buffer on false.
bool encode(const Table& table, const QJsonObject& row, MoxOStream& out, QString* error)
{
    for (auto it = row.begin(); it != row.end(); ++it) {
        bool known = table.extraKeys.contains(it.key());
        for (const Field& f : table.fields)
            known = known || f.key == it.key();
        if (!known) {
            if (error)
                *error = QStringLiteral("unknown field \"%1\"").arg(it.key());
            return false;
        }
    }
    for (const Field& f : table.fields) {
        QString why;
        if (!writeField(f, row.value(f.key), out, &why)) {
            if (error)
                *error = QStringLiteral("field \"%1\": %2").arg(f.key, why);
            return false;
        }
    }
    return true;
}

// Index -1 matches no field, so the walk sets no value and the null pointer is not touched.
bool skipRow(const Table& table, MoxIStream& in)
{
    return readInt32Field(table, in, -1, nullptr);
}

// Moves over the row by field widths. On success the stream stands at the next row; on a malformed
// row it has stopped inside it. value may already be set when a later field fails, so use it only
// after true.
bool readInt32Field(const Table& table, MoxIStream& in, int index, qint32* value)
{
    for (int i = 0; i < table.fields.size(); ++i) {
        const Field& f = table.fields.at(i);
        int width = 0;
        switch (f.type) {
        case T::Int32:
        case T::Float32: width = 4; break;
        case T::UInt8: width = 1; break;
        case T::UInt64:
        case T::DateTime: width = 8; break;
        case T::String: {
            // The size counts bytes, two for each character, so an odd one is malformed. A text of
            // 3 characters has a count of 6 and takes 10 bytes with its size. This counts on
            // readDataSize leaving the position at the start of the field.
            const int count = in.readDataSize();
            if (count < 0 || (count & 1))
                return false;
            width = 4 + count;
            break;
        }
        }
        if (in.remaining() < width)
            return false;
        // The walk goes on past the wanted field, as the rest of the row must still be checked and
        // stepped over.
        if (i == index) {
            if (f.type != T::Int32)
                return false;
            *value = qFromLittleEndian<qint32>(in.buffer()->constData() + in.pos());
        }
        in.setPos(in.pos() + width);
    }
    // An index past the last field matched nothing, so value was not set; -1 passes, as skipRow
    // needs.
    return index < table.fields.size();
}

// Check the result before handing it to readInt32Field: with -1 that function steps over the row,
// returns true and leaves value as it was.
int fieldIndex(const Table& table, const QString& key)
{
    for (int i = 0; i < table.fields.size(); ++i) {
        if (table.fields.at(i).key == key)
            return i;
    }
    return -1;
}

// Gives the kinds that writeRow takes, so a row can be read, changed at one index and written
// back. After a failure values is already resized and only partly filled, and should be ignored.
bool readRow(const Table& table, MoxIStream& in, Values* values)
{
    values->resize(table.fields.size());
    for (int i = 0; i < table.fields.size(); ++i) {
        QVariant& value = (*values)[i];
        switch (table.fields.at(i).type) {
        case T::Int32: {
            qint32 v = 0;
            if (!in.readInt32(v))
                return false;
            value = int(v);
            break;
        }
        case T::UInt8: {
            quint8 v = 0;
            if (!in.readInt8(v))
                return false;
            value = uint(v);
            break;
        }
        case T::UInt64: {
            quint64 v = 0;
            if (!in.readInt64(v))
                return false;
            value = qulonglong(v);
            break;
        }
        case T::Float32: {
            float v = 0;
            if (!in.readInt32(v))
                return false;
            value = v;
            break;
        }
        case T::String: {
            QString v;
            if (!in.readString(v))
                return false;
            value = v;
            break;
        }
        case T::DateTime: {
            // Dates stay plain milliseconds, so that 0 for no date and the exact number pass
            // through writeRow unchanged.
            qint64 v = 0;
            if (!in.readInt64(v))
                return false;
            value = v;
            break;
        }
        }
    }
    return true;
}

// Does not check ranges as encode does: a value that cannot be converted becomes 0 or an empty
// text, and 256 for a UInt8 field is cut to 0.
void writeRow(const Table& table, const Values& values, MoxOStream& out)
{
    for (int i = 0; i < table.fields.size(); ++i) {
        // Past the end of a short list this gives an invalid QVariant, written as zero or an empty
        // text, so the row still comes out whole.
        const QVariant value = values.value(i);
        switch (table.fields.at(i).type) {
        case T::Int32: out.writeInt32(qint32(value.toInt())); break;
        case T::UInt8: out.writeInt8(quint8(value.toUInt())); break;
        case T::UInt64: out.writeInt64(quint64(value.toULongLong())); break;
        case T::Float32: out.writeInt32(value.toFloat()); break;
        case T::String: out.writeString(value.toString()); break;
        case T::DateTime: out.writeInt64(qint64(value.toLongLong())); break;
        }
    }
}

} // namespace StandinSchema
