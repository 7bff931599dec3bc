/*
 * Lists the job titles and lets a user with the right add, change or delete them through the menu,
 * a double click or a key. A view index is first turned into a title's id and then into a fresh
 * copy of its row, so actions do not depend on row positions, which sorting changes. Changes go
 * out from JobEditWidget or as a delete request; nothing here alters the model's rows directly.
 */
#include "JobWidget.h"

#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "JobEditWidget.h"
#include "JobTableCvdh.h"
#include "JobViewModel.h"
#include "TableView.h"

#include <QKeyEvent>
#include <QMenu>

#include <utility>

const QString JobWidget::ObjectName = QStringLiteral("JobWidget");
const QString JobWidget::WindowTitle = QStringLiteral("Должности");

namespace {

bool isEditable(const std::optional<JobTableRow>& job)
{
    // A missing row counts as not editable, so callers need no test of their own before using the
    // id.
    return job && job->id >= JobEditWidget::FirstEditableId;
}

} // namespace

JobWidget::JobWidget(QWidget* parent, Qt::WindowFlags flags)
    : DictionaryWindowPage(parent, flags, ObjectName, WindowTitle)
    , m_model(new JobViewModel)
{
    // From here the base class owns the model and deletes it; this class's m_model is only a typed
    // pointer to it.
    setUpModel(m_model, {50, 256});
}

std::optional<JobTableRow> JobWidget::rowAt(const QModelIndex& index) const
{
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::jobTableModel),
                                    DictionaryPage::idAt(index));
}

void JobWidget::runEditDialog(int jobId, int mode)
{
    DictionaryPage::runDialog<JobEditWidget>(this, jobId, mode);
}

std::unique_ptr<QMenu> JobWidget::createContextMenu(const QPoint& pos)
{
    if (!hasCfgEdit())
        return nullptr;
    const auto job = rowAt(view()->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction);
    menu->addSeparator();
    const bool editable = isEditable(job);
    DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), DictionaryPage::EditAction)->setVisible(editable);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(editable);
    menu->addSeparator();
    // Set only for an editable title; otherwise reading the property gives 0.
    if (editable)
        menu->setProperty("jobId", job->id);
    return menu;
}

void JobWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    if (!menu)
        return;
    // Read before the menu is moved into execMenu, after which the pointer is null.
    const int jobId = menu->property("jobId").toInt();
    // 0 also when the page went while the menu ran.
    switch (DictionaryPage::execMenu(std::move(menu), view(), pos)) {
    case DictionaryPage::AddAction:
        runEditDialog(0, JobEditWidget::AddMode);
        break;
    case DictionaryPage::EditAction:
        runEditDialog(jobId, JobEditWidget::EditMode);
        break;
    case DictionaryPage::DeleteAction:
        deleteJob(jobId);
        break;
    default:
        break;
    }
}

void JobWidget::deleteJob(int jobId)
{
    // Looked up again, as the title may have gone or changed while the menu was open.
    const auto job = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::jobTableModel), jobId);
    if (!isEditable(job))
        return;
    if (DictionaryPage::confirmDelete(this, job->name))
        JobTableCvdh::sendReqDelete(jobId);
}

void JobWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    if (!hasCfgEdit())
        return;
    const auto job = rowAt(index);
    if (isEditable(job))
        runEditDialog(job->id, JobEditWidget::EditMode);
}

void JobWidget::tableViewKeyPress(QKeyEvent* event)
{
    const QModelIndex current = view()->currentIndex();
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        // Anyone may look at any listed title.
        if (const auto job = rowAt(current))
            runEditDialog(job->id, JobEditWidget::ViewMode);
        break;
    case DictionaryPage::Key::Edit:
        // The right is not checked here: the dialog itself turns EditMode into ViewMode for a user
        // who may not edit.
        if (const auto job = rowAt(current); isEditable(job))
            runEditDialog(job->id, JobEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}
