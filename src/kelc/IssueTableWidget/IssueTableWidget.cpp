/*
 * Builds the issues tab and runs it: filter panels on the left, the issue table with the calendar
 * below, and the issue pane on the right, in nested splitters. Choices in the panels change
 * m_filters and m_calendarFilters, which go to the two paged models; the table model's reset and
 * state signals then update the title, the counts and the scroll position. An opened row passes
 * through slot_updateDescWidget to updateIntraTask, which shows the issue in the pane or in a
 * modal window and keeps comment drafts by issue id. Settings are restored in the constructor and
 * saved in the destructor.
 */
#include "IssueTableWidget.h"

#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "EditIssueWidget.h"
#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "FindComboBox.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"
#include "IssuePropWidget.h"
#include "IssueTableViewModel.h"
#include "FilterPageParts.h"
#include "IssueTabs.h"
#include "IssueVocabulary.h"
#include "KeyMatcher.h"
#include "LinkHandler.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "NameToIds.h"
#include "NewIssueWidget.h"
#include "Permission.h"
#include "PermTableWidget.h"
#include "ProjectFilterTree.h"
#include "RootModel.h"
#include "RussianDates.h"
#include "ScrollTableView.h"
#include "ShownOnce.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "TerminalProjects.h"
#include "TipLabel.h"
#include "ViewModelSwap.h"
#include "WidgetTips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace IssueTabs;

namespace {

// Columns of the issue table model.
enum Column {
    // The values are the model's column numbers, not places on the screen: the user can move the
    // columns, so code that needs the shown order goes through the header's logicalIndex.
    IdColumn = 0,
    OrderColumn = 1,
    CreatedColumn = 2,
    UpdatedColumn = 3,
    StartColumn = 4,
    EstimateColumn = 5,
    DeadlineColumn = 6,
    DoneColumn = 7,
    ProjectColumn = 8,
    AccessColumn = 9,
    StateColumn = 10,
    PriorityColumn = 11,
    CreatorColumn = 12,
    ExecutorColumn = 13,
    SubjectColumn = 14
};

// Shared by the project and the team tree, so that both look alike and neither lets a double click
// start an edit: a double click on a team node sets a filter instead.
void setupTree(QTreeView* tree)
{
    tree->setFrameShape(QFrame::NoFrame);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setAlternatingRowColors(false);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setWordWrap(true);
    tree->setAllColumnsShowFocus(true);
    tree->header()->hide();
    // Project and team names are the server's.
    tree->setItemDelegate(new ShownTextDelegate(tree));
}

// The fixed height of 16 equals that of the text labels put beside the image, which keeps the row
// level.
QLabel* imageLabel(QWidget* parent, const QString& path)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(path));
    label->setFixedHeight(16);
    return label;
}

// The pane's first width where the screen has room: three step buttons a
// row inside the button panel's margins, and the issue's fields in their
// two columns.
constexpr int PaneFirstWidth = 3 * IssuePropWidget::ButtonWidth + 60;

