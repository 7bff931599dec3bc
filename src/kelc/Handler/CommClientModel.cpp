/*
 * Keeps the client's connection settings, counters and message buffers as one tree of models,
 * loaded from the user settings on construction and written back on destruction. The constructor
 * also ties the traffic to AwaitedReply: a handler on rxBuf numbers each change and passes the
 * message on, while a hook reports what is sent. The proxy password takes its own path, left out
 * of the settings text and fetched from the credential store through a callback.
 */
#include "CommClientModel.h"

#include "AwaitedReply.h"
#include "CommMsg.h"
#include "CommTcpSocket.h"
#include "CredentialStore.h"
#include "MoxSettings.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>

namespace {

// AwaitedReply keeps this number with each decision and compares it later, so a decision about an
// earlier message is not applied to the one announced now.
quint64 g_rxMessageSerial = 0;

class RxMessageCounter : public MoxHandler
{
public:
    explicit RxMessageCounter(const MoxModelPtr& rxBuf)
        : m_rxBuf(rxBuf)
    {
        attach(rxBuf);
    }

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        Q_UNUSED(event)
        ++g_rxMessageSerial;
        // The serial has already moved on, so even a buffer too short for a header makes the
        // previous decision stale; only the matching with requests is skipped.
        auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
        if (!buf || buf->buffer().len < CommMsgHeader::Size)
            return;
        const RxCommMsg message(&buf->buffer());
        // With no socket the generation is 0, and a queue that followed another generation then
        // drops its unanswered requests.
        const CommTcpSocket* socket = commSocket();
        AwaitedReply::messageReceived(message, socket ? socket->generation() : 0);
    }

private:
    MoxModelPtr m_rxBuf;
};

} // namespace

quint64 rxMessageSerial()
{
    return g_rxMessageSerial;
}

QString ProxySettings::toString() const
{
    // The fifth field once carried the password; it is always written empty.
    return host + QLatin1Char(':') + QString::number(port) + QLatin1Char(':') + QString::number(type)
           + QLatin1Char(':') + user + QLatin1Char(':');
}

ProxySettingsModel::ProxySettingsModel(MoxModel* parent, const QString& name)
    : MoxTValueModel<ProxySettings>(parent, name)
{
    setSecret(true);
}

QString ProxySettingsModel::toString() const { return m_value.toString(); }
QVariant ProxySettingsModel::toVariant() const { return m_value.toString(); }

// The key is the model's path without its leading slash: /a/b gives a/b. Moving or renaming the
// model changes the key, and a password stored under the old one is no longer found.
QString ProxySettingsModel::credentialKey() const
{
    QString key = path();
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key;
}

void ProxySettingsModel::fromVariant(const QVariant& value, const void* source)
{
    // A null value leaves the current settings, password included, as they are.
    if (value.isNull())
        return;
    const QStringList parts = value.toString().split(QLatin1Char(':'));
    ProxySettings next;
    next.type = 2;
    // Only noted while parsing: both store calls work on m_value, so they have to wait until
    // setValue() has run.
    enum { NoPassword, PasswordInText, PasswordInStore } password = NoPassword;
    if (parts.size() >= 3) {
        bool ok = false;
        next.host = parts.at(0);
        const uint port = parts.at(1).toUInt(&ok);
        // A numeric port above 65535, such as 70000, becomes 0 and parsing goes on; text that is
        // no number also gives 0, but leaves type at 2 and the user unread.
        next.port = ok && port <= 65535 ? quint16(port) : 0;
        if (ok) {
            const uint type = parts.at(2).toUInt(&ok);
            next.type = ok ? qint32(type) : 0;
            if (ok && type <= 5) {
                if (parts.size() >= 4)
                    next.user = parts.at(3);
                // The text toString() writes, such as proxy:8080:2:ann:, splits into five parts
                // with the last one empty, so it takes the store branch.
                if (parts.size() >= 5 && !parts.at(4).isEmpty()) {
                    // Written by earlier versions; moved into the credential store below.
                    next.password = QString::fromUtf8(QByteArray::fromBase64(parts.at(4).toLatin1()));
                    password = PasswordInText;
                } else {
                    // The password in memory stays in use until the store answers, and remains if
                    // there is no store or the read fails.
                    next.password = m_value.password;
                    password = PasswordInStore;
                }
            }
        }
    }
    setValue(next, source);
    if (password == PasswordInText)
        storePassword();
    else if (password == PasswordInStore)
        loadPasswordFromStore();
}

