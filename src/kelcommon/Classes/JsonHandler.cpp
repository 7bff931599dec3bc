#include "JsonHandler.h"

#include "JsonNames.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QObject>

#include <climits>
#include <cmath>

namespace {

// A JSON number may be anything a double holds; saturate instead of
// converting out of range.
int statusFromNumber(double value)
{
    if (std::isnan(value))
        return JsonHandler::StatusUnreadable;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

} // namespace

bool JsonHandler::writeJson(MoxOStream& out, const QJsonObject& object)
{
    out.writeByteArray(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return true;
}

bool JsonHandler::writeData(MoxOStream& out, const QJsonValue& value)
{
    QJsonObject envelope;
    envelope.insert(QStringLiteral("status"), 0);
    envelope.insert(QStringLiteral("data"), value);
    return writeJson(out, envelope);
}

bool JsonHandler::writeStatus(MoxOStream& out, quint16 code, const QString& text)
{
    QJsonObject envelope;
    envelope.insert(QStringLiteral("status"), int(code));
    envelope.insert(QStringLiteral("data"), text);
    return writeJson(out, envelope);
}

QJsonDocument JsonHandler::documentOf(const QByteArray& text)
{
    // No server of ours writes a name twice, nor a string that Qt's parser
    // reads more loosely than JSON has it: both can cost a value its name.
    if (!JsonNames::allUnique(text))
        return QJsonDocument();
    return QJsonDocument::fromJson(text);
}

int JsonHandler::parseReply(RxCommMsg message, QJsonValue& data)
{
    return parseReply(m_errorText, message, data);
}

int JsonHandler::parseReply(QString& errorText, MoxIStream& in, QJsonValue& data)
{
    // readByteArray checks the count against the bytes present, so a hostile
    // count never sizes the array.
    QByteArray text;
    if (!in.readByteArray(text)) {
        errorText = QObject::tr("it is not ByteArray");
        return StatusUnreadable;
    }
    // A repeated name is as unreadable as a torn text.
    const QJsonDocument document = documentOf(text);
    if (document.isNull()) {
        errorText = QObject::tr("cannot parse JSON");
        return StatusUnreadable;
    }
    const QJsonObject object = document.object();
    const QJsonValue status = object.value(QLatin1String("status"));
    if (!status.isDouble()) {
        data = object;
        return StatusNoEnvelope;
    }
    const int code = statusFromNumber(status.toDouble());
    if (code <= 1000) {
        const auto it = object.constFind(QLatin1String("data"));
        if (it != object.constEnd())
            data = it.value();
    } else {
        const QJsonValue payload = object.value(QLatin1String("data"));
        if (payload.isString())
            errorText = payload.toString();
    }
    return code;
}
