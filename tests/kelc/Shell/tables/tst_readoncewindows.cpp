// Windows that show rows of the replicated tables, opened right after a
// login while the server holds the tables back (as a slow link does): each
// says it waits, and fills from its tables once they come, for the
// administrator and for a user who reaches a part of the terminals. The
// stand-in holds the hash list of the tables (4/2) and the terminal table
// (7/8) from the first message of the connection until the window is open.
// Once filled, a window shows nothing of rows its tables lose (as at a
// login as another user) and fills again when they come back. A
// dictionary's editor opened for a record takes the record when it comes,
// keeps what the user typed and chose across refills, and says so when the
// tables came without the record rather than offering to add one.

#include "BranchorgEditWidget.h"
#include "CityEditWidget.h"
#include "ComboBox.h"
#include "ContractEditWidget.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "GroupEditWidget.h"
#include "IssueProjectEditWidget.h"
#include "InertTextBrowser.h"
#include "InertTextDocument.h"
#include "IssueVocabulary.h"
#include "IssuePropWidget.h"
#include "JobEditWidget.h"
#include "LiabilityEditWidget.h"
#include "LiabilityShortText.h"
#include "LoopbackSession.h"
#include "OrgEditWidget.h"
#include "OrgPropWidget.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTerminalReach.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskAssignWidget.h"
#include "TaskNewWidget.h"
#include "TaskStepWidgets.h"
#include "TaskWidget.h"
#include "TipLabel.h"
#include "TrmDescripWidget.h"
#include "TrmEditWidget.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "TrmStateWidget.h"
#include "UserEditWidget.h"
#include "UserSelfEditWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The order of the values counts. The data function takes every value from UserEditor on as a
// dictionary's editor and gives it a second row with a removed record, and the test sends a value
// without a case of its own to checkEditor(). A new editor belongs after UserEditor, another
// window before it.
enum class Window {
    ChangePassword,
    TerminalCard,
    TerminalLog,
    NewRequest,
    RequestCard,
    RequestLog,
    RequestStep,
    AssignRequest,
    IssueCard,
    IssueComments,
    OrgCard,
    TerminalEditor,
    NewTerminal,
    // The dictionaries' editors, each opened for a stored record.
    UserEditor,
    GroupEditor,
    OrgEditor,
    BranchEditor,
    CityEditor,
    ContractEditor,
    JobEditor,
    TermEditor,
    ProjectEditor
};

// An id no table holds: a record removed before its editor's tables came.
constexpr int RemovedId = 99999;

// A dictionary's editor as the test drives it: the field the user types
// into, the lists that hold the record's choices, and what they show once
// the record came, read from the client's own tables.
struct Editor {
    // Owns the dialog. The field and the lists below point into it, so they live no longer than it
    // does. It stays empty for a window openEditor() has no case for.
    std::unique_ptr<DictionaryEditDialog> dialog;
    QWidget* field = nullptr;
    QList<QComboBox*> combos;
    // Read when called, not when the editor opens, because the client's tables are empty at that
    // time. It takes the record's row as given, so it may be called only after the tables have
    // come with the record; the run with a removed record never calls it.
    std::function<QString()> storedText;
    // In the same order as combos, with -1 where there is no choice, so that each entry compares
    // directly with chosenId().
    std::function<QList<int>()> storedChoices;
};

QString fieldText(const QWidget* field)
{
    // The kind of the field is found at run time, so one comparison serves text and number fields.
    // A null pointer or another kind of widget falls through to an empty string.
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    // Gives the bare number, without a prefix or suffix the box may show, so that it compares with
    // a number taken from a table row.
    if (const auto* spin = qobject_cast<const QSpinBox*>(field))
        return QString::number(spin->value());
    return QString();
}

// Types into the field as the user does; false for a field the user
// cannot change.
bool typeInto(QWidget* field)
{
    if (!field->isEnabled())
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // A read-only line edit is still enabled, and setText() would change it all the same, so
        // this has to be asked separately.
        if (line->isReadOnly())
            return false;
        line->setText(QStringLiteral("Набрано пользователем"));
        return true;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        // Goes to the end of the range the box is not at: in a range of 0 to 7, a value of 0
        // becomes 7 and a value of 5 becomes 0. The value thus differs from the old one whenever
        // the range holds more than one number.
        spin->setValue(spin->value() == spin->minimum() ? spin->maximum() : spin->minimum());
        return true;
    }
    return false;
}

// A list the user can choose in.
bool choosable(const QComboBox* combo)
{
    // Null for a plain QComboBox, which then has no read-only state to ask about. More than one
    // item is required because checkEditor() goes on to pick a different one.
    const auto* own = qobject_cast<const ComboBox*>(combo);
    return combo->isEnabled() && !(own && own->isReadOnly()) && combo->count() > 1;
}

// The id a combo box holds for its choice; -1 without one.
int chosenId(const QComboBox* combo)
{
    // The index is tested first because missing data also converts to 0, which would make no
    // choice look like a choice of id 0.
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

// What a label reads as: its text without markup and without the
// zero-width breaks long values get. The label shows server text: it is
// read in a document that loads nothing a tag names.
QString plainText(const QString& html)
{
    InertTextDocument document;
    // Markup such as "<b>Ab</b><br>cd" comes out as "Ab cd": simplified() turns line breaks and
    // runs of spaces into one space. It does not count U+200B as a space, hence the separate
    // removal. Expected texts have to go through simplified() as well before they are compared.
    document.setHtml(html);
    return document.toPlainText().remove(QChar(0x200B)).simplified();
}

// The replies that bring the tables: the hash list of device 4, after which
// the client asks for each table, and the terminal table of device 7.
constexpr quint8 TableDataDev = 4;
constexpr quint8 HashListReply = 2;
constexpr quint8 TrmTableDev = 7;
constexpr quint8 TrmTableReply = 8;
// More than the client asks for while the test holds them.
constexpr int HeldCount = 1000;

} // namespace

