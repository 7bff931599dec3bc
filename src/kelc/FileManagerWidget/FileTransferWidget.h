#ifndef FILETRANSFERWIDGET_H
#define FILETRANSFERWIDGET_H

#include "MoxModel.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// A download panel of one server file over device 27: name, progress and
// status. Collected by the "Загрузки" window.
class FileTransferWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    FileTransferWidget(QWidget* parent, const QString& name, const QString& localPath);

    qint32 requester() const { return m_requester; }
    qint32 handle() const { return m_handle; }
    QString statusText() const;
    int progress() const;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void updateProgress();

    QString m_name;
    qint32 m_requester;
    qint32 m_handle = -1;
    qint32 m_size = 0;
    qint32 m_offset = 0;
    QFile m_file;
    QLabel* m_nameLabel;
    QProgressBar* m_progress;
    QLabel* m_statusLabel;
    QPushButton* m_load;
    MoxModelPtr m_rxBuf;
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
