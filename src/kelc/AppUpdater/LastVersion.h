#ifndef LASTVERSION_H
#define LASTVERSION_H

#include <QString>
#include <QUrl>

class CommTcpSocket;

// Update check on device 19: on every connection the client fetches a small
// information file (line 1 the latest version, line 2 the installer) and,
// when the version differs from its own, offers the installer's web link.
namespace LastVersion {

constexpr quint8 DevId = 19;
constexpr quint8 ReqFileInfo = 1;
constexpr quint8 ResFileInfo = 2;
constexpr quint8 ReqFilePart = 3;
constexpr quint8 ResFilePart = 4;

QString fileName();     // "kelc-win32-1.lastver"
constexpr int MaxLineLength = 256;

}

bool requestLastVersion(CommTcpSocket* socket);

// The installer name when the server offers another version, otherwise
// empty. Any message may be handed in; only 19/4 for the information file
// can offer an update. Asking the user is the caller's business.
QString parseLastVersionReply(CommTcpSocket* socket);

// An installer name travels from the server into a web link and a local
// file name: only letters, digits, '.', '_' and '-' are accepted.
bool isPlainInstallerName(const QString& name);

// The web portal's link of an installer: <portal>/bv/<name>, https only;
// an invalid URL when the portal setting is not an https address.
QUrl installerUrl(const QString& installerName);

// The portal's address, a deployment setting.
QString portalAddress();

#endif // LASTVERSION_H
