#ifndef STANDINTESTDATA_H
#define STANDINTESTDATA_H

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Stand-in data holding only a region table of n rows.
inline QByteArray regionTableData(int n)
{
    QJsonArray rows;
    for (int i = 1; i <= n; ++i)
        rows.append(QJsonObject{{"id", i}, {"name", QStringLiteral("Район %1").arg(i)}});
    return QJsonDocument(QJsonObject{{"tables", QJsonObject{{"Region", rows}}}}).toJson();
}

// What the client sends to subscribe to the tables: fifteen names, 179 bytes
// in all.
const char* const TableSubscription =
    "fe b3 00 00 00 00 04 01 04 00 00 00 55 73 65 72 05 00 00 00 47 72 6f 75 70 03 00 00 00 6f 72 67 09 00 00 00"
    "62 72 61 6e 63 68 6f 72 67 07 00 00 00 54 72 6d 54 79 70 65 06 00 00 00 52 65 67 69 6f 6e 04 00 00 00 43 69"
    "74 79 08 00 00 00 54 61 73 6b 54 79 70 65 09 00 00 00 54 61 73 6b 53 74 61 74 65 03 00 00 00 4a 6f 62 0c 00"
    "00 00 49 73 73 75 65 50 72 6f 6a 65 63 74 08 00 00 00 43 6f 6e 74 72 61 63 74 0d 00 00 00 4c 69 61 62 69 6c"
    "69 74 79 54 79 70 65 09 00 00 00 4c 69 61 62 69 6c 69 74 79 0b 00 00 00 73 65 74 74 6c 65 6d 65 6e 74 73";

#endif // STANDINTESTDATA_H
