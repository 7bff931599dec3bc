// The issue window, the step dialog and the new and edit dialogs against
// the stand-in over loopback, through the real session: loading, pushes,
// time-outs, comments added, edited, deleted and refused, deletion of the
// issue, reassignment, and the rows the dialogs send.

#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "EditIssueWidget.h"
#include "HostileHtmlProbe.h"
#include "IssuePropWidget.h"
#include "IssueStepWidget.h"
#include "LoopbackSession.h"
#include "MoxStream.h"
#include "NewIssueWidget.h"
#include "ReceiveTestUtil.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "TipLabel.h"
#include "../IssueTableWidget/IssueWire.h"

#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include <memory>

namespace {

// The account that login() must end up as. Tests take issues it created as "own" issues, and
// executorListsLeaveOutSystemAccounts also uses it as the boundary: 9 is still a system account,
// 10 is the first person.
const int DemoUserId = 10; // ids below 10 are the system's own accounts

// Decodes the issue row a dialog sent, so a test can compare single fields. The caller must know
// the request's layout: 7 and 22 put a 64-bit field before the row, 1 and 5 begin with the row
// itself. A wrong withFlags shifts all fields by eight bytes and gives nonsense instead of an
// error.
StandinIssueStore::ClientRow clientRow(const QByteArray& body, bool withFlags)
{
    // The stream reads out of this buffer, so the buffer is declared first and outlives it.
    MoxFixedBuf buf;
    buf.append(body.constData(), body.size());
    MoxIStream in(&buf, 0);
    if (withFlags) {
        // Read only to move the stream on to the row; the value is dropped.
        qint64 flags = 0;
        in.readInt64(flags);
    }
    StandinIssueStore::ClientRow row;
    row.readFrom(in);
    return row;
}

// Presses a button of every modal message box that shows up while it lives.
class BoxAnswerer : public QObject
{
public:
    // Polls instead of waiting for a signal, because a modal box blocks its caller in a nested
    // event loop and only a timer still runs there. The answer must be one of the box's own
    // buttons: button() returns null for any other.
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text is taken before the click, which closes the box and may end its life.
                texts << box->text();
                box->button(m_answer)->click();
            }
        });
        m_timer.start();
    }
    // Texts in the order the boxes were answered. A test compares the whole list, so an unexpected
    // extra box fails it too.
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    // Stops with the object, so the scope of a BoxAnswerer decides which boxes it answers.
    QTimer m_timer;
};

} // namespace

// Each test runs a real client session against a server in the same process. init() starts the
// server and logs in, the test drives a window or dialog, and then two sides are checked: what the
// widget shows, and what the server received or stored. Replies are bent in two ways, by a script
// on the issue device (silence or a refusal code) or by a message put straight into the client's
// receive buffer. Since client and server share one thread of events, network results are awaited
// with QTRY macros, local effects compared at once.
class TestIssueWindowsLoopback : public QObject
{
    Q_OBJECT

private:
    // One session object for the whole run, but its server, models and handler are set up in
    // init() and stopped in cleanup().
    LoopbackSession m_session;

    CommClientModel* comm() { return m_session.comm(); }
    // Device 25 handles the issue requests. The cast is unchecked, so whatever is registered under
    // 25 has to be a scripted device, and the server must be running before this is called.
    StandinScriptedDevice* issueDevice() { return static_cast<StandinScriptedDevice*>(m_session.server->device(25)); }
    // The server's live data, not a copy: a test can change a stored issue through it and the next
    // load delivers the change.
    StandinIssueStore& store() { return issueDevice()->store(); }