// Holds the issue pane. Narrower than what the pane's fields and buttons
// need, it scrolls the pane rather than take room from the table; it is
// shown and hidden with the pane.
class PaneArea : public QScrollArea
{
public:
    // setWidget makes the scroll area the pane's parent and owner. The filter is installed on the
    // pane itself, so the pane's own show() and hide() calls are enough to move the area with it.
    PaneArea(QWidget* pane, QWidget* parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("IssuePaneArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(pane);
        pane->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ShowToParent and HideToParent come when the pane itself is shown or hidden, also while
        // an ancestor is invisible. Plain Show and Hide events would come with a switch of tabs
        // too, and the area would then hide itself inside a hidden tab. The event is passed on,
        // not consumed.
        if (watched == widget() && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            setVisible(event->type() == QEvent::ShowToParent);
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// Menus, dialogs and the deletion of an issue run through three stored callables, here given
// defaults that run the real thing. The order of the steps below matters: the splitters must exist
// before their contents, and the models before the first filters are sent.
IssueTableWidget::IssueTableWidget(QWidget* parent, const QString& objectName)
    : QWidget(parent)
    , m_menuChooser([](QMenu* menu, const QPoint& position) { return menu->exec(position); })
    , m_dialogRunner([](QDialog* dialog) { return dialog->exec(); })
    , m_issueDeleter(&IssuePropWidget::deleteIssue)
{
    // The name is the prefix of the keys settingsKey builds, so it must be set before
    // restoreSettings reads them.
    setObjectName(objectName);

    // 1. The splitters.
    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(3, 3, 3, 3);
    // Splitters 1 and 3 are horizontal, 2 and 4 vertical. Their object names become settings keys,
    // so a changed name loses the sizes users have saved.
    for (int i = 0; i < 4; ++i) {
        m_splitters[i] = new QSplitter(i % 2 == 0 ? Qt::Horizontal : Qt::Vertical, this);
        m_splitters[i]->setObjectName(QStringLiteral("_splitter%1").arg(i + 1));
        m_splitters[i]->setChildrenCollapsible(false);
    }
    // Each splitter is the first child of the one before it. The second children follow later: the
    // pane in the first, the calendar in the second, the table in the third. The fourth holds the
    // two filter panels. The stretch factors and setFirstStartSizes count on these positions.
    grid.addWidget(m_splitters[0]);
    m_splitters[0]->addWidget(m_splitters[1]);
    m_splitters[1]->addWidget(m_splitters[2]);
    m_splitters[2]->addWidget(m_splitters[3]);

    // 2, 3. The filter panels.
    auto* panelA = new QWidget(m_splitters[3]);
    auto* panelB = new QWidget(m_splitters[3]);
    m_splitters[3]->addWidget(panelA);
    m_splitters[3]->addWidget(panelB);
    buildPanelA(panelA);
    buildPanelB(panelB);
    // At least 234 wide, and wider where the layout needs it: a minimum
    // width set on a panel would override its layout's and let the splitter
    // cut the quick buttons once their counts arrive.
    for (QWidget* panel : {panelA, panelB})
        qobject_cast<QBoxLayout*>(panel->layout())->addStrut(234);

    // 4, 5. The table.
    buildTable();
    m_splitters[2]->addWidget(m_table);

    // 6. The calendar.
    m_calendar = new IssueCalendarView(m_splitters[1]);
    m_calendar->setObjectName(QStringLiteral("IssueShedulerWidget"));
    m_calendar->setToolTipDuration(15000);
    m_calendarModel = new IssueCalendarViewModel(m_calendar);
    m_calendar->setModel(m_calendarModel);
    connect(m_calendarModel, &PagedViewModel::stateChaged, this,
            [this](PagedViewModel::State state) { TipLabel::showLoadState(m_calendar, m_calendarTip, state, m_calendarModel->refusal());
            });
    m_splitters[1]->addWidget(m_calendar);
    connect(m_calendar, &IssueCalendarView::issueDoubleClicked, this, &IssueTableWidget::issueCalendarViewDoubleClicked);

    // 7. The issue pane.
    m_pane = new IssuePropWidget(this, 0, 0);
    m_pane->setObjectName(QStringLiteral("IssuePropWidget"));
    // The pane is made as a child of the tab and moves into the scroll area here, before it may be
    // hidden below; by then the area watches it and hides with it.
    m_splitters[0]->addWidget(new PaneArea(m_pane, m_splitters[0]));
    // An issue added from the pane may belong in the table and the calendar, so both are asked
    // again. An update names its issue and only opens that one again.
    connect(m_pane, &IssuePropWidget::signal_addTask, this, &IssueTableWidget::slot_reload);
    connect(m_pane, QOverload<int>::of(&IssuePropWidget::signal_update), this,
            QOverload<int>::of(&IssueTableWidget::updateIntraTask));
    if (!paneFlag())
        m_pane->hide();

    // 8. Stretch factors.
    const int stretches[4][2] = {{0, 1000}, {1000, 0}, {0, 1000}, {1000, 0}};
    // Spare room goes to the child with 1000. In order: to the pane rather than the table's side,
    // to the table rather than the calendar, to the table rather than the filters, and to the
    // project panel rather than the people and search panel.
    for (int i = 0; i < 4; ++i) {
        m_splitters[i]->setStretchFactor(0, stretches[i][0]);
        m_splitters[i]->setStretchFactor(1, stretches[i][1]);
    }

    // 9. The saved state, then the handlers: the restored texts take
    // effect through the one first request below.
    restoreSettings();
    // Runs after the restore, since the saved header state decides which columns come first, how
    // wide they are and which are hidden.
    keepFirstColumnsWhole();
    connect(m_stateFilter, &FilterComboBox::editTextChanged, this,
            QOverload<const QString&>::of(&IssueTableWidget::filterEditTextChanged));
    connect(m_findEdit, &FindComboBox::changed, this,
            QOverload<const QString&>::of(&IssueTableWidget::filterEditTextChanged));
    // Called directly, with neither filter widget as the sender, so it reads both the states and
    // the search text that were just restored and sends them in one go.
    filterEditTextChanged();
    if (DataModel* data = dataModel())
        attach(data->userId);
    // Connected before show(), so that a signal emitted during that call is not missed.
    connect(m_projects, &ProjectFilterTree::shown, this, &IssueTableWidget::showProjects);
    connect(m_projects, &ProjectFilterTree::chosenGone, this, &IssueTableWidget::forgetChosenProject);
    m_projects->show();
}

// The child widgets are deleted only after this body, by the base class, so their sizes and texts
// can still be read here.
IssueTableWidget::~IssueTableWidget()
{
    saveSettings();
}

void IssueTableWidget::buildPanelA(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_projectBox = new QGroupBox(tr("Проект: Все"), panel);
    layout->addWidget(m_projectBox);
    auto* boxLayout = new QVBoxLayout(m_projectBox);
    m_projectTree = new QTreeView(m_projectBox);
    m_projectTree->setObjectName(QStringLiteral("_issueProjetcWidget"));
    setupTree(m_projectTree);
    m_projectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    boxLayout->addWidget(m_projectTree);
    connect(m_projectTree, &QTreeView::customContextMenuRequested, this,
            &IssueTableWidget::slot_projectFilterContextMenu);
    // Project choice reacts to activated, which moving the current index from code does not emit;
    // resetPeopleAndProject relies on that.
    connect(m_projectTree, &QTreeView::activated, this, &IssueTableWidget::slot_selectProject);
    // The user's projects whether or not the projects tab is there.
    m_projects = new ProjectFilterTree(m_projectTree, [this] { return m_filters.projects.value(0); });
}

// A width of 0 or less leaves the button as wide as its text. The two people buttons need that,
// because modelStateChaged adds counts to their captions. The buttons share one slot, which tells
// them apart by the dynamic property the caller sets.
QToolButton* IssueTableWidget::addQuickButton(QWidget* parent, const QString& text, int height, int width)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFixedHeight(height);
    if (width > 0)
        button->setFixedWidth(width);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(button, &QToolButton::clicked, this, &IssueTableWidget::quickFilterChanged);
    return button;
}

void IssueTableWidget::buildPanelB(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    // People.
    auto* people = new QGroupBox(panel);
    // The stretch of 1 gives the people group the panel's spare height, so the team tree grows
    // while the other groups keep the height they need.
    layout->addWidget(people, 1);
    auto* peopleLayout = new QVBoxLayout(people);
    // Adds one row of image, caption and value. The value label is returned through the reference
    // to the member pointer, since selectTeam and quickFilterChanged write the chosen name into it
    // later.
    const auto addMouseRow = [people, peopleLayout](const QString& image, const QString& text, QLabel*& value) {
        auto* row = new QHBoxLayout;
        row->addWidget(imageLabel(people, image));
        auto* label = new QLabel(text, people);
        label->setFixedHeight(16);
        row->addWidget(label);
        value = new QLabel(tr("Любой"), people);
        // Names from the server are shown here, and plain text keeps markup in a name from being
        // rendered.
        value->setTextFormat(Qt::PlainText);
        value->setFixedHeight(16);
        row->addWidget(value);
        row->addStretch();
        peopleLayout->addLayout(row);
    };
    addMouseRow(QStringLiteral(":/Icon/mouse_left_click.png"), tr("Исполнитель:"), m_executorLabel);
    addMouseRow(QStringLiteral(":/Icon/mouse_right_click.png"), tr("Назначил:"), m_creatorLabel);
    m_teamTree = new QTreeView(people);
    setupTree(m_teamTree);
    m_teamTree->setSelectionMode(QAbstractItemView::SingleSelection);
    peopleLayout->addWidget(m_teamTree);
    // The signal carries no mouse button, though left and right mean different filters;
    // slot_selectTeam asks the application which button is down.
    connect(m_teamTree, &QTreeView::doubleClicked, this, &IssueTableWidget::slot_selectTeam);
    {
        auto* row = new QHBoxLayout;
        m_toMeButton = addQuickButton(people, tr("Задачи мне"), 22);
        // quickFilterChanged tests only whether the property is there. The user id it filters by
        // comes from currentUserId() at the time of the click, not from this value.
        m_toMeButton->setProperty(TaskToUserProperty, me());
        m_myIssuesButton = addQuickButton(people, tr("Мои задачи"), 22);
        m_myIssuesButton->setProperty(TaskFromUserProperty, me());
        row->addWidget(m_toMeButton);
        row->addWidget(m_myIssuesButton);
        row->addStretch();
        peopleLayout->addLayout(row);
    }

    // States.
    auto* states = new QGroupBox(tr("Статус"), panel);
    layout->addWidget(states);
    auto* statesLayout = new QVBoxLayout(states);
    statesLayout->setSpacing(0);
    statesLayout->setContentsMargins(3, 3, 3, 3);
    m_stateFilter = new FilterComboBox(states);
    m_stateFilter->setObjectName(QStringLiteral("_issueStateWidget"));
    StaticTableModel* tables = staticTables();
    // Without static tables the list model gets a null table pointer, so the combo box is built
    // either way.
    m_stateFilter->setModel(new TaskStateListViewModel(
        m_stateFilter, tables ? tables->taskStateTableModel : MoxTModelPtr<TaskStateTableModel>()));
    statesLayout->addWidget(m_stateFilter);
    connect(m_stateFilter, &FilterComboBox::popup, this, &IssueTableWidget::filterPopup);
    {
        auto* row = new QHBoxLayout;
        // The second text of each pair is what the button writes into the state filter. It must be
        // a text issueStateNamesToIds understands, because the ids are made from the field's text
        // and not from the button.
        const QList<QPair<QString, QString>> buttons = {
            {tr("Новые"), issueStateName(TaskState::New)},
            {tr("Открытые"), taskStateGroupName(TaskState::OpenGroup)},
            {tr("В работе"), taskStateGroupName(TaskState::InWorkGroup)},
        };
        for (const auto& entry : buttons) {
            QToolButton* button = addQuickButton(states, entry.first, 22, 70);
            button->setProperty(TaskStateProperty, entry.second);
            row->addWidget(button);
        }
        row->addStretch();
        statesLayout->addLayout(row);
    }

    // Text search.
    auto* search = new QGroupBox(tr("Поиск"), panel);
    layout->addWidget(search);
    auto* searchLayout = new QVBoxLayout(search);
    m_findEdit = new FindComboBox(search);
    m_findEdit->setObjectName(QStringLiteral("_findLineEdit"));
    searchLayout->addWidget(m_findEdit);
    m_findInComments = new QCheckBox(tr("Искать в коментариях"), search);
    m_findInComments->setObjectName(QStringLiteral("_findInCommentWidget"));
    searchLayout->addWidget(m_findInComments);

    // Search by field: hides loaded rows, asks the server nothing.
    auto* field = new QGroupBox(tr("Поиск по полю "), panel);
    layout->addWidget(field);
    auto* fieldLayout = new QGridLayout(field);
    m_findFieldSwitch = new QCheckBox(tr("Включить"), field);
    m_findFieldSwitch->setObjectName(QStringLiteral("_findfieldEnable"));
    fieldLayout->addWidget(m_findFieldSwitch, 0, 0, 1, 2);
    m_findFieldSelector = new QComboBox(field);
    m_findFieldSelector->setObjectName(QStringLiteral("_findfieldWidget"));
    m_findFieldSelector->setStyleSheet(QStringLiteral(
        "QComboBox {}QComboBox::drop-down {}QComboBox::down-arrow {image: url(:/Icon/arrow-down.png); width: 22px; }"));
    // The order of the entries counts: their indexes serve as m_findFieldMode, 0 for the id and 1
    // for the creation date.
    m_findFieldSelector->addItem(tr("ID задачи "), 0);
    m_findFieldSelector->addItem(tr("Дата создания"), 1);
    m_findFieldSelector->setCurrentIndex(0);
    fieldLayout->addWidget(m_findFieldSelector, 1, 0, 1, 2);
    m_idField = new FindComboBox(field);
    m_idField->setObjectName(QStringLiteral("_findIdWidget"));
    // Only a hint to an on-screen keyboard; it does not stop other characters, so
    // filterDateTimeChanged checks the number itself.
    m_idField->comboBox()->setInputMethodHints(Qt::ImhDigitsOnly);
    fieldLayout->addWidget(m_idField, 2, 0, 1, 2);
    const QDate today = QDate::currentDate();
    m_fromLabel = new QLabel(tr("С"), field);
    m_fromDate = new QDateEdit(today.addDays(-365), field);
    m_fromDate->setCalendarPopup(true);
    useRussianDates(m_fromDate);
    m_toLabel = new QLabel(tr("По"), field);
    m_toDate = new QDateEdit(today, field);
    m_toDate->setCalendarPopup(true);
    useRussianDates(m_toDate);
    fieldLayout->addWidget(m_fromLabel, 3, 0);
    fieldLayout->addWidget(m_fromDate, 3, 1);
    fieldLayout->addWidget(m_toLabel, 4, 0);
    fieldLayout->addWidget(m_toDate, 4, 1);
    // The selector starts on the id, so the date fields begin hidden; findfieldWidgetChanged swaps
    // the two groups.
    for (QWidget* w : {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_fromDate),
                       static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_toDate)})
        w->hide();
    // Disabled until the switch is turned on; filterFieldEnabled does the same for these widgets
    // later.
    for (QWidget* w : {static_cast<QWidget*>(m_findFieldSelector), static_cast<QWidget*>(m_idField),
                       static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_fromDate),
                       static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_toDate)})
        w->setEnabled(false);
    // clicked and textActivated come from the user's actions and not from values set in code, so
    // filling these widgets here starts no search.
    connect(m_findFieldSwitch, &QCheckBox::clicked, this, &IssueTableWidget::filterFieldEnabled);
    connect(m_findFieldSelector, &QComboBox::textActivated, this,
            &IssueTableWidget::findfieldWidgetChanged);
    connect(m_idField, &FindComboBox::changed, this, &IssueTableWidget::filterDateTimeChanged);
    connect(m_fromDate, &QDateEdit::dateTimeChanged, this, &IssueTableWidget::filterDateTimeChanged);
    connect(m_toDate, &QDateEdit::dateTimeChanged, this, &IssueTableWidget::filterDateTimeChanged);

    // Nothing reads it.
    m_autoScheduling = new QCheckBox(tr("Автопланировщик"), panel);
    m_autoScheduling->setObjectName(QStringLiteral("_autoSheduling"));
    layout->addWidget(m_autoScheduling);
}

