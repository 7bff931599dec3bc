/*
 * Builds the request list page and turns what its controls hold into one TaskRequestFilter, which
 * the table model receives whole through setFilters. A change in a combo or find field updates its
 * own part of m_filter, and a date control rereads the date parts. A quick button only writes
 * texts into the combos, with m_quickFilterActive raised to hold back the single updates, and then
 * has all texts read at once. Saved texts are restored before the change signals are connected and
 * saved again in the destructor. The model's resets and row insertions come back as the page
 * title.
 */
#include "TrmTaskTableWidget.h"

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "FilterPageParts.h"
#include "FindLineEdit.h"
#include "ImageStore.h"
#include "IssueVocabulary.h"
#include "KeyMatcher.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "NameToIds.h"
#include "PermTableWidget.h"
#include "Permission.h"
#include "RootModel.h"
#include "ShownOnce.h"
#include "TableView.h"
#include "TaskLookups.h"
#include "TaskWidget.h"
#include "TipLabel.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>

namespace {

// Names of the dynamic properties that carry a quick button's texts, one for each filter combo. A
// button sets just those it wants to change, so a missing property and an empty one mean different
// things to quickFilterChanged.
const char* const TaskOrgProperty = "taskOrg";
const char* const TaskRegionProperty = "taskRegion";
const char* const TaskCityProperty = "taskCity";
const char* const TaskTrmTypeProperty = "taskTrmType";
const char* const TaskLiabilityTypeProperty = "taskLiabilityType";
const char* const TaskTypeProperty = "taskType";
const char* const TaskStateProperty = "taskState";
const char* const TaskToUserProperty = "taskToUser";

// The order is that of the combo list in quickFilterChanged, which pairs the two by index: entry 6
// is the state and entry 7 the executor in both. A property added or moved here needs the same
// change there.
const char* const AllProperties[] = {TaskOrgProperty,           TaskRegionProperty, TaskCityProperty,
                                     TaskTrmTypeProperty,       TaskLiabilityTypeProperty,
                                     TaskTypeProperty,          TaskStateProperty,  TaskToUserProperty};

// The executor text that stands for the current user.
const QString Me = QStringLiteral("Мне");
// Row height in pixels. resizeEvent also divides by it to work out the model's page size, so both
// uses must share one value.
constexpr int RowHeight = 48;

} // namespace

