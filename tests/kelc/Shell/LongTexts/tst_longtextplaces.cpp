// Every place that lays out a text from the server, fed a million
// characters without a space: the stand-in serves a user, an organisation,
// a region, a request type, an issue (subject, description, a comment and
// its author) and a request's description that long, and each window is
// opened on them as the user would. What a window lays out stays bounded in
// length and in its runs without a break, and no window grows past the
// screen. Titles of windows, group boxes and tabs stay one short line;
// every item view paints through the bounding delegate, and every text its
// model gives (shown, tooltip or of a role of its own) is bounded; a sort
// compares bounded keys. A row per place.
#include "CompoBoxTreeModel.h"
#include "EditIssueWidget.h"
#include "EnableObjectWidget.h"
#include "FileInfoWidget.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"
#include "IssuePropWidget.h"
#include "IssueStepWidget.h"
#include "IssueTableWidget.h"
#include "IssueVocabulary.h"
#include "LoopbackSession.h"
#include "NewIssueWidget.h"
#include "ObjectRemoveDialog.h"
#include "OrgPropWidget.h"
#include "PermTableModel.h"
#include "PermTableWidget.h"
#include "ShownRuns.h"
#include "ScrollTableView.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StaticTableModel.h"
#include "TaskNewWidget.h"
#include "TaskStepWidgets.h"
#include "TaskWidget.h"
#include "TreeErrorLine.h"
#include "TrmEditWidget.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "UserEditWidget.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "WidgetTips.h"
#include "ZipTypeWidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using ShownRuns::longestRun;
using ShownRuns::withoutBreaks;

namespace {

const int Million = 1000000;
// A run this long in what a window shows can only be the fed text.
const int FedRun = 35;
// Longer than a sort key.
const int TwinLength = ShownText::SortKeyLength + 50;
// A word without a break, of a wide letter.
QString longWord(QChar letter = QChar(0x0448))
{
    return QString(Million, letter);
}

// The widgets of a kind in a window, the window itself among them.
template <typename W>
QList<W*> widgetsOf(QWidget* window)
{
    QList<W*> widgets = window->findChildren<W*>();
    if (auto* itself = qobject_cast<W*>(window))
        widgets.prepend(itself);
    return widgets;
}

QString plainOfText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString plainOf(const QLabel* label)
{
    return label->textFormat() == Qt::PlainText ? label->text() : plainOfText(label->text());
}

// What a window lays out: every label, document, combo box item, read-only
// field and title of it, with the bound each is held to.
struct Shown
{
    QString where;
    QString text;
    int bound = 0;
    bool wrapped = false;
};

// A title: one short line, the server's part of it bounded to
// MaxTitleLength and the window's own words beside it.
const int TitleBound = ShownText::MaxTitleLength + 60;

// The item views of a window that show the server's texts: a combo box's
// popup list is the combo box's, a header shows its model's captions and a
// date picker's days are the client's own.
QList<QAbstractItemView*> itemViews(QWidget* window)
{
    QList<QAbstractItemView*> views;
    for (QAbstractItemView* view : widgetsOf<QAbstractItemView>(window)) {
        bool inner = qobject_cast<QHeaderView*>(view) != nullptr;
        for (QWidget* w = view->parentWidget(); w && !inner; w = w->parentWidget())
            inner = qobject_cast<QComboBox*>(w) || qobject_cast<QCalendarWidget*>(w);
        if (!inner)
            views.append(view);
    }
    return views;
}

// The texts a model gives for its cells: shown, tips and its own roles,
// for the first rows of each level.
void appendCells(QList<Shown>& shown, const QString& where, const QAbstractItemModel* model,
                 const QModelIndex& parent, int depth)
{
    static const QList<int> roles = [] {
        QList<int> list{Qt::DisplayRole, Qt::ToolTipRole, Qt::StatusTipRole, Qt::WhatsThisRole};
        for (int role = Qt::UserRole; role <= Qt::UserRole + 16; ++role)
            list.append(role);
        return list;
    }();
    const int rows = qMin(model->rowCount(parent), 200);
    const int columns = model->columnCount(parent);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, parent);
            for (int role : roles) {
                const QVariant value = index.data(role);
                if (value.userType() == QMetaType::QString && !value.toString().isEmpty())
                    shown.append(Shown{QStringLiteral("%1 cell %2,%3 role %4").arg(where).arg(row).arg(column).arg(role),
                                       plainOfText(value.toString()), ShownText::MaxLength + 300, false});
            }
        }
        const QModelIndex first = model->index(row, 0, parent);
        if (depth < 3 && model->hasChildren(first))
            appendCells(shown, where, model, first, depth + 1);
    }
}

