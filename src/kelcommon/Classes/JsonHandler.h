#ifndef JSONHANDLER_H
#define JSONHANDLER_H

#include "CommMsg.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// JSON bodies: one length-prefixed block holding the indented UTF-8 text of
// an envelope {"status": number, "data": payload}.
class JsonHandler
{
public:
    // Status codes the readers produce themselves.
    static constexpr int StatusNoEnvelope = 1000;
    static constexpr int StatusBadFormat = 3000;
    static constexpr int StatusUnreadable = 3001;

    // Appends the object as one block (no envelope added).
    static bool writeJson(MoxOStream& out, const QJsonObject& object);
    // {"status": 0, "data": value}
    static bool writeData(MoxOStream& out, const QJsonValue& value);
    // {"status": code, "data": text}
    static bool writeStatus(MoxOStream& out, quint16 code, const QString& text);

    // Reads the envelope from the message's body; the message is a copy, so
    // the caller's position does not move. Keeps the error text.
    int parseReply(RxCommMsg message, QJsonValue& data);
    // The same from any stream position; the error text goes to errorText.
    static int parseReply(QString& errorText, MoxIStream& in, QJsonValue& data);

    // The JSON text from the server as a document; a null one when it is no
    // JSON or an object in it repeats a name (which Qt's parser would keep
    // memory of for good).
    static QJsonDocument documentOf(const QByteArray& text);

    const QString& errorText() const { return m_errorText; }
    void setErrorText(const QString& text) { m_errorText = text; }

private:
    QString m_errorText;
};

#endif // JSONHANDLER_H
