#ifndef COMMCLIENTMODEL_H
#define COMMCLIENTMODEL_H

#include "MoxValueModels.h"

#include <memory>

// Proxy of the server connection. The password never appears in the text
// form: it lives in the credential store under the model's settings key.
struct ProxySettings
{
    QString host;
    quint16 port = 0;
    qint32 type = 0;
    QString user;
    QString password;

    QString toString() const;
    bool operator==(const ProxySettings& o) const
    {
        return host == o.host && port == o.port && type == o.type && user == o.user && password == o.password;
    }
    bool operator!=(const ProxySettings& o) const { return !(*this == o); }
};

class ProxySettingsModel : public MoxTValueModel<ProxySettings>
{
public:
    ProxySettingsModel(MoxModel* parent, const QString& name);

    QString toString() const override;
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;

    // Key of the password in the credential store: the model's settings path.
    QString credentialKey() const;

    // Writes the password to the credential store; called when it was edited
    // and when a legacy text carried it.
    void storePassword();

private:
    void loadPasswordFromStore();

};

class CommClientModel : public MoxModel
{
public:
    CommClientModel(MoxModel* parent, const QString& name);
    ~CommClientModel() override;

    static constexpr quint16 DefaultPort = 4243;

    // The server host of a fresh profile: a deployment setting.
    static QString defaultServerHost();

    MoxTModelPtr<MoxBoolModel> isEnable;
    MoxTModelPtr<MoxHostAddressPortModel> hostAddressPort;
    MoxTModelPtr<MoxStringModel> historyHostAddressPort;
    MoxTModelPtr<MoxBoolModel> useProxy;
    MoxTModelPtr<ProxySettingsModel> proxySettings;
    MoxTModelPtr<MoxRangeIntModel> reconnectTime;
    MoxTModelPtr<MoxRangeIntModel> sessionKeepaliveTime;
    MoxTModelPtr<MoxIntModel> rxTimeout;
    MoxTModelPtr<MoxIntModel> state;
    MoxTModelPtr<MoxFixedBufModel> rxBuf;
    MoxTModelPtr<MoxFixedBufModel> txBuf;
    MoxTModelPtr<MoxBoolModel> isLogEnable;
    MoxTModelPtr<MoxStringModel> login;
    MoxTModelPtr<MoxStringModel> password;
    MoxTModelPtr<MoxStringModel> loadTempFolder;
    MoxTModelPtr<MoxBoolModel> autoLogin;
    MoxTModelPtr<MoxIntModel> failConnectingCount;
    MoxTModelPtr<MoxUIntModel> txCount;
    MoxTModelPtr<MoxUIntModel> rxCount;
    MoxTModelPtr<MoxUIntModel> txFullCount;
    MoxTModelPtr<MoxUIntModel> rxFullCount;
    MoxTModelPtr<MoxUIntModel> pingCount;

private:
    QList<MoxModelPtr> persistentChildren() const;

    // Counts the messages rxBuf announces (rxMessageSerial()); the first
    // observer of rxBuf, so that every later one reads its message's number.
    std::unique_ptr<MoxHandler> m_rxCounter;
};

// The number of the message rxBuf announces now, the same for every
// observer of that message and new for each one, whichever model tree it
// came through: what a reply naming no request is told apart by.
quint64 rxMessageSerial();

#endif // COMMCLIENTMODEL_H
