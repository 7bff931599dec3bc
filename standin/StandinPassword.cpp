/*
 * Derives, checks and stores salted password hashes. make() draws a salt and hands it to derive();
 * matches() runs derive() again with the stored salt and iteration count and compares the results,
 * so a hash is useless without those two. toJson() and fromJson() carry all three together.
 */
#include "StandinPassword.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
const QString SaltKey = QStringLiteral("salt");
const QString IterationsKey = QStringLiteral("iterations");
const QString HashKey = QStringLiteral("pbkdf2_sha256");
}

StandinPassword StandinPassword::derive(const QString& password, const QByteArray& salt, int iterations)
{
    StandinPassword p;
    p.salt = salt;
    p.iterations = iterations;
    p.hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                               iterations, KeyLength);
    return p;
}

StandinPassword StandinPassword::make(const QString& password, int iterations)
{
    // Four words of 32 bits give the 16 bytes of salt.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return derive(password, QByteArray(reinterpret_cast<const char*>(words), sizeof(words)), iterations);
}

bool StandinPassword::matches(const QString& password) const
{
    // Also guarantees that the stored hash has KeyLength bytes, which the loop below indexes
    // without checking.
    if (!isValid())
        return false;
    const QByteArray candidate = derive(password, salt, iterations).hash;
    // Same time for every mismatch position.
    quint8 diff = 0;
    for (int i = 0; i < KeyLength; ++i)
        diff |= quint8(candidate.at(i) ^ hash.at(i));
    return diff == 0;
}

QJsonObject StandinPassword::toJson() const
{
    QJsonObject o;
    o.insert(SaltKey, QString::fromLatin1(salt.toBase64()));
    o.insert(IterationsKey, iterations);
    o.insert(HashKey, QString::fromLatin1(hash.toBase64()));
    return o;
}

bool StandinPassword::fromJson(const QJsonValue& value, StandinPassword* out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!value.isObject())
        return fail(QStringLiteral("password must be an object with salt, iterations and pbkdf2_sha256"));
    const QJsonObject o = value.toObject();
    const QByteArray salt = QByteArray::fromBase64(o.value(SaltKey).toString().toLatin1());
    const QByteArray hash = QByteArray::fromBase64(o.value(HashKey).toString().toLatin1());
    // A missing or non-numeric count becomes -1 and fails the range check below.
    const double iterations = o.value(IterationsKey).toDouble(-1);
    if (salt.isEmpty())
        return fail(QStringLiteral("password salt missing"));
    if (hash.size() != KeyLength)
        return fail(QStringLiteral("password hash must be %1 bytes").arg(KeyLength));
    // The range is tested first, so the conversion to int cannot overflow; the last test rejects
    // fractions, as 1.5 becomes 1 and differs.
    if (iterations < 1 || iterations > MaxIterations || iterations != double(int(iterations)))
        return fail(QStringLiteral("password iterations must be 1..%1").arg(MaxIterations));
    // Written only after every check has passed, so a failure leaves *out as it was.
    out->salt = salt;
    out->iterations = int(iterations);
    out->hash = hash;
    return true;
}
