/*
 * Builds the window around one terminal's event log: a hidden bar of event-type buttons, the table
 * with its model, and a label laid over the table for problems. The model loads the rows and
 * reports through two signals, one driving the tip label, the other the problem label. Columns,
 * sort order and stored header state are set while the model is still paused, and it is resumed
 * last, so the first request carries the final sort. User actions read the line back through the
 * model, for a task description or for its event type.
 */
#include "TrmLogWidget.h"

#include "CommClientModel.h"
#include "CurrentUser.h"
#include "KeyMatcher.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "RTableView.h"
#include "RootModel.h"
#include "ShownOnce.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskNewWidget.h"
#include "TaskWorkflow.h"
#include "TrmLogViewModel.h"
#include "WindowOpeners.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

namespace {

const QString SettingsGroup = QStringLiteral("TrmLogWidget");
// Carries a button's event type to eventtypeChaged(). A sender without the property reads as 0,
// which that slot ignores.
const char* const EventTypeProperty = "eventtype";

// Columns 0..11; the rest are 50 wide.
const QList<int> LeadingWidths = {60, 160, 100, 50, 50, 50, 50, 50, 50, 200, 200, 200};
constexpr int OtherWidth = 50;
// "Источник", "БАТ", "RSSI", "Статус", "Описание", "AS", "SHD", "SF", "SR":
// the header menu shows them again.
const QList<int> HiddenAtFirst = {2, 8, 9, 10, 12, 23, 24, 25, 26};

QString settingsKey(const QString& suffix)
{
    return SettingsGroup + QLatin1Char('/') + suffix;
}

// Asked when the menu is built and again when the dialog opens.
bool mayRegisterTasks()
{
    return hasRight(taskRights(), TaskRight::Reg);
}

} // namespace

TrmLogWidget::TrmLogWidget(QWidget* parent, int trmId)
    : QWidget(parent)
    , m_trmId(trmId)
{
    setObjectName(SettingsGroup);
    if (rootModelPtr)
        m_commClient = rootModelPtr->commClientModel;

    // A window of its own may open before the terminal's row came.
    new TableWatch({"Trm"}, [this] { showTitle(); }, this);

    MoxUserSettings settings;
    QRect area;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        area = QRect(s.width() / 4, s.height() / 4, s.width() / 2, s.height() / 2);
    }
    // A missing or unreadable entry reads as an invalid rectangle and falls back to the middle of
    // the primary screen: on 1920 x 1080 that is 960 x 540 at (480, 270).
    const QRect stored = settings.value(settingsKey(QStringLiteral("Geometry"))).toRect();
    setGeometry(stored.isValid() ? stored : area);

    MoxWidgetCreator page(this, 0, 1);
    page.addWidget(new QWidget(this));
    m_filterBar = new QFrame(this);
    m_filterBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    page.addWidget(m_filterBar);
    buildFilterBar(m_filterBar);
    m_filterBar->hide();

    m_view = new RTableView(this, QStringLiteral("TrmLogTableWidget"));
    page.addWidget(m_view);
    m_view->setShowGrid(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->verticalHeader()->hide();
    // Qt starts the indicator descending; the log starts from column 0
    // ascending so that the first sort below sends 0x40.
    m_view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TrmLogWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &TrmLogWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &TrmLogWidget::tableViewKeyPress);

    m_model = new TrmLogViewModel(m_view, m_commClient, trmId);
    // Connected before resume(), so the first request's states and problems are reported too.
    connect(m_model, &TrmLogViewModel::stateChaged, this, &TrmLogWidget::modelStateChaged);
    connect(m_model, &TrmLogViewModel::problemChanged, this, &TrmLogWidget::modelProblemChanged);
    m_view->setModel(m_model);

    // Where the rows would be, so that it is seen and stays: a tooltip
    // goes in seconds, and an empty or blank table says nothing.
    m_problemLabel = new QLabel(m_view->viewport());
    // Keeps a problem text with markup characters in it from being shown as rich text.
    m_problemLabel->setTextFormat(Qt::PlainText);
    ShownText::wrapLabel(m_problemLabel);
    m_problemLabel->setAlignment(Qt::AlignCenter);
    m_problemLabel->setFrameShape(QFrame::Panel);
    m_problemLabel->setFrameShadow(QFrame::Raised);
    // Without a filled background the table would show through the text.
    m_problemLabel->setAutoFillBackground(true);
    m_problemLabel->setMargin(8);
    // modelProblemChanged() uses the label unchecked, so it has to exist before the model resumes.
    m_problemLabel->hide();
    // A resize of the viewport does not come to this widget as its own event, so eventFilter()
    // watches for it and centres the label again.
    m_view->viewport()->installEventFilter(this);

    QList<int> widths = LeadingWidths;
    // Twelve widths are given, so this adds fifteen of 50 to reach 27.
    while (widths.size() < ColumnCount)
        widths.append(OtherWidth);
    m_view->setColumnWidths(widths);
    // Hidden before restoreHeader(), so that a stored header state is applied over these defaults.
    for (int column : HiddenAtFirst)
        m_view->setColumnHidden(column, true);

    // Sorting on asks the model for column 0 ascending (0x40); then the
    // newest entries come first: column 1 descending (0x81, before it 0x40).
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(1, Qt::DescendingOrder);
    restoreHeader();
    m_model->resume();
}

