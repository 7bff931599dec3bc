/*
 * Joins a category list, a search field and a table of part types in one window and keeps its
 * layout between openings. A chosen category and the search text go to the table's model, whose
 * resets and total changes come back as the window title. The add and edit actions run the type
 * dialog and refresh the model if it was accepted, while a double click opens a card. The
 * constructor restores the geometry, splitter and header state that the destructor saves under
 * keys made from the object names.
 */
#include "ZipTypeTableWidget.h"

#include "ColumnFit.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "TableView.h"
#include "ZipCategoryTableWidget.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeWidget.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>

const QString ZipTypeTableWidget::BaseTitle = QStringLiteral("Типы запчастей");

ZipTypeTableWidget::ZipTypeTableWidget(QWidget* parent, Qt::WindowFlags flags, const QString& objectName)
    : QDialog(parent, flags)
{
    setObjectName(objectName);
    setWindowTitle(BaseTitle);

    MoxWidgetCreator outer(this, 0, 1);
    outer.setContentsMargins(3, 3, 3, 3);
    m_actions = ZipTypeActions::addMenuFrame(outer, this, QStringLiteral("Дейсвия"));
    // Queued: the dialog runs after a menu has closed, not inside its loop.
    for (QAction* action : {m_actions.add, m_actions.edit})
        connect(action, &QAction::triggered, this, &ZipTypeTableWidget::actionTriggeredSlot, Qt::QueuedConnection);

    m_splitter = outer.create<QSplitter>();
    m_splitter->setObjectName(QStringLiteral("_splitter"));
    m_splitter->setOrientation(Qt::Horizontal);

    auto* left = new QGroupBox(QStringLiteral("Категории"), m_splitter);
    MoxWidgetCreator leftGrid(left, 0, 1);
    auto* search = leftGrid.create<QWidget>();
    MoxWidgetCreator searchGrid(search, 0, 2);
    searchGrid.setContentsMargins(0, 0, 0, 0);
    m_find = searchGrid.create<QLineEdit>();
    m_findButton = searchGrid.addToolButton(QStringLiteral("Поиск"));
    connect(m_find, &QLineEdit::returnPressed, this, &ZipTypeTableWidget::findSlot);
    connect(m_findButton, &QToolButton::clicked, this, &ZipTypeTableWidget::findSlot);
    m_categories = new ZipCategoryTableWidget(left, Qt::WindowFlags(), QStringLiteral("ZipCategoryTableWidget"));
    leftGrid.addWidget(m_categories);
    // The order in the splitter matters: the sizes and the saved state below apply by position,
    // categories first and table second.
    m_splitter->addWidget(left);

    m_view = new TableView(m_splitter, QStringLiteral("ZipTypeTableView"));
    m_splitter->addWidget(m_view);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setAlternatingRowColors(true);
    m_view->setTabKeyNavigation(false);
    m_model = new ZipTypeTableViewModel(m_view);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ZipTypeTableWidget::viewModelReset);
    connect(m_model, &ZipTypeTableViewModel::totalChanged, this, &ZipTypeTableWidget::viewModelReset);
    connect(m_model, &PagedViewModel::stateChaged, this,
            [this](PagedViewModel::State state) { TipLabel::showLoadState(m_view, m_tipLabel, state, m_model->refusal()); });
    m_view->setModel(m_model);
    // Set after the model, since the header has no columns to size before that.
    m_view->setColumnWidth(0, 100);
    m_view->verticalHeader()->hide();
    // Turning sorting on makes Qt sort at once by the header's current column, so the model has to
    // be in place.
    m_view->setSortingEnabled(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            &ZipTypeTableWidget::taskListTableViewCustomContextMenuRequested);
    connect(m_view, &TableView::keyPress, this, &ZipTypeTableWidget::taskListTableViewKeyPress);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &ZipTypeTableWidget::taskListTableViewDoubleClicked);

    const QRect desktop = desktopRect();
    const int w = desktop.width();
    const int h = desktop.height();
    // The default comes first so that a saved geometry can replace it. On a 1920 × 1080 desktop it
    // is 1536 × 864 placed at (192, 108).
    setGeometry(w / 10, h / 10, (8 * w) / 10, (8 * h) / 10);
    MoxUserSettings settings;
    settings.restoreWidgetGeometry(this);

    // Watched from here on for the saveIfShown calls in the destructor.
    ShownOnce::watch(m_splitter);
    ShownOnce::watch(m_view);
    // Set before restoreState, whose fallback is the splitter's state at that moment: with nothing
    // saved, this split is simply restored. The numbers act as proportions when the window has
    // another width.
    m_splitter->setSizes({300, 1024});
    m_splitter->restoreState(settings.value(splitterKey(), m_splitter->saveState()).toByteArray());
    // Widths the header refuses (none saved, or collapsed ones) are fitted
    // as at a first opening, never shown as defaults and kept.
    if (!m_view->restoreHeaderState(settings.value(headerKey()).toByteArray()))
        ColumnFit::attach(m_view, m_view->horizontalHeader()); // the names whole, the numbers as narrow as they are

    connect(m_categories, &ZipCategoryTableWidget::changeCurrentId, m_model, &ZipTypeTableViewModel::setZipCategoryId);
}