// A trmId above 0 gives one terminal's list. The quick buttons and the filter panel are then built
// but hidden, because the filter, settings and pop-up code reads these widgets in both modes.
TrmTaskTableWidget::TrmTaskTableWidget(QWidget* parent, const QString& objectName, int trmId)
    : QWidget(parent)
    , m_perTerminal(trmId > 0)
{
    // settingsKey() puts this name before its keys, so it has to be set before restoreSettings()
    // runs.
    setObjectName(objectName);
    m_filter.trmId = trmId;
    StaticTableModel* tables = taskTables();

    MoxWidgetCreator page(this, 0, 1);

    m_quickFrame = new QFrame(this);
    m_quickFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_quickFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    page.addWidget(m_quickFrame);
    {
        MoxWidgetCreator buttons(m_quickFrame, 0, 10);
        QToolButton* all = addQuickButton(buttons, tr("Все заявки"), 0);
        // A null QString still makes a valid QVariant, so this button clears all eight combos. The
        // number, serial and date controls have no property and keep what they hold.
        for (const char* property : AllProperties)
            all->setProperty(property, QString());
        QToolButton* fresh = addQuickButton(buttons, tr("Новые заявки"), 100);
        fresh->setProperty(TaskStateProperty, taskStateName(TaskState::Registered));
        // Set although empty: it clears the executor, while combos this button has no property
        // for, such as region or city, keep their texts.
        fresh->setProperty(TaskToUserProperty, QString());
        QToolButton* inWork = addQuickButton(buttons, tr("Заявки в работе"), -3);
        // A group's name goes into the same combo as a single state's name, and both are turned
        // into ids by taskStateNamesToIds.
        inWork->setProperty(TaskStateProperty, taskStateGroupName(TaskState::InWorkGroup));
        inWork->setProperty(TaskToUserProperty, QString());
        QToolButton* open = addQuickButton(buttons, tr("Открытые заявки"), -1);
        open->setProperty(TaskStateProperty, taskStateGroupName(TaskState::OpenGroup));
        open->setProperty(TaskToUserProperty, QString());
        QToolButton* openToMe = addQuickButton(buttons, tr("Открытые заявки мне"), -1);
        openToMe->setProperty(TaskStateProperty, taskStateGroupName(TaskState::OpenGroup));
        // A placeholder: the name is looked up at each click, so the button follows whoever is the
        // current user at that moment.
        openToMe->setProperty(TaskToUserProperty, Me);
        QToolButton* done = addQuickButton(buttons, tr("Завершенные заявки"), 750);
        done->setProperty(TaskStateProperty, taskStateName(TaskState::Completed));
        done->setProperty(TaskToUserProperty, QString());
        buttons.addSpacer();
    }
    m_quickFrame->setHidden(m_perTerminal);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("_splitter"));
    page.addWidget(m_splitter);

    // QSplitter lays out its children in the order they are created, so the box has to be made
    // before the view to take the first pane.
    m_filterBox = new QGroupBox(tr("Фильтр"), m_splitter);
    {
        MoxWidgetCreator filter(m_filterBox, 0, 2);
        m_trmCombos.create(filter, tables);
        addFilterCombo<TaskStateListViewModel>(filter, tr("Статус"), "_taskStateWidget", m_stateCombo,
                                               tables ? tables->taskStateTableModel : MoxTModelPtr<TaskStateTableModel>());
        addFilterCombo<UserListViewModel>(filter, tr("Исполнитель"), "_taskToUserWidget", m_executorCombo,
                                          tables ? tables->userTableModel : MoxTModelPtr<UserTableModel>());
        addFilterCombo<TaskTypeListViewModel>(filter, tr("Тип"), "_taskTypeWidget", m_typeCombo,
                                              tables ? tables->taskTypeTableModel : MoxTModelPtr<TaskTypeTableModel>());
        filter.addLabel(tr("№ Заявки"));
        filter.create(m_taskNumField);
        m_taskNumField->setObjectName(QStringLiteral("_trmTaskNumFindLineEdit"));
        filter.addLabel(tr("Серийный"));
        filter.create(m_srnumField);
        m_srnumField->setObjectName(QStringLiteral("_srnumFindLineEdit"));

        addDateFilterGroup(filter, tr("Фильтр Зарегистрирована"), "_isRegFilterDateWidget", "_fromRegDateTimeWidget",
                       "_toRegDateTimeWidget", m_regCheck, m_regFrom, m_regTo);
        addDateFilterGroup(filter, tr("Фильтр Выполнена"), "_isSuccessFilterDateWidget", "_fromSuccessDateTimeWidget",
                       "_toSuccessDateTimeWidget", m_successCheck, m_successFrom, m_successTo);
        filter.addSpacerRow();
    }
    m_filterBox->setHidden(m_perTerminal);
    // The ids a pop-up may offer depend on the model, so they are handed over on this signal and
    // not once here.
    for (FilterComboBox* combo : filterCombos())
        connect(combo, &FilterComboBox::popup, this, &TrmTaskTableWidget::filterPopup);

    m_view = new TableView(m_splitter, QStringLiteral("TaskTableView"));
    m_view->horizontalHeader()->setSectionsMovable(true);
    // Under the default policy Qt would not emit customContextMenuRequested, and the slot
    // connected below would stay unused.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &TableView::keyPress, this, &TrmTaskTableWidget::taskListTableViewKeyPress);
    connect(m_view, &QTableView::doubleClicked, this, &TrmTaskTableWidget::taskListTableViewDoubleClicked);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            &TrmTaskTableWidget::taskListTableViewCustomContextMenuRequested);
    // Tab moves on to the next control instead of walking through the cells.
    m_view->setTabKeyNavigation(false);
    m_model = new TrmTaskTableViewModel(m_view);
    // The model has to come before the column calls below: without it the header has no sections,
    // and QTableView ignores a width or hiding for a column it does not have.
    m_view->setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TrmTaskTableWidget::viewModelReset);
    // Pages are appended, not reset in: the first page brings the total.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TrmTaskTableWidget::viewModelReset);
    connect(m_model, &TrmTaskTableViewModel::stateChaged, this, &TrmTaskTableWidget::modelStateChaged);
    TipLabel::followLoad(m_model->filterListsLoad(), this, m_filterBox, m_filterTip);
    if (m_perTerminal) {
        for (int column : {11, 13, 15, 16, 17, 18})
            m_view->setColumnHidden(column, true);
    }
    m_view->setColumnWidth(0, 60);
    for (int column : {2, 3, 4, 5, 6, 18})
        m_view->setColumnHidden(column, true);
    m_view->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_view->verticalHeader()->hide();
    // Qt shows a new header's indicator descending; the list starts by
    // request number, ascending.
    m_view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // Enabling sorting makes Qt sort at once by the indicator's column and order, so the indicator
    // has to be set first.
    m_view->setSortingEnabled(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);

    // Comes before the connections below, so that restoring the texts and dates does not send the
    // model one filter after another.
    restoreSettings();

    for (FilterComboBox* combo : filterCombos())
        connect(combo, &FilterComboBox::editTextChanged, this,
                QOverload<const QString&>::of(&TrmTaskTableWidget::filterEditTextChanged));
    for (FindLineEdit* field : {m_taskNumField, m_srnumField})
        connect(field, &FindLineEdit::changed, this,
                QOverload<const QString&>::of(&TrmTaskTableWidget::filterEditTextChanged));
    for (QCheckBox* check : {m_regCheck, m_successCheck})
        connect(check, &QCheckBox::clicked, this, &TrmTaskTableWidget::filterDateTimeChanged);
    for (QDateTimeEdit* edit : {m_regFrom, m_regTo, m_successFrom, m_successTo})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &TrmTaskTableWidget::filterDateTimeChanged);

    // No signal is being handled here, so sender() matches no control and the slot reads all of
    // them: the model gets the restored texts in one call.
    filterEditTextChanged(QString());

    if (DataModel* data = dataModel())
        attach(data->userId);
}

