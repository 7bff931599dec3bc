#ifndef APPUPDATER_H
#define APPUPDATER_H

#include "CommTcpSocket.h"

#include <QDialog>
#include <QFile>
#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;

class AppUpdaterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AppUpdaterDialog(QWidget* parent = nullptr);

    void setFileName(const QString& name);
    void setStatus(const QString& status);
    void showRetry(bool on);
    void showInstallButtons(bool on);

    QLabel* statusLabel() const { return m_status; }

signals:
    void retryClicked();

private:
    QLabel* m_status = nullptr;
    QLabel* m_file = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_showFolder = nullptr;
};

// Chunked download of an installer over device 19. Nothing in the client
// starts it (updates are fetched through the portal link); it is kept so a
// deployment can switch to in-client downloads.
class AppUpdater : public QObject
{
    Q_OBJECT
public:
    AppUpdater(CommTcpSocket* socket, const QString& fileName, QObject* parent = nullptr);
    ~AppUpdater() override;

    static AppUpdater* instance();
    static QString downloadFolder();

    // Where the installer is stored: the download folder and the plain base
    // name of the server's file name; empty for a name that is not plain.
    static QString localPath(const QString& fileName);

    bool isFinished() const { return m_finished; }
    AppUpdaterDialog* dialog() const { return m_dialog; }
    QString localFilePath() const { return localPath(m_fileName); }

private slots:
    void socketStateChanged(CommTcpSocket::State state);
    void socketRecvPacket();

private:
    void requestInfo();
    void requestPart(qint64 offset);
    void recvInfo();
    void recvPart();
    qint64 localSize() const;

    QPointer<CommTcpSocket> m_socket;
    QString m_fileName;
    bool m_finished = false;
    QPointer<AppUpdaterDialog> m_dialog;
};

// Runs the downloaded installer when the login loop is told to; on this
// platform the installer cannot run, so the download folder is shown.
void launchInstaller();

// "123K" style sizes in powers of 1024.
QString formatTransferSize(qint64 bytes);

#endif // APPUPDATER_H
