// A hostile server answering the issue and request windows and the file
// window, through the receive buffer as the socket leaves a reply there:
// - the issue card: the issue with its steps (25/14), its change notice
//   (25/15), the answers to a step (25/8), to a comment's edit (25/23) and
//   to a comment's deletion (25/25), each asked the way the user asks;
// - the request card's log (11/12) and its change notice (11/13);
// - the issue editor: the issue to edit (25/12), the user's projects
//   (26/15) and the answer to the edit (25/6);
// - a project's members picker (26/11) and the answer to its change
//   (26/13), sent with one member ticked or unticked;
// - the file window's open, read and check answers (27/6, 27/12, 27/10).
// Each record of the input (uint8 operation, uint16 length, body) becomes
// one reply; unless the operation's high bit is set, the window's own ids
// are put into the reply so that it is taken. Nothing may crash, and no
// window may hold more than the replies carried. (The project editor's
// answers are JSON and have a target of their own, fuzz_projectreplies: a
// JSON reply needs full unwinding for the leak checks, which would slow
// every window here down fourfold.)

#include "EditIssueWidget.h"
#include "FileListWidget.h"
#include "FuzzReplies.h"
#include "FuzzTicks.h"
#include "IssueProjectUserWidget.h"
#include "IssuePropWidget.h"
#include "IssueTableCvdh.h"
#include "IssueProjectTableCvdh.h"
#include "MoxSettings.h"
#include "TaskTableCvdh.h"
#include "TaskWidget.h"

#include "CurrentUser.h"
#include "DragDropTextEdit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QWebSettings>

namespace {

enum Operation {
    Issue,            // 25/14 to the issue card
    IssueNotice,      // 25/15: the card asks again
    Step,             // a step sent from the card, then 25/8
    CommentEdit,      // an own comment edited and sent, then 25/23
    CommentDelete,    // a comment deleted from its menu, then 25/25
    TaskLog,          // 11/12 to the request card
    TaskNotice,       // 11/13: the card asks again
    EditLoad,         // 25/12 to the issue editor
    UserProjects,     // 26/15 to the issue editor
    EditSend,         // the editor's OK, then 25/6
    Members,          // 26/11 to the members picker
    MembersSend,      // the picker's OK, then 26/13
    Unused,           // was the project editor's answer (see fuzz_projectreplies)
    FileOpen,         // 27/6 to the file window
    FileRead,         // 27/12
    FileCheck,        // 27/10
    OperationCount
};

constexpr int IssueId = 7;
constexpr int ProjectId = 3;
constexpr int TaskId = 11;
constexpr int DemoUserId = 10;
// A step takes at least 36 bytes on the wire.
constexpr int MinStepBytes = 36;

using fuzz::check;

// The windows, made once and made again at the end of an input that spoke
// to them, so that every input finds them as made and no input ends with
// more allocations than it freed (see fuzz_cmdreplies.cpp).
struct Windows
{
    std::unique_ptr<IssuePropWidget> issue;
    std::unique_ptr<TaskWidget> task;
    std::unique_ptr<EditIssueWidget> editor;
    std::unique_ptr<IssueProjectUserWidget> members;
    std::unique_ptr<FileListWidget> files;
    // What the issue card's comment menu chooses next.
    QString menuChoice;
    enum Spoken { IssueCard = 1, TaskCard = 2, Editor = 4, MembersPicker = 8, FileWindow = 16 };
    int spoken = ~0;

    void renew()
    {
        if (spoken & IssueCard) {
            issue.reset();
            issue = std::make_unique<IssuePropWidget>(nullptr, IssueId, ProjectId, QStringLiteral("Проект"));
            issue->setMenuChooser([this](QMenu* menu, const QPoint&) -> QAction* {
                for (QAction* action : menu->actions()) {
                    if (action->text() == menuChoice)
                        return action;
                }
                return nullptr;
            });
            issue->setQuestionAsker([](const QString&) { return true; });
            issue->setStepDialogRunner([](IssuePropWidget*, int, const QString&) {});
        }
        if (spoken & TaskCard) {
            task.reset();
            task = std::make_unique<TaskWidget>(nullptr, TaskId);
        }
        if (spoken & Editor) {
            editor.reset();
            // Every user the stand-in's seeds may name as the executor.
            ExecutorChoices executors;
            for (int id = 1; id <= 40; ++id)
                executors.append({QStringLiteral("Исполнитель %1").arg(id), id});
            editor = std::make_unique<EditIssueWidget>(nullptr, IssueId, QStringLiteral("Проект"), executors);
        }
        if (spoken & MembersPicker) {
            members.reset();
            members = std::make_unique<IssueProjectUserWidget>(nullptr, ProjectId);
        }
        if (spoken & FileWindow) {
            files.reset();
            files = std::make_unique<FileListWidget>();
        }
        spoken = 0;
    }

    IssuePropWidget& issueCard()
    {
        spoken |= IssueCard;
        return *issue;
    }
    TaskWidget& taskCard()
    {
        spoken |= TaskCard;
        return *task;
    }
    EditIssueWidget& issueEditor()
    {
        spoken |= Editor;
        return *editor;
    }
    IssueProjectUserWidget& membersPicker()
    {
        spoken |= MembersPicker;
        return *members;
    }
    FileListWidget& fileWindow()
    {
        spoken |= FileWindow;
        return *files;
    }

