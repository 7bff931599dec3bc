#ifndef JSONNUMBERS_H
#define JSONNUMBERS_H

#include <QJsonValue>
#include <QtGlobal>

#include <cmath>
#include <limits>

// A number of a server's JSON list that must be a whole int32: anything
// else (another JSON type, a fraction, a number out of range, which would
// convert undefined) reads as 0, so that 2.5 hours read as none rather than
// as 2.
inline qint32 jsonWholeInt32(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < double(std::numeric_limits<qint32>::min())
        || number > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(number);
}

#endif // JSONNUMBERS_H
