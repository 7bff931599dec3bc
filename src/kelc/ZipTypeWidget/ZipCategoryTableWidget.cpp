/*
 * Lists the categories for choosing one and, for users with the edit right, for adding, renaming
 * and removing them. A click or activation emits changeCurrentId() with the id of the row. The
 * context menu leads to editCategory() or removeCategory(), and both refresh the model afterwards,
 * so the view asks the server for the list again instead of patching it locally.
 */
#include "ZipCategoryTableWidget.h"

#include "CommTcpSocket.h"
#include "DictionaryPage.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "TipLabel.h"
#include "ZipCategoryEditWidget.h"
#include "ZipCatalog.h"
#include "ZipCategoryTableViewModel.h"

#include <QListView>
#include <QMenu>

ZipCategoryTableWidget::ZipCategoryTableWidget(QWidget* parent, Qt::WindowFlags flags, const QString& objectName)
    : QWidget(parent, flags)
{
    setObjectName(objectName);
    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(3, 3, 3, 3);
    m_view = grid.create<QListView>();
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setAlternatingRowColors(true);
    m_view->setTabKeyNavigation(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view owns the model, so the two go together when the widget is destroyed.
    m_model = new ZipCategoryTableViewModel(m_view);
    m_view->setModel(m_model);
    connect(m_model, &ZipCategoryTableViewModel::stateChaged, this,
            [this](PagedViewModel::State state) { TipLabel::showLoadState(m_view, m_tipLabel, state); });

    connect(m_view, &QListView::clicked, this, &ZipCategoryTableWidget::tableViewClicked);
    // Activation covers the keyboard. Where a mouse click also activates an item, the same id is
    // emitted twice, so receivers should bear a repeat.
    connect(m_view, &QListView::activated, this, &ZipCategoryTableWidget::tableViewClicked);
    connect(m_view, &QListView::customContextMenuRequested, this,
            &ZipCategoryTableWidget::taskListTableViewCustomContextMenuRequested);

    MoxUserSettings().restoreWidgetGeometry(this);
}

ZipCategoryTableWidget::~ZipCategoryTableWidget()
{
    MoxUserSettings().saveWidgetGeometry(this);
}

QString ZipCategoryTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

void ZipCategoryTableWidget::tableViewClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The list view shows column 0 alone, so the id is fetched from column 1 of the same row. The
    // heading row "Все" gives 0, which as a category filter means every category.
    emit changeCurrentId(index.sibling(index.row(), 1).data(Qt::DisplayRole).toInt());
}

void ZipCategoryTableWidget::taskListTableViewDoubleClicked(const QModelIndex& index)
{
    Q_UNUSED(index)
}

void ZipCategoryTableWidget::actionTriggeredSlot(bool checked)
{
    Q_UNUSED(checked)
}

int ZipCategoryTableWidget::idAt(const QPoint& pos) const
{
    const QModelIndex index = m_view->indexAt(pos);
    // Empty space and the row "Все" both give 0, and for both the menu offers neither editing nor
    // removal.
    return index.isValid() ? index.sibling(index.row(), 1).data(Qt::DisplayRole).toInt() : 0;
}

QMenu* ZipCategoryTableWidget::createContextMenu(const QPoint& pos)
{
    const int id = idAt(pos);
    // The caller deletes the menu after use; the parent would otherwise keep each one until the
    // widget itself goes.
    auto* menu = new QMenu(this);
    // Only users who may change the catalogue get the entries; the server
    // refuses the others anyway.
    const bool mayEdit = ZipCatalog::mayEdit();
    QAction* add = DictionaryPage::addAction(menu, QStringLiteral("Добавить"), DictionaryPage::AddAction);
    QAction* edit = DictionaryPage::addAction(menu, QStringLiteral("Редактировать"), DictionaryPage::EditAction);
    QAction* remove = DictionaryPage::addAction(menu, QStringLiteral("Удалить"), DictionaryPage::DeleteAction);
    add->setVisible(mayEdit);
    edit->setVisible(mayEdit && id >= 1);
    remove->setVisible(mayEdit && id >= 1);
    return menu;
}

void ZipCategoryTableWidget::taskListTableViewCustomContextMenuRequested(const QPoint& pos)
{
    // Taken before the menu opens: a list arriving while it is open may move the rows, and the
    // same position could then mean another category.
    const int id = idAt(pos);
    QMenu* menu = createContextMenu(pos);
    // The dialogs run after the menu has closed, not inside its loop.
    QAction* chosen = DictionaryPage::hasVisibleEntry(menu) ? menu->exec(m_view->viewport()->mapToGlobal(pos))
                                                            : nullptr;
    // The action number is read while the menu still exists, since the chosen action goes with it.
    const int action = chosen ? chosen->data().toInt() : 0;
    delete menu;
    switch (action) {
    case DictionaryPage::AddAction:
        editCategory(0);
        break;
    case DictionaryPage::EditAction:
        editCategory(id);
        break;
    case DictionaryPage::DeleteAction:
        removeCategory(id);
        break;
    default:
        break;
    }
}

void ZipCategoryTableWidget::editCategory(int id)
{
    ZipCategoryEditWidget dialog(this, id);
    // A cancelled dialog leaves the list as it is, with no new request.
    if (dialog.exec() == QDialog::Accepted)
        m_model->refresh();
}

void ZipCategoryTableWidget::removeCategory(int id)
{
    // The id is tested before the question, so the user is never asked to confirm the removal of
    // "Все" or of empty space.
    if (id < 1 || !DictionaryPage::confirmDelete(this, QString(), true))
        return;
    // The reply is not awaited: the list asked for next shows what the
    // server holds by then.
    ZipCategoryVD::sendReqRemove(commSocket(), id);
    m_model->refresh();
}