// The child widgets are deleted by the QWidget base destructor, which runs after this body, so
// their contents can still be read here.
TrmTaskTableWidget::~TrmTaskTableWidget()
{
    saveSettings();
}

void TrmTaskTableWidget::activate()
{
}

QList<FilterComboBox*> TrmTaskTableWidget::filterCombos() const
{
    return m_trmCombos.all() + QList<FilterComboBox*>{m_stateCombo, m_executorCombo, m_typeCombo};
}

// Ties the button to the slot all quick buttons share; that slot tells them apart by the
// properties the caller sets on the returned button. iconState picks the icon only and plays no
// part in filtering.
QToolButton* TrmTaskTableWidget::addQuickButton(MoxWidgetCreator& creator, const QString& text, int iconState)
{
    QToolButton* button = addQuickFilterButton(creator, text, taskStateIcon(iconState));
    connect(button, &QToolButton::clicked, this, &TrmTaskTableWidget::quickFilterChanged);
    m_quickButtons << button;
    return button;
}

// A page named "Page" keeps its splitter under "Page/_splitter". Two pages with the same object
// name would share their saved state.
QString TrmTaskTableWidget::settingsKey(const QString& child) const
{
    return objectName() + QLatin1Char('/') + child;
}

// Both saveSettings and restoreSettings go through this list, so the combos written are the combos
// read back.
QList<FilterComboBox*> TrmTaskTableWidget::storedCombos() const
{
    QList<FilterComboBox*> combos = filterCombos();
    // The whole list keeps no organisation filter across runs; a terminal's
    // list does.
    if (!m_perTerminal)
        combos.removeOne(m_trmCombos.org);
    return combos;
}

void TrmTaskTableWidget::restoreSettings()
{
    MoxUserSettings settings;
    restoreFilterPane(m_splitter, settings, settingsKey(m_splitter->objectName()));
    ShownOnce::watch(m_view);
    // Widths the header refuses (none saved, or collapsed ones) are fitted
    // as at a first opening, never shown as defaults and kept.
    if (!m_view->restoreHeaderState(settings.value(settingsKey(QStringLiteral("headerState"))).toByteArray()))
        m_columnFit = ColumnFit::attach(m_view, m_view->horizontalHeader()); // each column as wide as what it shows
    // The current text is the default, so a combo without a saved value keeps what it holds.
    for (FilterComboBox* combo : storedCombos())
        combo->setText(settings.value(settingsKey(combo->objectName()), combo->text()).toString());
    for (QDateTimeEdit* edit : {m_regFrom, m_regTo, m_successFrom, m_successTo})
        edit->setDateTime(settings.value(settingsKey(edit->objectName()), edit->dateTime()).toDateTime());
}

// The number and serial fields and the ticks of the date filters are not written, so they do not
// outlast the page.
void TrmTaskTableWidget::saveSettings() const
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, settingsKey(m_splitter->objectName()), m_splitter, m_splitter->saveState());
    ShownOnce::saveIfShown(settings, settingsKey(QStringLiteral("headerState")), m_view, m_view->saveHeaderState());
    for (FilterComboBox* combo : storedCombos())
        settings.setValue(settingsKey(combo->objectName()), combo->text());
    for (QDateTimeEdit* edit : {m_regFrom, m_regTo, m_successFrom, m_successTo})
        settings.setValue(settingsKey(edit->objectName()), edit->dateTime());
}

