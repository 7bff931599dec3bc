/*
 * Downloads an installer in parts over a socket into a local folder and shows progress in a
 * dialog. A part request carries a byte offset; the reply is written at the offset it names, and
 * the file's resulting size becomes the next offset, so the file on disk is the record of
 * progress. An info reply decides whether an existing copy is kept or dropped before parts are
 * requested. One updater may exist at a time; launchInstaller reaches it through the global
 * pointer and deletes it.
 */
#include "AppUpdater.h"

#include "LastVersion.h"
#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "MoxPrivateFiles.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "SessionUi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {
AppUpdater* g_updater = nullptr;
}

AppUpdaterDialog::AppUpdaterDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateAppDialog"));
    setWindowTitle(tr("Обновление"));
    setMinimumWidth(100);

    // Both labels use plain text because they show file names and paths, which must not be
    // interpreted as markup. The three action buttons start hidden and appear as the download
    // fails or completes.
    MoxWidgetCreator form(this, 0, 1);
    form.addLabel(m_status, tr("Статус: "));
    m_status->setTextFormat(Qt::PlainText);
    form.addLabel(m_file, tr("Файл: "));
    m_file->setTextFormat(Qt::PlainText);
    form.addPushButton(m_retry, tr("Повторить"));
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, &AppUpdaterDialog::retryClicked);
    form.addPushButton(m_install, tr("Установить обновления"));
    m_install->hide();
    connect(m_install, &QPushButton::clicked, this, [] {
        // The application state is set before the event loop is told to exit, so it is in place
        // when the loop returns. Exit code 1 goes with installing, 0 with quitting after the
        // folder is shown.
        setAppState(APPSTATE_INSTALL_UPDATE, nullptr);
        QCoreApplication::exit(1);
    });
    form.addPushButton(m_showFolder, tr("Показать в папке"));
    m_showFolder->hide();
    connect(m_showFolder, &QPushButton::clicked, this, [] {
        if (SessionUi* ui = SessionUi::instance())
            ui->openUrl(QUrl::fromLocalFile(AppUpdater::downloadFolder()));
        setAppState(APPSTATE_QUIT, nullptr);
        QCoreApplication::exit(0);
    });
    QPushButton* close = form.addPushButton(tr("&Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void AppUpdaterDialog::setFileName(const QString& name)
{
    m_file->setText(tr("Файл: ") + name);
}

void AppUpdaterDialog::setStatus(const QString& status)
{
    m_status->setText(tr("Статус: ") + status);
}

void AppUpdaterDialog::showRetry(bool on)
{
    m_retry->setVisible(on);
}

void AppUpdaterDialog::showInstallButtons(bool on)
{
    m_install->setVisible(on);
    m_showFolder->setVisible(on);
}

// The value starts in kilobytes and moves up a unit for each further factor of 1024, stopping at
// T. Values below 10 keep one decimal: 1536 bytes give "1.5K", 20971520 bytes give "20M", and 0
// gives "0.0K".
QString formatTransferSize(qint64 bytes)
{
    static const char* const units[] = {"K", "M", "G", "T"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', value < 10 ? 1 : 0) + QLatin1String(units[unit]);
}

AppUpdater::AppUpdater(CommTcpSocket* socket, const QString& fileName, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_fileName(fileName)
{
    // A second live updater or a null socket aborts the program, so delete the old instance before
    // creating another.
    if (g_updater)
        qFatal("_instance != NULL");
    if (!socket)
        qFatal("_socket == NULL");
    g_updater = this;
    connect(socket, &CommTcpSocket::stateChanged, this, &AppUpdater::socketStateChanged);
    connect(socket, &CommTcpSocket::recvPacket, this, &AppUpdater::socketRecvPacket);

    m_dialog = new AppUpdaterDialog;
    // Closing the dialog deletes it, and the QPointer then reads as null. The dialog has no
    // parent, so the destructor deletes one that is still open.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setModal(true);
    m_dialog->setFileName(fileName);
    connect(m_dialog, &AppUpdaterDialog::retryClicked, this, &AppUpdater::requestInfo);
    requestInfo();
    m_dialog->show();
}

AppUpdater::~AppUpdater()
{
    if (g_updater == this)
        g_updater = nullptr;
    delete m_dialog.data();
}

AppUpdater* AppUpdater::instance()
{
    return g_updater;
}

QString AppUpdater::downloadFolder()
{
    return MoxApplication::variableString("VAR_PATH") + QStringLiteral("/downloads");
}

// Directory parts are stripped before the check, so "a/b/setup.exe" is stored as "setup.exe",
// while "a/.." leaves ".." and yields an empty path. Callers must treat an empty path as a
// refusal.
QString AppUpdater::localPath(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    if (!isPlainInstallerName(base))
        return QString();
    return downloadFolder() + QLatin1Char('/') + base;
}

// Gives 0 for a refused name and also for a file that does not exist, so a download without a
// local copy starts at offset 0.
qint64 AppUpdater::localSize() const
{
    const QString path = localFilePath();
    return path.isEmpty() ? 0 : QFileInfo(path).size();
}

void AppUpdater::requestInfo()
{
    if (!m_socket)
        return;
    TxCommMsg* msg = m_socket->txMsg();
    msg->setMsgHeader(LastVersion::DevId, LastVersion::ReqFileInfo);
    msg->writeString(m_fileName);
    msg->writeInt32(qint32(0));
    // The message field is 32 bits wide, so a larger local size is capped at INT_MAX instead of
    // wrapping.
    msg->writeInt32(qint32(qMin<qint64>(localSize(), INT_MAX)));
    m_socket->sendTxMsg();
}

void AppUpdater::requestPart(qint64 offset)
{
    if (!m_socket)
        return;
    TxCommMsg* msg = m_socket->txMsg();
    msg->setMsgHeader(LastVersion::DevId, LastVersion::ReqFilePart);
    msg->writeString(m_fileName);
    msg->writeInt32(qint32(offset));
    m_socket->sendTxMsg();
}

void AppUpdater::socketStateChanged(CommTcpSocket::State state)
{
    if (state == CommTcpSocket::Connected) {
        // A new connection resumes from the bytes already on disk without asking for file info
        // again. A disconnect after completion is not reported as an error.
        requestPart(localSize());
    } else if (state == CommTcpSocket::Disconnected && !m_finished && m_dialog) {
        m_dialog->setStatus(tr("ошибка(DISCONNECTED)"));
        m_dialog->showRetry(true);
    }
}

void AppUpdater::socketRecvPacket()
{
    if (!m_socket || m_socket->rxMsg().devId() != LastVersion::DevId)
        return;
    switch (m_socket->rxMsg().msgId()) {
    case LastVersion::ResFileInfo: recvInfo(); break;
    case LastVersion::ResFilePart: recvPart(); break;
    default: break;
    }
}

// A local file is kept only if both its size and its content hash match the reply. Any other
// existing file, including a shorter one, is removed and the download restarts at offset 0.
void AppUpdater::recvInfo()
{
    RxCommMsg msg = m_socket->rxMsg();
    quint8 ok = 0;
    QString name;
    qint32 unused1 = 0, unused2 = 0, size = 0, hash = 0;
    if (!msg.readInt8(ok) || !msg.readString(name) || !msg.readInt32(unused1) || !msg.readInt32(unused2)
        || !msg.readInt32(size) || !msg.readInt32(hash) || !ok || name != m_fileName) {
        return;
    }
    const QString path = localFilePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.exists() && file.size() == size) {
        if (!file.open(QIODevice::ReadOnly)) {
            m_dialog->setStatus(tr("невозможно открыть: ") + path);
            return;
        }
        const QByteArray content = file.readAll();
        if (tableContentHash(content.constData(), content.size()) == quint32(hash)) {
            // With the whole file present, the request starts at its end. An empty part at that
            // offset passes the range check in recvPart, which then marks the download finished.
            requestPart(size);
            return;
        }
        // The file is closed before the removal below, since some platforms refuse to delete an
        // open file.
        file.close();
    }
    if (file.exists() && !file.remove()) {
        m_dialog->setStatus(tr("невозможно удалить: ") + path);
        return;
    }
    requestPart(0);
}

void AppUpdater::recvPart()
{
    RxCommMsg msg = m_socket->rxMsg();
    quint8 ok = 0;
    QString name;
    qint32 total = 0, offset = 0;
    QByteArray part;
    // Fields must be read in this order. The sum in the range check below is widened to 64 bits so
    // it cannot overflow: with total 1000, offset 900 and a 200-byte part, 1100 exceeds 1000 and
    // the part is dropped.
    if (!msg.readInt8(ok) || !msg.readString(name) || !msg.readInt32(total) || !msg.readInt32(offset)
        || !msg.readByteArray(part) || !ok || name != m_fileName) {
        return;
    }
    // The server's numbers decide where bytes land: keep them inside the file.
    if (total < 0 || offset < 0 || offset > total || qint64(offset) + part.size() > total)
        return;
    m_dialog->setStatus(tr("загружается ") + formatTransferSize(offset) + QStringLiteral(" / ")
                        + formatTransferSize(total));
    const QString path = localFilePath();
    if (path.isEmpty())
        return;
    // The folder has to exist before the file is created in it. ReadWrite is used because opening
    // with WriteOnly alone would truncate the parts already stored.
    MoxPrivateFiles::makeFolder(downloadFolder());
    QFile file(path);
    if (!MoxPrivateFiles::makeFile(path) || !file.open(QIODevice::ReadWrite)) {
        m_dialog->setStatus(tr("невозможно создать: ") + path);
        return;
    }
    if (!file.seek(offset) || file.write(part) != part.size())
        return;
    const qint64 size = file.size();
    file.close();
    // One part is requested at a time, and the next request goes out after the current part is
    // written.
    if (size < total) {
        requestPart(size);
        return;
    }
    m_finished = true;
    m_dialog->setStatus(tr("загружено"));
    m_dialog->showRetry(false);
    m_dialog->showInstallButtons(true);
}

void launchInstaller()
{
    AppUpdater* updater = AppUpdater::instance();
    if (!updater)
        return;
    // The installer's switches have no meaning on this platform: show the
    // downloaded file's folder and let the user take it from there.
    if (SessionUi* ui = SessionUi::instance())
        ui->openUrl(QUrl::fromLocalFile(AppUpdater::downloadFolder()));
    // Deleting the updater clears the global pointer and removes its dialog, so a second call
    // returns early.
    delete updater;
}