void IssueTableWidget::buildTable()
{
    m_table = new ScrollTableView(m_splitters[2], QStringLiteral("TaskTableView"));
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the table for the next widget instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            &IssueTableWidget::taskListTableViewCustomContextMenuRequested);
    connect(m_table, &TableView::keyPress, this, &IssueTableWidget::taskListTableViewKeyPress);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &IssueTableWidget::taskListTableViewDoubleClicked);
    connect(m_table, &TableView::mousePress, this, &IssueTableWidget::tableViewMousePress);
    connect(m_table, &TableView::mouseMove, this, &IssueTableWidget::tableViewMouseMove);
    connect(m_table, &TableView::mouseRelease, this, &IssueTableWidget::tableViewMouseRelease);

    m_model = new IssueTableViewModel(m_table);
    m_table->setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, &IssueTableWidget::viewModelReset);
    connect(m_model, &PagedViewModel::stateChaged, this, &IssueTableWidget::modelStateChaged);
    connect(m_model, &IssueTableViewModel::signal_changeFocusRow, this,
            QOverload<const QModelIndex&>::of(&IssueTableWidget::slot_updateDescWidget));
    connect(this, &IssueTableWidget::signal_setTaskFilter, m_model, &IssueTableViewModel::setFilters);

    // The hidden "done" column gets no width. For the others this is the least width: a column
    // given 80 whose title needs 95 becomes 95, while one whose title needs 60 stays at 80.
    const QList<QPair<int, int>> widths = {
        {IdColumn, 30},        {OrderColumn, 30},    {CreatedColumn, 80},   {UpdatedColumn, 80},
        {StartColumn, 80},     {EstimateColumn, 80}, {DeadlineColumn, 80},  {ProjectColumn, 100},
        {AccessColumn, 100},   {StateColumn, 100},   {PriorityColumn, 100}, {CreatorColumn, 100},
        {ExecutorColumn, 100}, {SubjectColumn, 256},
    };
    m_table->setFixedHiddenColumns({OrderColumn, EstimateColumn});
    m_table->setColumnHidden(DoneColumn, true);
    // The indicator goes first: turning sorting on sorts by it at once, and
    // a default column sorted first would become the previous sort byte.
    m_table->horizontalHeader()->setSortIndicator(UpdatedColumn, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    // A title wider than its column's width, with room for the sort arrow,
    // widens the column.
    for (const auto& width : widths)
        m_table->setColumnWidth(width.first,
                                qMax(width.second, m_table->horizontalHeader()->sectionSizeHint(width.first)));
    // pageSizeFor divides by the same RowHeight; if the two differed, the page size would no
    // longer follow the number of rows that fit.
    m_table->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_table->verticalHeader()->hide();
}

