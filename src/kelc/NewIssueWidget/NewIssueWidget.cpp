#include "NewIssueWidget.h"

#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "IssueProjectWidget.h"
#include "IssueTableCvdh.h"
#include "IssueVocabulary.h"
#include "Permission.h"
#include "ShownTextViews.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

NewIssueWidget::NewIssueWidget(QWidget* parent, const NodeInfoList& projects, int projectId,
                               const ExecutorChoices& executors, int executorId)
    : IssueFormDialog(parent, executors, QStringLiteral("NewIssueWidget"))
{
    setWindowTitle(tr("Создать задачу"));
    setOkButtonText(tr("&Создать задачу"));
    connect(okButton(), &QPushButton::clicked, this, &NewIssueWidget::appendIssue);

    const NodeInfoList creatable = creatableProjects(projects);

    m_projectCombo = new QComboBox(this);
    m_projectCombo->setMinimumWidth(150);
    auto* view = new QTreeView(m_projectCombo);
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setRootIsDecorated(false);
    view->setWordWrap(true);
    view->setAllColumnsShowFocus(true);
    view->header()->hide();
    // Project names are the server's.
    view->setItemDelegate(new ShownTextDelegate(view));
    view->setItemsExpandable(false);
    m_projectCombo->setView(view);
    m_projectModel = new CompoBoxTreeModel(this, creatable, false);
    m_projectCombo->setModel(m_projectModel);
    ShownText::fitCombo(m_projectCombo);
    view->expandAll();
    setProjectField(m_projectCombo);

    m_projectCombo->setCurrentIndex(-1);
    const QModelIndex found = m_projectModel->findIndex(QStringLiteral("project"), projectId);
    if (projectId != 0 && found.isValid()) {
        m_projectCombo->setRootModelIndex(found.parent());
        m_projectCombo->setCurrentIndex(found.row());
        m_projectCombo->setRootModelIndex(QModelIndex());
        view->setCurrentIndex(found);
    }

    int current = executorCombo()->count() > 0 ? 0 : -1;
    for (int i = 0; i < executorCombo()->count(); ++i) {
        if (executorCombo()->itemData(i).toInt() == executorId)
            current = i;
    }
    executorCombo()->setCurrentIndex(current);
    connect(executorCombo(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &NewIssueWidget::toUserWidgetCurrentIndexChanged);

    durationEdit()->setText(QStringLiteral("1:00"));
    descriptionEdit()->projectId = projectId;

    // With no project to create in, the dialog says so instead of asking
    // for a project that cannot be given.
    if (creatable.isEmpty()) {
        for (QWidget* field : {static_cast<QWidget*>(m_projectCombo), static_cast<QWidget*>(okButton())}) {
            field->setEnabled(false);
            field->setToolTip(noProjectText());
        }
    }
}

NewIssueWidget::~NewIssueWidget() = default;

NodeInfoList NewIssueWidget::creatableProjects(const NodeInfoList& projects)
{
    // Only the projects the user may create issues in (the owner may),
    // nested as they are. An organisation or a team is no project even
    // where the user may create below it: its id would name a project the
    // user never chose.
    NodeInfoList creatable;
    for (const NodeInfo& node : projects) {
        NodeInfo copy = node;
        for (NodeInfo& project : copy.pruneByType(QStringLiteral("project")))
            creatable.append(project.pruneByRight(Permission::Create));
    }
    NodeInfo::rebuildParents(creatable);
    return creatable;
}

QList<int> NewIssueWidget::creatableProjectIds(const NodeInfoList& projects)
{
    QList<int> ids;
    for (const NodeInfo& project : creatableProjects(projects))
        for (const QPair<int, QString>& found : project.listOfType(QStringLiteral("project")))
            ids.append(found.first);
    return ids;
}

QString NewIssueWidget::noProjectText()
{
    return tr("Нет проекта, в котором вы можете создавать задачи");
}

int NewIssueWidget::chosenProjectId() const
{
    return m_projectCombo->currentData(TeamTableModel::IdRole).toInt();
}

bool NewIssueWidget::checkProject()
{
    // The server refuses an issue outside a project, so the user is told
    // here rather than by an error code.
    if (chosenProjectId() > 0)
        return true;
    if (m_projectModel->rowCount() == 0) {
        showWidgetTip(m_projectCombo, noProjectText());
        return false;
    }
    refuseRequiredField(m_projectCombo);
    return false;
}

void NewIssueWidget::issueProjectWidgetButtonClicked()
{
    // No control of the dialog leads here: projects are managed in the
    // projects tab.
    IssueProjectWidget window(this);
    window.exec();
}

void NewIssueWidget::toUserWidgetCurrentIndexChanged(int index)
{
    const int userId = executorCombo()->itemData(index).toInt();
    notifyCombo()->setCurrentIndex(userId != currentUserId() ? 1 : 0);
}

void NewIssueWidget::slot_changeProject()
{
}

void NewIssueWidget::appendIssue()
{
    if (isSending() || !checkProject() || !checkExecutor() || !checkSubject() || !checkDuration())
        return;
    IssueTableRow row;
    row.created = QDateTime::currentDateTime();
    row.deadline = chosenDeadline();
    row.projectId = chosenProjectId();
    row.access = IssueAccesses::Public;
    row.priority = IssuePriorities::Normal;
    fillRow(row);
    send(IssueTableCvdh::sendReqAdd(row), IssueTableCvdh::ResAdd);
}
