/*
 * Decides what the user may do with an issue project and opens the dialog or sends the request for
 * it. A menu request takes the id at the clicked point, lets createContextMenu() build the entries
 * for that id, and passes the chosen entry's number with the same id to runMenuAction(). Double
 * click and keys skip the menu and go straight to openEditor(). The paths share the rights bit and
 * the first editable id, and find the project by its id.
 */
#include "IssueProjectWidget.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "IssueProjectEditWidget.h"
#include "IssueProjectTableCvdh.h"
#include "IssueProjectUserWidget.h"
#include "IssueProjectViewModel.h"
#include "MoxWidgetCreator.h"
#include "TableView.h"

#include <QMenu>

namespace {

constexpr int FirstEditableId = IssueProjectEditWidget::FirstEditableId;

bool hasCfgEdit()
{
    return generalRights() & 0x2;
}

std::optional<IssueProjectTableRow> projectById(int id)
{
    // A copy, so the row stays usable while a question or dialog runs and the table changes.
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::issueProjectTableModel), id);
}

} // namespace

IssueProjectWidget::IssueProjectWidget(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IssueProjectWidget"));
    setWindowTitle(tr("Проекты"));
    resize(400, 400);
    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(1, 1, 1, 1);
}

IssueProjectWidget::~IssueProjectWidget()
{
    delete m_model;
}

std::unique_ptr<QMenu> IssueProjectWidget::createContextMenu(int projectId)
{
    const bool hasProject = projectId > 0 && projectById(projectId).has_value();
    const bool mayEdit = hasCfgEdit();
    // The menu is a child of the window and also held by the pointer, so the caller must drop it
    // before the window goes. Deleting it takes it off the window's children, and it is not
    // deleted twice.
    std::unique_ptr<QMenu> menu(new QMenu(this));
    QAction* properties = DictionaryPage::addPropertiesAction(menu.get());
    properties->setData(int(PropertiesAction));
    QAction* add = DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction);
    add->setData(int(AddAction));
    QAction* edit = DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), DictionaryPage::EditAction);
    edit->setData(int(EditAction));
    QAction* remove = DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction);
    remove->setData(int(DeleteAction));
    menu->addSeparator();
    QAction* members = menu->addAction(tr("Учасники проекта"));
    members->setData(int(MembersAction));

    // With the right to edit, id 0 leaves only the add entry, and an existing system project
    // leaves that and its properties. Without the right, an existing project shows its properties
    // alone.
    const bool systemProject = projectId < FirstEditableId;
    properties->setVisible(hasProject);
    add->setVisible(mayEdit);
    for (QAction* entry : {edit, remove, members})
        entry->setVisible(mayEdit && hasProject && !systemProject);
    if (!DictionaryPage::hasVisibleEntry(menu.get()))
        return nullptr;
    return menu;
}

void IssueProjectWidget::runMenuAction(int action, int projectId)
{
    switch (action) {
    case PropertiesAction:
        openEditor(projectId, IssueProjectEditWidget::ViewMode);
        break;
    case AddAction:
        // The id under the cursor is not passed on: a new project has none yet.
        openEditor(0, IssueProjectEditWidget::AddMode);
        break;
    case EditAction:
        openEditor(projectId, IssueProjectEditWidget::EditMode);
        break;
    case DeleteAction:
        // The tests run left to right, so the question comes up only for a project that is in the
        // table and not the system's, and nothing is sent unless it is confirmed.
        if (const auto project = projectById(projectId); project && projectId >= FirstEditableId
                                                           && DictionaryPage::confirmDelete(this, project->name))
            IssueProjectTableCvdh::sendReqDelete(projectId);
        break;
    case MembersAction: {
        IssueProjectUserWidget dialog(this, projectId);
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

void IssueProjectWidget::openEditor(int projectId, int mode)
{
    DictionaryPage::runDialog<IssueProjectEditWidget>(this, projectId, mode);
}

void IssueProjectWidget::actionTriggered(bool checked)
{
    Q_UNUSED(checked)
    Q_UNUSED(sender())
}

void IssueProjectWidget::tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

void IssueProjectWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    if (!m_view)
        return;
    const int projectId = DictionaryPage::idAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu = createContextMenu(projectId);
    if (!menu)
        return;
    // exec() gives null when the menu is closed without a choice. The number in the action's data,
    // not its text, picks the case in runMenuAction().
    if (const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos)))
        runMenuAction(chosen->data().toInt(), projectId);
}

void IssueProjectWidget::tableViewDoubleClicked(const QModelIndex& modelIndex)
{
    const int projectId = DictionaryPage::idAt(modelIndex);
    if (hasCfgEdit() && projectId >= FirstEditableId)
        openEditor(projectId, IssueProjectEditWidget::EditMode);
}

void IssueProjectWidget::tableViewKeyPress(QKeyEvent* event)
{
    if (!m_view)
        return;
    const int projectId = DictionaryPage::idAt(m_view->currentIndex());
    if (projectId < FirstEditableId)
        return;
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        if (hasCfgEdit())
            openEditor(projectId, IssueProjectEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Edit:
        // No right is tested here: the editor itself falls back to ViewMode when the user may not
        // edit.
        openEditor(projectId, IssueProjectEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}

void IssueProjectWidget::okButtonClicked()
{
}

void IssueProjectWidget::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handling is not called, so Escape does not close the window and Enter presses
    // no default button.
    Q_UNUSED(event)
}
