#include "JobWidget.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "JobEditWidget.h"
#include "JobTableCvdh.h"
#include "JobViewModel.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "TableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

const QString JobWidget::ObjectName = QStringLiteral("JobWidget");
const QString JobWidget::WindowTitle = QStringLiteral("Должности");
const QString JobWidget::ViewName = QStringLiteral("UserTableView");

namespace {

QString headerKey()
{
    return JobWidget::ObjectName + QLatin1String("/headerState");
}

bool hasCfgEdit()
{
    return generalRights() & 0x2;
}

bool isEditable(const std::optional<JobTableRow>& job)
{
    return job && job->id >= JobEditWidget::FirstEditableId;
}

} // namespace

JobWidget::JobWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);
    setGeometry(centeredDesktopRect());

    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(1, 1, 1, 1);
    m_menuBar = grid.create<QMenuBar>();
    QMenu* file = m_menuBar->addMenu(tr("Файл"));
    m_closeAction = file->addAction(tr("Закрыть"));
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);
    m_menuBar->setVisible((windowFlags() & Qt::Window) && hasCfgEdit());

    m_view = new TableView(this, ViewName);
    grid.addWidget(m_view);
    m_model = new JobViewModel;
    m_view->setModel(m_model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // No sort indicator: the rows keep the model's first order, by name.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    connect(m_view, &QWidget::customContextMenuRequested, this, &JobWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &JobWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &JobWidget::tableViewKeyPress);

    m_view->setColumnWidth(0, 50);
    m_view->setColumnWidth(1, 256);
    m_view->restoreHeaderState(MoxUserSettings().value(headerKey()).toByteArray());
    ShownOnce::watch(m_view);
}

JobWidget::~JobWidget()
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, headerKey(), m_view, m_view->saveHeaderState());
    m_view->setModel(nullptr);
    delete m_model;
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
    const auto job = rowAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction);
    menu->addSeparator();
    const bool editable = isEditable(job);
    DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), DictionaryPage::EditAction)->setVisible(editable);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(editable);
    menu->addSeparator();
    if (editable)
        menu->setProperty("jobId", job->id);
    return menu;
}

void JobWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    if (!menu)
        return;
    const int jobId = menu->property("jobId").toInt();
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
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
    const QModelIndex current = m_view->currentIndex();
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        // Anyone may look at any listed title.
        if (const auto job = rowAt(current))
            runEditDialog(job->id, JobEditWidget::ViewMode);
        break;
    case DictionaryPage::Key::Edit:
        if (const auto job = rowAt(current); isEditable(job))
            runEditDialog(job->id, JobEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}

void JobWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}