// For a tab named "A" the first splitter's key is "A/_splitter1". Tabs with different object names
// therefore keep separate settings, and a child without a name of its own would share its key with
// other nameless ones.
QString IssueTableWidget::settingsKey(const QWidget* child) const
{
    return objectName() + QLatin1Char('/') + child->objectName();
}

void IssueTableWidget::restoreSettings()
{
    MoxUserSettings settings;
    bool restored = true;
    // Widgets are registered with ShownOnce here, before saveSettings hands them to
    // ShownOnce::saveIfShown.
    ShownOnce::watch(m_table);
    for (QSplitter* splitter : m_splitters) {
        ShownOnce::watch(splitter);
        const QByteArray state = settings.value(settingsKey(splitter)).toByteArray();
        // restoreState stands before the earlier result in the condition, so a failed splitter
        // does not keep the later ones from being restored. One missing or rejected state is
        // enough to make the whole result false and to leave the first sizes pending.
        restored = !state.isEmpty() && splitter->restoreState(state) && restored;
    }
    // Without saved sizes they follow the tab's width (the window and its
    // docks settle after the tab is shown) until the user moves a splitter.
    m_firstStartSizesPending = !restored;
    // QSplitter emits splitterMoved when a handle is dragged, not for setSizes, so
    // setFirstStartSizes does not end its own pending state.
    for (QSplitter* splitter : m_splitters)
        connect(splitter, &QSplitter::splitterMoved, this, [this] { m_firstStartSizesPending = false; });
    // The header's present state is the default value, so without a saved one the columns stay as
    // buildTable left them.
    m_table->restoreHeaderState(
        settings.value(objectName() + QStringLiteral("/headerState2"), m_table->saveHeaderState()).toByteArray());
    m_stateFilter->setText(settings.value(settingsKey(m_stateFilter), QString()).toString());
    m_findEdit->setHistoryText(settings.value(settingsKey(m_findEdit), QString()).toString());
    m_findEdit->setCurrentIndex(-1);
}

// With a width of 1600, handles of 5 and a pane that needs 400, the left side gets 1195. If the
// left side needs at least 1300, it gets 1300 and the pane the remaining 295. With filters that
// need 234, the table then has 1195 - 5 - 234 = 956 in the first case. qMax keeps a narrow window
// from giving negative sizes.
void IssueTableWidget::setFirstStartSizes()
{
    // The filters at their least; the pane as wide as an issue's fields and
    // a row of step buttons need where the table keeps its first columns
    // beside it (the splitter holds the table's minimum), the table the
    // rest. An empty pane does not know yet what its issue will need.
    const int total = m_splitters[0]->width();
    const int handle = m_splitters[0]->handleWidth();
    const int pane = qMax(m_pane->minimumSizeHint().width(), PaneFirstWidth);
    const int left = qMax(m_splitters[1]->minimumSizeHint().width(), total - handle - pane);
    m_splitters[0]->setSizes({left, qMax(0, total - handle - left)});
    const int filters = m_splitters[3]->minimumSizeHint().width();
    m_splitters[2]->setSizes({filters, qMax(0, left - m_splitters[2]->handleWidth() - filters)});
}

// The sizes are set at each showing until the user drags a splitter or if none were pending from
// the start; resizeEvent does the same while the tab is visible.
void IssueTableWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_firstStartSizesPending)
        setFirstStartSizes();
}

void IssueTableWidget::keepFirstColumnsWhole()
{
    // The filters and the pane beside the table grow with what they show
    // (a project's name, an issue's buttons); the table keeps room for its
    // first columns, each at most as wide as its title needs.
    const QHeaderView* header = m_table->horizontalHeader();
    int width = 0;
    int kept = 0;
    // Walks the columns in the order shown and skips hidden ones without counting them, so
    // WholeColumns counts columns the user sees.
    for (int visual = 0; visual < header->count() && kept < WholeColumns; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        // The smaller of the two widths counts: a column 256 wide whose title needs 60 adds 60,
        // and one narrowed to 40 adds 40. A widened column thus does not force a wide table.
        width += qMin(header->sectionSize(logical), header->sectionSizeHint(logical));
        ++kept;
    }
    // Frame on both sides and the vertical scroll bar take room from the columns, so they are
    // added to the minimum.
    m_table->setMinimumWidth(width + 2 * m_table->frameWidth()
                             + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table));
}

// Splitter sizes and header state go through ShownOnce, because a tab that was never laid out has
// no sizes worth keeping. The two filter texts do not depend on layout and are written at once.
void IssueTableWidget::saveSettings() const
{
    MoxUserSettings settings;
    for (QSplitter* splitter : m_splitters)
        ShownOnce::saveIfShown(settings, settingsKey(splitter), splitter, splitter->saveState());
    ShownOnce::saveIfShown(settings, objectName() + QStringLiteral("/headerState2"), m_table, m_table->saveHeaderState());
    settings.setValue(settingsKey(m_stateFilter), m_stateFilter->text());
    settings.setValue(settingsKey(m_findEdit), m_findEdit->historyText());
}

// Asks for half as many rows again as fit. A height of 45 rows gives 45 * 3 / 2 = 67, the fraction
// dropped; a height too small for MinPageSize rows by this count gives MinPageSize.
int IssueTableWidget::pageSizeFor(int height)
{
    return qMax(MinPageSize, height / RowHeight * 3 / 2);
}

void IssueTableWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_model)
        m_model->setPageSize(pageSizeFor(event->size().height()));
    // A hidden tab has no settled width yet; showEvent sets the sizes when it appears.
    if (m_firstStartSizesPending && isVisible())
        setFirstStartSizes();
}

void IssueTableWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    // The user id is observed; a change needs nothing here.
    Q_UNUSED(event)
}

// Decides whether issues open in the embedded pane or in a window of their own. A missing link in
// the chain of models counts as true, so the pane is used. The value is read anew at each call,
// and a change works from the next opened issue on.
bool IssueTableWidget::paneFlag() const
{
    RootModel* root = rootModelPtr.typed();
    MainWindowModel* window = root ? root->mainWindowModel.typed() : nullptr;
    MoxBoolModel* flag = window ? window->isVisibleIssueDescWidget.typed() : nullptr;
    return flag ? flag->value() : true;
}

CompoBoxTreeModel* IssueTableWidget::projectModel() const
{
    // May be null while there is no project tree; callers test for it, and projectRootNodes turns
    // it into an empty list.
    return m_projects->model();
}

NodeInfoList IssueTableWidget::projectRootNodes() const
{
    const CompoBoxTreeModel* projects = projectModel();
    return projects ? projects->rootItems() : NodeInfoList();
}

// Null means that nothing was chosen, whether the menu was dismissed or there is no chooser;
// callers then change nothing.
QAction* IssueTableWidget::chooseMenu(QMenu* menu, const QPoint& globalPos)
{
    return m_menuChooser ? m_menuChooser(menu, globalPos) : nullptr;
}

// Without a runner the result is 0, the value of QDialog::Rejected.
int IssueTableWidget::runDialog(QDialog* dialog)
{
    return m_dialogRunner ? m_dialogRunner(dialog) : 0;
}