// Lets the enum travel through the test's data table, for addColumn<Window>() and QFETCH. The
// macro specialises a Qt template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Window)

class TestReadOnceWindows : public QObject
{
    Q_OBJECT

private:
    // Shared by all data rows: the application is set up once, while init() and cleanup() start
    // and stop the server around each row.
    LoopbackSession m_session;
    // The connection whose replies are held, noted when it opens. The pointer turns null if the
    // connection is destroyed, which releaseTables() then reports as a failure instead of using a
    // dead object.
    QPointer<StandinConnection> m_held;

    // The client's copy, empty until releaseTables() has taken effect. What a window should show
    // is read from here, while the ids it is opened on come from the server's tables, which have
    // their rows before the login.
    StaticTableModel* clientTables() { return m_session.data()->staticTableModel.typed(); }
    StaticTableModel* serverTables() { return m_session.server->data().tableSet(); }

    int userIdOf(const QString& login) const
    {
        const StandinData::Account* account = m_session.server->data().account(login);
        // 0 for an unknown login, which the test refuses before it goes on.
        return account ? account->userId : 0;
    }

    // A terminal the user reaches that has a watchdog unit and a term of
    // liability, so that every part of its card has something to show.
    int fullTerminal(int userId) const
    {
        StandinTerminalReach reach(m_session.server.data(), userId);
        // Takes the first match in table order. 0 means there is none; the cases that need a
        // terminal check for that themselves, so the other windows still run for such a user.
        for (const TrmTableRow* row : m_session.server->data().tableSet()->trmTableModel->table()->rows()) {
            if (row->wdha > 0 && row->liabilityId > 0 && row->orgId > 0 && reach.reaches(row->id))
                return row->id;
        }
        return 0;
    }

    // A request the user sees, made by one person for another: one the user
    // made or works on, else one on a terminal the user reaches.
    const StandinTaskDevice::Request* seenRequest(int userId) const
    {
        // The cast is unchecked, so the device number and the class have to be kept in step.
        auto* tasks = static_cast<StandinTaskDevice*>(m_session.server->device(11));
        // Has to come before requests() is read, since the test picks its request before the
        // client logs in.
        tasks->ensureGenerated();
        StandinTerminalReach reach(m_session.server.data(), userId);
        const StandinTaskDevice::Request* reached = nullptr;
        for (const StandinTaskDevice::Request& r : tasks->requests()) {
            // Both ids must be at least 10: a request with creator 12 and executor 3 is passed
            // over even if the user made it.
            if (r.creatorId < 10 || r.executorId < 10)
                continue;
            // Ends the search at once, even if a request on a reached terminal was noted earlier,
            // so the user's own request wins wherever it stands in the list.
            if (r.creatorId == userId || r.executorId == userId)
                return &r;
            // Keeps only the first such request. Testing for it first also saves asking about the
            // reach of later terminals.
            if (!reached && r.trmId > 0 && reach.reaches(r.trmId))
                reached = &r;
        }
        // Null when the user has neither kind; the request windows check for that.
        return reached;
    }

    // The first issue the user made or works on, with both ids at least 10. Unlike seenRequest()
    // it has no second choice, so it gives null for a user with no issue of their own.
    const StandinIssueStore::Issue* ownIssue(int userId)
    {
        StandinIssueStore& store = static_cast<StandinScriptedDevice*>(m_session.server->device(25))->store();
        for (int id : store.issueIds()) {
            const StandinIssueStore::Issue* issue = store.issue(id);
            if ((issue->creatorId == userId || issue->executorId == userId) && issue->creatorId >= 10
                && issue->executorId >= 10)
                return issue;
        }
        return nullptr;
    }