// Each step to the terminal's row may give null, and then the title is the bare word. The watch
// set in the constructor calls this again, so the number can still be added later.
void TrmLogWidget::showTitle()
{
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    TrmTableModel* terminals = tables ? tables->trmTableModel.typed() : nullptr;
    if (const TrmTableRow* trm = terminals ? terminals->table()->rowById(m_trmId) : nullptr)
        setWindowTitle(tr("Журнал") + QStringLiteral(" - ") + ShownText::inTitle(trm->intnum));
    else
        setWindowTitle(tr("Журнал"));
}

// The view is a child and is deleted only by the base class destructor, after this body, so its
// header can still be read here.
TrmLogWidget::~TrmLogWidget()
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, settingsKey(QStringLiteral("headerState8")), m_view, m_view->saveHeaderState());
}

void TrmLogWidget::buildFilterBar(QFrame* bar)
{
    struct Button
    {
        const char* text;
        int eventType;
        bool checkable;
    };
    // The order matters: the position becomes the key in m_filterButtons, and eventtypeChaged()
    // takes key 0 for the button that checks the others. The types 2, 4, 8 and 16 are separate
    // bits, and 0xFFFF includes them all.
    static const Button buttons[] = {
        {"Все", 0xFFFF, false}, {"Сенсор", 2, true}, {"Статус", 4, true}, {"Предупреждение", 8, true},
        {"Ошибка", 16, true},
    };
    MoxWidgetCreator grid(bar, 0, 50);
    int key = 0;
    for (const Button& b : buttons) {
        QToolButton* button = grid.addToolButton(tr(b.text));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(b.checkable);
        button->setProperty(EventTypeProperty, b.eventType);
        connect(button, &QToolButton::clicked, this, &TrmLogWidget::eventtypeChaged);
        m_filterButtons.insert(key++, button);
    }
    grid.addSpacer();
}

void TrmLogWidget::restoreHeader()
{
    // Comes before the early return, so the view is watched even when no state is stored yet.
    ShownOnce::watch(m_view);
    MoxUserSettings settings;
    const QByteArray blob = settings.value(settingsKey(QStringLiteral("headerState8"))).toByteArray();
    if (blob.isEmpty())
        return;
    m_view->restoreHeaderState(blob);
    const QHeaderView* header = m_view->horizontalHeader();
    // Gives the model the restored sort, so that rows and indicator agree. With nothing stored,
    // the constructor's column 1 descending stays.
    m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TrmLogWidget::updateFromRemote()
{
    m_view->reload();
}

// Nothing to do here: the title follows its table watch and the rows follow the model.
void TrmLogWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}

void TrmLogWidget::modelStateChaged(TipLabel::State state)
{
    // Made at the first state. The pointer is a QPointer, so a label deleted elsewhere reads as
    // null and is made anew.
    if (!m_tipLabel)
        m_tipLabel = new TipLabel(m_view);
    m_tipLabel->setState(state);
    if (state == TipLabel::Loaded)
        m_tipLabel->hide();
}

