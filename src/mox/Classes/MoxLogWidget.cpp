/*
 * Displays log lines in a read-only text view and offers that view as a dock for the main window.
 * MoxLogWidget subscribes itself through connectLogReceiver(), and onLogWrite() then appends each
 * delivered text to the document, whose block limit discards the oldest lines. MoxLogDockWidget
 * wraps one such view and records itself in s_instance, which createInstance() and
 * deleteInstance() work on.
 */
#include "MoxLogWidget.h"

#include "MoxLogFile.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

MoxLogTextEdit::MoxLogTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
}

void MoxLogTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The caller owns the standard menu; exec() blocks until it closes, so it can be deleted right
    // after.
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(tr("Clear"), this, &QTextEdit::clear);
    menu->exec(event->globalPos());
    delete menu;
}

MoxLogWidget::MoxLogWidget(QWidget *parent, int maxLines)
    : QWidget(parent)
    , m_textEdit(new MoxLogTextEdit(this))
{
    setObjectName(QStringLiteral("MoxLogWidget"));
    setWindowTitle(QStringLiteral("Log"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_textEdit);

    m_textEdit->setFocusPolicy(Qt::NoFocus);
    m_textEdit->setReadOnly(true);
    m_textEdit->setLineWrapMode(QTextEdit::NoWrap);
    m_textEdit->setFontFamily(QStringLiteral("Courier New"));
    m_textEdit->document()->setMaximumBlockCount(maxLines);

    // The slot is matched by its text at run time, so a changed name or signature of onLogWrite()
    // still compiles but no longer connects.
    connectLogReceiver(this, SLOT(onLogWrite(QString)));
}

void MoxLogWidget::onLogWrite(const QString &value)
{
    // Log lines carry server and user texts: they show exactly as in the
    // file, never as markup (QTextEdit::append would guess rich text).
    QScrollBar *bar = m_textEdit->verticalScrollBar();
    // Sampled before inserting, because new text raises the maximum. A reader who has scrolled up,
    // say to 40 of 100, keeps that position.
    const bool atBottom = bar->value() >= bar->maximum();
    QTextDocument *document = m_textEdit->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; starting another would leave a blank first line.
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(value);
    if (atBottom)
        bar->setValue(bar->maximum());
}

MoxLogDockWidget *MoxLogDockWidget::s_instance = nullptr;

MoxLogDockWidget::MoxLogDockWidget(QWidget *parent, int maxLines)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("MoxLogDockWidget"));
    setWindowTitle(QStringLiteral("Log"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    m_logWidget = new MoxLogWidget(content, maxLines);
    layout->addWidget(m_logWidget);
    setWidget(content);

    s_instance = this;
}

MoxLogDockWidget::~MoxLogDockWidget()
{
    // A newer dock may have taken over the pointer, so a dock clears it only if it is still the
    // registered one.
    if (s_instance == this)
        s_instance = nullptr;
}

MoxLogDockWidget *MoxLogDockWidget::createInstance(QMainWindow *mainWindow,
                                                   Qt::DockWidgetArea area, int maxLines)
{
    // An existing dock is returned as it is, and the arguments are ignored.
    if (s_instance)
        return s_instance;
    auto *dock = new MoxLogDockWidget(mainWindow, maxLines);
    if (mainWindow)
        mainWindow->addDockWidget(area, dock);
    return dock;
}

void MoxLogDockWidget::deleteInstance()
{
    // The destructor resets s_instance, so a repeated call deletes null and does nothing.
    delete s_instance;
}
