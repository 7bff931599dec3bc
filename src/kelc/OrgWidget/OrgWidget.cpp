/*
 * Shows the organisations page: a table over the server's list, with a context menu, an edit
 * dialog, a rights dialog and dragging of an organisation out of the table. Two sources meet here:
 * the rights word comes from the page's list model, while the organisation's data is looked up by
 * id in the replicated table. A menu or double click passes through both before a dialog opens.
 * Dragging is spread over the press and move handlers, which share the pressed index and point.
 */
#include "OrgWidget.h"

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "DropTableView.h"
#include "MoxWidgetCreator.h"
#include "OrgEditWidget.h"
#include "OrgTableCvdh.h"
#include "OrgViewModel.h"
#include "PermTableWidget.h"
#include "TipLabel.h"
#include "Permission.h"
#include "WidgetTips.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <utility>

const QString OrgWidget::ObjectName = QStringLiteral("OrgWidget");
const QString OrgWidget::WindowTitle = QStringLiteral("Организации");
const QString OrgWidget::ViewName = QStringLiteral("orgView");

OrgWidget::OrgWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);

    MoxWidgetCreator grid(this, 0, 1);
    m_view = new DropTableView(this, ViewName);
    grid.addWidget(m_view);
    m_model = new OrgViewModel;
    m_view->setModel(m_model);
    // Ties the state of the list's loading to a tip over the view; loadTipText reads the text of
    // that same label.
    TipLabel::followLoad(m_model->load(), this, m_view, m_tipLabel);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setWordWrap(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The page runs its own drag; the view's would carry the wrong items.
    m_view->setDragEnabled(false);

    // One width for each of the model's six columns, in their order; a new column needs an entry
    // here and a higher loop bound.
    const int widths[] = {60, 260, 60, 200, 200, 200};
    for (int column = 0; column < 6; ++column)
        m_view->setColumnWidth(column, widths[column]);
    // The page keeps no widths: a column too narrow for its title or its
    // values ("Создатель") widens to them.
    ColumnFit::attach(m_view, m_view->horizontalHeader());

    connect(m_view, &QWidget::customContextMenuRequested, this, &OrgWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &OrgWidget::tableViewDoubleClicked);
    // Press and move come as signals of the view because the mouse events go to it and not to the
    // page.
    connect(m_view, &TableView::mousePress, this, &OrgWidget::slot_mousePressView);
    connect(m_view, &TableView::mouseMove, this, &OrgWidget::slot_mouseMoveView);
}

// The model has no parent and setModel does not take ownership, so the page deletes it, after
// taking it off the view so that the view never holds a deleted model.
OrgWidget::~OrgWidget()
{
    m_view->setModel(nullptr);
    delete m_model;
}

// The list and the replicated table arrive separately, so a listed organisation may be absent
// here. It then counts as no organisation: no row entries in the menu and no dialog on a double
// click.
std::optional<OrgTableRow> OrgWidget::orgAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel),
                                    DictionaryPage::idAt(index));
}

// No index or no rights word means no; the answer is as fresh as the last list received.
bool OrgWidget::mayWrite(const QModelIndex& index) const
{
    const QVariant word = index.isValid() ? index.data(OrgViewModel::PermissionRole) : QVariant();
    return word.isValid() && Permission(word.toULongLong()).has(Permission::Write);
}

QString OrgWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

// Refresh and add are present wherever the click falls. Add is refused with a reason instead of
// hidden, while edit and delete are left out without the write right. The rights entry appears for
// any known organisation, as its dialog can run read-only.
std::unique_ptr<QMenu> OrgWidget::createContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Обновить"), DictionaryPage::RefreshAction);
    refuseAction(DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction),
                 canAddOrgs() ? QString() : tr("Нет прав на добавление организаций"));
    const auto org = orgAt(index);
    if (!org)
        return menu;
    const bool write = mayWrite(index);
    if (write) {
        menu->addSeparator();
        DictionaryPage::addBoldAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction);
        DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction);
    }
    DictionaryPage::addAction(menu.get(), tr("Права доступа"), DictionaryPage::RightsAction);
    // The id and the right are kept on the menu, because the list may be reset while it is open
    // and the index would then no longer name this row.
    menu->setProperty("orgId", org->id);
    menu->setProperty("mayWrite", write);
    return menu;
}

void OrgWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // Both values must be read before the menu is moved into execMenu. Over an empty area the
    // properties are unset and give 0 and false, but then no entry that needs them is there.
    const int orgId = menu->property("orgId").toInt();
    const bool write = menu->property("mayWrite").toBool();
    // 0 also when the page went while the menu ran.
    switch (DictionaryPage::execMenu(std::move(menu), m_view, pos)) {
    case DictionaryPage::RefreshAction:
        m_model->refresh();
        break;
    case DictionaryPage::AddAction:
        runEditDialog(0, OrgEditWidget::AddMode);
        break;
    case DictionaryPage::EditAction:
        runEditDialog(orgId, OrgEditWidget::EditMode);
        break;
    case DictionaryPage::DeleteAction:
        deleteOrg(orgId);
        break;
    case DictionaryPage::RightsAction:
        // Without the write right the dialog opens for viewing only.
        runRightsDialog(orgId, !write);
        break;
    default:
        break;
    }
}

void OrgWidget::runEditDialog(int orgId, int mode)
{
    DictionaryPage::runDialog<OrgEditWidget>(this, orgId, mode);
}

void OrgWidget::deleteOrg(int orgId)
{
    // Looked up again because the organisation may have gone while the menu was open; then there
    // is no question and no request. The row also gives the name for the question.
    const auto org = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), orgId);
    if (org && DictionaryPage::confirmDelete(this, org->name))
        OrgTableCvdh::sendReqDelete(orgId);
}

// Needs the row for the title's name only; the rights are addressed by the type "org" and the id.
void OrgWidget::runRightsDialog(int orgId, bool readOnly)
{
    const auto org = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), orgId);
    if (!org)
        return;
    PermTableWidget dialog(org->name, QStringLiteral("org"), orgId, readOnly, this);
    dialog.exec();
}

// Needs the same write right as the menu's edit entry, so a double click opens nothing that the
// menu would not offer.
void OrgWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    const auto org = orgAt(index);
    if (org && mayWrite(index))
        runEditDialog(org->id, OrgEditWidget::EditMode);
}

// The id travels as decimal text, 42 as "42", so the receiver has to parse it. The caller owns the
// returned object until it hands it to a drag.
QMimeData* OrgWidget::orgMimeData(int orgId)
{
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("child_id"), QByteArray::number(orgId));
    mime->setData(QStringLiteral("child_type"), QByteArrayLiteral("org"));
    mime->setData(QStringLiteral("parent_id"), QByteArrayLiteral("0"));
    mime->setData(QStringLiteral("parent_type"), QByteArray());
    return mime;
}

void OrgWidget::slot_mousePressView(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = event->pos();
    // A press on an empty area stores an invalid index, which also clears what an earlier press
    // left, so the moves that follow start no drag.
    m_pressedIndex = m_view->indexAt(m_pressPoint);
}

void OrgWidget::slot_mouseMoveView(QMouseEvent* event)
{
    if (!m_pressedIndex.isValid() || !(event->buttons() & Qt::LeftButton))
        return;
    // The distance is the sum of both axes: with a threshold of 10, a move by 6 and 5 makes 11 and
    // starts the drag, while 4 and 5 makes 9 and is still a click.
    if ((event->pos() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const QVariant id = m_model->data(m_pressedIndex, OrgViewModel::IdRole);
    // Cleared before exec, which handles events until the drop: a further move would otherwise
    // start a second drag. The id is read first, since it depends on this index.
    m_pressedIndex = QPersistentModelIndex();
    if (!id.isValid())
        return;
    // setMimeData passes the data to the drag, and Qt disposes of the drag object after exec, so
    // nothing is deleted here.
    auto* drag = new QDrag(this);
    drag->setMimeData(orgMimeData(id.toInt()));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// A key event counts as accepted unless ignored, so keys that reach the page stop here and do not
// go on to its parent widget.
void OrgWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}

// Nothing to do at page level: the list model follows the tables itself and the view follows the
// model.
void OrgWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
