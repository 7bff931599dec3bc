/*
 * Asks the server for a small text file whose first line is a version and second line an installer
 * name, and turns that name into a download address. requestLastVersion sends the request, and
 * parseLastVersionReply examines the packet that the socket currently holds. The name check here
 * is also used when the updater builds local paths.
 */
#include "LastVersion.h"

#include "CommTcpSocket.h"
#include "MoxSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRegularExpression>

QString LastVersion::fileName()
{
    return QStringLiteral("kelc-win32-1.lastver");
}

bool requestLastVersion(CommTcpSocket* socket)
{
    if (!socket)
        return false;
    TxCommMsg* msg = socket->txMsg();
    msg->setMsgHeader(LastVersion::DevId, LastVersion::ReqFilePart);
    msg->writeString(LastVersion::fileName());
    msg->writeInt32(qint32(0));
    return socket->sendTxMsg();
}

// The name ends up in both a file path and a URL, so a slash, space or percent sign is refused, as
// are "." and "..", which the pattern alone would accept.
bool isPlainInstallerName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && plain.match(name).hasMatch();
}

QString portalAddress()
{
    MoxSystemSettings settings;
    return settings.value(QStringLiteral("deployment/portalAddress"),
                          QStringLiteral("https://portal.example.invalid")).toString();
}

// Returns an empty QUrl unless the portal is https with a host and the name is plain. A portal
// path of "/app/" with "setup-2.exe" gives "/app/bv/setup-2.exe".
QUrl installerUrl(const QString& installerName)
{
    const QUrl portal(portalAddress());
    if (!portal.isValid() || portal.scheme() != QLatin1String("https") || portal.host().isEmpty()
        || !isPlainInstallerName(installerName)) {
        return QUrl();
    }
    QString base = portal.toString(QUrl::StripTrailingSlash);
    return QUrl(base + QStringLiteral("/bv/") + QString::fromLatin1(QUrl::toPercentEncoding(installerName)),
                QUrl::StrictMode);
}

// An empty result covers an unrelated or malformed packet, an unchanged version and a refused
// installer name alike. The version test is plain inequality, so a lower version on the server
// also yields a name.
QString parseLastVersionReply(CommTcpSocket* socket)
{
    if (!socket)
        return QString();
    RxCommMsg msg = socket->rxMsg();
    if (msg.devId() != LastVersion::DevId || msg.msgId() != LastVersion::ResFilePart)
        return QString();

    quint8 ok = 0;
    QString name;
    qint32 total = 0;
    qint32 offset = 0;
    QByteArray block;
    // The file name is compared because other downloads use the same device and message ids.
    if (!msg.readInt8(ok) || !msg.readString(name) || !msg.readInt32(total) || !msg.readInt32(offset)
        || !msg.readByteArray(block) || !ok || name != LastVersion::fileName()) {
        return QString();
    }

    QBuffer file(&block);
    file.open(QIODevice::ReadOnly);
    // The extra character leaves room for the newline after a line of maximum length. The newline
    // is chopped before the carriage return, so "2.1\r\n" becomes "2.1" and can equal the
    // application version.
    const QByteArray versionLine = file.readLine(LastVersion::MaxLineLength + 1);
    QString version = QString::fromUtf8(versionLine);
    if (version.endsWith(QLatin1Char('\n')))
        version.chop(1);
    if (version.endsWith(QLatin1Char('\r')))
        version.chop(1);
    if (version == QCoreApplication::applicationVersion())
        return QString();

    QString installer = QString::fromUtf8(file.readLine(LastVersion::MaxLineLength + 1)).trimmed();
    if (!isPlainInstallerName(installer))
        return QString();
    return installer;
}
