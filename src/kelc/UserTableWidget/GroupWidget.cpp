#include "GroupWidget.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "GroupEditWidget.h"
#include "GroupTableCvdh.h"
#include "GroupViewModel.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "TableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

const QString GroupWidget::ObjectName = QStringLiteral("GroupWidget");
const QString GroupWidget::WindowTitle = QStringLiteral("Группы");
const QString GroupWidget::ViewName = QStringLiteral("UserTableView");

namespace {

QString groupHeaderKey()
{
    return GroupWidget::ObjectName + QLatin1String("/headerState");
}

// Groups grant rights: changing them takes cfgEdit, never trmEdit.
bool hasCfgEdit()
{
    return generalRights() & 0x2;
}

bool isEditable(const std::optional<GroupTableRow>& group)
{
    return group && group->id >= GroupEditWidget::FirstEditableId;
}

MoxTModelPtr<GroupTableModel> groupRows()
{
    return DictionaryRows::tableModel(&StaticTableModel::groupTableModel);
}

} // namespace

GroupWidget::GroupWidget(QWidget* parent, Qt::WindowFlags flags)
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
    m_model = new GroupViewModel;
    m_view->setModel(m_model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // No sort indicator: the rows keep the model's first order, by name.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    connect(m_view, &QWidget::customContextMenuRequested, this, &GroupWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &GroupWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &GroupWidget::tableViewKeyPress);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GroupWidget::tableViewItemCurrentChanged);

    m_view->setColumnWidth(0, 50);
    m_view->setColumnWidth(1, 256);
    m_view->setColumnWidth(2, 512);
    m_view->restoreHeaderState(MoxUserSettings().value(groupHeaderKey(), m_view->saveHeaderState()).toByteArray());
    ShownOnce::watch(m_view);
}

GroupWidget::~GroupWidget()
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, groupHeaderKey(), m_view, m_view->saveHeaderState());
    m_view->setModel(nullptr);
    delete m_model;
}

void GroupWidget::actionTriggered(bool checked)
{
    Q_UNUSED(checked)
}

void GroupWidget::tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

std::optional<GroupTableRow> GroupWidget::rowAt(const QModelIndex& index) const
{
    return DictionaryRows::copyById(groupRows(), DictionaryPage::idAt(index));
}

int GroupWidget::editableIdAt(const QModelIndex& index) const
{
    const auto group = rowAt(index);
    return isEditable(group) ? group->id : -1;
}

void GroupWidget::runEditDialog(int groupId, int mode)
{
    DictionaryPage::runDialog<GroupEditWidget>(this, groupId, mode);
}

void GroupWidget::editRow(const QModelIndex& index)
{
    if (!hasCfgEdit())
        return;
    const int id = editableIdAt(index);
    if (id > 0)
        runEditDialog(id, GroupEditWidget::EditMode);
}

void GroupWidget::viewRow(const QModelIndex& index)
{
    if (const auto group = rowAt(index))
        runEditDialog(group->id, GroupEditWidget::ViewMode);
}

std::unique_ptr<QMenu> GroupWidget::createContextMenu(const QPoint& pos)
{
    const bool mayEdit = hasCfgEdit();
    const auto group = rowAt(m_view->indexAt(pos));
    const bool editable = mayEdit && isEditable(group);
    std::unique_ptr<QMenu> menu(new QMenu(this));
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(mayEdit);
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), DictionaryPage::EditAction)->setVisible(editable);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(editable);
    menu->addSeparator();
    if (editable)
        menu->setProperty("groupId", group->id);
    return menu;
}

void GroupWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // A menu of hidden entries would pop up as an empty frame.
    if (!DictionaryPage::hasVisibleEntry(menu.get()))
        return;
    const int groupId = menu->property("groupId").toInt();
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case DictionaryPage::AddAction:
        runEditDialog(0, GroupEditWidget::AddMode);
        break;
    case DictionaryPage::EditAction:
        runEditDialog(groupId, GroupEditWidget::EditMode);
        break;
    case DictionaryPage::DeleteAction:
        deleteGroup(groupId);
        break;
    default:
        break;
    }
}

void GroupWidget::deleteGroup(int groupId)
{
    const auto group = DictionaryRows::copyById(groupRows(), groupId);
    if (!isEditable(group))
        return;
    if (DictionaryPage::confirmDelete(this, group->name))
        GroupTableCvdh::sendReqDelete(groupId);
}

void GroupWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void GroupWidget::tableViewKeyPress(QKeyEvent* event)
{
    const QModelIndex current = m_view->currentIndex();
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        viewRow(current);
        break;
    case DictionaryPage::Key::Edit:
        // The dialog itself turns to viewing for a user without cfgEdit.
        if (const int id = editableIdAt(current); id > 0)
            runEditDialog(id, GroupEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}

void GroupWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}