    // Runs as the last step of init(). A failed check returns from login() only, yet it marks
    // init() as failed, and QtTest then skips the test function.
    void login()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // Reaching the login state does not by itself prove that the tables have arrived, so the
        // users and the task states are awaited separately before a window is opened.
        StaticTableModel* tables = m_session.root->dataModel->staticTableModel.typed();
        QTRY_VERIFY_WITH_TIMEOUT(tables->userTableModel->table()->size() > 0
                                     && tables->taskStateTableModel->table()->size() > 0,
                                 10000);
        QCOMPARE(currentUserId(), DemoUserId);
    }

    // An open issue the demo user created for somebody else.
    StandinIssueStore::Issue* ownIssue()
    {
        // Returns the first match, as a pointer into the server's store that is valid while the
        // issue exists there. It is null when nothing fits, so callers verify it before use.
        for (int id : store().issueIds()) {
            StandinIssueStore::Issue* issue = store().issue(id);
            // Several tests rest on creator and executor being different people: stepDialog
            // expects the notify choice 1 for that reason, and the edit tests find the executor at
            // index 1 of a two-person list. Both state bounds are inclusive.
            if (issue->creatorId == DemoUserId && issue->executorId != DemoUserId && issue->state >= 101
                && issue->state <= 401)
                return issue;
        }
        return nullptr;
    }

    // Picks the issue requests with one message number, starting at an index into the server's
    // log. Tests take received().size() as a mark before an action and pass it here, so earlier
    // traffic such as the login or a first load does not count. A mark of 0 means everything since
    // the server started.
    QList<StandinServer::Received> requests(int from, int msgId) const
    {
        QList<StandinServer::Received> found;
        const QVector<StandinServer::Received>& all = m_session.server->received();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).devId == 25 && all.at(i).msgId == msgId)
                found << all.at(i);
        }
        return found;
    }

    // Waits up to ten seconds and returns false on failure, leaving the report to the caller's
    // QVERIFY. After a reload of the same issue the title matches already, so a test that needs
    // proof of a reload waits for the second request first.
    bool loaded(IssuePropWidget& w, int id)
    {
        return QTest::qWaitFor(
            [&w, id] {
                // The line break after the number makes the match exact: without it, issue 12
                // would be found in a window that shows "№ 120".
                return !w.isLoading() && w.titleLabel()->text().startsWith(QStringLiteral("№ %1\n").arg(id));
            },
            10000);
    }

    // Returns as soon as the load has been started; callers go on with loaded() before they look
    // at the content. The caller owns the window, which is gone when the test function ends and so
    // before cleanup() stops the session.
    std::unique_ptr<IssuePropWidget> openIssue(StandinIssueStore::Issue* issue)
    {
        std::unique_ptr<IssuePropWidget> w(new IssuePropWidget(nullptr, 0, 0));
        w->resize(900, 700);
        w->show();
        w->setIssue(issue->id, issue->projectId, issue->projectId, QStringLiteral("Проект"));
        return w;
    }

    // Searches the "raw" property, the comment's text as stored, not what the view displays. Typed
    // markup is therefore found in its escaped form, as "&lt;b&gt;x". Null means no such comment,
    // which the tests also use to await a deletion. After a reload the view is looked up again
    // rather than kept.
    DragDropTextEdit* viewWith(IssuePropWidget& w, const QString& text)
    {
        for (DragDropTextEdit* view : w.commentViews()) {
            if (view->property("raw").toString().contains(text))
                return view;
        }
        return nullptr;
    }

    // An organisation that lets the user create, holding a read-only
    // project with an owned sub-project and a project with create; a team
    // that lets the user create, holding a locked project and one with
    // create.
    static NodeInfoList projectTree()
    {
        // By the list that newIssueOffersProjectsWithCreate expects, permission bit 8 or 32 makes
        // a project eligible, while 1 or 2 alone does not.
        auto node = [](const char* type, int id, const char* title, quint64 permission) {
            TreeItem::ItemInfo info;
            info.type = QLatin1String(type);
            info.id = id;
            info.title = QString::fromUtf8(title);
            info.permission = permission;
            return NodeInfo(info, nullptr);
        };
        NodeInfo org = node("org", 1, "Сервисная компания", 8);
        NodeInfo read = node("project", 1, "Внедрение", 2);
        // An owned project below a parent that is not offered: it must still appear in the project
        // field.
        read.children.append(node("project", 101, "Мониторинг", 32));
        org.children.append(read);
        org.children.append(node("project", 2, "Модернизация", 8 | 16));
        // The team has the create bit, like the organisation above, so only its type can keep it
        // out of the offered list.
        NodeInfo team = node("team", 2, "Диспетчеры", 2 | 4 | 8);
        team.children.append(node("project", 4, "Обучение", 1));
        team.children.append(node("project", 5, "Архив", 8));
        NodeInfoList tree;
        tree.append(org);
        tree.append(team);
        // The nodes are made with a null parent and copied into their lists by append, so the
        // parent links can be set only once the tree is complete.
        NodeInfo::rebuildParents(tree);
        return tree;
    }

    // "type id" of every entry of the project field, in the order shown.
    static QStringList offeredProjects(const NewIssueWidget& dialog)
    {
        QStringList offered;
        const QAbstractItemModel* model = dialog.projectModel();
        // A std::function because the lambda calls itself by name. It goes depth first and lists
        // an entry before its children, so the expected lists in the tests must follow that order.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                offered << QStringLiteral("%1 %2")
                               .arg(index.data(TeamTableModel::TypeRole).toString())
                               .arg(index.data(TeamTableModel::IdRole).toInt());
                // Children hang below the index of column 0, which is the one passed down.
                walk(index);
            }
        };
        walk(QModelIndex());
        return offered;
    }

    // Builds the chooser that stands for the user's click in a context menu, so no popup has to be
    // operated. The text must match the action exactly. It is captured by value, because the
    // window keeps using the chooser after this function has returned.
    static std::function<QAction*(QMenu*, const QPoint&)> choose(const QString& text)
    {
        return [text](QMenu* menu, const QPoint&) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text)
                    return action;
            }
            // The cast gives both returns the type QAction*; a bare nullptr would break the
            // deduction of the lambda's return type.
            return static_cast<QAction*>(nullptr);
        };
    }