// The timer has the tab as its context object, so a tab closed within the delay gets no late call.
void IssueTableWidget::reloadLater()
{
    QTimer::singleShot(DialogReloadDelay, this, &IssueTableWidget::slot_reload);
}

// The calendar has its own filter set, in which only projects and executors are filled here.
// Creators, states and search text concern the table alone, and the methods that change just those
// call m_model->setFilters directly.
void IssueTableWidget::applyFilters()
{
    m_model->setFilters(m_filters);
    m_calendarModel->setFilters(m_calendarFilters);
}

void IssueTableWidget::slot_reload()
{
    applyFilters();
}

// Trees and users ---------------------------------------------------------

void IssueTableWidget::showProjects()
{
    // The pane's "new issue" offers the projects the filter shows.
    m_pane->projectNodes = TerminalProjects::current()->filterTree();
}

// Runs when the project tree reports that the chosen project is gone. Emptying the list also makes
// the callback given to ProjectFilterTree answer 0, that is, no project.
void IssueTableWidget::forgetChosenProject()
{
    m_filters.projects.clear();
    m_calendarFilters.projects.clear();
    m_selectedProjectId = 0;
    m_projectBox->setTitle(tr("Проект: Все"));
    applyFilters();
}

// Each new team list gets a new model, swapped in for the old one. The nodes are loaded before the
// first index is asked for, since that entry is then made current and expanded;
// resetPeopleAndProject returns to the same entry.
void IssueTableWidget::slot_startLoadTeam(const NodeInfoList& nodes)
{
    replaceViewModel(m_teamTree, m_teamModel, new TeamCompoBoxTreeModel(this, nodes));
    m_teamModel->slot_loadAllNodes();
    const QModelIndex first = m_teamModel->index(0, 0);
    m_teamTree->setCurrentIndex(first);
    m_teamTree->expand(first);
}

void IssueTableWidget::slot_projectsLoadState(int state, int refusal)
{
    TipLabel::showLoadState(m_projectTree, m_projectTip, state, refusal);
}

void IssueTableWidget::slot_teamsLoadState(int state, int refusal)
{
    TipLabel::showLoadState(m_teamTree, m_teamTip, state, refusal);
}

// Rebuilds the whole list of (name, id) pairs. The pane gets its copy here, while the new-issue
// dialog, the edit dialog and the issue window take the list when they are opened.
void IssueTableWidget::slot_startLoadUser(const QMap<int, QString>& users)
{
    m_userList.clear();
    for (auto it = users.constBegin(); it != users.constEnd(); ++it)
        m_userList.append(ExecutorChoice(it.value(), it.key()));
    // Code-unit order of the names' sort keys; the map's ascending ids stay
    // for equal keys.
    std::stable_sort(m_userList.begin(), m_userList.end(),
                     [](const ExecutorChoice& a, const ExecutorChoice& b) { return ShownText::keyLess(a.first, b.first); });
    // The pane is written to only when the list has really changed.
    if (m_pane->executorCandidates != m_userList)
        m_pane->executorCandidates = m_userList;
}

// Filters -----------------------------------------------------------------

void IssueTableWidget::slot_selectProject(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Everything is cleared first, so an entry with no id, with id 0 or without a title means all
    // projects. Otherwise the lists hold exactly one project.
    m_projectBox->setTitle(tr("Проект: Все"));
    m_filters.projects.clear();
    m_calendarFilters.projects.clear();
    // The tree's model is asked for the project id under role 257, which is Qt::UserRole + 1.
    const QVariant id = index.data(257);
    const QVariant title = index.data(Qt::DisplayRole);
    if (id.isValid() && id.toInt() != 0 && title.isValid()) {
        m_selectedProjectId = id.toInt();
        m_filters.projects.append(m_selectedProjectId);
        m_calendarFilters.projects.append(m_selectedProjectId);
        // As short as the names in the labels beside it.
        m_projectBox->setTitle(tr("Проект: %1").arg(ShownText::inTitle(title.toString(), ShownText::MaxLineLength)));
    }
    applyFilters();
}

void IssueTableWidget::slot_selectTeam(const QModelIndex& index)
{
    // The double click arrives while its button is still held, so the application's button state
    // tells left from right.
    selectTeam(index, QApplication::mouseButtons());
}

// Replaces ids with the users below the node, each once: users 4, 7 and 4 from two subteams give
// {4, 7}. A team without users gives {-1}, because an empty list stands for everybody and would
// show all issues instead of none of the team's.
void IssueTableWidget::collectTeamUsers(const QModelIndex& index, QList<int>& ids) const
{
    ids.clear();
    QList<TreeItem::ItemInfo> nodes;
    auto* model = qobject_cast<const TeamTableModel*>(index.model());
    if (model && model->collectNodes(index, nodes)) {
        for (const TreeItem::ItemInfo& node : nodes) {
            if (node.type == QLatin1String("user") && !ids.contains(node.id))
                ids.append(node.id);
        }
    }
    if (ids.isEmpty())
        ids.append(-1);
}

// The left button sets the executors, the right one the creators. The comparison is exact, so with
// both buttons held, or none, nothing changes. The node for everybody leaves the list empty, a
// user gives one id, and another node gives the users collected below it.
void IssueTableWidget::selectTeam(const QModelIndex& index, Qt::MouseButtons buttons)
{
    if (!index.isValid())
        return;
    auto* model = qobject_cast<const TeamTableModel*>(index.model());
    if (!model)
        return;
    const TreeItem::ItemInfo node = model->itemInfo(index);
    const bool everybody = node.type == QLatin1String("all_objects");
    const bool user = node.type == QLatin1String("user");
    if (buttons == Qt::LeftButton) {
        m_filters.executors.clear();
        m_calendarFilters.executors.clear();
        m_executorLabel->setText(everybody ? tr("Любой") : ShownText::bounded(node.title, ShownText::MaxLineLength));
        if (user) {
            m_filters.executors.append(node.id);
            m_calendarFilters.executors.append(node.id);
        } else if (!everybody) {
            collectTeamUsers(index, m_filters.executors);
            // The table and the calendar must filter by the same people, so the collected list is
            // copied rather than gathered twice.
            m_calendarFilters.executors = m_filters.executors;
        }
        applyFilters();
    } else if (buttons == Qt::RightButton) {
        m_filters.creators.clear();
        m_creatorLabel->setText(everybody ? tr("Любой") : ShownText::bounded(node.title, ShownText::MaxLineLength));
        if (user)
            m_filters.creators.append(node.id);
        else if (!everybody)
            collectTeamUsers(index, m_filters.creators);
        // The calendar filters have no creators here, so only the table is asked again.
        m_model->setFilters(m_filters);
    }
}

// Sends nothing itself: the caller adds its user id and then calls applyFilters, which makes one
// request of the whole change. Moving the current entries emits neither activated nor
// doubleClicked, so the selection slots do not run in between.
void IssueTableWidget::resetPeopleAndProject()
{
    m_filters.projects.clear();
    m_filters.executors.clear();
    m_filters.creators.clear();
    m_calendarFilters.projects.clear();
    m_calendarFilters.executors.clear();
    if (const CompoBoxTreeModel* projects = projectModel())
        m_projectTree->setCurrentIndex(projects->index(0, 0));
    if (m_teamModel)
        m_teamTree->setCurrentIndex(m_teamModel->index(0, 0));
    m_projectBox->setTitle(tr("Проект: Все"));
}

