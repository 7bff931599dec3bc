#ifndef CREDENTIALSTORE_H
#define CREDENTIALSTORE_H

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// The platform's protected store of secrets (the proxy password). Access is
// asynchronous, as the platform stores answer over D-Bus; a store that cannot
// be reached answers with ok = false and the caller keeps the secret for the
// run only.
class CredentialStore : public QObject
{
    Q_OBJECT
public:
    using ReadCallback = std::function<void(bool ok, const QString& secret)>;
    using WriteCallback = std::function<void(bool ok)>;

    explicit CredentialStore(QObject* parent = nullptr) : QObject(parent) {}

    virtual void readSecret(const QString& key, ReadCallback done) = 0;
    virtual void writeSecret(const QString& key, const QString& secret, WriteCallback done = {}) = 0;

    // The store the client uses; a keychain-backed one unless a test set another.
    static CredentialStore* instance();
    static void setInstance(CredentialStore* store);
};

// Keeps secrets in memory only: the store of tests, and the fallback when no
// platform store can be reached.
class MemoryCredentialStore : public CredentialStore
{
    Q_OBJECT
public:
    using CredentialStore::CredentialStore;

    void readSecret(const QString& key, ReadCallback done) override;
    void writeSecret(const QString& key, const QString& secret, WriteCallback done = {}) override;

    bool contains(const QString& key) const { return m_secrets.contains(key); }
    QString secret(const QString& key) const { return m_secrets.value(key); }
    void setReachable(bool reachable) { m_reachable = reachable; }

private:
    QHash<QString, QString> m_secrets;
    bool m_reachable = true;
};

// The Secret Service of the desktop, through QtKeychain.
class KeychainCredentialStore : public CredentialStore
{
    Q_OBJECT
public:
    explicit KeychainCredentialStore(const QString& service, QObject* parent = nullptr);

    void readSecret(const QString& key, ReadCallback done) override;
    void writeSecret(const QString& key, const QString& secret, WriteCallback done = {}) override;

private:
    QString m_service;
};

#endif // CREDENTIALSTORE_H