QString TrmTaskTableWidget::filterTipText() const
{
    return TipLabel::shownText(m_filterTip);
}

QString TrmTaskTableWidget::titleText() const
{
    return tr("Заявки") + QStringLiteral(" - ") + QString::number(qMax(0, m_model->total()));
}

// Serves both modelReset and rowsInserted, so the count in the title is renewed with each appended
// page too.
void TrmTaskTableWidget::viewModelReset()
{
    showPageTitle(this, titleText());
}

void TrmTaskTableWidget::modelStateChaged(TrmTaskTableViewModel::State state)
{
    // The model's states have the tip's values.
    TipLabel::showLoadState(m_view, m_statusLabel, int(state), m_model->refusal());
}

void TrmTaskTableWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The model is null until the constructor has made it. The page size is about one and a half
    // screens of rows, in integer steps: a height of 1000 gives 1000 / 48 = 20, then 20 * 3 / 2 =
    // 30. A height below 48 gives 0.
    if (m_model)
        m_model->setPageSize(height() / RowHeight * 3 / 2);
}

void TrmTaskTableWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}

// Reads column 0 of the row, so the index may point at a cell in another column. An invalid index
// or a cell without a number gives 0, which the callers take as no request.
int TrmTaskTableWidget::taskIdAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    return m_model->index(index.row(), 0).data(Qt::DisplayRole).toInt();
}

void TrmTaskTableWidget::openTask(const QModelIndex& index)
{
    const int id = taskIdAt(index);
    if (id <= 0)
        return;
    // Allocated on the heap and deleted by Qt on closing, so no pointer to it is kept here.
    auto* card = new TaskWidget(this, id);
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->open();
}

void TrmTaskTableWidget::taskListTableViewKeyPress(QKeyEvent* event)
{
    if (isReturnKeyEvent(event)) {
        openTask(m_view->currentIndex());
        event->ignore();
    } else if (isCopyKeyEvent(event)) {
        m_view->copySelection();
        event->ignore();
    }
}

void TrmTaskTableWidget::taskListTableViewDoubleClicked(const QModelIndex& index)
{
    openTask(index);
}

void TrmTaskTableWidget::taskListTableViewCustomContextMenuRequested(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    const int id = taskIdAt(index);
    if (id <= 0)
        return;
    // Title and rights are read before the menu opens, since the row may be gone by the time a
    // choice is made.
    const QString title = index.sibling(index.row(), 0).data(TrmTaskTableViewModel::DescriptionRole).toString();
    const Permission rights(index.sibling(index.row(), 0).data(TrmTaskTableViewModel::RightsRole).toULongLong());
    QMenu menu;
    QAction* open = menu.addAction(tr("Открыть заявку"));
    menu.addSeparator();
    QAction* copy = menu.addAction(tr("Копировать") + QStringLiteral(" \t Ctrl+C"));
    QAction* perms = menu.addAction(tr("Права доступа"));
    // exec() runs an event loop of its own, in which the model may change. A persistent index
    // follows its row and turns invalid when the row goes, so a stale position never opens another
    // request.
    const QPersistentModelIndex target(index);
    QAction* chosen = menu.exec(m_view->viewport()->mapToGlobal(pos));
    if (chosen == open) {
        if (target.isValid())
            openTask(target);
    } else if (chosen == copy) {
        m_view->copySelection();
    } else if (chosen == perms) {
        // Needs no valid row any more: id, title and rights were taken before the menu. The flag
        // is true when the row's rights lack Write.
        PermTableWidget dialog(title, QStringLiteral("request"), id, !rights.has(Permission::Write), this);
        dialog.exec();
    }
}

// Whichever combo opens, the ids of all of them are renewed from the model.
void TrmTaskTableWidget::filterPopup()
{
    m_trmCombos.setPresentIds(m_model->presentOrgIds(), m_model->presentRegionIds(), m_model->presentCityIds(),
                              m_model->presentTrmTypeIds(), m_model->presentLiabilityTypeIds());
    m_stateCombo->model()->setPresentIds(m_model->presentTaskStateIds());
    m_executorCombo->model()->setPresentIds(m_model->presentExecutorIds());
    m_typeCombo->model()->setPresentIds(m_model->presentTaskTypeIds());
}

