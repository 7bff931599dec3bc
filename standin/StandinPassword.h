#ifndef STANDINPASSWORD_H
#define STANDINPASSWORD_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A stored password: PBKDF2-HMAC-SHA256 over the UTF-8 text with a salt of
// its own. The text itself is never kept.
struct StandinPassword
{
    static constexpr int DefaultIterations = 20000;
    static constexpr int MaxIterations = 2000000;
    static constexpr int KeyLength = 32;

    QByteArray salt;
    int iterations = 0;
    QByteArray hash;

    bool isValid() const { return !salt.isEmpty() && iterations > 0 && hash.size() == KeyLength; }

    // A fresh random salt of 16 bytes.
    static StandinPassword make(const QString& password, int iterations = DefaultIterations);
    static StandinPassword derive(const QString& password, const QByteArray& salt, int iterations);
    bool matches(const QString& password) const;

    // {"salt": base64, "iterations": n, "pbkdf2_sha256": base64}
    QJsonObject toJson() const;
    static bool fromJson(const QJsonValue& value, StandinPassword* out, QString* error);
};

#endif // STANDINPASSWORD_H
