/*
 * Builds the bodies of list answers so that a test can hand them to the client itself: line makes
 * one JSON object, listBody puts an array of them into an envelope with a status, and the
 * envelope's text is written through MoxOStream to give the bytes.
 */
#ifndef SETTLEMENTSTESTUTIL_H
#define SETTLEMENTSTESTUTIL_H

#include "MoxStream.h"
#include "StreamTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SettlementsTest {

// A list answer (device 34, command 8) with this envelope.
inline QByteArray listBody(const QJsonObject& envelope)
{
    MoxOStream out;
    out.writeByteArray(QJsonDocument(envelope).toJson(QJsonDocument::Indented));
    return wire::bytesOf(out);
}

inline QByteArray listBody(const QJsonArray& lines, int status = 0)
{
    return listBody(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("data"), lines}});
}

// A line as the server lists it.
inline QJsonObject line(int id, int userId, double amount, bool paid)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("userId"), userId},
                       {QStringLiteral("userName"), QStringLiteral("Кузнецов И.")},
                       {QStringLiteral("taskId"), 1000 + id},
                       {QStringLiteral("hours"), 2},
                       {QStringLiteral("ratePerHour"), 250},
                       {QStringLiteral("paidAmount"), amount},
                       {QStringLiteral("createDate"), QStringLiteral("2024.03.01 10:00:00")},
                       {QStringLiteral("paidUp"), paid}};
}

} // namespace SettlementsTest

#endif // SETTLEMENTSTESTUTIL_H
