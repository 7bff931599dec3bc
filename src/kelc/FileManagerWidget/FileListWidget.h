#ifndef FILELISTWIDGET_H
#define FILELISTWIDGET_H

#include "MoxModel.h"

#include <QFile>
#include <QWidget>

#include <functional>

class QPushButton;
class QPlainTextEdit;

// Reads one server file ("license.txt") over device 27 into a local file
// the user names, and shows its text.
class FileListWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr qint32 ReadSize = 1024;
    // The server's list is a few kilobytes; a file that goes on past this
    // is cut here rather than held in the view and on disk without end.
    static constexpr qint64 MaxListBytes = 4 * 1024 * 1024;

    explicit FileListWidget(QWidget* parent = nullptr);

    // Tests: replaces the platform's save-file dialog.
    using SaveFileNameProvider = std::function<QString(QWidget* parent)>;
    static void setSaveFileNameProvider(SaveFileNameProvider provider);

    qint32 requester() const { return m_requester; }
    qint32 handle() const { return m_handle; }
    QPlainTextEdit* textView() const { return m_text; }

public slots:
    void doLoadFile();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void recvFileEvent();
    void showTip(const QString& text);

    QPlainTextEdit* m_text;
    QPushButton* m_load;
    MoxModelPtr m_rxBuf;
    qint32 m_requester;
    qint32 m_handle = -1;
    qint64 m_offset = 0;
    qint32 m_requestSize = ReadSize;
    QFile m_file;
};

#endif // FILELISTWIDGET_H