QList<Shown> shownTexts(QWidget* window)
{
    QList<Shown> shown;
    shown.append(Shown{QStringLiteral("title"), window->windowTitle(), TitleBound, false});
    for (QGroupBox* box : widgetsOf<QGroupBox>(window))
        shown.append(Shown{QStringLiteral("group box ") + box->objectName(), box->title(), TitleBound, false});
    for (QTabWidget* tabs : widgetsOf<QTabWidget>(window)) {
        for (int i = 0; i < tabs->count(); ++i)
            shown.append(Shown{QStringLiteral("tab ") + tabs->objectName(), tabs->tabText(i), TitleBound, false});
    }
    for (QAbstractItemView* view : itemViews(window)) {
        if (view->model())
            appendCells(shown,
                        QStringLiteral("view %1 %2 of %3")
                            .arg(QLatin1String(view->metaObject()->className()), view->objectName(),
                                 QLatin1String(view->model()->metaObject()->className())),
                        view->model(), view->rootIndex(), 0);
    }
    for (QLabel* label : widgetsOf<QLabel>(window)) {
        shown.append(Shown{QStringLiteral("label ") + label->objectName(), plainOf(label), ShownText::MaxLength + 300,
                      label->wordWrap()});
    }
    for (QTextEdit* view : widgetsOf<QTextEdit>(window)) {
        if (!view->isReadOnly())
            continue;
        // Each entry of a comment list or a log is one block or a few.
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            shown.append(Shown{QStringLiteral("document ") + view->objectName(), block.text(),
                          ShownText::MaxDocumentLength + 100, true});
    }
    for (QComboBox* combo : widgetsOf<QComboBox>(window)) {
        for (int i = 0; i < combo->count(); ++i)
            shown.append(Shown{QStringLiteral("combo ") + combo->objectName(), combo->itemText(i), ShownText::MaxLength,
                          false});
    }
    for (QLineEdit* field : widgetsOf<QLineEdit>(window)) {
        if (field->isReadOnly())
            shown.append(Shown{QStringLiteral("read-only field"), field->text(), ShownText::MaxLength, false});
    }
    return shown;
}

// Views that lay out their cells' whole texts.
QStringList unboundedViews(QWidget* window)
{
    QStringList views;
    for (QAbstractItemView* view : itemViews(window)) {
        if (!dynamic_cast<ShownTextDelegate*>(view->itemDelegate()))
            views.append(QLatin1String(view->metaObject()->className()) + QLatin1Char(' ') + view->objectName());
    }
    return views;
}

// Where an index is among a model's rows, -1 if nowhere.
int rowOfId(const QAbstractItemModel* model, int role, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(role).toInt() == id)
            return row;
    }
    return -1;
}

} // namespace

class TestLongTextPlaces : public QObject
{
    Q_OBJECT

    using Opener = std::function<QWidget*()>;
    // A place: how its window opens, when it has its data, the texts it
    // lays out that no widget holds (a menu's tip, a calendar's boxes), and
    // a fault of its own kind (an order), empty when there is none.
    struct Place
    {
        Opener open;
        std::function<bool(QWidget*)> ready;
        std::function<QList<Shown>(QWidget*)> more = [](QWidget*) { return QList<Shown>(); };
        std::function<QString(QWidget*)> fault = [](QWidget*) { return QString(); };
    };

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        taskDevice()->ensureGenerated();
        StaticTableModel* served = m_session.server->data().tableSet();
        QVERIFY(served);

