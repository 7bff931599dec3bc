#ifndef STANDINSCHEMA_H
#define STANDINSCHEMA_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVector>

class MoxIStream;
class MoxOStream;

// The binary form of each replicated row, field by field, with the JSON key
// that names the field in the data file. It lets the server turn JSON rows
// into the exact bytes the client's row classes read.
namespace StandinSchema {

enum class Type { Int32, UInt8, UInt64, Float32, String, DateTime };

struct Field
{
    QString key;
    Type type;
};

struct Table
{
    QByteArray name;
    QVector<Field> fields;
    // Keys that the data file may carry beside the row (server-side only).
    QStringList extraKeys;
};

// Null for a name that is not a replicated table.
const Table* find(const QByteArray& name);

// Writes the row in binary form. Missing keys give zeros and empty texts;
// unknown keys, values of the wrong kind or out of range are errors.
bool encode(const Table& table, const QJsonObject& row, MoxOStream& out, QString* error);

// Steps over one row; false when the bytes do not hold a whole row.
bool skipRow(const Table& table, MoxIStream& in);
// Steps over one row, reading the Int32 field at index on the way, without
// decoding the others; false when the bytes do not hold a whole row or the
// field is no Int32.
bool readInt32Field(const Table& table, MoxIStream& in, int index, qint32* value);

// A row as values in field order: Int32 int, UInt8 uint, UInt64 qulonglong,
// Float32 float, String QString, DateTime qint64 milliseconds (0 = none).
using Values = QVector<QVariant>;

// -1 when the table has no such field.
int fieldIndex(const Table& table, const QString& key);

// Reads one binary row; false when the bytes do not hold a whole row.
bool readRow(const Table& table, MoxIStream& in, Values* values);
// Writes values (one per field, converted to the field's type) as a row.
void writeRow(const Table& table, const Values& values, MoxOStream& out);

} // namespace StandinSchema

#endif // STANDINSCHEMA_H
