// Every place that lays out a text from the server, fed a million
// characters without a space: the stand-in serves a user, an organisation,
// a region, a request type, an issue (subject, description, a comment and
// its author) and a request's description that long, and each window is
// opened on them as the user would. What a window lays out stays bounded in
// length and in its runs without a break, and no window grows past the
// screen. A row per place.
#include "CompoBoxTreeModel.h"
#include "EditIssueWidget.h"
#include "IssuePropWidget.h"
#include "LoopbackSession.h"
#include "NewIssueWidget.h"
#include "OrgPropWidget.h"
#include "ShownRuns.h"
#include "ScrollTableView.h"
#include "ShownText.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StaticTableModel.h"
#include "TaskNewWidget.h"
#include "TaskWidget.h"
#include "TreeErrorLine.h"
#include "TrmEditWidget.h"
#include "TrmPropWidget.h"
#include "UserEditWidget.h"
#include "WidgetTips.h"
#include "ZipTypeWidget.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

using ShownRuns::longestRun;
using ShownRuns::withoutBreaks;

namespace {

const int Million = 1000000;
// A run this long in what a window shows can only be the fed text.
const int FedRun = 35;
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

QString plainOf(const QLabel* label)
{
    if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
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

QList<Shown> shownTexts(QWidget* window)
{
    QList<Shown> shown;
    shown.append(Shown{QStringLiteral("title"), window->windowTitle(), ShownText::MaxLength + 100, false});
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

} // namespace

class TestLongTextPlaces : public QObject
{
    Q_OBJECT

    using Opener = std::function<QWidget*()>;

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

        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->userTableModel->table()->rowById(m_authorId)
                                     && tables()->userTableModel->table()->rowById(m_authorId)->name.size() == Million
                                     && tables()->orgTableModel->table()->rowById(m_orgId)
                                     && tables()->orgTableModel->table()->rowById(m_orgId)->name.size() == Million
                                     && tables()->trmTableModel->table()->rowById(m_trmId),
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
        const QMap<QString, std::pair<Opener, std::function<bool(QWidget*)>>> all = placeTable();
        const auto entry = all.value(all.keys().at(place));
        std::unique_ptr<QWidget> window(entry.first());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The window has its data before it is measured.
        QTRY_VERIFY_WITH_TIMEOUT(entry.second(window.get()), 20000);

        bool fed = false;
        for (const Shown& text : shownTexts(window.get())) {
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
    QMap<QString, std::pair<Opener, std::function<bool(QWidget*)>>> placeTable()
    {
        const auto always = [](QWidget*) { return true; };
        QMap<QString, std::pair<Opener, std::function<bool(QWidget*)>>> all;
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
                   {[this] { return new TrmPropWidget({}, nullptr, m_trmId); }, always});
        all.insert(QStringLiteral("terminal edit dialog"),
                   {[this] { return new TrmEditWidget({}, nullptr, m_trmId); }, always});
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
        return all;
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
};

QTEST_MAIN(TestLongTextPlaces)
#include "tst_longtextplaces.moc"
