#ifndef JSONNAMECOUNT_H
#define JSONNAMECOUNT_H

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

// The names of a JSON text's objects counted as the text writes them and as
// Qt's parser keeps them: fewer kept than written means the parser took two
// names for one and dropped a value. Counts the check for repeated names is
// proved against, by a table and by a fuzz target.
namespace JsonNameCount {

// In a text Qt reads, each name and only a name is followed by a colon
// outside strings. A backslash hides the byte after it from the count, as
// it does from the parser's search for the string's end.
inline int written(const QByteArray& text)
{
    int names = 0;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ':') {
            ++names;
        }
    }
    return names;
}

inline int kept(const QJsonValue& value)
{
    int names = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        names += object.size();
        for (const QJsonValue& member : object)
            names += kept(member);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array)
            names += kept(element);
    }
    return names;
}

inline int kept(const QJsonDocument& document)
{
    return document.isObject() ? kept(QJsonValue(document.object())) : kept(QJsonValue(document.array()));
}

} // namespace JsonNameCount

#endif // JSONNAMECOUNT_H
