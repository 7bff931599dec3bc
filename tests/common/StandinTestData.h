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

#endif // STANDINTESTDATA_H