// A state button fills the state filter and goes on to the common end; a people button replaces
// the project and people filters and returns early. States and search text stay in force for the
// people buttons.
void IssueTableWidget::quickFilterChanged()
{
    QObject* button = sender();
    if (!button)
        return;
    const int userId = currentUserId();
    const bool wasUpdating = m_updatingFilters;
    // Setting the state text makes the combo box signal a change, which would send a request of
    // its own. The flag makes filterEditTextChanged ignore it, and the explicit call at the end
    // sends the filters once.
    m_updatingFilters = true;
    const QVariant state = button->property(TaskStateProperty);
    if (state.isValid())
        m_stateFilter->setText(state.toString());

    if (button->property(TaskFromUserProperty).isValid()) {
        m_updatingFilters = false;
        resetPeopleAndProject();
        m_filters.creators.append(userId);
        m_executorLabel->setText(tr("Любой"));
        m_creatorLabel->setText(ShownText::bounded(me(), ShownText::MaxLineLength));
        applyFilters();
        return;
    }
    if (button->property(TaskToUserProperty).isValid()) {
        m_updatingFilters = false;
        resetPeopleAndProject();
        m_filters.executors.append(userId);
        m_calendarFilters.executors.append(userId);
        m_executorLabel->setText(ShownText::bounded(me(), ShownText::MaxLineLength));
        m_creatorLabel->setText(tr("Любой"));
        applyFilters();
        return;
    }
    // The flag must be down again before the next call, or that call would return without doing
    // anything. The sender is still the button there, so both the state and the search field are
    // read.
    m_updatingFilters = wasUpdating;
    filterEditTextChanged();
    filterDateTimeChanged();
}

void IssueTableWidget::filterEditTextChanged(const QString& text)
{
    Q_UNUSED(text)
    if (m_updatingFilters)
        return;
    QObject* source = sender();
    // A signal from one field reads just that field anew. With another sender, or none, both are
    // read; the constructor and the quick buttons depend on this.
    if (source == m_stateFilter) {
        m_filters.states = issueStateNamesToIds(m_stateFilter->text());
    } else if (source == m_findEdit) {
        m_filters.searchText = m_findEdit->currentText();
    } else {
        m_filters.states = issueStateNamesToIds(m_stateFilter->text());
        m_filters.searchText = m_findEdit->currentText();
    }
    // The check box is read along with whichever filter changed, so its state travels with each
    // request made here.
    m_filters.searchInComments = m_findInComments->isChecked();
    m_model->setFilters(m_filters);
}

void IssueTableWidget::filterEditTextChanged()
{
    filterEditTextChanged(QString());
}

void IssueTableWidget::filterPopup()
{
    // Gives the list the default issue states each time the popup is about to open; without a list
    // model there is nothing to set.
    if (FilterAbstractItemModel* list = m_stateFilter->model())
        list->setPresentIds(QList<int>(defaultIssueStates.begin(), defaultIssueStates.end()));
}

// Search by field -----------------------------------------------------------

void IssueTableWidget::showAllRows()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_table->setRowHidden(row, false);
}

// Both directions put the dates back to the last 365 days and empty the id field, so that a search
// starts from the same state each time it is turned on.
void IssueTableWidget::filterFieldEnabled()
{
    const QDate today = QDate::currentDate();
    {
        // Resetting the dates is no search of its own.
        const QSignalBlocker fromBlocker(m_fromDate);
        const QSignalBlocker toBlocker(m_toDate);
        m_fromDate->setDate(today.addDays(-365));
        m_toDate->setDate(today);
    }
    const QList<QWidget*> dateWidgets = {m_fromLabel, m_fromDate, m_toLabel, m_toDate};
    if (m_findFieldSwitch->isChecked()) {
        m_findFieldSwitch->setText(tr("Выключить / Сбросить фильтры"));
        m_findFieldSelector->setEnabled(true);
        m_idField->setEnabled(true);
        for (QWidget* w : dateWidgets)
            w->setEnabled(true);
        m_idField->comboBox()->clear();
        // The mode is set before the call below, which does nothing while the mode is -1.
        m_findFieldMode = m_findFieldSelector->currentIndex();
        m_idFilter = 0;
        filterDateTimeChanged();
        return;
    }
    m_findFieldSwitch->setText(tr("Включить"));
    m_findFieldSelector->setEnabled(false);
    m_idField->setEnabled(false);
    m_idField->comboBox()->clear();
    for (QWidget* w : dateWidgets)
        w->setEnabled(false);
    // -1 marks the search as off. Rows are shown again after that, so later resets and field
    // changes no longer hide them.
    m_findFieldMode = -1;
    m_idFilter = 0;
    // Off means no local filter: every loaded row is shown again.
    showAllRows();
}

void IssueTableWidget::findfieldWidgetChanged(const QString& text)
{
    Q_UNUSED(text)
    m_findFieldMode = m_findFieldSelector->currentIndex();
    const bool byId = m_findFieldMode == 0;
    m_idField->setVisible(byId);
    for (QWidget* w : {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_fromDate),
                       static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_toDate)})
        w->setVisible(!byId);
    filterDateTimeChanged();
}

