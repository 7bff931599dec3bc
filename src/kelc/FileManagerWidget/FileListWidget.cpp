#include "FileListWidget.h"

#include "FileTransferReplies.h"
#include "FileTransferRequests.h"
#include "ListLoad.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "RussianDates.h"
#include "TipLabel.h"
#include "VirtualDevHandler.h"
#include "WidgetTips.h"

#include <QPushButton>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolTip>

namespace {

FileListWidget::SaveFileNameProvider& saveFileNameProvider()
{
    static FileListWidget::SaveFileNameProvider provider;
    return provider;
}

const QString ServerFileName = QStringLiteral("license.txt");

} // namespace

void FileListWidget::setSaveFileNameProvider(SaveFileNameProvider provider)
{
    saveFileNameProvider() = std::move(provider);
}

FileListWidget::FileListWidget(QWidget* parent)
    : QWidget(parent)
    , m_requester(nextFileRequesterCookie())
{
    MoxWidgetCreator creator(this, 0, 1);
    creator.setContentsMargins(3, 3, 3, 3);
    creator.create(m_text);
    m_text->setReadOnly(true);
    creator.newRow();
    creator.addPushButton(m_loadButton, tr("Load"));
    connect(m_loadButton, &QPushButton::clicked, this, &FileListWidget::doLoadFile);

    // Every answer of the read moves it on to its next request, which the
    // load waits for anew; the answer to the closing check ends it.
    m_load = new ListLoad([this] { return sendStep(); }, this);
    TipLabel::followLoad(m_load, this, m_text, m_tipLabel);

    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = MoxModelPtr(comm->rxBuf);
        attach(m_rxBuf);
    }
    // Asked as soon as the window is up, not inside the menu's call.
    QTimer::singleShot(0, this, &FileListWidget::doLoadFile);
}

void FileListWidget::doLoadFile()
{
    const QString path = saveFileNameProvider() ? saveFileNameProvider()(this) : chooseSaveFileName(this);
    if (path.isEmpty())
        return;
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return;
    // A read left without an answer gives its handle back first.
    if (m_handle != -1) {
        sendReqFileClose(m_handle);
        m_handle = -1;
    }
    m_text->clear();
    askStep(Step::Open);
}

bool FileListWidget::sendStep()
{
    switch (m_step) {
    case Step::Open:
        return sendReqFileOpen(m_requester, ServerFileName, 1);
    case Step::Read:
        return sendReqFileRead(m_handle, qint32(m_offset), ReadSize);
    case Step::Check:
        return sendReqFileCheck(m_handle, 0, -1);
    case Step::None:
        break;
    }
    return false;
}

void FileListWidget::askStep(Step step)
{
    m_step = step;
    m_load->start();
}

void FileListWidget::endRead()
{
    finishFileRead(m_file, m_handle);
    m_step = Step::None;
    m_load->answered();
}

QString FileListWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

void FileListWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf)
        recvFileEvent();
}

void FileListWidget::showTip(const QString& text)
{
    QToolTip::showText(mapToGlobal(QPoint(0, 0)), plainToolTipText(text), this);
}

void FileListWidget::recvFileEvent()
{
    FileTransferReply reply;
    if (!readFileTransferReply(m_rxBuf, reply))
        return;

    switch (reply.cmd) {
    case FileOpenReply::Cmd: {
        const FileOpenReply& open = reply.open;
        if (open.requester != m_requester)
            return;
        if (m_step != Step::Open) {
            // The late answer to an open made again: its handle goes back.
            if (open.error == 0 && open.handle != -1 && open.handle != m_handle)
                sendReqFileClose(open.handle);
            return;
        }
        if (open.error != 0) {
            showTip(QStringLiteral("Err: %1").arg(open.error));
            m_step = Step::None;
            m_load->refused(open.error);
            return;
        }
        m_handle = open.handle;
        m_offset = 0;
        m_requestSize = ReadSize;
        askStep(Step::Read);
        return;
    }
    case FileReadReply::Cmd: {
        const FileReadReply& read = reply.read;
        // Only the piece asked for: a piece asked for again may be
        // answered twice.
        if (m_step != Step::Read || m_handle == -1 || read.handle != m_handle || read.offset != m_offset)
            return;
        if (read.error != 0)
            showTip(QStringLiteral("ReadData Err: %1").arg(read.error));
        // Only what was asked for is taken: the next request goes on from
        // there, and a paragraph of the view stays short.
        const QByteArray data = read.data.left(m_requestSize);
        m_requestSize = ReadSize;
        if (data.isEmpty()) {
            askStep(Step::Check);
            return;
        }
        if (m_offset + data.size() > MaxListBytes) {
            showTip(tr("Файл длиннее %1 байт: дальше он не загружен").arg(MaxListBytes));
            endRead();
            return;
        }
        m_offset += data.size();
        m_file.write(data);
        const int zero = data.indexOf('\0');
        m_text->appendPlainText(QString::fromLatin1(zero < 0 ? data : data.left(zero)));
        askStep(Step::Read);
        return;
    }
    case FileCheckReply::Cmd: {
        const FileCheckReply& check = reply.check;
        if (m_step != Step::Check || m_handle == -1 || check.handle != m_handle)
            return;
        if (check.error != 0)
            showTip(QStringLiteral("ReadData Err: %1").arg(check.error));
        endRead();
        return;
    }
    default:
        return;
    }
}
