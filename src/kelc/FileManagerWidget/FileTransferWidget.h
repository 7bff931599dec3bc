#ifndef FILETRANSFERWIDGET_H
#define FILETRANSFERWIDGET_H

#include "FileDownload.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// A download panel of one server file over device 27: name, progress and
// status. Collected by the "Загрузки" window.
class FileTransferWidget : public QWidget
{
    Q_OBJECT
public:
    FileTransferWidget(QWidget* parent, const QString& name, const QString& localPath);

    qint32 requester() const { return m_download.requester(); }
    qint32 handle() const { return m_download.handle(); }
    QString statusText() const;
    int progress() const;

private:
    void showRefusal(qint32 error);
    void updateProgress();

    FileDownload m_download;
    QLabel* m_nameLabel;
    QProgressBar* m_progress;
    QLabel* m_statusLabel;
    QPushButton* m_load;
};

// The "Загрузки" window: one panel per download, stacked vertically.
class FileTransferListWidget : public QWidget
{
    Q_OBJECT
public:
    static FileTransferListWidget* instance();
    ~FileTransferListWidget() override;

    void addWidget(FileTransferWidget* panel);
    QList<QPointer<QWidget>> panels() const { return m_panels; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FileTransferListWidget();

    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_panels;
};

#endif // FILETRANSFERWIDGET_H