        // An issue with steps: its subject, description, a comment and the
        // comment's author all a million characters long.
        StandinIssueStore::Issue* issue = nullptr;
        for (int id : issueStore().issueIds()) {
            StandinIssueStore::Issue* candidate = issueStore().issue(id);
            if (candidate->steps.size() >= 2 && candidate->creatorId != candidate->steps.first().authorId) {
                issue = candidate;
                break;
            }
        }
        QVERIFY(issue);
        m_issueId = issue->id;
        m_issueProjectId = issue->projectId;
        issue->subject = longWord();
        issue->description = longWord(QLatin1Char('d'));
        issue->steps.first().text = longWord(QLatin1Char('c'));
        m_authorId = issue->steps.first().authorId;
        const UserTableRow* author = served->userTableModel->table()->rowById(m_authorId);
        QVERIFY(author);
        UserTableRow longAuthor = *author;
        longAuthor.name = longWord(QChar(0x0436));
        QVERIFY(m_session.server->putRow(QByteArrayLiteral("User"), longAuthor));

        // A request whose description is a million characters, on a
        // terminal whose organisation's name is as long.
        const StandinTaskDevice::Request* request = nullptr;
        for (const StandinTaskDevice::Request& r : taskDevice()->requests()) {
            if (r.trmId > 0 && served->trmTableModel->table()->rowById(r.trmId))
                request = &r;
        }
        QVERIFY(request);
        m_requestId = request->id;
        taskDevice()->request(m_requestId)->description = longWord(QLatin1Char('r'));
        m_trmId = request->trmId;
        const TrmTableRow* trm = served->trmTableModel->table()->rowById(m_trmId);
        m_orgId = trm->orgId;
        const OrgTableRow* org = served->orgTableModel->table()->rowById(m_orgId);
        QVERIFY(org);
        OrgTableRow longOrg = *org;
        longOrg.name = longWord(QChar(0x043E));
        QVERIFY(m_session.server->putRow(QByteArrayLiteral("org"), longOrg));
        for (const TaskTypeTableRow* type : served->taskTypeTableModel->table()->rows()) {
            TaskTypeTableRow longType = *type;
            longType.name = longWord(QChar(0x0442));
            QVERIFY(m_session.server->putRow(QByteArrayLiteral("TaskType"), longType));
            break;
        }
        for (const RegionTableRow* region : served->regionTableModel->table()->rows()) {
            RegionTableRow longRegion = *region;
            longRegion.name = longWord(QChar(0x0440));
            QVERIFY(m_session.server->putRow(QByteArrayLiteral("Region"), longRegion));
            break;
        }