// Finds the changed control through sender() and reads the text from that control, not from the
// argument. While a quick filter is writing the combos it returns at once and leaves m_filter
// alone.
void TrmTaskTableWidget::filterEditTextChanged(const QString& text)
{
    Q_UNUSED(text)
    if (m_quickFilterActive)
        return;
    QObject* source = sender();
    if (source == m_trmCombos.org)
        m_filter.orgIds = orgNamesToIds(m_trmCombos.org->text());
    else if (source == m_trmCombos.region)
        m_filter.regionIds = regionNamesToIds(m_trmCombos.region->text());
    else if (source == m_trmCombos.city)
        m_filter.cityIds = cityNamesToIds(m_trmCombos.city->text());
    else if (source == m_trmCombos.trmType)
        m_filter.trmTypeIds = trmTypeNamesToIds(m_trmCombos.trmType->text());
    else if (source == m_trmCombos.liabilityType)
        m_filter.liabilityTypeIds = liabilityTypeNamesToIds(m_trmCombos.liabilityType->text());
    else if (source == m_typeCombo)
        m_filter.taskTypeIds = taskTypeNamesToIds(m_typeCombo->text());
    else if (source == m_stateCombo)
        m_filter.taskStateIds = taskStateNamesToIds(m_stateCombo->text());
    else if (source == m_executorCombo)
        m_filter.executorIds = userNamesToIds(m_executorCombo->text());
    else if (source == m_taskNumField)
        m_filter.taskNum = m_taskNumField->text();
    else if (source == m_srnumField)
        m_filter.srnum = m_srnumField->text();
    else {
        // Reached when the sender is not a filter control, as in the constructor and at the end of
        // quickFilterChanged, where it is the button.
        m_filter.orgIds = orgNamesToIds(m_trmCombos.org->text());
        m_filter.regionIds = regionNamesToIds(m_trmCombos.region->text());
        m_filter.cityIds = cityNamesToIds(m_trmCombos.city->text());
        m_filter.trmTypeIds = trmTypeNamesToIds(m_trmCombos.trmType->text());
        m_filter.liabilityTypeIds = liabilityTypeNamesToIds(m_trmCombos.liabilityType->text());
        m_filter.taskTypeIds = taskTypeNamesToIds(m_typeCombo->text());
        m_filter.taskStateIds = taskStateNamesToIds(m_stateCombo->text());
        m_filter.executorIds = userNamesToIds(m_executorCombo->text());
        m_filter.taskNum = m_taskNumField->text();
        m_filter.srnum = m_srnumField->text();
    }
    // The terminal id and the date parts are not touched here and go along with their last values.
    m_model->setFilters(m_filter);
}

void TrmTaskTableWidget::filterEditTextChanged()
{
    filterEditTextChanged(QString());
}

// Rereads all six date controls whichever one changed. m_quickFilterActive is not checked, because
// the quick buttons write no dates.
void TrmTaskTableWidget::filterDateTimeChanged()
{
    m_filter.isRegFilter = m_regCheck->isChecked();
    m_filter.isSuccessFilter = m_successCheck->isChecked();
    m_filter.regFrom = m_regFrom->dateTime();
    m_filter.regTo = m_regTo->dateTime();
    m_filter.successFrom = m_successFrom->dateTime();
    m_filter.successTo = m_successTo->dateTime();
    m_model->setFilters(m_filter);
}

void TrmTaskTableWidget::quickFilterChanged()
{
    QObject* button = sender();
    if (!button)
        return;
    // The former value is put back at the end, not a plain false, so a nested run would not lift
    // the outer one's hold.
    const bool wasActive = m_quickFilterActive;
    m_quickFilterActive = true;
    const QList<FilterComboBox*> combos{m_trmCombos.org,  m_trmCombos.region,   m_trmCombos.city,     m_trmCombos.trmType,
                                        m_trmCombos.liabilityType, m_typeCombo, m_stateCombo, m_executorCombo};
    for (int i = 0; i < combos.size(); ++i) {
        // For the button of open requests to the current user, entries 0 to 5 are invalid and
        // skipped, entry 6 sets the state and entry 7 the executor.
        const QVariant value = button->property(AllProperties[i]);
        if (!value.isValid())
            continue;
        QString text = value.toString();
        // Comparing pointers is enough, since the array holds the very constants declared above.
        // With no row for the current user, the executor combo keeps its text.
        if (AllProperties[i] == TaskToUserProperty && text.compare(Me, Qt::CaseInsensitive) == 0) {
            const UserTableRow* me = taskUser(currentUserId());
            if (!me)
                continue;
            text = me->name;
        }
        combos.at(i)->setText(text);
    }
    m_quickFilterActive = wasActive;
    // A direct call leaves sender() pointing at the button, so every text is reread and the model
    // is asked once instead of once for each combo.
    filterEditTextChanged(QString());
}
