// A hostile server answering the login (device 2) and the update check and
// download (device 19). Each record of the input (uint8 operation, uint16
// length, body) becomes one message in the session socket's receive buffer,
// handed to the login handler, the update check or the installer download
// by the operation. Nothing may crash, and the download must not write
// outside its file's bounds as the server states them.

#include "AppUpdater.h"
#include "AuthCvdh.h"
#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "FuzzReplies.h"
#include "LastVersion.h"
#include "MoxApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

namespace {

enum Operation {
    Login,      // device 2, the command from the operation's upper bits
    LastVer,    // 19/4 read by the update check
    Download,   // 19/2 or 19/4 read by the installer download
    OperationCount
};

using fuzz::check;

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_sessionreplies")
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
        check(varDir.isValid());
        MoxApplication::setVariable("VAR_PATH", varDir.path());
        socket = std::make_unique<CommTcpSocket>(nullptr, QStringLiteral("fuzz"), false);
    }
    QTemporaryDir varDir;
    std::unique_ptr<CommTcpSocket> socket;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    CommTcpSocket* socket = env.socket.get();
    AuthCvdh auth;
    std::unique_ptr<AppUpdater> updater;

    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        switch (operation % OperationCount) {
        case Login:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::Auth, quint8(operation / OperationCount % 6), body);
            auth.recvMsg(socket);
            break;
        case LastVer: {
            fuzz::putMessage(*socket->rxBuf(), LastVersion::DevId, LastVersion::ResFilePart, body);
            const QString installer = parseLastVersionReply(socket);
            check(installer.isEmpty() || isPlainInstallerName(installer));
            break;
        }
        case Download:
            if (!updater)
                updater = std::make_unique<AppUpdater>(socket, LastVersion::fileName());
            fuzz::putMessage(*socket->rxBuf(), LastVersion::DevId,
                (operation & 0x80) ? LastVersion::ResFilePart : LastVersion::ResFileInfo, body);
            emit socket->recvPacket();
            // The file grows only by what the server sent, inside the total
            // it stated (at most 2^31 - 1).
            check(QFileInfo(updater->localFilePath()).size() <= std::numeric_limits<qint32>::max());
            break;
        }
    }
    if (updater) {
        QFile::remove(updater->localFilePath());
        updater.reset();
    }
    setAppState(APPSTATE_NOT_AUTHORISE, nullptr);
    return 0;
}