        // The issue is planned, in sight of the calendar, for an executor
        // whose name is as long; the name of another user differs from the
        // author's only past the sort keys (a list of users answers in one
        // message: two names of a million characters would not fit it).
        issue->plan.planned = true;
        issue->plan.start = QDateTime::currentMSecsSinceEpoch() - 3600000;
        issue->plan.end = issue->plan.start + 4 * 3600000;
        issue->plan.endLimit = issue->plan.end;
        QVERIFY(issueStore().isPerson(issue->executorId));
        issueStore().setUserName(issue->executorId, longWord(QChar(0x0435)));
        for (const UserTableRow* user : served->userTableModel->table()->rows()) {
            if (user->id != m_authorId && issueStore().isPerson(user->id)) {
                UserTableRow twin = *user;
                twin.name = QString(TwinLength - 1, QChar(0x0436)) + QChar(0x0430);
                m_twinId = twin.id;
                QVERIFY(m_session.server->putRow(QByteArrayLiteral("User"), twin));
                break;
            }
        }
        QVERIFY(m_twinId);
        // A terminal of its own for the log, whose number is as long.
        for (const TrmTableRow* trm : served->trmTableModel->table()->rows()) {
            if (trm->id != m_trmId) {
                TrmTableRow longTrm = *trm;
                longTrm.intnum = longWord(QLatin1Char('7'));
                m_logTrmId = longTrm.id;
                QVERIFY(m_session.server->putRow(QByteArrayLiteral("Trm"), longTrm));
                break;
            }
        }
        QVERIFY(m_logTrmId);
        const TaskStateTableRow* suspended = served->taskStateTableModel->table()->rowById(TaskState::SuspendedByClient);
        QVERIFY(suspended);
        TaskStateTableRow longState = *suspended;
        longState.name = longWord(QChar(0x0441));
        QVERIFY(m_session.server->putRow(QByteArrayLiteral("TaskState"), longState));

        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->userTableModel->table()->rowById(m_authorId)
                                     && tables()->userTableModel->table()->rowById(m_authorId)->name.size() == Million
                                     && tables()->orgTableModel->table()->rowById(m_orgId)
                                     && tables()->orgTableModel->table()->rowById(m_orgId)->name.size() == Million
                                     && tables()->trmTableModel->table()->rowById(m_trmId)
                                     && tables()->trmTableModel->table()->rowById(m_logTrmId)
                                     && tables()->trmTableModel->table()->rowById(m_logTrmId)->intnum.size() == Million
                                     && tables()->userTableModel->table()->rowById(m_twinId)
                                     && tables()->userTableModel->table()->rowById(m_twinId)->name.size() == TwinLength
                                     && tables()->taskStateTableModel->table()->rowById(TaskState::SuspendedByClient)
                                     && tables()->taskStateTableModel->table()
                                                ->rowById(TaskState::SuspendedByClient)->name.size() == Million,
                                 30000);
    }

    void cleanupTestCase() { m_session.stop(); }

    void places_data()
    {
        QTest::addColumn<int>("place");
        const QStringList names = placeTable().keys();
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names.at(i))) << i;
    }

    void places()
    {
        QFETCH(int, place);
        const QMap<QString, Place> all = placeTable();
        const Place entry = all.value(all.keys().at(place));
        std::unique_ptr<QWidget> window(entry.open());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The window has its data before it is measured.
        QTRY_VERIFY_WITH_TIMEOUT(entry.ready(window.get()), 20000);

        const QString fault = entry.fault(window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QStringList unbounded = unboundedViews(window.get());
        QVERIFY2(unbounded.isEmpty(), qPrintable(QStringLiteral("whole texts laid out by ") + unbounded.join(", ")));
        bool fed = false;
        // What the place does first (a project chosen, a node put in) shows
        // in the window's texts.
        QList<Shown> texts = entry.more(window.get());
        texts += shownTexts(window.get());
        for (const Shown& text : qAsConst(texts)) {
            // Break opportunities are not counted: they are never drawn.
            const QString drawn = withoutBreaks(text.text);
            fed = fed || longestRun(drawn) >= FedRun;
            QVERIFY2(drawn.size() <= text.bound,
                     qPrintable(QStringLiteral("%1: %2 characters").arg(text.where).arg(drawn.size())));
            if (text.wrapped)
                QVERIFY2(longestRun(text.text) <= ShownText::MaxRun + 1,
                         qPrintable(QStringLiteral("%1: a run of %2").arg(text.where).arg(longestRun(text.text))));
        }
        QVERIFY2(fed, "the long text never reached the window");
        const int screen = window->screen()->availableGeometry().width();
        QVERIFY2(window->minimumSizeHint().width() <= screen,
                 qPrintable(QString::number(window->minimumSizeHint().width())));
        QVERIFY2(window->sizeHint().width() <= screen, qPrintable(QString::number(window->sizeHint().width())));
    }

private:
    QMap<QString, Place> placeTable()
    {
        const auto always = [](QWidget*) { return true; };
        QMap<QString, Place> all;
        all.insert(QStringLiteral("issue card"),
                   {[this] {
                        auto* card = new IssuePropWidget(nullptr, 0, 0);
                        card->resize(900, 700);
                        card->setIssue(m_issueId, m_issueProjectId, m_issueProjectId, longWord(QChar(0x043F)));
                        return card;
                    },
                    [this](QWidget* w) {
                        auto* card = static_cast<IssuePropWidget*>(w);
                        return !card->isLoading()
                               && card->titleLabel()->text().startsWith(QStringLiteral("№ %1\n").arg(m_issueId))
                               && card->commentViews().size() >= 2;
                    }});
        all.insert(QStringLiteral("new issue dialog"),
                   {[] {
                        TreeItem::ItemInfo info;
                        info.type = QStringLiteral("project");
                        info.id = 7;
                        info.title = longWord(QChar(0x043F));
                        info.permission = 8;
                        NodeInfoList projects;
                        projects.append(NodeInfo(info, nullptr));
                        NodeInfo::rebuildParents(projects);
                        return new NewIssueWidget(nullptr, projects, 7, {{longWord(QChar(0x0438)), 10}}, 10);
                    },
                    always});
        all.insert(QStringLiteral("edit issue dialog"), {[this] {
                                                              return new EditIssueWidget(
                                                                  nullptr, m_issueId, longWord(QChar(0x043F)),
                                                                  {{longWord(QChar(0x0438)), 10}});
                                                          },
                                                          always});
        all.insert(QStringLiteral("request card"),
                   {[this] { return new TaskWidget(nullptr, m_requestId); },
                    [this](QWidget* w) {
                        auto* card = static_cast<TaskWidget*>(w);
                        return card->task().id == m_requestId && !card->statusLabel()->isVisible();
                    }});
        all.insert(QStringLiteral("new request dialog"),
                   {[this] { return new TaskNewWidget(nullptr, m_trmId); }, always});
        all.insert(QStringLiteral("terminal card"),
                   {[this] { return new TrmPropWidget(nullptr, m_trmId); }, always});
        all.insert(QStringLiteral("terminal edit dialog"),
                   {[this] { return new TrmEditWidget(nullptr, m_trmId); }, always});
        all.insert(QStringLiteral("organisation card"),
                   {[this] { return new OrgPropWidget(nullptr, m_orgId); }, always});
        all.insert(QStringLiteral("user dialog"), {[this] {
                                                        return new UserEditWidget(nullptr, m_authorId,
                                                                                  UserEditWidget::EditMode);
                                                    },
                                                    always});
        all.insert(QStringLiteral("tree error line"), {[] {
                                                            auto* label = new QLabel;
                                                            showTreeError(label, longWord());
                                                            return label;
                                                        },
                                                        always});
        // A tip is laid out by a label of its own, as the tip shows it.
        all.insert(QStringLiteral("tooltip"), {[] {
                                                    auto* tip = new QLabel;
                                                    tip->setText(plainToolTipText(longWord()));
                                                    tip->setWordWrap(Qt::mightBeRichText(tip->text()));
                                                    return tip;
                                                },
                                                always});
        all.insert(QStringLiteral("message label"), {[] {
                                                          auto* dialog = new QDialog;
                                                          dialog->resize(400, 300);
                                                          showMessageLabel(dialog, longWord());
                                                          return dialog;
                                                      },
                                                      always});
        all.insert(QStringLiteral("issue drag label"), {[] {
                                                             auto* label = new QLabel;
                                                             label->setWordWrap(true);
                                                             label->setText(ScrollTableView::dragText(7, longWord()));
                                                             return label;
                                                         },
                                                         always});
        all.insert(QStringLiteral("spare part description"), {[] {
                                                                   auto* view = new QTextBrowser;
                                                                   ZipTypeVD::Row row;
                                                                   row.name = longWord();
                                                                   view->setHtml(ZipTypeWidget::rowHtml(row));
                                                                   return view;
                                                               },
                                                               always});
        all.insert(QStringLiteral("executors' calendar and project filter"), calendarPlace());
        all.insert(QStringLiteral("users page"), usersPlace());
        all.insert(QStringLiteral("rights dialog"), rightsPlace());
        all.insert(QStringLiteral("available objects dialog"),
                   {[this] { return new EnableObjectWidget(longWord(), m_authorId); }, always});
        all.insert(QStringLiteral("object removal dialog"), {[this] {
                                                                  return new ObjectRemoveDialog(
                                                                      {{m_authorId, longWord()}}, longWord(),
                                                                      QStringLiteral("user"), m_twinId);
                                                              },
                                                              always});
        all.insert(QStringLiteral("terminal log"), {[this] { return new TrmLogWidget(nullptr, m_logTrmId); }, always});
        all.insert(QStringLiteral("assign step dialog"), {[this] {
                                                               IssueTableRow issue;
                                                               issue.id = m_issueId;
                                                               issue.projectId = m_issueProjectId;
                                                               return new IssueStepWidget(
                                                                   nullptr, {{longWord(), m_authorId}}, issue,
                                                                   TaskState::Assigned, QStringLiteral("Назначить"));
                                                           },
                                                           always});
        all.insert(QStringLiteral("request suspension dialog"), {[this] {
                                                                      TaskTableRow request;
                                                                      request.id = m_requestId;
                                                                      return new TaskStepSuspendWidget(
                                                                          nullptr, request, TaskState::Suspended,
                                                                          QStringLiteral("Приостановить"));
                                                                  },
                                                                  always});
        all.insert(QStringLiteral("file properties"), {[] {
                                                           TrasportFileInfo info;
                                                           info.title = longWord();
                                                           info.md5 = longWord(QLatin1Char('5'));
                                                           return new FileInfoWidget(info);
                                                       },
                                                       always});
        return all;
    }

    // The issues tab: the executors' calendar (the names, the boxes and
    // their tips) and the project filter's title once a project with a
    // long name is chosen.
    Place calendarPlace()
    {
        Place place;
        place.open = [] {
            auto* tab = new IssueTableWidget(nullptr, QStringLiteral("IssueTableWidget"));
            tab->resize(1200, 800);
            tab->calendarModel()->setFilters(tab->calendarFilters());
            return tab;
        };
        place.ready = [](QWidget* w) {
            const IssueCalendarViewModel* calendar = static_cast<IssueTableWidget*>(w)->calendarModel();
            for (int row = 0; row < calendar->rowCount(); ++row) {
                if (calendar->executorNameAt(calendar->index(row, 0)).size() >= FedRun)
                    return true;
            }
            return false;
        };
        place.more = [this](QWidget* w) {
            auto* tab = static_cast<IssueTableWidget*>(w);
            QList<Shown> shown;
            const IssueCalendarViewModel* calendar = tab->calendarModel();
            for (int row = 0; row < calendar->rowCount(); ++row) {
                for (const CalendarTableRow::Issue& issue : calendar->issuesAt(calendar->index(row, 1)))
                    shown.append(Shown{QStringLiteral("calendar box"), IssueCalendarView::issueText(issue),
                                       ShownText::MaxLength, false});
            }
            // The filter's title names the chosen project.
            auto* projects = new QStandardItemModel(w);
            auto* project = new QStandardItem(longWord(QChar(0x043F)));
            project->setData(m_issueProjectId, 257);
            projects->appendRow(project);
            tab->slot_selectProject(projects->index(0, 0));
            return shown;
        };
        return place;
    }

    // The users page: the names and, sorted by name either way, two users
    // whose names differ only past their sort keys stay in the order they
    // came in.
    Place usersPlace()
    {
        Place place;
        place.open = [] {
            auto* page = new UserTableWidget;
            page->resize(1000, 600);
            return page;
        };
        place.ready = [this](QWidget* w) {
            const UserViewModel* users = static_cast<UserTableWidget*>(w)->viewModel();
            return rowOfId(users, UserViewModel::IdRole, m_authorId) >= 0
                   && rowOfId(users, UserViewModel::IdRole, m_twinId) >= 0;
        };
        place.fault = [this](QWidget* w) {
            UserViewModel* users = static_cast<UserTableWidget*>(w)->viewModel();
            const auto authorFirst = [&] {
                return rowOfId(users, UserViewModel::IdRole, m_authorId) < rowOfId(users, UserViewModel::IdRole, m_twinId);
            };
            users->sort(UserViewModel::NameColumn, Qt::AscendingOrder);
            const bool ascending = authorFirst();
            users->sort(UserViewModel::NameColumn, Qt::DescendingOrder);
            const bool descending = authorFirst();
            return ascending == descending ? QString()
                                           : QStringLiteral("names sorted past their keys: a million characters compared");
        };
        return place;
    }

    // The rights dialog of a user with a long name: the tree's tips and the
    // reset entry's tip, which names the parent object.
    Place rightsPlace()
    {
        Place place;
        place.open = [this] {
            auto* dialog = new PermTableWidget(longWord(), QStringLiteral("user"), m_authorId, false);
            dialog->resize(600, 700);
            return dialog;
        };
        place.ready = [](QWidget* w) {
            const PermTableModel* model = static_cast<PermTableWidget*>(w)->model();
            return !model->isLoading() && model->rowCount() > 0;
        };
        // The stand-in's tree names its objects as they were at its start:
        // a node of the tree is put under an object of a long name, and a
        // right of it comes from one.
        place.more = [](QWidget* w) {
            auto* dialog = static_cast<PermTableWidget*>(w);
            TreeItem::ItemInfo org;
            org.id = 901;
            org.type = QStringLiteral("org");
            org.title = longWord(QChar(0x043E));
            org.permission = 30;
            org.children_count = 1;
            TreeItem::ItemInfo team;
            team.id = 902;
            team.type = QStringLiteral("team");
            team.title = QStringLiteral("team902");
            team.permission = 2;
            team.desc = QStringLiteral("{\"2\": [\"%1\"]}").arg(longWord(QChar(0x0433)));
            NodeInfoList tree;
            NodeInfo& parent = tree.append(NodeInfo(org, nullptr));
            parent.loaded = true;
            parent.children.append(NodeInfo(team, nullptr));
            NodeInfo::rebuildParents(tree);
            dialog->model()->setTree(std::move(tree));
            dialog->model()->slot_findParents();

            QTreeView* view = dialog->treeView();
            const QModelIndex child = dialog->model()->index(0, 0, dialog->model()->index(0, 0));
            view->expand(child.parent());
            view->doItemsLayout();
            view->scrollTo(child);
            // The reset entry names the parent object.
            const QPoint point = view->visualRect(child).center();
            std::unique_ptr<QMenu> menu(dialog->createContextMenu(point));
            QList<Shown> shown;
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                shown.append(Shown{QStringLiteral("menu tip"), plainOfText(action->toolTip()), ShownText::MaxLength + 300,
                                   false});
            if (!menu || view->indexAt(point).sibling(child.row(), 0) != child)
                shown.append(Shown{QStringLiteral("no menu of the node"), QString(ShownText::MaxLength + 301, QLatin1Char('x')),
                                   ShownText::MaxLength + 300, false});
            return shown;
        };
        return place;
    }


    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }
    StandinTaskDevice* taskDevice() { return static_cast<StandinTaskDevice*>(m_session.server->device(11)); }
    StandinIssueStore& issueStore()
    {
        return static_cast<StandinScriptedDevice*>(m_session.server->device(25))->store();
    }

    LoopbackSession m_session;
    int m_issueId = 0;
    int m_issueProjectId = 0;
    int m_authorId = 0;
    int m_requestId = 0;
    int m_trmId = 0;
    int m_orgId = 0;
    int m_twinId = 0;
    int m_logTrmId = 0;
};

QTEST_MAIN(TestLongTextPlaces)
#include "tst_longtextplaces.moc"