// Judges the loaded rows by creation time and, if one counts, by id. From 1 March to 3 March the
// range runs from 1 March 0:00 up to, but not including, 4 March 0:00, so an issue made on 3 March
// at 23:59 is shown. Runs again after each model reset, as new rows have not been judged yet.
void IssueTableWidget::filterDateTimeChanged()
{
    if (m_findFieldMode == -1)
        return;
    // The "По" day counts whole: the range ends at the next midnight.
    const qint64 from = QDateTime(m_fromDate->date(), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 to = QDateTime(m_toDate->date().addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    bool ok = false;
    m_idFilter = m_idField->currentText().trimmed().toInt(&ok);
    // Empty text, text that is no number, a number too large for an int and a negative one all
    // become 0, which means no id condition.
    if (!ok || m_idFilter < 0)
        m_idFilter = 0;
    if (m_idFilter > 0) {
        bool loaded = false;
        for (int row = 0; row < m_model->rowCount() && !loaded; ++row) {
            const IssueTableRow* issue = m_model->rowAt(row);
            loaded = issue && issue->id == m_idFilter;
        }
        // An id that no loaded row has is dropped, and the dates alone decide. Otherwise a number
        // typed halfway, such as 12 on the way to 1234, would empty the table.
        if (!loaded)
            m_idFilter = 0;
    }
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const IssueTableRow* issue = m_model->rowAt(row);
        if (!issue)
            continue;
        const QDateTime created = issue->created;
        // An issue without a valid creation time counts as made in 1970 and falls outside the
        // usual ranges.
        const qint64 seconds = created.isValid() ? created.toSecsSinceEpoch() : 0;
        bool shown = from <= seconds && seconds < to;
        if (shown && m_idFilter > 0 && issue->id != m_idFilter)
            shown = false;
        m_table->setRowHidden(row, !shown);
    }
}

// Model -------------------------------------------------------------------

QString IssueTableWidget::titleText() const
{
    // A negative total appears as 0.
    return tr(TitleText) + QStringLiteral(" - ") + QString::number(qMax(0, m_model->total()));
}

void IssueTableWidget::viewModelReset()
{
    // After each reset the title takes the new total and the field search is applied to the new
    // rows; that last call returns at once while the search is off. Scrolling waits for
    // ScrollDelay and runs from the event loop.
    showPageTitle(this, titleText());
    m_table->updateGeometry();
    QTimer::singleShot(ScrollDelay, this, &IssueTableWidget::slot_scroll);
    filterDateTimeChanged();
}

void IssueTableWidget::slot_scroll()
{
    // m_scrollRow holds the number of rows loaded before, which is the index of the first new one.
    // After 50 rows it becomes 50; when a reset brings 100, row 50 is scrolled into view and 100
    // is stored. If fewer rows came, the index is invalid and the view does not scroll.
    m_table->scrollTo(m_model->index(m_scrollRow, 0), QAbstractItemView::EnsureVisible);
    m_scrollRow = m_model->loaded();
}

void IssueTableWidget::modelStateChaged(PagedViewModel::State state)
{
    // The tip is brought up to date in each state; the switch below acts only on Loaded.
    showLoadState(m_table, m_tipLabel, m_model, state);
    switch (state) {
    case PagedViewModel::Loading:
    case PagedViewModel::NoAnswer:
    case PagedViewModel::Refused:
        break;
    case PagedViewModel::Loaded:
        m_table->selectRow(0);
        // The counts come from the header of the newest list reply. Twelve issues assigned to the
        // user, three of them unread, give " - 12(3)" after the second caption.
        m_myIssuesButton->setText(tr("Мои задачи") + QStringLiteral(" - ") + QString::number(m_model->myIssuesCount()));
        m_toMeButton->setText(tr("Задачи мне") + QStringLiteral(" - ") + QString::number(m_model->toMeCount())
                              + QLatin1Char('(') + QString::number(m_model->toMeUnreadCount()) + QLatin1Char(')'));
        break;
    }
}

// Actions -----------------------------------------------------------------

void IssueTableWidget::taskListTableViewCustomContextMenuRequested(const QPoint& position)
{
    const QModelIndex index = m_table->indexAt(position);
    // Outside the rows this is null, and the empty record copied below supplies the project and
    // executor for a new issue.
    const IssueTableRow* row = m_model->rowOf(index);
    const bool onRow = index.isValid() && row;
    // The model may reload while the menu is open: the record is copied.
    const IssueTableRow issue = onRow ? *row : IssueTableRow();
    const Permission rights(issue.rights);

    QMenu menu(this);
    QAction* reload = menu.addAction(tr("Обновить"));
    menu.addSeparator();
    QAction* create = menu.addAction(onRow ? tr("Добавить") : tr("Создать задачу"));
    QAction* edit = menu.addAction(tr("Изменить"));
    QAction* remove = menu.addAction(tr("Удалить"));
    QAction* access = menu.addAction(tr("Права доступа"));
    menu.addSeparator();
    QAction* move = menu.addAction(tr("Сменить проект"));
    QAction* copy = menu.addAction(tr("Копировать в буфер обмена\t Ctrl+C"));
    // On a row the entries follow the user's rights for that issue. The access entry stays visible
    // without the write right, since its dialog can be opened for reading only.
    if (onRow) {
        move->setVisible(rights.has(Permission::Create));
        edit->setVisible(rights.has(Permission::Write));
        remove->setVisible(rights.has(Permission::Write));
    } else {
        for (QAction* action : {edit, remove, access, move, copy})
            action->setVisible(false);
    }
    // Once the projects tree is here, an entry that could lead nowhere is
    // disabled and its tip says why: a new issue needs a project the user
    // may create in, a move another such project to go to.
    menu.setToolTipsVisible(true);
    if (projectModel()) {
        const QList<int> creatable = NewIssueWidget::creatableProjectIds(projectRootNodes());
        refuseAction(create, !creatable.isEmpty(), NewIssueWidget::noProjectText());
        // With creatable projects {5} an issue of project 5 has nowhere to go and the entry is
        // refused; with {5, 8} it may move to 8.
        const bool elsewhere = std::any_of(creatable.cbegin(), creatable.cend(),
                                           [&issue](int id) { return id != issue.projectId; });
        refuseAction(move, elsewhere, tr("Нет другого проекта, в который вы можете перенести задачу"));
    }

    QAction* chosen = chooseMenu(&menu, m_table->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    if (chosen == reload) {
        m_model->refresh();
        m_calendarModel->refresh();
    } else if (chosen == create && create->isEnabled()) {
        // The clicked issue's project and executor are handed over as starting values. The list is
        // reloaded after the dialog whatever its result was.
        NewIssueWidget dialog(this, projectRootNodes(), issue.projectId, m_userList, issue.executorId);
        runDialog(&dialog);
        reloadLater();
    } else if (chosen == edit && onRow) {
        EditIssueWidget dialog(this, issue.id, issue.projectName, m_userList);
        runDialog(&dialog);
        reloadLater();
    } else if (chosen == remove && onRow) {
        if (m_issueDeleter)
            m_issueDeleter(this, issue);
        reloadLater();
    } else if (chosen == access && onRow) {
        // The fourth argument is true when the user lacks the write right. Changed permissions do
        // not lead to a reload here.
        PermTableWidget dialog(issue.subject, QStringLiteral("task"), issue.id, !rights.has(Permission::Write), this);
        runDialog(&dialog);
    } else if (chosen == move && onRow && move->isEnabled()) {
        // Only remembers the issue and its project; nothing is sent yet. The move is completed by
        // the paste entry in the project tree's menu.
        m_moveProjectId = issue.projectId;
        m_moveIssueId = issue.id;
    } else if (chosen == copy) {
        m_table->copySelection();
    }
}

void IssueTableWidget::slot_projectFilterContextMenu(const QPoint& position)
{
    const QModelIndex index = m_projectTree->indexAt(position);
    auto* projects = qobject_cast<CompoBoxTreeModel*>(m_projectTree->model());
    if (!index.isValid() || !projects)
        return;
    const TreeItem::ItemInfo node = projects->itemInfo(index);
    // No menu for the entry with id 0, which stands for all projects, nor for a project in which
    // the user may not create issues.
    if (node.id == 0 || !Permission(node.permission).has(Permission::Create))
        return;
    QMenu menu(this);
    QAction* insert = menu.addAction(tr("Вставить задачу"));
    // A project id of 0 means that no issue waits to be moved.
    insert->setEnabled(m_moveProjectId != 0);
    // The menu runs its own event loop, in which the model can be deleted; the guarded pointer
    // then becomes null.
    const QPointer<CompoBoxTreeModel> model(projects);
    if (chooseMenu(&menu, m_projectTree->viewport()->mapToGlobal(position)) != insert || !insert->isEnabled())
        return;
    MOVE_ITEM moved;
    moved.type = QStringLiteral("task");
    moved.id = m_moveIssueId;
    MOVE_ITEM from;
    from.type = QStringLiteral("project");
    from.id = m_moveProjectId;
    MOVE_ITEM target;
    target.type = QStringLiteral("project");
    target.id = node.id;
    // Forgotten before the request goes out, so one choice moves one issue once and the paste
    // entry is disabled again. The target was copied from the node before the menu opened.
    m_moveProjectId = 0;
    m_moveIssueId = 0;
    // A new tree may have replaced the model while the menu was open.
    if (model)
        model->sendReqMoveNodes(MoveItemList{MoveItemPair(moved, from)}, target);
    applyFilters();
}

// The form the model's signal needs; it counts as a single click.
void IssueTableWidget::slot_updateDescWidget(const QModelIndex& index)
{
    slot_updateDescWidget(index, false);
}

// A single step onto another issue marks it read and opens it only from row 0 with the pane
// enabled. A double click opens it in each case. On the issue opened last, a single click does
// nothing more, while a double click opens it again.
void IssueTableWidget::slot_updateDescWidget(const QModelIndex& index, bool doubleClick)
{
    const IssueTableRow* issue = m_model->rowOf(index);
    if (!index.isValid() || !issue || issue->id == 0)
        return;
    const int id = issue->id;
    m_model->saveFocusItem(index, QModelIndex());
    m_table->setCurrentIndex(index);
    // A negative id still becomes the current row, but it is neither marked read nor opened. A row
    // with id 0 was already turned away above.
    if (id < 0)
        return;
    if (id == m_lastIssueId) {
        if (!doubleClick)
            return;
        m_model->markRead(index.row());
        updateIntraTask(m_lastIssueId);
        return;
    }
    // Stored before updateIntraTask, which may replace it with another row's id.
    m_lastIssueId = id;
    m_model->markRead(index.row());
    if (doubleClick || (index.row() == 0 && paneFlag()))
        updateIntraTask(id);
}

void IssueTableWidget::taskListTableViewDoubleClicked(const QModelIndex& index)
{
    slot_updateDescWidget(index, true);
    if (const IssueTableRow* issue = m_model->rowOf(index)) {
        // setFocusIssueId only stores the id and emits nothing, so the view is reset by hand to
        // take up the change.
        m_model->setFocusIssueId(issue->id);
        m_table->reset();
    }
}

void IssueTableWidget::taskListTableViewKeyPress(QKeyEvent* event)
{
    if (isReturnKeyEvent(event)) {
        // Return acts like a single click on the current row, without the double click's power to
        // open the same issue again.
        slot_updateDescWidget(m_table->currentIndex(), false);
    } else if (isCopyKeyEvent(event)) {
        m_table->copySelection();
        // The view would copy a second time.
        event->ignore();
    }
}

void IssueTableWidget::issueCalendarViewDoubleClicked(int issueId)
{
    // The calendar knows only the issue's id, so the row is looked up among those loaded. An issue
    // outside them is not opened.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const IssueTableRow* issue = m_model->rowAt(row);
        if (issue && issue->id == issueId) {
            slot_updateDescWidget(m_model->index(row, 0), true);
            return;
        }
    }
}

// -1 stands for the issue opened last, whose id the other form fills in.
void IssueTableWidget::updateIntraTask()
{
    updateIntraTask(-1);
}

// Keeps the draft of the issue shown so far, finds the record of the wanted one, then fills the
// pane or runs a window.
void IssueTableWidget::updateIntraTask(int id)
{
    if (id == -1)
        id = m_lastIssueId;
    // The pane's own state: while another tab is current it is shown but
    // not visible, and still holds its issue and draft.
    const bool paneShown = !m_pane->isHidden();
    // Must come before clearForIssue below, which prepares the pane for the next issue; the draft
    // is stored under the old issue's id.
    if (paneShown && m_pane->issueId() > 0)
        m_commentDrafts.insert(m_pane->issueId(), m_pane->commentEditor()->commentText());
    // No issue to show: this is also reached through -1 when none has been opened yet. The draft
    // has already been kept by now.
    if (id < 1) {
        if (paneShown)
            m_pane->hide();
        return;
    }
    const bool embedded = paneFlag();
    if (embedded) {
        m_pane->clearForIssue(id);
        // Put back by the matching restore after the search. Override cursors are stacked, so a
        // return between the two would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const IssueTableRow* issue = nullptr;
    for (int row = 0; row < m_model->rowCount() && !issue; ++row) {
        const IssueTableRow* candidate = m_model->rowAt(row);
        if (candidate && candidate->id == id)
            issue = candidate;
    }
    // If the issue is not among the loaded rows, the first row takes its place. When 42 was
    // filtered out and row 0 holds 17, 17 is opened and becomes the last issue, so draft and
    // record belong together. An empty table ends the method below.
    if (!issue && m_model->rowCount() > 0) {
        issue = m_model->rowAt(0);
        if (issue) {
            id = issue->id;
            m_lastIssueId = id;
        }
    }
    if (embedded)
        QApplication::restoreOverrideCursor();
    if (!issue)
        return;
    // A copy, because the model may reload and drop its rows while the window runs.
    const IssueTableRow record = *issue;

    if (embedded) {
        if (m_pane->isHidden())
            m_pane->show();
        const auto draft = m_commentDrafts.constFind(id);
        // Only issues with a kept draft get their text set; the lookup uses id, which may have
        // become the first row's.
        if (draft != m_commentDrafts.constEnd())
            m_pane->commentEditor()->setCommentHtml(draft.value());
        m_pane->setIssue(id, record.projectId, m_selectedProjectId, record.projectName);
        return;
    }
    // The window lives on the stack until the dialog ends. It gets the projects and executors
    // here, whereas the pane receives them as they load.
    IssuePropWidget window(this, id, record.projectId, record.projectName);
    window.projectNodes = projectRootNodes();
    window.executorCandidates = m_userList;
    const auto draft = m_commentDrafts.constFind(id);
    if (draft != m_commentDrafts.constEnd())
        window.commentEditor()->setCommentHtml(draft.value());
    connect(&window, &IssuePropWidget::signal_addTask, this, &IssueTableWidget::slot_reload);
    runDialog(&window);
    // Read after the dialog has ended and while the window still exists, however it was closed, so
    // the text is there when the issue is opened again.
    m_commentDrafts.insert(id, window.commentEditor()->commentText());
}

void IssueTableWidget::tableViewMousePress(QMouseEvent* event)
{
    Q_UNUSED(event)
    if (m_reorderMode == 1)
        m_pressedIndex = QModelIndex();
}

void IssueTableWidget::tableViewMouseMove(QMouseEvent* event)
{
    Q_UNUSED(event)
}

void IssueTableWidget::tableViewMouseRelease(QMouseEvent* event)
{
    Q_UNUSED(event)
}

// The link goes on as text, with the tab as the first argument.
void IssueTableWidget::slot_anchorClicked(const QUrl& url)
{
    LinkHandler::decodeLink(this, url.toString());
}

void IssueTableWidget::filterIdChanged()
{
    bool ok = false;
    const int id = m_idField->currentText().trimmed().toInt(&ok);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const IssueTableRow* issue = m_model->rowAt(row);
        m_table->setRowHidden(row, ok && id > 0 && issue && issue->id != id);
    }
}

void IssueTableWidget::createNewIssue()
{
    // Issues are created from the table's menu.
}

// The table, the calendar and the two trees each have a tip label of their own, so the load state
// of one list does not replace that of another.
QString IssueTableWidget::calendarLoadTipText() const
{
    return TipLabel::shownText(m_calendarTip);
}

QString IssueTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

QString IssueTableWidget::projectTreeTipText() const
{
    return TipLabel::shownText(m_projectTip);
}

QString IssueTableWidget::teamTreeTipText() const
{
    return TipLabel::shownText(m_teamTip);
}