    // Logs in with the tables held back from the connection's first message on.
    bool loginHoldingTables(const QString& login)
    {
        // Context of the connection made below. It dies when this function returns and takes the
        // handler with it, so connections opened later are not held.
        QObject hook;
        StandinServer* server = m_session.server.data();
        // Connected before login() so that the hold is in place when the connection opens. Set
        // after the login, it could miss the first replies, and the checks for a waiting window
        // would have nothing to wait for.
        QObject::connect(server, &StandinServer::connectionOpened, &hook, [this, server](int id) {
            if (StandinConnection* connection = server->connection(id)) {
                connection->holdReplies(TableDataDev, HashListReply, HeldCount);
                connection->holdReplies(TrmTableDev, TrmTableReply, HeldCount);
                m_held = connection;
            }
        });
        m_session.createModels();
        m_session.createHandler();
        m_session.login(login);
        // The login succeeds without the tables, which is what lets a window open ahead of them.
        // False means the state was not reached in time.
        return QTest::qWaitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, kelctest::testTimeout(10000));
    }

    // Lets the tables through. It does not wait for them: callers go on with the QTRY macros,
    // which run the event loop until the rows have arrived and the window has followed.
    void releaseTables()
    {
        QVERIFY(m_held);
        // The counts go to zero before the held replies are let go. The hash list makes the client
        // ask for the tables, and with a hold still in force the replies to those requests could
        // be caught in turn.
        m_held->holdReplies(TableDataDev, HashListReply, 0);
        m_held->holdReplies(TrmTableDev, TrmTableReply, 0);
        m_held->releaseHeld();
    }

    // What a window says while its tables have not come.
    static bool saysItWaits(const QString& text)
    {
        // Takes either text, so a check does not depend on how long the tables have been
        // outstanding. The whole string is compared, so a label's text has to go through
        // plainText() first.
        return text == TipLabel::stateText(TipLabel::Loading) || text == TipLabel::stateText(TipLabel::NoAnswer);
    }

    // As a login as another user does, every table's rows go, each table
    // announcing it; the window then shows nothing of them (shows() turns
    // false). Then they come back, and so does what the window shows.
    void emptiedAndBack(const std::function<bool()>& shows)
    {
        // The window has to be filled already, or its turning empty would prove nothing. The
        // function given is also called while the tables have no rows, so it must not look up a
        // row and use it; the callers copy the expected text or count beforehand.
        QVERIFY(shows());
        // Keeps the rows while the client's tables are empty. Both sets are walked by the same
        // index, so each table gets back its own rows.
        StaticTableModel spare(nullptr, QStringLiteral("spare"));
        StaticTableModel* tables = clientTables();
        for (int i = 0; i < StaticTableModel::TableCount; ++i) {
            QVERIFY(spare.tableModelAt(i)->table()->takeRows(*tables->tableModelAt(i)->table()));
            // Announced table by table rather than once at the end, so the window also has to cope
            // with the states between, where some tables are empty and others still full.
            tables->tableModelAt(i)->emitChanged(nullptr);
        }
        // Checked without waiting: the window has to let go of the rows while the change is being
        // announced. The refill at the end may take a few turns of the event loop, so that check
        // retries.
        QVERIFY(!shows());
        for (int i = 0; i < StaticTableModel::TableCount; ++i) {
            QVERIFY(tables->tableModelAt(i)->table()->takeRows(*spare.tableModelAt(i)->table()));
            tables->tableModelAt(i)->emitChanged(nullptr);
        }
        QTRY_VERIFY(shows());
    }

    template<class M>
    static const typename M::TableType::RowType* firstRow(const MoxTModelPtr<M>& model, int fromId = 0)
    {
        // First in table order, not the lowest id. The default of 0 passes every row whose id is
        // not negative; groups and jobs are asked for from their first editable id on. Null when
        // no row qualifies.
        for (const auto* row : model.typed()->table()->rows()) {
            if (row->id >= fromId)
                return row;
        }
        return nullptr;
    }

    // The name of the record as the client's table holds it.
    template<class M>
    std::function<QString()> storedName(MoxTModelPtr<M> StaticTableModel::*table, int id)
    {
        // The pointer to member picks the table, so one helper serves all tables whose rows have a
        // name. The row is looked up on each call, which allows the function to be made while the
        // table is still empty.
        StaticTableModel* client = clientTables();
        return [client, table, id] { return QString((client->*table).typed()->table()->rowById(id)->name); };
    }

    // The editor of the window, opened for a record of the server's data
    // (or for one no table holds).
    Editor openEditor(Window window, int userId, bool removed)
    {
        StaticTableModel* server = serverTables();
        StaticTableModel* client = clientTables();
        Editor e;
        // A removed record gets 99999 whatever row was found; otherwise the row's id, or 0 when
        // the table had no suitable row. It is generic because each dictionary has its own row
        // type.
        const auto recordId = [removed](const auto* row) { return removed ? RemovedId : row ? int(row->id) : 0; };
        switch (window) {
        case Window::UserEditor: {
            // The user editor opens on the logged-in user's own record, so no row has to be
            // searched for.
            const int id = removed ? RemovedId : userId;
            auto* d = new UserEditWidget(nullptr, id, UserEditWidget::EditMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            // Same order as the list storedChoices returns below; checkEditor() pairs the two by
            // position.
            e.combos = {d->jobField(), d->regionField(), d->cityField()};
            e.storedText = storedName(&StaticTableModel::userTableModel, id);
            e.storedChoices = [client, id] {
                const UserTableRow* row = client->userTableModel->table()->rowById(id);
                const CityTableRow* city = client->cityTableModel->table()->rowById(row->city_id);
                // A user's row stores the city but no region, so the expected region comes from
                // the city's row. A user without a known city expects -1, which is what chosenId()
                // gives for an empty choice.
                return QList<int>{row->job_id, city ? city->region : -1, row->city_id};
            };
            break;
        }
        case Window::GroupEditor: {
            // Groups below the first editable id are skipped, so that the editor opens on one that
            // can be changed.
            const int id = recordId(firstRow(server->groupTableModel, GroupEditWidget::FirstEditableId));
            auto* d = new GroupEditWidget(nullptr, id, GroupEditWidget::EditMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            e.storedText = storedName(&StaticTableModel::groupTableModel, id);
            break;
        }
        case Window::OrgEditor: {
            const int id = recordId(firstRow(server->orgTableModel));
            auto* d = new OrgEditWidget(nullptr, id, OrgEditWidget::EditMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            e.storedText = storedName(&StaticTableModel::orgTableModel, id);
            break;
        }
        case Window::BranchEditor: {
            const int id = recordId(firstRow(server->branchorgTableModel));
            auto* d = new BranchorgEditWidget(nullptr, id, BranchorgEditWidget::EditMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            e.combos = {d->orgField()};
            e.storedText = storedName(&StaticTableModel::branchorgTableModel, id);
            e.storedChoices = [client, id] {
                return QList<int>{client->branchorgTableModel->table()->rowById(id)->orgId};
            };
            break;
        }
        case Window::CityEditor: {
            const int id = recordId(firstRow(server->cityTableModel));
            auto* d = new CityEditWidget(nullptr, id, CityEditWidget::EditMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            e.storedText = storedName(&StaticTableModel::cityTableModel, id);
            // Viewed, the region is a text; edited, a choice.
            if (d->mode() != CityEditWidget::ViewMode) {
                // The dialog is asked for its mode because it may differ from the one passed in.
                // When it only views, combos stays empty and storedChoices gets the empty default
                // at the end, so the two sizes still agree.
                e.combos = {d->regionField()};
                e.storedChoices = [client, id] {
                    return QList<int>{client->cityTableModel->table()->rowById(id)->region};
                };
            }
            break;
        }
        case Window::ContractEditor: {
            const int id = recordId(firstRow(server->contractTableModel));
            auto* d = new ContractEditWidget(nullptr, id, 0);
            e.dialog.reset(d);
            e.field = d->numberField();
            e.combos = {d->orgField()};
            e.storedText = [client, id] { return QString(client->contractTableModel->table()->rowById(id)->number); };
            e.storedChoices = [client, id] {
                return QList<int>{client->contractTableModel->table()->rowById(id)->orgId};
            };
            break;
        }
        case Window::JobEditor: {
            // As with groups, starts from the first job that can be edited.
            const int id = recordId(firstRow(server->jobTableModel, JobEditWidget::FirstEditableId));
            auto* d = new JobEditWidget(nullptr, id, JobEditWidget::EditMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            e.storedText = storedName(&StaticTableModel::jobTableModel, id);
            break;
        }
        case Window::TermEditor: {
            const int id = recordId(firstRow(server->liabilityTableModel));
            auto* d = new LiabilityEditWidget(nullptr, id, 0);
            e.dialog.reset(d);
            // A number field: fieldText() gives its digits, and storedText below converts the
            // stored value in the same way.
            e.field = d->weekDaysField();
            e.combos = {d->orgField(), d->contractField(), d->typeField()};
            e.storedText = [client, id] {
                return QString::number(client->liabilityTableModel->table()->rowById(id)->weekDays);
            };
            e.storedChoices = [client, id] {
                // The term's row names its contract but not the organisation, which is found
                // through the contract; -1 stands for a contract that is not in the table.
                const LiabilityTableRow* row = client->liabilityTableModel->table()->rowById(id);
                const ContractTableRow* contract = client->contractTableModel->table()->rowById(row->contractId);
                return QList<int>{contract ? contract->orgId : -1, row->contractId, row->typeId};
            };
            break;
        }
        case Window::ProjectEditor: {
            // The stand-in's projects are the system's own: only viewed.
            const int id = recordId(firstRow(server->issueProjectTableModel));
            auto* d = new IssueProjectEditWidget(nullptr, id, IssueProjectEditWidget::ViewMode);
            e.dialog.reset(d);
            e.field = d->nameField();
            e.storedText = storedName(&StaticTableModel::issueProjectTableModel, id);
            break;
        }
        // Leaves the dialog empty, which checkEditor() reports as a failure.
        default:
            break;
        }
        // An editor without lists gets a function that returns an empty list, since calling an
        // empty std::function throws.
        if (!e.storedChoices)
            e.storedChoices = [] { return QList<int>(); };
        return e;
    }

    // Takes one editor from waiting to filled, then through a change by the user and a loss of all
    // rows. It returns void because a failing QVERIFY leaves with a plain return; openEditor()
    // returns a value and so leaves the check of its result to this function.
    void checkEditor(Window window, int userId, bool removed)
    {
        Editor e = openEditor(window, userId, removed);
        // Has to come before the dialog is used: it is empty for a window without an editor.
        QVERIFY(e.dialog);
        DictionaryEditDialog* dialog = e.dialog.get();
        dialog->show();
        QVERIFY(saysItWaits(dialog->shownTip()));
        QVERIFY(!dialog->okButton()->isEnabled());
        QVERIFY(saysItWaits(dialog->okButton()->toolTip()));
        releaseTables();
        // Says only that the tables are in. The dialog may fill its fields a moment later, so the
        // first check after this one waits again.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->tables()->state() == TableWatch::Loaded, 10000);
        if (removed) {
            // Nothing to edit, and nothing offered to add in its place.
            QTRY_COMPARE(dialog->shownTip(), DictionaryEditDialog::recordMissingText());
            QVERIFY(dialog->isRecordMissing());
            QVERIFY(!dialog->okButton()->isEnabled());
            QCOMPARE(dialog->okButton()->toolTip(), DictionaryEditDialog::recordMissingText());
            // Only a text field can be empty; a spin box shows a number in any case, so there is
            // nothing to compare for it.
            if (const auto* line = qobject_cast<const QLineEdit*>(e.field))
                QVERIFY(line->text().isEmpty());
            return;
        }
        // A dialog that only views its record hides the button. isHidden() tells this apart from a
        // button that is merely not on screen yet. Such a dialog is not typed into, and the stored
        // values stay the expected ones.
        const bool editable = !dialog->okButton()->isHidden();
        QTRY_VERIFY(dialog->shownTip().isEmpty());
        QVERIFY(!dialog->isRecordMissing());
        // Asked of a viewing dialog too: its button is hidden but has to be enabled, as the check
        // after the refill also requires.
        QCOMPARE(dialog->okButton()->isEnabled(), true);
        QCOMPARE(fieldText(e.field), e.storedText());
        const QList<int> stored = e.storedChoices();
        // Compared first, so that the positions used below exist in both lists.
        QCOMPARE(e.combos.size(), stored.size());
        for (int i = 0; i < e.combos.size(); ++i)
            QCOMPARE(chosenId(e.combos.at(i)), stored.at(i));

        // What the user typed and chose stays across refills.
        const QString text = editable && typeInto(e.field) ? fieldText(e.field) : e.storedText();
        // Starts as the stored choices; only the entry of the list changed below is replaced.
        QList<int> choices = stored;
        // Tries the lists from the last to the first and changes just one. A contract belongs to
        // an organisation and a city to a region, so changing an earlier list could alter what a
        // later one offers and spoil its expected value.
        for (int i = e.combos.size() - 1; editable && i >= 0; --i) {
            QComboBox* combo = e.combos.at(i);
            if (!choosable(combo))
                continue;
            // Index 0 becomes 1 and any other becomes 0, so the choice always moves; choosable()
            // has made sure there are at least two items.
            combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
            choices[i] = chosenId(combo);
            break;
        }
        // Compares with what the user left in the form, not with the stored record. The text and
        // the choices are copied, while the editor is captured by reference, which is enough
        // because the function is used only during the call below.
        const auto shows = [&e, dialog, text, choices] {
            // The tip and the OK button are part of the answer. A form that keeps the user's text
            // while its tables are empty still has to count as not showing the record, and a tip
            // on display or a disabled button makes it so.
            if (!dialog->shownTip().isEmpty() || fieldText(e.field) != text)
                return false;
            for (int i = 0; i < e.combos.size(); ++i) {
                if (chosenId(e.combos.at(i)) != choices.at(i))
                    return false;
            }
            return dialog->okButton()->isEnabled();
        };
        emptiedAndBack(shows);
    }

    QString userName(int userId)
    {
        // Empty while the user's row is missing, so the cases also use a non-empty name as the
        // sign that the users have come.
        const UserTableRow* row = clientTables()->userTableModel->table()->rowById(userId);
        return row ? QString(row->name) : QString();
    }

private slots:
    void initTestCase() { m_session.initApp(); }

    // Runs before each data row, so the holds and the tables of one row do not carry over to the
    // next through the server.
    void init()
    {
        QString error;
        QVERIFY2(m_session.startServer(&error), qPrintable(error));
    }

    // Runs after a failed row as well. The windows are locals of the test function, so they are
    // gone before the session stops.
    void cleanup() { m_session.stop(); }

    // Makes 53 rows: 22 windows for each of two users, and the nine editors once more for a
    // removed record.
    void windowFillsOnceItsTablesCome_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<Window>("window");
        QTest::addColumn<bool>("removed");
        const QList<QPair<QString, Window>> windows = {
            {QStringLiteral("change password"), Window::ChangePassword},
            {QStringLiteral("terminal card"), Window::TerminalCard},
            {QStringLiteral("terminal log"), Window::TerminalLog},
            {QStringLiteral("new request"), Window::NewRequest},
            {QStringLiteral("request card"), Window::RequestCard},
            {QStringLiteral("request log"), Window::RequestLog},
            {QStringLiteral("request step"), Window::RequestStep},
            {QStringLiteral("assign request"), Window::AssignRequest},
            {QStringLiteral("issue card"), Window::IssueCard},
            {QStringLiteral("issue comments"), Window::IssueComments},
            {QStringLiteral("organisation card"), Window::OrgCard},
            {QStringLiteral("terminal editor"), Window::TerminalEditor},
            {QStringLiteral("new terminal"), Window::NewTerminal},
            {QStringLiteral("user editor"), Window::UserEditor},
            {QStringLiteral("group editor"), Window::GroupEditor},
            {QStringLiteral("organisation editor"), Window::OrgEditor},
            {QStringLiteral("branch editor"), Window::BranchEditor},
            {QStringLiteral("city editor"), Window::CityEditor},
            {QStringLiteral("contract editor"), Window::ContractEditor},
            {QStringLiteral("job editor"), Window::JobEditor},
            {QStringLiteral("term editor"), Window::TermEditor},
            {QStringLiteral("project editor"), Window::ProjectEditor},
        };
        for (const QString& user : {QStringLiteral("demo"), QStringLiteral("asmirnova")}) {
            for (const auto& window : windows)
                QTest::newRow(qPrintable(window.first + QStringLiteral(", ") + user)) << user << window.second << false;
        }
        for (const auto& window : windows) {
            // Relies on the order of the enum: UserEditor is the first of the editors.
            if (window.second >= Window::UserEditor) {
                QTest::newRow(qPrintable(window.first + QStringLiteral(" of a removed record, demo")))
                    << QStringLiteral("demo") << window.second << true;
            }
        }
    }

    void windowFillsOnceItsTablesCome()
    {
        QFETCH(QString, user);
        QFETCH(Window, window);
        QFETCH(bool, removed);
        const int userId = userIdOf(user);
        QVERIFY(userId > 0);
        // What the window is opened on, from the server's own data.
        const int trmId = fullTerminal(userId);
        // Picked before the login and possibly null, as the terminal's id may be 0. Each case
        // checks only the one it needs, with a message of its own.
        const StandinTaskDevice::Request* request = seenRequest(userId);
        const StandinIssueStore::Issue* issue = ownIssue(userId);

        QVERIFY(loginHoldingTables(user));
        QCOMPARE(currentUserId(), userId);
        // Proves that the hold worked. Had the tables come already, the checks for a waiting
        // window would fail or mean nothing.
        QCOMPARE(clientTables()->userTableModel->table()->size(), 0);
        QCOMPARE(clientTables()->trmTableModel->table()->size(), 0);

        switch (window) {
        case Window::ChangePassword: {
            UserSelfEditWidget dialog(nullptr, userId, UserSelfEditWidget::PasswordMode);
            dialog.show();
            QVERIFY(saysItWaits(dialog.tables()->shownTip()));
            QVERIFY(!dialog.okButton()->isEnabled());
            QVERIFY(saysItWaits(dialog.okButton()->toolTip()));
            releaseTables();
            // The name can come only from the users' table, so a filled field shows that the table
            // has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.nameField()->text().isEmpty(), 10000);
            QCOMPARE(dialog.nameField()->text(), userName(userId));
            QCOMPARE(dialog.loginField()->text(), user);
            QTRY_VERIFY(dialog.okButton()->isEnabled());
            QVERIFY(dialog.okButton()->toolTip().isEmpty());
            QVERIFY(dialog.tables()->shownTip().isEmpty());
            break;
        }
        case Window::TerminalCard: {
            QVERIFY2(trmId > 0, "no terminal with a watchdog unit and a term in the user's reach");
            TrmPropWidget card(nullptr, trmId);
            card.show();
            QVERIFY(saysItWaits(card.descripWidget()->tables()->shownTip()));
            releaseTables();
            // Both are null until the card knows its terminal, so they are waited for before they
            // are used.
            QTRY_VERIFY_WITH_TIMEOUT(card.stateWidget() && card.logTab(), 10000);
            // The log has to be the last tab: with three tabs its index is 2.
            QCOMPARE(card.tabWidget()->indexOf(card.logTab()), card.tabWidget()->count() - 1);
            // Every table the description reads has come.
            QTRY_VERIFY_WITH_TIMEOUT(card.descripWidget()->tables()->state() == TableWatch::Loaded,
                                     10000);
            const TrmTableRow* trm = clientTables()->trmTableModel->table()->rowById(trmId);
            QVERIFY(trm);
            const OrgTableRow* org = clientTables()->orgTableModel->table()->rowById(trm->orgId);
            const TrmTypeTableRow* type = clientTables()->trmTypeTableModel->table()->rowById(trm->trmTypeId);
            const CityTableRow* city = clientTables()->cityTableModel->table()->rowById(trm->cityId);
            QVERIFY(org && type && city);
            const RegionTableRow* region = clientTables()->regionTableModel->table()->rowById(city->region);
            QVERIFY(region);
            // Built from the client's own tables, so it may be asked for only once they are
            // loaded; earlier it could be empty, and the comparison below would prove little.
            const QString liability = liabilityShortText(trm->liabilityId);
            QVERIFY(!liability.isEmpty());
            const QStringList expected = {
                QStringLiteral("Организация: ") + org->name,
                QStringLiteral("Модель оборудования: ") + type->name,
                QStringLiteral("Область: ") + region->name,
                QStringLiteral("Город: ") + city->name,
                QStringLiteral("УВР: ") + liability,
            };
            for (const QString& part : expected) {
                // The label is read anew on each try, because it may be refilled several times as
                // the tables come in.
                QTRY_VERIFY2_WITH_TIMEOUT(plainText(card.descripWidget()->label()->text()).contains(part.simplified()),
                                          qPrintable(part + QStringLiteral(" in ")
                                                     + plainText(card.descripWidget()->label()->text())),
                                          10000);
            }
            QVERIFY(card.descripWidget()->tables()->shownTip().isEmpty());
            // One line is enough to see the card lose its rows and fill again. It is copied now,
            // since the organisation's row will be gone meanwhile.
            const QString orgPart = expected.first().simplified();
            emptiedAndBack([&card, orgPart] {
                return plainText(card.descripWidget()->label()->text()).contains(orgPart);
            });
            break;
        }
        case Window::TerminalLog: {
            // The log as a window of its own, titled with the terminal's number.
            QVERIFY2(trmId > 0, "no terminal in the user's reach");
            TrmLogWidget log(nullptr, trmId);
            log.show();
            // This window shows that it waits by a title without a number. A terminal numbered 123
            // then gives "Журнал - 123".
            const QString plain = QStringLiteral("Журнал");
            QCOMPARE(log.windowTitle(), plain);
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(clientTables()->trmTableModel->table()->rowById(trmId), 10000);
            const QString title = plain + QStringLiteral(" - ") + clientTables()->trmTableModel->table()->rowById(trmId)->intnum;
            QTRY_COMPARE(log.windowTitle(), title);
            emptiedAndBack([&log, title] { return log.windowTitle() == title; });
            break;
        }
        case Window::NewRequest: {
            // A new request is opened for a terminal already chosen, so that the filled form has a
            // definite line to show.
            QVERIFY2(trmId > 0, "no terminal in the user's reach");
            TaskNewWidget dialog(nullptr, trmId);
            dialog.show();
            QVERIFY(!dialog.appendButton()->isEnabled());
            QVERIFY(saysItWaits(dialog.appendButton()->toolTip()));
            QVERIFY(saysItWaits(dialog.tables()->shownTip()));
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(dialog.appendButton()->isEnabled(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(dialog.trmCombo()->currentText(), TaskNewWidget::terminalText(trmId),
                                      10000);
            // Without this, two empty texts would have passed as equal just above.
            QVERIFY(!dialog.trmCombo()->currentText().isEmpty());
            // The list offers one type fewer than the table holds: six rows give five items.
            QTRY_COMPARE(dialog.typeCombo()->count(), clientTables()->taskTypeTableModel->table()->size() - 1);
            QVERIFY(dialog.typeCombo()->count() > 0);
            QVERIFY(dialog.tables()->shownTip().isEmpty());
            const QString line = dialog.trmCombo()->currentText();
            emptiedAndBack([&dialog, line] {
                return dialog.trmCombo()->currentText() == line && dialog.typeCombo()->count() > 0;
            });
            break;
        }
        case Window::RequestCard: {
            QVERIFY2(request, "no request the user sees in the stand-in's data");
            TaskWidget card(nullptr, request->id);
            card.show();
            // The request itself is not held back, so the card soon knows the ids of its people
            // while their names are still missing. Only from then on does the waiting text in the
            // labels mean anything.
            QTRY_COMPARE_WITH_TIMEOUT(card.task().creatorId, request->creatorId, 10000);
            QVERIFY(saysItWaits(plainText(card.creatorLabel()->text())));
            QVERIFY(saysItWaits(plainText(card.executorLabel()->text())));
            // Nobody knows yet whether the user reaches the terminal.
            const QString outOfReach = TrmDescripWidget::outOfReachText();
            QVERIFY(card.trmButton()->toolTip().isEmpty());
            QVERIFY(!plainText(card.descripWidget()->label()->text()).contains(outOfReach));
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(!userName(request->creatorId).isEmpty()
                                         && !userName(request->executorId).isEmpty(),
                                     10000);
            QTRY_COMPARE(plainText(card.creatorLabel()->text()), userName(request->creatorId).simplified());
            QTRY_COMPARE(plainText(card.executorLabel()->text()), userName(request->executorId).simplified());
            QVERIFY(!plainText(card.typeLabel()->text()).isEmpty());
            // Worked out from the server's data. A request the user made or works on may be on a
            // terminal out of reach, so either result is valid and the card has to match it.
            const bool reached = StandinTerminalReach(m_session.server.data(), userId).reaches(request->trmId);
            QTRY_COMPARE(card.trmButton()->toolTip(), reached ? QString() : outOfReach);
            QCOMPARE(plainText(card.descripWidget()->label()->text()).contains(outOfReach), !reached);
            const QString creator = userName(request->creatorId).simplified();
            emptiedAndBack([&card, creator] { return plainText(card.creatorLabel()->text()) == creator; });
            break;
        }
        case Window::RequestLog: {
            // The log came before the users: its head names the creator
            // once they come.
            QVERIFY2(request, "no request the user sees in the stand-in's data");
            TaskWidget card(nullptr, request->id);
            card.show();
            QTRY_COMPARE_WITH_TIMEOUT(card.task().creatorId, request->creatorId, 10000);
            // The log already has text before the users come, so filling in the name means redoing
            // a log that is on display.
            QVERIFY(!card.logView()->toPlainText().isEmpty());
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(!userName(request->creatorId).isEmpty(), 10000);
            const QString creator = userName(request->creatorId).simplified();
            // Searches instead of comparing, because the name stands among the other text of the
            // log.
            const auto namesCreator = [&card, creator] { return plainText(card.logView()->toHtml()).contains(creator); };
            QTRY_VERIFY(namesCreator());
            emptiedAndBack(namesCreator);
            break;
        }
        case Window::RequestStep: {
            // A step's dialog names the creator and the executor.
            QVERIFY2(request, "no request the user sees in the stand-in's data");
            // Only the ids are filled in. The dialog gets no names from the row and has to find
            // them in the users' table.
            TaskTableRow row;
            row.id = request->id;
            row.creatorId = request->creatorId;
            row.executorId = request->executorId;
            row.trmId = request->trmId;
            TaskStepWidget dialog(nullptr, row, TaskState::Comment, QStringLiteral("Комментарий"));
            dialog.show();
            // Here an unknown creator is an empty link, not a waiting text.
            QVERIFY(plainText(dialog.creatorLink()->text()).isEmpty());
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(!userName(request->creatorId).isEmpty() && !userName(request->executorId).isEmpty(),
                                     10000);
            const QString creator = userName(request->creatorId).simplified();
            const QString executor = userName(request->executorId).simplified();
            const auto namesBoth = [&dialog, creator, executor] {
                return plainText(dialog.creatorLink()->text()) == creator
                       && plainText(dialog.executorLink()->text()) == executor;
            };
            QTRY_VERIFY(namesBoth());
            emptiedAndBack(namesBoth);
            break;
        }
        case Window::IssueComments: {
            // The description's header names the creator once the users come.
            QVERIFY2(issue, "no issue of the user's in the stand-in's data");
            IssuePropWidget card(nullptr, 0, 0);
            card.show();
            card.setIssue(issue->id, issue->projectId, issue->projectId, QStringLiteral("Проект"));
            // The issue loads although the tables are held, so the header is first made without
            // the creator's name.
            QTRY_VERIFY_WITH_TIMEOUT(!card.isLoading(), 10000);
            QTRY_VERIFY(!card.commentViews().isEmpty());
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(!userName(issue->creatorId).isEmpty(), 10000);
            const QString creator = userName(issue->creatorId).simplified();
            // The list of views is tested on every call, since first() must not be used on an
            // empty list.
            const auto namesCreator = [&card, creator] {
                return !card.commentViews().isEmpty()
                       && plainText(card.commentViews().first()->toHtml()).contains(creator);
            };
            QTRY_VERIFY(namesCreator());
            emptiedAndBack(namesCreator);
            break;
        }
        case Window::AssignRequest: {
            QVERIFY2(request, "no request the user sees in the stand-in's data");
            TaskTableRow row;
            row.id = request->id;
            row.creatorId = request->creatorId;
            row.executorId = request->executorId;
            row.trmId = request->trmId;
            TaskAssignWidget dialog(nullptr, row, QStringLiteral("Назначить"));
            dialog.show();
            QVERIFY(saysItWaits(dialog.tables()->shownTip()));
            QVERIFY(!dialog.applyButton()->isEnabled());
            QVERIFY(saysItWaits(dialog.applyButton()->toolTip()));
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(dialog.applyButton()->isEnabled(), 10000);
            // The dialog's own rule, applied to the client's tables and rights, so it may be asked
            // only after the tables have come. The dialog has to offer the same number of people
            // and start with the same one.
            const QList<TaskAssignWidget::Choice> offered =
                TaskAssignWidget::executorChoices(clientTables(), taskRights(), userId);
            QVERIFY(!offered.isEmpty());
            QTRY_COMPARE(dialog.executorCombo()->count(), offered.size());
            QCOMPARE(dialog.executorCombo()->itemData(0).toInt(), offered.first().second);
            QVERIFY(dialog.tables()->shownTip().isEmpty());
            const int count = offered.size();
            emptiedAndBack([&dialog, count] { return dialog.executorCombo()->count() == count; });
            break;
        }
        case Window::IssueCard: {
            QVERIFY2(issue, "no issue of the user's in the stand-in's data");
            IssuePropWidget card(nullptr, 0, 0);
            card.show();
            card.setIssue(issue->id, issue->projectId, issue->projectId, QStringLiteral("Проект"));
            QTRY_VERIFY_WITH_TIMEOUT(!card.isLoading(), 10000);
            // Waited for because the card may set its labels just after it stops loading. The
            // executor's label is then checked at once.
            QTRY_VERIFY(saysItWaits(plainText(card.creatorLabel()->text())));
            QVERIFY(saysItWaits(plainText(card.executorLabel()->text())));
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(!userName(issue->creatorId).isEmpty() && !userName(issue->executorId).isEmpty(),
                                     10000);
            QTRY_COMPARE(plainText(card.creatorLabel()->text()), userName(issue->creatorId).simplified());
            QTRY_COMPARE(plainText(card.executorLabel()->text()), userName(issue->executorId).simplified());
            QVERIFY(!plainText(card.stateLabel()->text()).isEmpty());
            const QString executor = userName(issue->executorId).simplified();
            emptiedAndBack([&card, executor] { return plainText(card.executorLabel()->text()) == executor; });
            break;
        }
        case Window::OrgCard: {
            QVERIFY2(trmId > 0, "no terminal in the user's reach");
            // Taken from the server's tables, because the client has no terminal row yet to read
            // the organisation from.
            const int orgId = serverTables()->trmTableModel->table()->rowById(trmId)->orgId;
            OrgPropWidget card(nullptr, orgId);
            card.show();
            QVERIFY(saysItWaits(card.orgTable()->shownTip()));
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(clientTables()->orgTableModel->table()->rowById(orgId),
                                     10000);
            QTRY_COMPARE(plainText(card.nameLabel()->text()),
                         QString(clientTables()->orgTableModel->table()->rowById(orgId)->name).simplified());
            QVERIFY(card.orgTable()->shownTip().isEmpty());
            const QString name = plainText(card.nameLabel()->text());
            // An empty name would also match the emptied label, and the check that the card shows
            // nothing would then fail.
            QVERIFY(!name.isEmpty());
            emptiedAndBack([&card, name] { return plainText(card.nameLabel()->text()) == name; });
            break;
        }
        case Window::TerminalEditor:
        case Window::NewTerminal: {
            QVERIFY2(trmId > 0, "no terminal with a watchdog unit and a term in the user's reach");
            // Both windows are the same dialog, opened on the terminal's id for an edit and on 0
            // for a new one. They differ in what the form starts with and in how the choices below
            // are made.
            const bool edit = window == Window::TerminalEditor;
            TrmEditWidget dialog(nullptr, edit ? trmId : 0);
            dialog.show();
            QVERIFY(saysItWaits(dialog.tables()->shownTip()));
            QVERIFY(!dialog.okButton()->isEnabled());
            QVERIFY(saysItWaits(dialog.okButton()->toolTip()));
            releaseTables();
            QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 10000);
            QVERIFY(dialog.okButton()->toolTip().isEmpty());
            QVERIFY(dialog.tables()->shownTip().isEmpty());
            // An edit shows the terminal's own, not a new one's empty form.
            QCOMPARE(dialog.isNewTerminal(), !edit);
            const int models = clientTables()->trmTypeTableModel->table()->size();
            QVERIFY(models > 0);
            // The terminal's choices: an edit's own; a new terminal's made
            // by the user, as the terminal the user reaches has them.
            const TrmTableRow* trm = clientTables()->trmTableModel->table()->rowById(trmId);
            QVERIFY(trm);
            // fullTerminal() picks only terminals with a term of liability, so there is a term to
            // look up here.
            const LiabilityTableRow* terms = clientTables()->liabilityTableModel->table()->rowById(trm->liabilityId);
            const CityTableRow* city = clientTables()->cityTableModel->table()->rowById(trm->cityId);
            QVERIFY(terms && city);
            // The order matters for a new terminal, where the choices are made one after another:
            // the organisation before its contract, the contract before its term, the region
            // before its city.
            const QList<QPair<QComboBox*, int>> chosen = {
                {dialog.orgCombo(), trm->orgId},          {dialog.contractCombo(), terms->contractId},
                {dialog.liabilityCombo(), trm->liabilityId}, {dialog.modelCombo(), trm->trmTypeId},
                {dialog.regionCombo(), city->region},     {dialog.cityCombo(), trm->cityId},
            };
            if (edit) {
                QCOMPARE(dialog.serialEdit()->text(), QString(trm->srnum));
                // An edit offers the terminal's own organisation alone, while a new terminal may
                // take any in the table.
                QCOMPARE(dialog.orgCombo()->count(), 1);
            } else {
                QCOMPARE(dialog.orgCombo()->count(), clientTables()->orgTableModel->table()->size());
                QCOMPARE(dialog.regionCombo()->count(), clientTables()->regionTableModel->table()->size());
                for (const auto& combo : chosen) {
                    // Checked just before each choice, so it also shows that the choices made so
                    // far have not selected anything in this list.
                    QCOMPARE(chosenId(combo.first), -1);
                    // Gives -1 when the list does not offer the id, as when an earlier choice has
                    // not filled it.
                    const int index = combo.first->findData(combo.second);
                    QVERIFY(index >= 0);
                    combo.first->setCurrentIndex(index);
                }
            }
            QCOMPARE(dialog.modelCombo()->count(), models);
            // The list of boxes and ids is copied, and the ids in it were read from the rows
            // beforehand, so the check still works while the tables are empty.
            const auto showsChosen = [chosen, &dialog, models] {
                for (const auto& combo : chosen) {
                    if (chosenId(combo.first) != combo.second)
                        return false;
                }
                return dialog.modelCombo()->count() == models;
            };
            QVERIFY(showsChosen());
            emptiedAndBack(showsChosen);
            break;
        }
        default:
            // The dictionaries' editors. They alone use the removed flag; the data sets it for no
            // other window.
            checkEditor(window, userId, removed);
            break;
        }
    }
};

// Provides main() with a QApplication, which the widgets need. The moc output is included after it
// because the test class is declared in this source file, not in a header.
QTEST_MAIN(TestReadOnceWindows)
#include "tst_readoncewindows.moc"
