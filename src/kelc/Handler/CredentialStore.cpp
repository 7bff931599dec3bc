/*
 * Hands out and keeps secrets by key, answering through a callback. The in-memory store calls back
 * before the call returns, while the keychain store starts a job and calls back when it finishes,
 * so callers have to work with either order. Both sit behind one process-wide pointer, which is
 * filled on first use unless a store was set before.
 */
#include "CredentialStore.h"

#include <QCoreApplication>
#include <QPointer>

#include <qt5keychain/keychain.h>

namespace {
// Becomes null by itself when the store is destroyed, so instance() then builds a new one.
QPointer<CredentialStore> g_store;
}

CredentialStore* CredentialStore::instance()
{
    if (!g_store) {
        // The application object must exist by now: it owns the store, and its names form the
        // service the entries are filed under.
        g_store = new KeychainCredentialStore(QCoreApplication::organizationName() + QLatin1Char('/')
                                                  + QCoreApplication::applicationName(),
                                              QCoreApplication::instance());
    }
    return g_store;
}

void CredentialStore::setInstance(CredentialStore* store)
{
    g_store = store;
}

void MemoryCredentialStore::readSecret(const QString& key, ReadCallback done)
{
    if (done)
        done(m_reachable && m_secrets.contains(key), m_reachable ? m_secrets.value(key) : QString());
}

void MemoryCredentialStore::writeSecret(const QString& key, const QString& secret, WriteCallback done)
{
    if (m_reachable)
        m_secrets.insert(key, secret);
    if (done)
        done(m_reachable);
}

KeychainCredentialStore::KeychainCredentialStore(const QString& service, QObject* parent)
    : CredentialStore(parent)
    , m_service(service)
{
}

void KeychainCredentialStore::readSecret(const QString& key, ReadCallback done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setAutoDelete(true);
    // Without a keychain the job fails instead of writing the secret unprotected.
    job->setInsecureFallback(false);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* finished) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(finished);
        if (done)
            done(readJob->error() == QKeychain::NoError, readJob->textData());
    });
    job->start();
}

void KeychainCredentialStore::writeSecret(const QString& key, const QString& secret, WriteCallback done)
{
    // An empty secret removes the entry rather than storing an empty one.
    QKeychain::Job* job = nullptr;
    if (secret.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(m_service, this);
    } else {
        auto* writeJob = new QKeychain::WritePasswordJob(m_service, this);
        writeJob->setTextData(secret);
        job = writeJob;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [done, secret](QKeychain::Job* finished) {
        // Removing an entry that was never there counts as success: the wanted state already
        // holds.
        const bool ok = finished->error() == QKeychain::NoError
                        || (secret.isEmpty() && finished->error() == QKeychain::EntryNotFound);
        if (done)
            done(ok);
    });
    job->start();
}
