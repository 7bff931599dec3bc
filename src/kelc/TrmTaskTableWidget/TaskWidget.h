#ifndef TASKWIDGET_H
#define TASKWIDGET_H

#include "AwaitedReply.h"
#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "MoxValueModels.h"
#include "RequestCoalescer.h"
#include "ShownNames.h"
#include "TaskLookups.h"
#include "TipLabel.h"
#include "TaskTableRow.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QUrl>

class InertTextBrowser;
class QAction;
class QLabel;
class QPushButton;
class TableWatch;
class TrmDescripWidget;

// The card of one service request: its type, state, creator, executor and
// planned date, its terminal's description, its whole log as rich text
// (oldest first), and the steps the workflow allows. Loaded with one log
// request, asked again on the changes the server announces through a
// RequestCoalescer (one request out, a few a second, the last notice always
// read), the card staying as it is meanwhile. A refusal names no request:
// the card takes one only while its own log request awaits an answer and
// no other card's has waited longer (AwaitedReply), and says it over the
// log it shows. Opening it marks the request read.
class TaskWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    TaskWidget(QWidget* parent, int taskId);
    ~TaskWidget() override;

    int taskId() const { return m_taskId; }
    const TaskTableRow& task() const { return m_task; }
    bool worksDone() const { return m_worksDone; }
    InertTextBrowser* logView() const { return m_logView; }
    TipLabel* statusLabel() const { return m_statusLabel; }
    TrmDescripWidget* descripWidget() const { return m_descrip; }
    QLabel* typeLabel() const { return m_typeLabel; }
    QLabel* stateLabel() const { return m_stateLabel; }
    QLabel* creatorLabel() const { return m_creatorLabel; }
    QLabel* executorLabel() const { return m_executorLabel; }
    QLabel* plannedLabel() const { return m_plannedLabel; }
    QPushButton* trmButton() const { return m_trmButton; }
    const QMap<int, QAction*>& stepActions() const { return m_stepActions; }
    const QMap<int, QPushButton*>& stepButtons() const { return m_stepButtons; }

    bool isCreator() const;
    bool isExecutor() const;
    void updateStepActions();
    // Opens the dialog of a step (window-modal, deleting itself on close);
    // null for code 0.
    QDialog* openStepDialog(int code, const QString& title);

    // One log paragraph, as the card appends it.
    static QString logEntryHtml(const TaskLogTableRow& entry);
    // "\r" dropped and every "\n" followed by a line break; the text is
    // escaped first, so that it shows as typed.
    static QString bodyHtml(const QString& text);

public slots:
    void reqTaskLog();
    void switchTask();
    void linkActivated(const QString& link);
    void anchorClicked(const QUrl& link);
    void openTrm();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void processRxBuf();
    // Sends the log request; the tip says "Загрузка ..." unless quiet.
    void sendLogRequest(bool quiet);
    void parseLogReply(MoxIStream& in);
    // Type, state, creator and executor from their tables, or the wait for
    // them; whether the terminal is out of reach once its table came.
    void showNames();
    // Renders the request's log (its head and entries) with the names as
    // the tables hold them now.
    void showLog();
    void appendLogEntry(const TaskLogTableRow& entry);
    void killReplyTimer();
    void styleValueLabel(QLabel* label);

    QPointer<TipLabel> m_statusLabel;
    int m_replyTimer = 0;
    int m_taskId;
    TaskTableRow m_task;
    // The request's record came.
    bool m_taskCame = false;
    QList<TaskLogTableRow> m_log;
    // The names the log shows: rendered again when one reads otherwise.
    ShownNames m_logNames{taskUserLink, taskStateText};
    TableWatch* m_nameTables = nullptr;
    TrmDescripWidget* m_descrip = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_creatorLabel = nullptr;
    QLabel* m_executorLabel = nullptr;
    QLabel* m_plannedLabel = nullptr;
    InertTextBrowser* m_logView = nullptr;
    QPushButton* m_trmButton = nullptr;
    QMap<int, QPushButton*> m_stepButtons;
    QMap<int, QAction*> m_stepActions;
    bool m_worksDone = false;
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
    AwaitedReply m_awaited;
    RequestCoalescer m_pushReloads{[this] { return m_replyTimer != 0; }, [this] { sendLogRequest(true); }, nullptr,
                                   RequestCoalescer::ReloadGap};
};

#endif // TASKWIDGET_H