    // A comment of the card chosen from its menu: the first one the menu
    // offers the choice for.
    void chooseFromCommentMenu(const QString& choice)
    {
        menuChoice = choice;
        for (DragDropTextEdit* view : issueCard().commentViews()) {
            if (view->property("id").toInt() > 0) {
                emit view->customContextMenuRequested(QPoint());
                return;
            }
        }
    }

    void checkBounds(qint64 size) const
    {
        check(qint64(issue->commentViews().size()) * MinStepBytes <= size + 2 * MinStepBytes);
        // Each reply a paragraph of at most what it carried.
        check(files->textView()->document()->characterCount() <= size + 201);
    }
};

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_issuewindows")
    {
        // Logged in as demo, whose comments the stand-in's seeds carry:
        // the card offers to edit and delete its user's own comments only.
        root->dataModel->userId->setValue(DemoUserId, nullptr);
        // The file window's save-file dialog: a file in the target's home.
        const QString listFile = QDir::homePath() + QStringLiteral("/license.txt");
        FileListWidget::setSaveFileNameProvider([listFile](QWidget*) { return listFile; });
        // Fonts, styles and settings are set up on first use and kept for
        // the process: once here, not inside the first run.
        windows.renew();
        fuzz::settle();
    }
    fuzz::Loopback session;
    // Held open, so that the windows do not read the file again each time.
    MoxUserSettings settings;
    Windows windows;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    Windows& windows = env.windows;
    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        const bool patch = !(operation & 0x80);
        switch ((operation & 0x7F) % OperationCount) {
        case Issue:
            windows.issueCard();
            if (patch)
                fuzz::patchHead(body, IssueId);
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResGet, body);
            break;
        case IssueNotice:
            windows.issueCard();
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::PushChanged, body);
            break;
        case Step: {
            IssuePropWidget& card = windows.issueCard();
            if (patch) {
                card.commentEditor()->setPlainText(QStringLiteral("Готово"));
                const QList<int>& codes = IssuePropWidget::ButtonOrder;
                card.sendStep(codes.at(int(quint8(body.isEmpty() ? 0 : body.at(0))) % codes.size()));
            }
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResStep, body);
            break;
        }
        case CommentEdit: {
            IssuePropWidget& card = windows.issueCard();
            if (patch) {
                windows.chooseFromCommentMenu(QStringLiteral("Редактировать"));
                card.commentEditor()->setPlainText(QStringLiteral("Исправлено"));
                card.sendStep(card.issue().state);
            }
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResEditComment, body);
            break;
        }
        case CommentDelete:
            windows.issueCard();
            if (patch)
                windows.chooseFromCommentMenu(QStringLiteral("Удалить"));
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResDeleteComment, body);
            break;
        case TaskLog:
            windows.taskCard();
            if (patch)
                fuzz::patchHead(body, TaskId);
            fuzz::announce(rxBuf, KelcDev::TaskTable, TaskTableCvdh::ResLog, body);
            break;
        case TaskNotice:
            windows.taskCard();
            fuzz::announce(rxBuf, KelcDev::TaskTable, TaskTableCvdh::PushChanged, body);
            break;
        case EditLoad:
            windows.issueEditor();
            if (patch)
                fuzz::patchHead(body, IssueId);
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResGetForEdit, body);
            break;
        case UserProjects:
            windows.issueEditor();
            if (patch)
                fuzz::patchHead(body, currentUserId());
            fuzz::announce(rxBuf, KelcDev::IssueProjectTable, IssueProjectTableCvdh::ResProjectUsers, body);
            break;
        case EditSend:
            if (patch)
                windows.issueEditor().editIssue();
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResEdit, body);
            break;
        case Members:
            windows.membersPicker();
            if (patch)
                fuzz::patchHead(body, ProjectId);
            fuzz::announce(rxBuf, KelcDev::IssueProjectTable, IssueProjectTableCvdh::ResMembers, body);
            // The picker is built from the event loop.
            fuzz::settle();
            break;
        case MembersSend:
            if (patch) {
                IssueProjectUserWidget& picker = windows.membersPicker();
                fuzz::tickOne(picker.checks());
                picker.request();
            }
            fuzz::announce(rxBuf, KelcDev::IssueProjectTable, IssueProjectTableCvdh::ResSetMembers, body);
            break;
        case Unused:
            break;
        case FileOpen:
            if (patch)
                fuzz::patchFileHead(body, windows.fileWindow().requester());
            windows.fileWindow();
            fuzz::announce(rxBuf, KelcDev::FileTransfer, 6, body);
            break;
        case FileRead:
        case FileCheck: {
            const bool read = (operation & 0x7F) % OperationCount == FileRead;
            if (patch)
                fuzz::patchFileHead(body, windows.fileWindow().handle());
            windows.fileWindow();
            fuzz::announce(rxBuf, KelcDev::FileTransfer, read ? 12 : 10, body);
            break;
        }
        }
        windows.checkBounds(qint64(size));
    }
    fuzz::endRun(env.root.get(), [&] { windows.renew(); });
    // The page comments are parsed in keeps the documents it parsed until
    // the web engine's collector runs, which it does by amount and by the
    // clock: emptied after every input, each input ends with what it
    // found, and libFuzzer spends no leak scan on what the engine merely
    // had not collected yet.
    QWebSettings::clearMemoryCaches();
    return 0;
}