void TrmLogWidget::modelProblemChanged(const QString& text)
{
    if (text.isEmpty()) {
        m_problemLabel->hide();
        return;
    }
    // The request has ended; the label says how.
    if (m_tipLabel)
        m_tipLabel->hide();
    m_problemLabel->setText(ShownText::wrappable(text));
    // The size must fit the new text first, because placeProblemLabel() centres by it.
    m_problemLabel->adjustSize();
    placeProblemLabel();
    m_problemLabel->show();
}

// The label is a child of the viewport, so these are viewport coordinates: 300 wide in a viewport
// of 800 goes to x = 250. A label larger than the viewport gets a negative position and is cut on
// both sides.
void TrmLogWidget::placeProblemLabel()
{
    const QWidget* viewport = m_view->viewport();
    m_problemLabel->move((viewport->width() - m_problemLabel->width()) / 2,
                         (viewport->height() - m_problemLabel->height()) / 2);
}

bool TrmLogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        placeProblemLabel();
    return QWidget::eventFilter(watched, event);
}

QString TrmLogWidget::taskDescriptionOf(int row) const
{
    return m_model->index(row, 1).data().toString() + QStringLiteral(" : ") + m_model->index(row, 11).data().toString()
        + QStringLiteral(".\n");
}

TaskNewWidget* TrmLogWidget::openTaskDialog(const QString& description)
{
    // The right may have gone while the menu was open.
    if (!mayRegisterTasks())
        return nullptr;
    auto* dialog = new TaskNewWidget(this, m_trmId);
    // The dialog deletes itself once closed, so a caller must not keep the returned pointer beyond
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDescription(description);
    // Modal to this window without a nested event loop: replies keep
    // flowing to the other windows while the dialog is open.
    dialog->open();
    return dialog;
}

QMenu* TrmLogWidget::contextMenuAt(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid())
        return nullptr;
    const int row = index.row();
    // A cell without a value converts to 0, so a line that is not loaded gets no menu.
    if (m_model->index(row, 0).data().toInt() < 1 || !mayRegisterTasks())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* create = menu->addAction(QObject::tr("Создать заявку"));
    // The description is taken now: the row may be reloaded while the menu
    // is open.
    const QString description = taskDescriptionOf(row);
    connect(create, &QAction::triggered, this, [this, description] { openTaskDialog(description); });
    return menu;
}

void TrmLogWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    // Both the position and indexAt() use viewport coordinates, hence the mapping through the
    // viewport. popup() returns at once, without waiting for a choice.
    if (QMenu* menu = contextMenuAt(pos))
        menu->popup(m_view->viewport()->mapToGlobal(pos));
}

void TrmLogWidget::openEventType(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The id is 0 for a line that is not loaded. The editor opens only when the event table has a
    // row for the id.
    const int id = m_model->eventTypeIdAt(index.row());
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    TrmEventTableModel* events = tables ? tables->trmEventTableModel.typed() : nullptr;
    if (!events || !events->table()->rowById(id))
        return;
    WindowOpeners::open(WindowKind::TrmEventEditor, this, id, 0, Qt::WindowModal);
}

void TrmLogWidget::tableViewDoubleClicked(const QModelIndex& modelIndex)
{
    openEventType(modelIndex);
}

void TrmLogWidget::tableViewKeyPress(QKeyEvent* event)
{
    if (!isReturnKeyEvent(event))
        return;
    // Acts on the current cell, whatever else is selected.
    openEventType(m_view->currentIndex());
    event->ignore();
}

void TrmLogWidget::eventtypeChaged()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    if (!button || button->property(EventTypeProperty).toInt() == 0)
        return;
    // setChecked() does not emit clicked, so checking the other buttons does not enter this slot
    // again and one press causes one reload.
    if (button == m_filterButtons.value(0)) {
        const QSignalBlocker block(this);
        for (auto it = m_filterButtons.cbegin(); it != m_filterButtons.cend(); ++it) {
            if (it.key() != 0)
                it.value()->setChecked(true);
        }
    }
    m_model->reload();
}