// The child widgets still exist here, as Qt deletes them in the base destructor; their state can
// therefore be read.
ZipTypeTableWidget::~ZipTypeTableWidget()
{
    MoxUserSettings settings;
    settings.saveWidgetGeometry(this);
    ShownOnce::saveIfShown(settings, splitterKey(), m_splitter, m_splitter->saveState());
    ShownOnce::saveIfShown(settings, headerKey(), m_view, m_view->saveHeaderState());
}

QString ZipTypeTableWidget::headerKey() const
{
    return objectName() + QStringLiteral("/headerState");
}

QString ZipTypeTableWidget::splitterKey() const
{
    // Both keys start with the window's object name, so windows with different names keep separate
    // layouts. The name must not change between the constructor and the destructor.
    return objectName() + QLatin1Char('/') + m_splitter->objectName();
}

void ZipTypeTableWidget::viewModelReset()
{
    // The count goes into this window's own title; the main window keeps its.
    const int total = m_model->total();
    // A negative total means no count to show and leaves the bare title; 0 is shown as " - 0" and
    // 42 as " - 42".
    setWindowTitle(total < 0 ? BaseTitle : BaseTitle + QStringLiteral(" - ") + QString::number(total));
}

void ZipTypeTableWidget::taskListTableViewCustomContextMenuRequested(const QPoint& pos)
{
    // Qt gives the point in viewport coordinates for a scroll area, which is what runContextMenu
    // expects.
    ZipTypeActions::runContextMenu(m_view, pos, m_actions);
}

void ZipTypeTableWidget::taskListTableViewKeyPress(QKeyEvent* event)
{
    Q_UNUSED(event)
}

void ZipTypeTableWidget::taskListTableViewDoubleClicked(const QModelIndex& index)
{
    openTypeCard(index);
}

void ZipTypeTableWidget::openTypeCard(const QModelIndex& index)
{
    const int id = ZipTypeActions::idAt(index);
    if (id <= 0)
        return;
    // The card is a child of this window and deletes itself when closed, so no pointer is kept.
    // show() returns at once; the modality is what blocks the other windows meanwhile.
    auto* card = new ZipTypeWidget(this, id, QString());
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->setWindowModality(Qt::ApplicationModal);
    card->show();
}

// The action is known only through sender(), so this has to be reached by a signal: a direct call
// finds no action of the pair and does nothing. A cancelled dialog leaves the table as it is.
void ZipTypeTableWidget::actionTriggeredSlot(bool checked)
{
    Q_UNUSED(checked)
    if (ZipTypeActions::runTypeDialog(this, qobject_cast<QAction*>(sender()), m_actions, m_view))
        m_model->refresh();
}

void ZipTypeTableWidget::findSlot()
{
    // An empty field sends nothing to the model, so the search set before stays in force.
    if (!m_find->text().isEmpty())
        m_model->setFind(m_find->text());
}

QString ZipTypeTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}
