/*
 * Declares a log view that fills itself from the log signal, the text control it writes to, and a
 * dock that carries the view. Constructing a view is enough to subscribe it; the dock adds a
 * static pointer through which a single instance is shared.
 */
#ifndef MOXLOGWIDGET_H
#define MOXLOGWIDGET_H

#include <QDockWidget>
#include <QTextEdit>
#include <QWidget>

class QMainWindow;

class MoxLogTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit MoxLogTextEdit(QWidget *parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// Shows the most recent log lines of every log file.
class MoxLogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MoxLogWidget(QWidget *parent = nullptr, int maxLines = 500);

    MoxLogTextEdit *textEdit() const { return m_textEdit; }

private slots:
    // Connected by its string signature, so keep the cpp file's SLOT() text in step.
    void onLogWrite(const QString &value);

private:
    MoxLogTextEdit *m_textEdit;
};

// The one log dock of the main window.
class MoxLogDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit MoxLogDockWidget(QWidget *parent = nullptr, int maxLines = 500);
    ~MoxLogDockWidget() override;

    MoxLogWidget *logWidget() const { return m_logWidget; }

    static MoxLogDockWidget *createInstance(QMainWindow *mainWindow, Qt::DockWidgetArea area,
                                            int maxLines);
    static void deleteInstance();

private:
    MoxLogWidget *m_logWidget;

    // Not owning by itself: a parent may delete the dock, whose destructor then clears this.
    static MoxLogDockWidget *s_instance;
};

#endif // MOXLOGWIDGET_H
