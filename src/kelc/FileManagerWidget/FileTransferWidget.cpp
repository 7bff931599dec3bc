#include "FileTransferWidget.h"

#include "CommMsg.h"
#include "FileTransferReplies.h"
#include "FileTransferRequests.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShownTextViews.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<FileTransferListWidget> g_list;
}

FileTransferWidget::FileTransferWidget(QWidget* parent, const QString& name, const QString& localPath)
    : QWidget(parent)
    , m_name(name)
    , m_requester(nextFileRequesterCookie())
    , m_file(localPath)
{
    MoxWidgetCreator creator(this, 0, 1);
    creator.setContentsMargins(3, 3, 3, 3);
    creator.addLabel(m_nameLabel);
    creator.newRow();
    creator.create(m_progress);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    creator.newRow();
    creator.addLabel(m_statusLabel);
    creator.newRow();
    // The button has no action of its own.
    creator.addPushButton(m_load, tr("Load"));
    m_load->setEnabled(false);
    m_nameLabel->setTextFormat(Qt::PlainText);
    ShownText::wrapLabel(m_nameLabel);
    m_statusLabel->setTextFormat(Qt::PlainText);

    if (!m_file.open(QIODevice::WriteOnly))
        return;
    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = MoxModelPtr(comm->rxBuf);
        attach(m_rxBuf);
    }
    FileTransferListWidget::instance()->addWidget(this);
    m_nameLabel->setText(ShownText::wrappable(m_name));
    m_statusLabel->setText(tr("Начало загрузки"));
    sendReqFileOpen(m_requester, m_name, 1);
}

QString FileTransferWidget::statusText() const
{
    return m_statusLabel->text();
}

int FileTransferWidget::progress() const
{
    return m_progress->value();
}

void FileTransferWidget::updateProgress()
{
    m_progress->setValue(m_size > 0 ? int(qint64(m_offset) * 100 / m_size) : 0);
}

void FileTransferWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_rxBuf))
        return;
    MoxFixedBuf* buf = fileTransferMessage(m_rxBuf);
    if (!buf)
        return;
    RxCommMsg msg(buf);
    switch (msg.msgId()) {
    case FileOpenReply::Cmd: {
        FileOpenReply reply;
        if (!reply.read(msg) || reply.requester != m_requester)
            return;
        if (reply.error != 0)
            m_statusLabel->setText(QStringLiteral("Err: %1").arg(reply.error));
        m_handle = reply.handle;
        m_offset = 0;
        sendReqFileCheck(m_handle, 0, 0);
        break;
    }
    case FileCheckReply::Cmd: {
        FileCheckReply reply;
        if (!reply.read(msg) || m_handle == -1 || reply.handle != m_handle)
            return;
        if (reply.error != 0) {
            m_statusLabel->setText(QStringLiteral("Err: %1").arg(reply.error));
        } else {
            m_size = reply.fileSize();
            sendReqFileRead(m_handle, m_offset, -1);
        }
        break;
    }
    case FileReadReply::Cmd: {
        FileReadReply reply;
        if (!reply.read(msg) || m_handle == -1 || reply.handle != m_handle)
            return;
        if (reply.error != 0)
            m_statusLabel->setText(QStringLiteral("Err: %1").arg(reply.error));
        else
            takeFileChunk(m_file, m_handle, m_offset, reply.data);
        break;
    }
    default:
        return;
    }
    updateProgress();
}

FileTransferListWidget* FileTransferListWidget::instance()
{
    if (!g_list) {
        g_list = new FileTransferListWidget;
        g_list->show();
    }
    return g_list;
}

FileTransferListWidget::FileTransferListWidget()
    : QWidget(nullptr)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("FileTransferListWidget"));
    setWindowTitle(tr("Загрузки"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_layout->addStretch();
    resize(400, height());
    MoxUserSettings().restoreWidgetGeometry(this);
}

FileTransferListWidget::~FileTransferListWidget()
{
    m_panels.clear();
}

void FileTransferListWidget::closeEvent(QCloseEvent* event)
{
    MoxUserSettings().saveWidgetGeometry(this);
    QWidget::closeEvent(event);
}

void FileTransferListWidget::addWidget(FileTransferWidget* panel)
{
    m_panels.append(panel);
    panel->setParent(this);
    // Newest last, above the stretch.
    m_layout->insertWidget(m_layout->count() - 1, panel);
    panel->show();
}
