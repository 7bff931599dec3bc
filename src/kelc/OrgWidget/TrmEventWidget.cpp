#include "TrmEventWidget.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "KeyMatcher.h"
#include "MoxSettings.h"
#include "ShownOnce.h"
#include "TableView.h"
#include "TrmEventCvdh.h"
#include "TrmEventEditWidget.h"
#include "TrmEventViewModel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

const QString TrmEventWidget::ObjectName = QStringLiteral("TrmEventWidget");
const QString TrmEventWidget::WindowTitle = QStringLiteral("АТМ События");
const QString TrmEventWidget::ViewName = QStringLiteral("TrmEventTableView");

namespace {

QString headerKey()
{
    return TrmEventWidget::ViewName + QLatin1String("/headerState");
}

bool mayEditEvents()
{
    return (generalRights() & 0x2) || canEditCfgOrTrm();
}

MoxTModelPtr<TrmEventTableModel> eventTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::trmEventTableModel);
}

} // namespace

TrmEventWidget::TrmEventWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    m_view = new TableView(this, ViewName);
    grid->addWidget(m_view, 0, 0);
    m_model = new TrmEventViewModel;
    m_view->setModel(m_model);

    // The rows keep the server's order: no sorting.
    DictionaryPage::setUpView(m_view, RowHeight);

    connect(m_view, &QWidget::customContextMenuRequested, this, &TrmEventWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &TrmEventWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &TrmEventWidget::tableViewKeyPress);

    m_view->setColumnWidth(0, 60);
    for (int column = 1; column <= 7; ++column)
        m_view->setColumnWidth(column, 160);
    MoxUserSettings().restoreHeaderState(headerKey(), m_view->horizontalHeader());
    ShownOnce::watch(m_view);
}

TrmEventWidget::~TrmEventWidget()
{
    if (ShownOnce::keepsWhatItShows(m_view))
        MoxUserSettings().saveHeaderState(headerKey(), m_view->horizontalHeader());
    m_view->setModel(nullptr);
    delete m_model;
}

std::optional<TrmEventTableRow> TrmEventWidget::rowAt(const QModelIndex& index) const
{
    return DictionaryRows::copyById(eventTable(), DictionaryPage::idAt(index));
}

void TrmEventWidget::editRow(const QModelIndex& index)
{
    const auto event = rowAt(index);
    if (!event)
        return;
    TrmEventEditWidget dialog(this, &*event, mayEditEvents());
    dialog.exec();
}

std::unique_ptr<QMenu> TrmEventWidget::createContextMenu(const QPoint& pos)
{
    const auto event = rowAt(m_view->indexAt(pos));
    const bool mayEdit = mayEditEvents();
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(mayEdit);
    menu->addSeparator();
    QAction* edit = DictionaryPage::addAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction);
    QFont bold = edit->font();
    bold.setWeight(QFont::Bold);
    edit->setFont(bold);
    edit->setVisible(mayEdit && event);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(mayEdit && event);
    if (event)
        menu->setProperty("eventId", event->id);
    return menu;
}

void TrmEventWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // A menu of hidden entries would pop up as an empty frame.
    if (!DictionaryPage::hasVisibleEntry(menu.get()))
        return;
    const int eventId = menu->property("eventId").toInt();
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case DictionaryPage::AddAction: {
        TrmEventEditWidget dialog(this, nullptr, true);
        dialog.exec();
        break;
    }
    case DictionaryPage::EditAction: {
        // Looked up again: the event may have gone while the menu ran.
        const auto event = DictionaryRows::copyById(eventTable(), eventId);
        if (event) {
            TrmEventEditWidget dialog(this, &*event, mayEditEvents());
            dialog.exec();
        }
        break;
    }
    case DictionaryPage::DeleteAction:
        deleteEvent(eventId);
        break;
    default:
        break;
    }
}

void TrmEventWidget::deleteEvent(int eventId)
{
    if (!DictionaryRows::copyById(eventTable(), eventId))
        return;
    // The question names no event.
    if (DictionaryPage::confirmDelete(this, QString()))
        TrmEventCvdh::sendReqDelete(eventId);
}

void TrmEventWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void TrmEventWidget::tableViewKeyPress(QKeyEvent* event)
{
    if (isReturnKeyEvent(event))
        editRow(m_view->currentIndex());
}

void TrmEventWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}