void ProxySettingsModel::loadPasswordFromStore()
{
    CredentialStore* store = CredentialStore::instance();
    if (!store)
        return;
    MoxModelPtr self(this);
    // The callback may run after the settings have changed again; this copy is what it compares
    // them with before using the secret.
    const ProxySettings asked = m_value;
    store->readSecret(credentialKey(), [self, asked](bool ok, const QString& secret) {
        auto* model = dynamic_cast<ProxySettingsModel*>(self.get());
        // A password typed meanwhile wins over the stored one.
        if (!ok || !model || model->m_value != asked)
            return;
        ProxySettings next = model->m_value;
        next.password = secret;
        model->setValue(next, nullptr);
    });
}

// Without a store the password stays in memory only, since toString() and toVariant() leave it
// out.
void ProxySettingsModel::storePassword()
{
    if (CredentialStore* store = CredentialStore::instance())
        store->writeSecret(credentialKey(), m_value.password);
}

// The constructor uses this as the initial host, before the user settings are loaded over it.
QString CommClientModel::defaultServerHost()
{
    MoxSystemSettings settings;
    return settings.value(QStringLiteral("deployment/serverHost"), QStringLiteral("127.0.0.1")).toString();
}

CommClientModel::CommClientModel(MoxModel* parent, const QString& name)
    : MoxModel(parent, name)
    , isEnable(this, QStringLiteral("isEnable"), false)
    , hostAddressPort(this, QStringLiteral("hostAddressPort"), MoxHostAddressPort(defaultServerHost(), DefaultPort))
    , historyHostAddressPort(this, QStringLiteral("historyHostAddressPort"))
    , useProxy(this, QStringLiteral("useProxy"), false)
    , proxySettings(this, QStringLiteral("proxySettings"))
    , reconnectTime(this, QStringLiteral("reconnectTime"), 1000, 60000, 5000)
    , sessionKeepaliveTime(this, QStringLiteral("sessionKeepaliveTime"), 10000, 3600000, 60000)
    , rxTimeout(this, QStringLiteral("rxTimeout"), 5000)
    , state(this, QStringLiteral("state"), 0)
    , rxBuf(this, QStringLiteral("rxBuf"))
    , txBuf(this, QStringLiteral("txBuf"))
    , isLogEnable(this, QStringLiteral("isLogEnable"), false)
    , login(this, QStringLiteral("login"))
    , password(this, QStringLiteral("password"))
    , loadTempFolder(this, QStringLiteral("loadTempFolder"),
                     // Private to the user: a shared temporary folder would let
                     // others plant or read downloaded files.
                     QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/KELC"))
    , autoLogin(this, QStringLiteral("autoLogin"), false)
    , failConnectingCount(this, QStringLiteral("failConnectingCount"), 0)
    , txCount(this, QStringLiteral("txCount"), 0u)
    , rxCount(this, QStringLiteral("rxCount"), 0u)
    , txFullCount(this, QStringLiteral("txFullCount"), 0u)
    , rxFullCount(this, QStringLiteral("rxFullCount"), 0u)
    , pingCount(this, QStringLiteral("pingCount"), 0u)
{
    // The password of the login is held in memory only; the buffers carry
    // it (and other users' data) too, so the model window hides them.
    password->setSecret(true);
    rxBuf->setSecret(true);
    txBuf->setSecret(true);
    // Before anything else can observe the buffer.
    m_rxCounter = std::make_unique<RxMessageCounter>(rxBuf);
    // Each request has to be queued as it leaves; without the hook the queues stay empty and no
    // reply finds the window that asked.
    setCommSentHook(&AwaitedReply::messageSent);

    MoxUserSettings settings;
    for (const MoxModelPtr& child : persistentChildren())
        settings >> child;
    // The login password is not among persistentChildren(), so the loop above does not fill it and
    // it starts out empty.
    password->setValue(QString(), this);
}

CommClientModel::~CommClientModel()
{
    MoxUserSettings settings;
    for (const MoxModelPtr& child : persistentChildren())
        settings << child;
}

// Loading and saving both go through this list, so a setting added here is kept between runs.
// Whatever is left out, such as isEnable, starts from its constructor default.
QList<MoxModelPtr> CommClientModel::persistentChildren() const
{
    return {hostAddressPort, useProxy, proxySettings, historyHostAddressPort, reconnectTime,
            sessionKeepaliveTime, rxTimeout, isLogEnable, login, autoLogin, loadTempFolder};
}