private slots:
    // Done once for the whole run; what must be fresh for a test belongs in init().
    void initTestCase()
    {
        m_session.initApp();
    }

    // QtTest calls this before each test function and again for each data row, so changes to
    // stored issues do not carry over. The order matters: the server must listen before the login
    // connects, and the models and handler must exist to take its replies.
    void init()
    {
        QString error;
        QVERIFY2(m_session.startServer(&error), qPrintable(error));
        setStandinIssueCount(m_session.server.data(), 120);
        m_session.createModels();
        m_session.createHandler();
        login();
    }

    // Runs after failed tests as well. The windows are locals of the test functions, so they are
    // destroyed before the session under them stops.
    void cleanup()
    {
        m_session.stop();
    }

    void loadPushAndNoAnswer()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        // Taken before the window opens, so the count of request 13 includes its very first load:
        // 1 after opening, 2 after the push.
        const int mark = m_session.server->received().size();
        auto w = openIssue(issue);
        QVERIFY(loaded(*w, issue->id));
        QCOMPARE(requests(mark, 13).size(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Задача - %1").arg(issue->id));
        QVERIFY(w->creatorLabel()->text().contains(QStringLiteral("userId=%1'").arg(DemoUserId)));
        // The issue's description takes the first view and has the id -1; each step adds one view
        // after it.
        QCOMPARE(w->commentViews().size(), 1 + issue->steps.size());
        QCOMPARE(w->commentViews().first()->property("id").toInt(), -1);
        // A null override cursor means that the busy cursor has been taken back. The check is
        // repeated after the time-out, the path on which that is easily forgotten.
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // A pushed change reloads the issue.
        QCOMPARE(issueDevice()->push(15), 1);
        // Awaiting the second request comes first, because loaded() alone would already be
        // satisfied by the title of the first load.
        QTRY_COMPARE(requests(mark, 13).size(), 2);
        QVERIFY(loaded(*w, issue->id));

        // No answer: "Не отвечает", the old content stays.
        comm()->rxTimeout->setValue(300, nullptr);
        // The script swallows request 13: the server logs it and sends no answer. It is set, like
        // the short time-out, before the push, since the push makes the window send the request.
        StandinReplyScript silent;
        silent.silent = true;
        issueDevice()->setScript(13, silent);
        issueDevice()->push(15);
        QTRY_COMPARE(w->loadTip()->text(), TipLabel::stateText(TipLabel::NoAnswer));
        QVERIFY(w->titleLabel()->text().startsWith(QStringLiteral("№ %1").arg(issue->id)));
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // A window that shows no issue asks for nothing on a push.
        issueDevice()->clearScripts();
        // The first window is still open and answers the push with one request. If the empty
        // window asked as well, the count would reach before + 2.
        IssuePropWidget empty(nullptr, 0, 0);
        const int before = requests(0, 13).size();
        issueDevice()->push(15);
        QTRY_COMPARE(requests(0, 13).size(), before + 1);
        // The awaited count is reached by the first window's request alone; this pause gives a
        // wrong second one time to arrive.
        QTest::qWait(100);
        QCOMPARE(requests(0, 13).size(), before + 1);
    }

    // A card that said "Не отвечает" waits no more: the request nobody
    // answered holds no later card's answer, which that card shows.
    void noAnswerEndsTheWait()
    {
        QList<StandinIssueStore::Issue*> issues;
        for (int id : store().issueIds()) {
            // Any two different issues will do here, whoever created them.
            if (issues.size() < 2)
                issues.append(store().issue(id));
        }
        QCOMPARE(issues.size(), 2);
        // This card stays alive until the end, so its unanswered request would still be around to
        // disturb the second card.
        auto first = openIssue(issues.at(0));
        QVERIFY(loaded(*first, issues.at(0)->id));

        // Kept in a variable because the pause further down is measured against it.
        const int timeout = kelctest::testTimeout(300);
        comm()->rxTimeout->setValue(timeout, nullptr);
        StandinReplyScript silent;
        silent.silent = true;
        issueDevice()->setScript(13, silent);
        issueDevice()->push(15);
        QTRY_COMPARE(first->loadTip()->text(), TipLabel::stateText(TipLabel::NoAnswer));

        issueDevice()->clearScripts();
        auto second = openIssue(issues.at(1));
        QVERIFY(loaded(*second, issues.at(1)->id));
        // Twice the time-out: a wait left over from either card would have run out by now and put
        // the no-answer text on the second one.
        QTest::qWait(2 * timeout);
        QVERIFY(!second->isLoading());
        QVERIFY(second->loadTip()->text() != TipLabel::stateText(TipLabel::NoAnswer));
        comm()->rxTimeout->setValue(5000, nullptr);
    }

    void commentsAddEditDeleteAndRefusal()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        auto w = openIssue(issue);
        QVERIFY(loaded(*w, issue->id));
        // The base for the count after adding; the refused comment must not change it.
        const int views = w->commentViews().size();

        // A refused comment stays in the editor.
        StandinReplyScript refuse;
        // The server answers request 7 with this code instead of carrying it out, and the window
        // shows it as "Ошибка 1".
        refuse.overrideCode = true;
        refuse.code = 1;
        issueDevice()->setScript(7, refuse);
        w->commentEditor()->setPlainText(QStringLiteral("Отказанный 'текст'"));
        // 2 is the code of a plain comment and travels as the state of the row. Other values, such
        // as 300 below, change the state of the issue.
        w->sendStep(2);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Ошибка 1"));
        QCOMPARE(w->commentEditor()->toPlainText(), QStringLiteral("Отказанный 'текст'"));
        issueDevice()->clearScripts();

        // Added.
        const int mark = m_session.server->received().size();
        // Sends the same text again without typing it, which works only because the refusal left
        // it in the editor. The mark was taken after the refused request, so exactly one request 7
        // is expected.
        w->sendStep(2);
        QTRY_VERIFY(requests(mark, 7).size() == 1);
        const StandinIssueStore::ClientRow sent = clientRow(requests(mark, 7).first().body, true);
        QCOMPARE(sent.state, 2);
        // 0 marks a new comment. An edit goes out as request 22 and carries the id of the comment
        // it replaces.
        QCOMPARE(sent.commentId, 0);
        // Apostrophes leave the client as double quotes.
        QCOMPARE(sent.description, QStringLiteral("Отказанный \"текст\""));
        // The choice -1 stored in an unsigned byte.
        QCOMPARE(sent.notify, quint8(0xFF));
        // Both conditions are needed: the new view shows that the comment came back from the
        // server, and the end of loading that the views are settled before one is picked.
        QTRY_VERIFY(w->commentViews().size() == views + 1 && !w->isLoading());
        QVERIFY(w->commentEditor()->toPlainText().isEmpty());
        DragDropTextEdit* own = viewWith(*w, QStringLiteral("Отказанный"));
        QVERIFY(own);
        const int commentId = own->property("id").toInt();
        QVERIFY(commentId > 0);

        // Edited (22 -> 23).
        w->setMenuChooser(choose(QStringLiteral("Редактировать")));
        // The signal runs the menu handler directly, so the chooser has to be set before it and
        // the edited id can be compared right after it.
        emit own->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(w->editedCommentId(), commentId);
        w->commentEditor()->setPlainText(QStringLiteral("Исправлено"));
        w->sendStep(2);
        QTRY_VERIFY(requests(mark, 22).size() == 1);
        QCOMPARE(clientRow(requests(mark, 22).first().body, true).commentId, commentId);
        QTRY_VERIFY(viewWith(*w, QStringLiteral("Исправлено")));
        // Back to 0 once the edit is stored; otherwise the next text sent would replace this
        // comment again.
        QCOMPARE(w->editedCommentId(), 0);

        // Deleted (24 -> 25).
        QTRY_VERIFY(!w->isLoading());
        own = viewWith(*w, QStringLiteral("Исправлено"));
        QVERIFY(own);
        QString asked;
        // Replaces the question box: records the text and answers yes, so no modal window blocks
        // the test.
        w->setQuestionAsker([&asked](const QString& text) {
            asked = text;
            return true;
        });
        w->setMenuChooser(choose(QStringLiteral("Удалить")));
        emit own->customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(asked, QStringLiteral("Комментарий будет удалён.\n                Вы уверены?"));
        QTRY_VERIFY(requests(mark, 24).size() == 1);
        QTRY_VERIFY(!viewWith(*w, QStringLiteral("Исправлено")));
    }

    // Stored HTML that names local files: the issue window and the edit
    // dialog show at once and open none of them.
    void hostileStoredHtmlReadsNothing()
    {
        HostileHtmlProbe probe;
        QVERIFY(probe.isValid());
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        QString all;
        // The added steps get ids from 900001 upwards, which lets the loop below tell them from
        // the steps the issue already had.
        qint32 stepId = 900000;
        for (const HostileHtmlProbe::Case& c : probe.cases()) {
            all += c.html;
            StandinIssueStore::Step step;
            step.id = ++stepId;
            step.time = QDateTime::currentMSecsSinceEpoch();
            step.code = 2;
            step.authorId = DemoUserId;
            step.text = c.name + QLatin1Char(' ') + c.html;
            issue->steps.append(step);
        }
        // The same markup goes in twice, once case by case in steps and once joined in the
        // description, because the description is also what the edit dialog loads.
        issue->description = all;
        // Drops what was recorded while the cases were built, so later entries can only come from
        // the windows.
        probe.takeOpened();

        // A file, device or FIFO read would hang or exhaust the test; the probe
        // records any that was opened.
        auto w = openIssue(issue);
        QVERIFY(loaded(*w, issue->id));
        // Grabbing forces layout and painting. Rich text may fetch its images only then, so merely
        // loading the issue would not prove enough.
        w->grab();
        QCOMPARE(w->commentViews().size(), 1 + issue->steps.size());
        for (DragDropTextEdit* view : w->commentViews()) {
            view->grab();
            // Only the description (-1) and the added steps carry the probe's markup; the issue's
            // own steps are skipped. The visible word proves that the text was shown and not
            // simply discarded.
            const int id = view->property("id").toInt();
            if (id != -1 && id <= 900000)
                continue;
            QVERIFY2(view->toPlainText().contains(QStringLiteral("видно")), qPrintable(view->toPlainText()));
        }
        QStringList opened = probe.takeOpened();
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(',')));

        // Typed markup is sent escaped and shows back as typed.
        QTest::keyClicks(w->commentEditor(), QStringLiteral("<b>x</b> <link href=\"/dev/zero\">"));
        const int mark = m_session.server->received().size();
        w->sendStep(2);
        QTRY_VERIFY(requests(mark, 7).size() == 1);
        // Angle brackets are escaped while the double quotes stay as they are.
        QCOMPARE(clientRow(requests(mark, 7).first().body, true).description,
                 QStringLiteral("&lt;b&gt;x&lt;/b&gt; &lt;link href=\"/dev/zero\"&gt;"));
        QTRY_VERIFY(viewWith(*w, QStringLiteral("&lt;b&gt;x")) && !w->isLoading());
        QVERIFY(viewWith(*w, QStringLiteral("&lt;b&gt;x"))
                    ->toPlainText()
                    .endsWith(QStringLiteral("<b>x</b> <link href=\"/dev/zero\">")));

        const ExecutorChoices executors = {{QStringLiteral("Я"), DemoUserId},
                                           {QStringLiteral("Исполнитель"), issue->executorId}};
        EditIssueWidget dialog(nullptr, issue->id, QStringLiteral("Проект"), executors);
        dialog.show();
        QTRY_VERIFY(dialog.isLoaded());
        dialog.grab();
        QVERIFY(dialog.descriptionEdit()->toPlainText().contains(QStringLiteral("видно")));
        opened = probe.takeOpened();
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(',')));

        // The loaded markup is removed first, so the sent description consists of the typed text
        // alone.
        dialog.descriptionEdit()->clear();
        QTest::keyClicks(dialog.descriptionEdit(), QStringLiteral("a <b>x</b>"));
        const int editMark = m_session.server->received().size();
        dialog.okButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(clientRow(requests(editMark, 5).first().body, false).description,
                 QStringLiteral("a &lt;b&gt;x&lt;/b&gt;"));
    }

    void emptyTextsAndDoubleReturn()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        auto w = openIssue(issue);
        QVERIFY(loaded(*w, issue->id));
        const int mark = m_session.server->received().size();

        // Line breaks alone count as an empty comment. The refusal is local, so the tip can be
        // compared without waiting.
        w->commentEditor()->setCommentHtml(QStringLiteral("<br /><br />"));
        w->sendStep(2);
        QCOMPARE(QToolTip::text(), QStringLiteral("Комментарий пустой"));
        QCOMPARE(requests(mark, 7).size(), 0);

        double now = 1000;
        // The window takes its time from here, in seconds, which makes the double press exact.
        // Return comes at 1000, 1000.31 and 1000.60: the first gap of 0.31 is too long to send,
        // the second of 0.29 sends. The second press therefore also starts a new pair.
        w->setClock([&now] { return now; });
        w->commentEditor()->setFocus();
        w->commentEditor()->setPlainText(QStringLiteral("быстро"));
        // With the cursor at the end, breaks made by single presses fall behind the text, and the
        // sent comment still has to be the bare word.
        w->commentEditor()->moveCursor(QTextCursor::End);
        QTest::keyClick(w->commentEditor(), Qt::Key_Return);
        now += 0.31;
        QTest::keyClick(w->commentEditor(), Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(requests(mark, 7).size(), 0);
        now += 0.29;
        QTest::keyClick(w->commentEditor(), Qt::Key_Return);
        QTRY_COMPARE(requests(mark, 7).size(), 1);
        QCOMPARE(clientRow(requests(mark, 7).first().body, true).description, QStringLiteral("быстро"));
        QTRY_VERIFY(!w->isLoading() && w->commentEditor()->toPlainText().isEmpty());

        // A change of state goes without text.
        w->commentEditor()->setCommentHtml(QStringLiteral("<br /><br />"));
        // The same blank content that was refused as a comment is accepted with state 300, and the
        // row goes out with an empty description.
        w->sendStep(300);
        QTRY_COMPARE(requests(mark, 7).size(), 2);
        const StandinIssueStore::ClientRow accept = clientRow(requests(mark, 7).last().body, true);
        QCOMPARE(accept.state, 300);
        QCOMPARE(accept.description, QString());
    }

    void deleteTheIssue()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        // Copied because the issue pointer is no longer valid once the server has deleted the
        // issue.
        const int id = issue->id;
        IssueTableRow row;
        row.id = id;
        row.subject = QStringLiteral("<b>тема</b>");
        {
            // The inner block ends this answerer before the next one starts; two at once would
            // compete for the same box.
            BoxAnswerer no(QMessageBox::Cancel);
            QVERIFY(!IssuePropWidget::deleteIssue(nullptr, row));
            QCOMPARE(no.texts, QStringList({QStringLiteral("Вы хотите удалить\n\"<b>тема</b>\"")}));
        }
        QVERIFY(store().issue(id));
        BoxAnswerer yes(QMessageBox::Ok);
        // The store is checked directly afterwards without waiting, so the call must not return
        // true before the server has carried out the deletion.
        QVERIFY(IssuePropWidget::deleteIssue(nullptr, row));
        QVERIFY(!store().issue(id));
        // A row without an id is turned down. The answerer that presses OK is still alive, so the
        // false result cannot come from a cancelled question.
        row.id = 0;
        QVERIFY(!IssuePropWidget::deleteIssue(nullptr, row));
    }

    void stepDialog()
    {
        StandinIssueStore::Issue* stored = ownIssue();
        QVERIFY(stored);
        auto w = openIssue(stored);
        QVERIFY(loaded(*w, stored->id));
        // A copy of the row as the window loaded it, so the dialogs below keep the old executor
        // even after the reassignment has changed the store.
        const IssueTableRow issue = w->issue();

        {
            // Without candidates a reassignment has nobody to name. The form stays enabled, which
            // shows that no request is out.
            IssueStepWidget empty(nullptr, ExecutorChoices(), issue, 200, QStringLiteral("Переназначить"));
            empty.show();
            empty.confirmButton()->click();
            QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
            QVERIFY(empty.isEnabled());
            // The creator differs from the executor: SMS first.
            QCOMPARE(empty.notifySelector()->currentData().toInt(), 1);
        }

        const int mark = m_session.server->received().size();
        IssueStepWidget dialog(nullptr, ExecutorChoices({{QStringLiteral("Петров <Пётр>"), 12}}), issue, 200,
                               QStringLiteral("Переназначить"));
        dialog.show();
        // With a single candidate the dialog preselects it, so it can be confirmed at once.
        QVERIFY(dialog.candidateList()->currentItem()->isSelected());
        QVERIFY(dialog.stepEditor()->isHidden());
        // The text editor is hidden for a reassignment. Text placed in it anyway must not be sent:
        // the description is made from the candidate's name, with its angle brackets escaped.
        dialog.stepEditor()->setPlainText(QStringLiteral("не уйдёт"));
        dialog.confirmButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        const StandinIssueStore::ClientRow sent = clientRow(requests(mark, 7).first().body, true);
        QCOMPARE(sent.state, 200);
        QCOMPARE(sent.executorId, 12);
        QCOMPARE(sent.notify, quint8(1));
        QCOMPARE(sent.description, QStringLiteral("Назначена на Петров &lt;Пётр&gt;"));
        QCOMPARE(store().issue(issue.id)->executorId, 12);

        // A refused step gives the dialog back.
        StandinReplyScript refuse;
        refuse.overrideCode = true;
        refuse.code = 4;
        issueDevice()->setScript(7, refuse);
        // Step 700 works the other way round: it needs a text and no candidate.
        IssueStepWidget works(nullptr, ExecutorChoices(), issue, 700, QStringLiteral("Проведенные работы"));
        works.show();
        works.confirmButton()->click();
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        works.stepEditor()->setPlainText(QStringLiteral("заменён блок"));
        works.confirmButton()->click();
        // The click returns before the reply is in, and the form is locked in between so that the
        // step cannot be sent twice.
        QVERIFY(!works.isEnabled());
        QTRY_VERIFY(works.isEnabled());
        QCOMPARE(QToolTip::text(), QStringLiteral("Ошибка 4"));
        // Rejected is also the value a dialog has before it is finished, so this only says that it
        // was not accepted.
        QCOMPARE(works.result(), int(QDialog::Rejected));
    }

    void newIssue()
    {
        NodeInfoList tree;
        TreeItem::ItemInfo root;
        root.id = 1;
        root.type = QStringLiteral("project");
        root.title = QStringLiteral("Корень");
        root.permission = 2;
        NodeInfo top(root, nullptr);
        // The root may only be read, its child allows creating. The child copies the root's info,
        // so it is a project too and differs in id, title and permission.
        TreeItem::ItemInfo child = root;
        child.id = 2;
        child.title = QStringLiteral("Модернизация");
        child.permission = 8;
        top.children.append(NodeInfo(child, nullptr));
        tree.append(top);
        NodeInfo::rebuildParents(tree);
        const ExecutorChoices executors = {{QStringLiteral("Демидов"), DemoUserId}, {QStringLiteral("Петров"), 12}};

        // Project 2 and the demo user are preselected. With the user as executor, the notify
        // choice starts at its first entry.
        NewIssueWidget dialog(nullptr, tree, 2, executors, DemoUserId);
        dialog.show();
        QCOMPARE(dialog.chosenProjectId(), 2);
        QCOMPARE(dialog.executorCombo()->currentIndex(), 0);
        QCOMPARE(dialog.notifyCombo()->currentIndex(), 0);
        QCOMPARE(dialog.durationEdit()->text(), QStringLiteral("1:00"));
        QCOMPARE(dialog.deadlineEdit()->text(), QStringLiteral("Нет"));

        // A reply of another window before OK is not this dialog's.
        {
            MoxFixedBuf& buf = comm()->rxBuf->buffer();
            const QByteArray reply = IssueWire::message(25, 2, QByteArray(4, '\0'));
            // The buffer is filled by hand and its change announced, just as if the message had
            // arrived. The length is reset first because append adds behind existing content.
            // Reply 2 with a zero code is the success that would close a dialog waiting for it.
            buf.len = 0;
            buf.append(reply.constData(), reply.size());
            comm()->rxBuf->emitChanged(nullptr);
        }
        // An unfinished dialog reports Rejected as well, so the check that it is still visible is
        // what shows it ignored the reply.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());

        const int mark = m_session.server->received().size();
        // Validation: blank subject, then an incomplete duration.
        dialog.subjectEdit()->setText(QStringLiteral("   "));
        dialog.okButton()->click();
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QVERIFY(dialog.subjectEdit()->hasFocus());
        QString subject;
        for (int i = 0; i < 60; ++i)
            subject += QStringLiteral("a'b\\c");
        // Sixty times five characters make 300, plus two leading blanks. The field holds 255, so
        // 253 characters of the subject are left once the blanks are trimmed; that is where
        // left(253) below comes from.
        dialog.subjectEdit()->setText(QStringLiteral("  ") + subject);
        dialog.durationEdit()->setText(QStringLiteral("1:"));
        dialog.okButton()->click();
        QVERIFY(dialog.durationEdit()->hasFocus());
        QTest::qWait(50);
        QCOMPARE(requests(mark, 1).size(), 0);

        // One hour and five minutes, a single digit being accepted for the minutes: 3600 + 300
        // gives the 3900 seconds checked below.
        dialog.durationEdit()->setText(QStringLiteral("1:5"));
        // The notify choice follows the executor: 1 for somebody else, -1 again when the user is
        // chosen.
        dialog.executorCombo()->setCurrentIndex(1);
        QCOMPARE(dialog.notifyCombo()->currentData().toInt(), 1);
        dialog.executorCombo()->setCurrentIndex(0);
        QCOMPARE(dialog.notifyCombo()->currentData().toInt(), -1);
        dialog.descriptionEdit()->setPlainText(QStringLiteral("Описание 'кавычки'"));

        // A refusal gives the form back as it was.
        StandinReplyScript refuse;
        refuse.overrideCode = true;
        refuse.code = 3;
        issueDevice()->setScript(1, refuse);
        dialog.okButton()->click();
        // The form is locked while its request is out, and the reply unlocks it.
        QVERIFY(!dialog.isEnabled());
        QTRY_VERIFY(dialog.isEnabled());
        QCOMPARE(QToolTip::text(), QStringLiteral("Ошибка 3"));
        QCOMPARE(dialog.subjectEdit()->text().size(), 255);
        issueDevice()->clearScripts();

        const int count = store().size();
        dialog.okButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(store().size(), count + 1);
        const QList<StandinServer::Received> sent = requests(mark, 1);
        // The refused attempt and the accepted one. The last is decoded, which shows that the form
        // kept its values through the refusal.
        QCOMPARE(sent.size(), 2);
        const StandinIssueStore::ClientRow row = clientRow(sent.last().body, false);
        QCOMPARE(row.id, 0);
        QCOMPARE(row.projectId, 2);
        QCOMPARE(row.executorId, DemoUserId);
        QCOMPARE(row.estimate, 3900);
        QCOMPARE(row.deadline, qint64(0));
        QCOMPARE(row.priority, 30);
        QCOMPARE(row.access, quint8(0));
        QCOMPARE(row.notify, quint8(0xFF));
        QCOMPARE(row.state, 0);
        // The creation time comes from the client's clock, so it is compared with a tolerance of
        // one minute.
        QVERIFY(qAbs(row.created - QDateTime::currentMSecsSinceEpoch()) < 60000);
        // Trimmed, cut to 255, apostrophes made double quotes, backslashes kept.
        QString expected = subject.left(253);
        expected.replace(QLatin1Char('\''), QLatin1Char('"'));
        QCOMPARE(row.subject, expected);
        QCOMPARE(row.description, QStringLiteral("Описание \"кавычки\""));

        // Without the create right the project is not offered.
        NewIssueWidget other(nullptr, tree, 1, ExecutorChoices(), 0);
        QCOMPARE(other.chosenProjectId(), 0);
        other.subjectEdit()->setText(QStringLiteral("x"));
        other.okButton()->click();
        QVERIFY(other.executorCombo()->hasFocus() || !other.isVisible());
        // Today can be a deadline.
        dialog.deadlineEdit()->setDate(QDate::currentDate());
        QCOMPARE(dialog.chosenDeadline(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    }

    // Only projects on which the user may create are offered, the owner's
    // among them; an organisation or a team is no project, whatever the
    // user may do in it.
    void newIssueOffersProjectsWithCreate()
    {
        NewIssueWidget dialog(nullptr, projectTree(), 0, ExecutorChoices(), 0);
        // Project 101 is offered although its parent is not. The organisation, the team, the
        // read-only project 1 and the locked project 4 are missing.
        QCOMPARE(offeredProjects(dialog), QStringList({"project 101", "project 2", "project 5"}));
        QCOMPARE(dialog.chosenProjectId(), 0);
    }

    // Without a project the dialog sends nothing: the project field gets
    // the focus and the required-field tip, or, with no project to offer,
    // the dialog names the reason.
    void newIssueNeedsAProject_data()
    {
        QTest::addColumn<bool>("withTree");
        QTest::addColumn<int>("projectId");
        QTest::newRow("nothing to offer") << false << 0;
        QTest::newRow("none preselected") << true << 0;
        // Project 1 can be read only and project 4 is locked. Neither is taken over as the
        // preselection, so both rows start with project id 0, like the row without one.
        QTest::newRow("preselected without create") << true << 1;
        QTest::newRow("preselected and locked") << true << 4;
    }

    void newIssueNeedsAProject()
    {
        QFETCH(bool, withTree);
        QFETCH(int, projectId);
        const ExecutorChoices executors = {{QStringLiteral("Демидов"), DemoUserId}};
        const int mark = m_session.server->received().size();
        {
            NewIssueWidget dialog(nullptr, withTree ? projectTree() : NodeInfoList(), projectId, executors, 0);
            dialog.show();
            // hasFocus() is true only in the active window, so the checks below need the
            // activation first.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QCOMPARE(dialog.chosenProjectId(), 0);
            dialog.subjectEdit()->setText(QStringLiteral("Без проекта"));
            if (withTree) {
                dialog.okButton()->click();
                QVERIFY(dialog.projectCombo()->hasFocus());
                QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
            } else {
                // Nothing to create in: the dialog says so and takes no click.
                const QString noProject = QStringLiteral("Нет проекта, в котором вы можете создавать задачи");
                QVERIFY(!dialog.okButton()->isEnabled());
                QCOMPARE(dialog.okButton()->toolTip(), noProject);
                // Called directly because a disabled button takes no click; the method itself has
                // to refuse as well.
                dialog.appendIssue();
                QCOMPARE(QToolTip::text(), noProject);
            }
            QVERIFY(!dialog.isSending());
            QVERIFY(dialog.isEnabled());
        }
        // A request of the refused dialog would reach the server before the
        // next one, on the same connection.
        NewIssueWidget dialog(nullptr, projectTree(), 2, executors, 0);
        dialog.show();
        dialog.subjectEdit()->setText(QStringLiteral("В проекте"));
        dialog.okButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        const QList<StandinServer::Received> sent = requests(mark, 1);
        // The one request belongs to the second dialog. Had the first sent anything, two would be
        // here, so no timed wait is needed to prove its silence.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(clientRow(sent.first().body, false).projectId, 2);
    }

    // The system's own accounts (ids below 10) are no executors: the new
    // issue, the edit and the reassignment dialogs offer people only.
    void executorListsLeaveOutSystemAccounts_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<int>>("offered");
        // 9 and 10 stand on either side of the boundary. The remaining people must keep their
        // order, since the lists are compared as a whole.
        const QList<int> mixed = {1, 2, 9, DemoUserId, 12};
        QTest::newRow("new issue") << "new" << mixed << QList<int>({DemoUserId, 12});
        QTest::newRow("issue edit") << "edit" << mixed << QList<int>({DemoUserId, 12});
        QTest::newRow("reassignment") << "reassign" << mixed << QList<int>({DemoUserId, 12});
        QTest::newRow("reassignment to the one person") << "reassign" << QList<int>({1, 12}) << QList<int>({12});
        QTest::newRow("no person at all") << "new" << QList<int>({1, 9}) << QList<int>();
    }

    void executorListsLeaveOutSystemAccounts()
    {
        QFETCH(QString, dialog);
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, offered);
        ExecutorChoices choices;
        for (int id : ids)
            choices.append(ExecutorChoice(id < DemoUserId ? QStringLiteral("Системная запись %1").arg(id)
                                                          : QStringLiteral("Сотрудник %1").arg(id),
                                          id));
        QList<int> shown;
        if (dialog == QLatin1String("reassign")) {
            // State 200 is the reassignment, the kind of step that shows candidates.
            IssueStepWidget step(nullptr, choices, IssueTableRow(), 200, QStringLiteral("Переназначить"));
            for (int i = 0; i < step.candidateList()->count(); ++i)
                shown << step.candidateList()->item(i)->data(Qt::UserRole).toInt();
            // A single person left is chosen at once.
            QCOMPARE(step.candidateList()->currentRow(), offered.size() == 1 ? 0 : -1);
        } else {
            std::unique_ptr<IssueFormDialog> form;
            // The preselected id is the first of the row, a system account in both "new" rows. As
            // it is filtered out, the selection must fall to the first person, or to -1 when
            // nobody is left.
            if (dialog == QLatin1String("new"))
                form.reset(new NewIssueWidget(nullptr, NodeInfoList(), 0, choices, ids.first()));
            else
                form.reset(new EditIssueWidget(nullptr, 0, QStringLiteral("Проект"), choices));
            for (int i = 0; i < form->executorCombo()->count(); ++i)
                shown << form->executorCombo()->itemData(i).toInt();
            if (dialog == QLatin1String("new"))
                QCOMPARE(form->executorCombo()->currentIndex(), offered.isEmpty() ? -1 : 0);
        }
        QCOMPARE(shown, offered);
    }

    void editIssue()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        // Values set in the server's store before the load, so the dialog has to fetch them: 5400
        // seconds must show as 1:30.
        issue->estimate = 5400;
        issue->priority = 50;
        issue->access = 1;
        // A deadline in the past shows as "Нет" in the field. Saving without touching it must
        // still send the old date, not clear it.
        issue->deadline = QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)).toMSecsSinceEpoch();
        issue->subject = QStringLiteral("Тема \\ со знаком");
        const qint64 created = issue->created;
        const ExecutorChoices executors = {{QStringLiteral("Я"), DemoUserId},
                                           {QStringLiteral("Исполнитель"), issue->executorId}};

        // Reply 12 of another issue is not taken; the load times out.
        comm()->rxTimeout->setValue(400, nullptr);
        StandinReplyScript silent;
        silent.silent = true;
        issueDevice()->setScript(11, silent);
        {
            EditIssueWidget waiting(nullptr, issue->id, QStringLiteral("Проект"), executors);
            IssueWire::Issue foreign;
            // The only thing wrong with this reply is the issue id; its code is 0 and its row is
            // complete.
            foreign.id = issue->id + 1000;
            QByteArray body;
            IssueWire::putInt32(body, 0);
            body += IssueWire::issueRow(foreign);
            const QByteArray reply = IssueWire::message(25, 12, body);
            MoxFixedBuf& buf = comm()->rxBuf->buffer();
            buf.len = 0;
            buf.append(reply.constData(), reply.size());
            comm()->rxBuf->emitChanged(nullptr);
            // Compared directly after delivery, well before the 400 ms run out, so what is seen is
            // the effect of the foreign reply and not of the time-out.
            QVERIFY(!waiting.isLoaded());
            QVERIFY(!waiting.okButton()->isEnabled());
            QTRY_VERIFY(waiting.findChild<QLabel*>(QStringLiteral("MessageLabel")));
            QCOMPARE(waiting.findChild<QLabel*>(QStringLiteral("MessageLabel"))->text(),
                     QStringLiteral("Сервер не отвечает"));
        }
        issueDevice()->clearScripts();
        comm()->rxTimeout->setValue(5000, nullptr);

        EditIssueWidget dialog(nullptr, issue->id, QStringLiteral("Проект"), executors);
        dialog.show();
        QTRY_VERIFY(dialog.isLoaded());
        QVERIFY(dialog.isEnabled());
        QCOMPARE(dialog.durationEdit()->text(), QStringLiteral("1:30"));
        QCOMPARE(dialog.executorCombo()->currentIndex(), 1);
        QCOMPARE(dialog.deadlineEdit()->text(), QStringLiteral("Нет"));
        QCOMPARE(dialog.subjectEdit()->text(), QStringLiteral("Тема \\ со знаком"));

        const int mark = m_session.server->received().size();
        // Zero is a complete duration and is accepted as an estimate of 0, unlike the half-typed
        // "1:" in newIssue().
        dialog.durationEdit()->setText(QStringLiteral("0:0"));
        dialog.okButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        const StandinIssueStore::ClientRow row = clientRow(requests(mark, 5).first().body, false);
        QCOMPARE(row.id, issue->id);
        QCOMPARE(row.estimate, 0);
        // Kept as loaded.
        QCOMPARE(row.priority, 50);
        QCOMPARE(row.access, quint8(1));
        QCOMPARE(row.created, created);
        QCOMPARE(row.deadline, QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)).toMSecsSinceEpoch());
        QCOMPARE(row.subject, QStringLiteral("Тема \\ со знаком"));
    }

    // Every issue dialog that waits for the server: a refusal is said at
    // once, long before the reply time-out, the form takes no change it
    // cannot make, and Escape closes the dialog.
    void refusalSaidAtOnce_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("formEnabled");
        // A failed load leaves the form without the issue's values, so its fields and OK stay
        // locked. A refused change or creation hands the filled form back for another try.
        QTest::newRow("edit: the issue's load") << QStringLiteral("edit") << 11 << 5 << false;
        QTest::newRow("edit: the change") << QStringLiteral("edit") << 5 << 3 << true;
        QTest::newRow("new issue") << QStringLiteral("new") << 1 << 3 << true;
    }

    void refusalSaidAtOnce()
    {
        QFETCH(QString, dialog);
        QFETCH(int, command);
        QFETCH(int, code);
        QFETCH(bool, formEnabled);
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        const ExecutorChoices executors = {{QStringLiteral("Я"), DemoUserId},
                                           {QStringLiteral("Исполнитель"), issue->executorId}};
        // Far beyond any wait of the test: what is said comes from the reply.
        comm()->rxTimeout->setValue(600000, nullptr);
        StandinReplyScript refuse;
        refuse.overrideCode = true;
        refuse.code = code;
        issueDevice()->setScript(quint8(command), refuse);

        std::unique_ptr<IssueFormDialog> form;
        if (dialog == QLatin1String("new")) {
            TreeItem::ItemInfo project;
            project.id = issue->projectId;
            project.type = QStringLiteral("project");
            project.title = QStringLiteral("Проект");
            project.permission = 8;
            NodeInfoList tree;
            tree.append(NodeInfo(project, nullptr));
            NodeInfo::rebuildParents(tree);
            form.reset(new NewIssueWidget(nullptr, tree, issue->projectId, executors, DemoUserId));
            form->subjectEdit()->setText(QStringLiteral("Тема"));
        } else {
            form.reset(new EditIssueWidget(nullptr, issue->id, QStringLiteral("Проект"), executors));
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Reads the message from wherever the dialog put it: a visible label goes before a tool
        // tip. The empty string for neither lets the QTRY below keep polling.
        const auto said = [&form] {
            auto* label = form->findChild<QLabel*>(QStringLiteral("MessageLabel"));
            if (label && label->isVisible())
                return label->text();
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // Request 11 goes out on its own when the edit dialog opens; the other two need a click on
        // OK. The edit dialog must be loaded by then, because its OK button is disabled until that
        // point.
        if (command != 11) {
            if (auto* edit = qobject_cast<EditIssueWidget*>(form.get()))
                QTRY_VERIFY(edit->isLoaded());
            form->okButton()->click();
        }
        QTRY_COMPARE(said(), QStringLiteral("Ошибка %1").arg(code));
        QVERIFY(form->isEnabled());
        QCOMPARE(form->okButton()->isEnabled(), formEnabled);
        QCOMPARE(form->subjectEdit()->isEnabled(), formEnabled);
        // Sent to the dialog itself, since its fields may be disabled at this moment.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        issueDevice()->clearScripts();
    }

    // The edit and step dialogs take a reply only while their own request
    // is out: a second copy of the issue (another dialog's load) leaves the
    // user's edits alone, and a change result nobody here awaits closes
    // nothing. The edit dialog's load is awaited also without a reply
    // time-out.
    void dialogsTakeOnlyTheirOwnReplies()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        const ExecutorChoices executors = {{QStringLiteral("Я"), DemoUserId},
                                           {QStringLiteral("Исполнитель"), issue->executorId}};
        // Zero means no time limit. It is set before the dialog is built, because building it
        // starts the load.
        comm()->rxTimeout->setValue(0, nullptr);
        EditIssueWidget dialog(nullptr, issue->id, QStringLiteral("Проект"), executors);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isLoaded(), 10000);
        comm()->rxTimeout->setValue(5000, nullptr);
        dialog.subjectEdit()->setText(QStringLiteral("правка пользователя"));

        IssueWire::Issue again;
        // The id is that of the open issue, unlike in editIssue(), so only the fact that no load
        // is awaited can keep this row out of the form.
        again.id = issue->id;
        again.state = issue->state;
        again.subject = QStringLiteral("Чужая загрузка");
        QByteArray body;
        IssueWire::putInt32(body, 0);
        body += IssueWire::issueRow(again);
        wire::deliver(comm(), IssueWire::message(25, 12, body));
        QCOMPARE(dialog.subjectEdit()->text(), QStringLiteral("правка пользователя"));

        QByteArray ok;
        IssueWire::putInt32(ok, 0);
        // Reply 6 answers request 5. With code 0 it would accept and close the dialog if a change
        // of its own were out.
        wire::deliver(comm(), IssueWire::message(25, 6, ok));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void stepDialogTakesOnlyItsOwnReply()
    {
        StandinIssueStore::Issue* issue = ownIssue();
        QVERIFY(issue);
        QByteArray ok;
        IssueWire::putInt32(ok, 0);
        auto w = openIssue(issue);
        QVERIFY(loaded(*w, issue->id));
        IssueStepWidget step(nullptr, ExecutorChoices(), w->issue(), 700, QStringLiteral("Проведенные работы"));
        step.show();
        // A valid text is in place, so the dialog could be confirmed, but the button has not been
        // pressed and no request is out.
        step.stepEditor()->setPlainText(QStringLiteral("заменён блок"));
        // A successful reply 8, the answer to request 7, arrives from elsewhere. The dialog must
        // neither close nor lose its text.
        wire::deliver(comm(), IssueWire::message(25, 8, ok));
        QVERIFY(step.isVisible());
        QCOMPARE(step.result(), int(QDialog::Rejected));
        QCOMPARE(step.stepEditor()->toPlainText(), QStringLiteral("заменён блок"));
    }
};

// Creates the application object before the test object, so the session member is constructed when
// an application already exists.
QTEST_MAIN(TestIssueWindowsLoopback)

#include "tst_issuewindowsloopback.moc"
