#ifndef FILELISTWIDGET_H
#define FILELISTWIDGET_H

#include "MoxModel.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

#include <functional>

class ListLoad;
class QPushButton;
class QPlainTextEdit;
class TipLabel;

// Reads one server file ("license.txt") over device 27 into a local file
// the user names, and shows its text. Each request of the read (open, each
// piece, the closing check) not answered in time is made again (ListLoad);
// a read that gets no answer says so over the text until "Load" reads anew.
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
    ListLoad* load() const { return m_load; }
    // What the view says of the read; empty while it says nothing.
    QString loadTipText() const;

public slots:
    void doLoadFile();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    // The request of the read that the window waits for.
    enum class Step { None, Open, Read, Check };

    void recvFileEvent();
    void showTip(const QString& text);
    // Sends the request of the current step; false when it did not go out.
    bool sendStep();
    void askStep(Step step);
    void endRead();

    QPlainTextEdit* m_text;
    QPushButton* m_loadButton;
    ListLoad* m_load = nullptr;
    QPointer<TipLabel> m_tipLabel;
    Step m_step = Step::None;
    MoxModelPtr m_rxBuf;
    qint32 m_requester;
    qint32 m_handle = -1;
    qint64 m_offset = 0;
    qint32 m_requestSize = ReadSize;
    QFile m_file;
};

#endif // FILELISTWIDGET_H
