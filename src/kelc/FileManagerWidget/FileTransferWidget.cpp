/*
 * Shows each started download as a panel in one shared window. A panel starts its download in its
 * constructor and, if that works, hands itself to the list window, which is created on first use;
 * the download's signals then drive the status and the bar. Closing the window deletes it with its
 * panels, and the next download makes a new one.
 */
#include "FileTransferWidget.h"

#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Turns null by itself when the window is deleted on close, which is how instance() knows to build
// another.
QPointer<FileTransferListWidget> g_list;
}

FileTransferWidget::FileTransferWidget(QWidget* parent, const QString& name, const QString& localPath)
    : QWidget(parent)
    , m_download(name, localPath)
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

    // Connected before start(), so a signal raised during it still reaches the panel.
    connect(&m_download, &FileDownload::refused, this, &FileTransferWidget::showRefusal);
    connect(&m_download, &FileDownload::changed, this, &FileTransferWidget::updateProgress);
    if (!m_download.start())
        return;
    FileTransferListWidget::instance()->addWidget(this);
    m_nameLabel->setText(ShownText::wrappable(name));
    m_statusLabel->setText(tr("Начало загрузки"));
}

QString FileTransferWidget::statusText() const
{
    return m_statusLabel->text();
}

int FileTransferWidget::progress() const
{
    return m_progress->value();
}

void FileTransferWidget::showRefusal(qint32 error)
{
    m_statusLabel->setText(QStringLiteral("Err: %1").arg(error));
}

void FileTransferWidget::updateProgress()
{
    const qint32 size = m_download.size();
    // Multiplied in 64 bits: an offset of 30,000,000 times 100 would overflow qint32. With a size
    // of 60,000,000 the bar shows 50; an unknown or zero size shows 0 instead of dividing by it.
    m_progress->setValue(size > 0 ? int(qint64(m_download.offset()) * 100 / size) : 0);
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
    // Drops only the pointers; the panels are child widgets and go with the QWidget base.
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
    // Gives the window ownership of the panel. Changing the parent hides a widget, hence the
    // show() at the end.
    panel->setParent(this);
    // Newest last, above the stretch.
    m_layout->insertWidget(m_layout->count() - 1, panel);
    panel->show();
}
