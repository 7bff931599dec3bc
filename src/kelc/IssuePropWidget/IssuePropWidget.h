#ifndef ISSUEPROPWIDGET_H
#define ISSUEPROPWIDGET_H

#include "AwaitedReply.h"
#include "IssueFormDialog.h"
#include "IssueTable.h"
#include "IssueTableCvdh.h"
#include "MoxModel.h"
#include "RequestCoalescer.h"
#include "ShownNames.h"
#include "TipLabel.h"
#include "TreeItem.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class DragDropTextEdit;
class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QScrollArea;
class RxCommMsg;
class TableWatch;


// The HTML block of one step of an issue's history.
QString issueStepHtml(const IssueStepTableRow& step);

// One issue: its number and subject, six property fields, the description
// followed by its steps and comments, the comment editor and the buttons
// that move the issue to another state. It loads the issue itself (device
// 25, command 13) and redraws from each reply; a pushed change (command 15)
// reloads it through a RequestCoalescer: one request out, a few a second,
// the last change always read. A refusal names no issue: the window takes
// one only while its own request awaits an answer and no other window's
// has waited longer (AwaitedReply), and says it over the issue it shows;
// a later reply naming the issue replaces it.
class IssuePropWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    // Codes of the buttons in the order shown.
    static const QList<int> ButtonOrder;
    static constexpr int ButtonWidth = 120;
    static constexpr int SelectorWidth = 220;
    static constexpr int EmptyCommentHeight = 35;
    static constexpr int MaxCommentHeight = 80240;
    static constexpr double DoubleReturnSeconds = 0.3;

    // With an issue id the issue is loaded at once, the project field
    // showing the name given.
    IssuePropWidget(QWidget* parent, int issueId, int projectId, const QString& projectName = QString());
    ~IssuePropWidget() override;

    void setIssue(int issueId, int projectId, int newIssueProjectId, const QString& projectName);
    void clearForIssue(int issueId);
    static bool deleteIssue(QWidget* parent, const IssueTableRow& issue);

    // The codes of the buttons a user gets (1404 never makes a button).
    static QList<int> buttonCodes(int state, bool creator, bool executor, bool viewAll, bool editing);
    // Widgets of these widths in rows of a panel this wide: the index of
    // the first widget of each row.
    static QList<int> rowStarts(const QList<int>& widths, int panelWidth);

    bool isCreator() const;
    bool isExecutor() const;
    bool mayComment() const;

    void clearComments();
    void addCommentView(const QString& html, int id);
    void showStep(const IssueStepTableRow& step);
    // Renders the description and the steps with the names as the tables
    // hold them now.
    void showComments();
    void fitCommentHeight(DragDropTextEdit* view);
    void sendStep(int code);

    // Set by the host.
    NodeInfoList projectNodes;
    ExecutorChoices executorCandidates;

    int issueId() const { return m_issueId; }
    const IssueTableRow& issue() const { return m_issue; }
    int editedCommentId() const { return m_editedCommentId; }
    DragDropTextEdit* commentEditor() const { return m_commentEditor; }
    QFrame* buttonPanel() const { return m_buttonPanel; }
    QComboBox* notifySelector() const { return m_notifySelector; }
    const QList<DragDropTextEdit*>& commentViews() const { return m_commentViews; }
    TipLabel* loadTip() const { return m_loadTip; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* stateLabel() const { return m_stateLabel; }
    QLabel* creatorLabel() const { return m_creatorLabel; }
    QLabel* executorLabel() const { return m_executorLabel; }
    QLabel* projectLabel() const { return m_projectLabel; }
    QLabel* priorityLabel() const { return m_priorityLabel; }
    QLabel* deadlineLabel() const { return m_deadlineLabel; }
    bool isLoading() const { return m_loading; }
    // A pushed change waits to be read.
    bool isPushReloadPending() const { return m_pushReloads.isPending(); }

    // Seconds since the epoch; tests put a clock of their own here.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // The step dialog of a reassignment; tests put their own runner here.
    void setStepDialogRunner(std::function<void(IssuePropWidget*, int code, const QString& title)> runner)
    {
        m_stepDialogRunner = std::move(runner);
    }
    // Menus of the comment views; tests choose an entry by its text.
    void setMenuChooser(std::function<QAction*(QMenu*, const QPoint&)> chooser) { m_menuChooser = std::move(chooser); }
    // Questions (deleting a comment); tests answer them.
    void setQuestionAsker(std::function<bool(const QString& text)> asker) { m_asker = std::move(asker); }

signals:
    void signal_addTask();
    void signal_update(int);
    void signal_update();

public slots:
    void slot_createNewIssue();
    void updateButtons(bool force);
    void updateButtons();
    void appendTask();
    void taskToUserWidgetChanged(int index);
    void slot_commentContextMenu(const QPoint& pos);
    void slot_emptyComment();
    void toTaskStateSlot();
    void cmdSlot();
    void slot_editWidgetKeyPress(QKeyEvent* event);
    void linkActivated(const QString& link);
    void anchorClicked(const QUrl& url);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void requestIssue();
    // The same on a pushed change: the card stays as it is, without a wait
    // cursor or a loading tip, until the reply redraws it.
    void reloadForPush();
    // The session's reply time-out by default; 0: at once. None when the
    // session sets no time-out.
    void startRequestTimer(int timeout = -1);
    void stopRequestTimer();
    void restoreCursor();
    // A reply 14 while the window waits for its issue.
    void readGetReply(RxCommMsg& reply);
    void readIssueReply(MoxIStream& body);
    void readStepReply(MoxIStream& body);
    void readCommentReply(MoxIStream& body);
    void readDeleteCommentReply(MoxIStream& body);
    // State, creator and executor from their tables, or the wait for them.
    void showNames();
    void showDescription();
    void cancelEdit();
    void hideLoadTip();

    // While a menu or dialog of the window runs its own event loop, a reply
    // may rebuild the comments or the buttons: the widgets on the call stack
    // (the clicked button, the view under the menu) are then only hidden and
    // deleted once that loop is over.
    class NestedLoop
    {
    public:
        explicit NestedLoop(IssuePropWidget* window);
        ~NestedLoop();

    private:
        QPointer<IssuePropWidget> m_window;
    };
    void retire(QWidget* widget, bool now);
    // The width the button rows are laid out for.
    int buttonPanelSpan() const;

    int m_buttonPanelWidth = 0;
    AwaitedReply m_awaited{25, IssueTableCvdh::ResGet, &AwaitedReply::codeThenRecord};
    QPointer<TipLabel> m_loadTip;
    TableWatch* m_nameTables = nullptr;
    QComboBox* m_notifySelector = nullptr;
    // The notification chosen, kept across rebuilds of the panel.
    int m_notifyChoice = 0;
    double m_lastEnterTime = 0;
    bool m_escapeCancelsEdit;
    int m_issueId = 0;
    IssueTableRow m_issue;
    QList<IssueStepTableRow> m_steps;
    bool m_stepsComplete = false;
    // The names the comments' headers show: rendered again when one reads
    // otherwise.
    ShownNames m_commentNames;
    QLabel* m_stateLabel;
    QLabel* m_creatorLabel;
    QLabel* m_executorLabel;
    QLabel* m_projectLabel;
    QLabel* m_titleLabel;
    QLabel* m_priorityLabel;
    QLabel* m_deadlineLabel;
    DragDropTextEdit* m_commentEditor;
    QFrame* m_buttonPanel;
    QScrollArea* m_commentArea;
    QWidget* m_commentList;
    QList<DragDropTextEdit*> m_commentViews;
    QMap<int, QString> m_ownComments;
    int m_editedCommentId = 0;
    int m_dialogWidth = 0;
    int m_projectId = 0;
    int m_newIssueProjectId = 0;
    int m_executorId = 0;
    bool m_skipNextLoad = false;
    QTimer m_buttonTimer;
    QMap<int, QAction*> m_commandActions;
    int m_requestTimer = 0;
    MoxModelPtr m_rxBuf;

    // What the window waits for; a reply is taken only while its request
    // is outstanding.
    bool m_loading = false;
    RequestCoalescer m_pushReloads{[this] { return m_loading; }, [this] { reloadForPush(); }, nullptr,
                                   RequestCoalescer::ReloadGap};
    CommMsgHeader::MsgId m_stepReply = 0;
    bool m_deletingComment = false;
    bool m_cursorPushed = false;
    // A sent step: what to give back when the server refuses it.
    QString m_sentText;
    int m_sentCommentId = 0;
    QList<TrasportFileInfo> m_pendingUploads;

    int m_nestedLoops = 0;
    QList<QPointer<QWidget>> m_retired;

    std::function<double()> m_clock;
    std::function<void(IssuePropWidget*, int, const QString&)> m_stepDialogRunner;
    std::function<QAction*(QMenu*, const QPoint&)> m_menuChooser;
    std::function<bool(const QString&)> m_asker;
};

#endif // ISSUEPROPWIDGET_H
