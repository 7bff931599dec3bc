/*
 * Builds the issue list tab and turns its filter panel into the filters of one IssueListViewModel.
 * The texts of the four boxes are the common source: restored settings, typing and the quick
 * buttons change the texts, and filterEditTextChanged translates them into ids and hands the set
 * to the model, which schedules a reload. The order in the constructor matters: settings come back
 * before the boxes are connected, and one explicit call then sends the starting filters. Opening
 * and copying look the record up in the model by its row.
 */
#include "IssueListWidget.h"

#include "CurrentUser.h"
#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "ImageStore.h"
#include "IssueListDelegate.h"
#include "FilterPageParts.h"
#include "IssueTabs.h"
#include "IssueVocabulary.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "NameToIds.h"
#include "RootModel.h"
#include "ShownOnce.h"
#include "TipLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QToolButton>

using namespace IssueTabs;

IssueListWidget::IssueListWidget(QWidget* parent, const QString& objectName)
    : QWidget(parent)
{
    setObjectName(objectName);
    StaticTableModel* tables = staticTables();

    MoxWidgetCreator tab(this, 0, 1);

    // Row 0: the action and quick-filter buttons.
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Fixed in height, so that extra room goes to the splitter below.
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tab.addWidget(panel);
    {
        MoxWidgetCreator buttons(panel, 0, 10);
        QToolButton* create = addQuickButton(buttons, tr("Создать задачу"), 100);
        connect(create, &QToolButton::clicked, this, &IssueListWidget::createNewIssue);
        buttons.addVLine();
        QToolButton* mine = addQuickButton(buttons, tr("Мои задачи"), -1);
        // The two user properties tell quickFilterChanged what to write into the creator and
        // executor boxes. An empty QString is still a valid property and clears its box, while a
        // property that was not set reads back invalid and leaves its box alone. This button
        // therefore fills the creator and clears the executor, and the state buttons further down
        // touch neither.
        mine->setProperty(TaskFromUserProperty, me());
        mine->setProperty(TaskToUserProperty, QString());
        QToolButton* toMe = addQuickButton(buttons, tr("Задачи мне"), -1);
        toMe->setProperty(TaskFromUserProperty, QString());
        toMe->setProperty(TaskToUserProperty, me());
        buttons.addVLine();
        QToolButton* open = addQuickButton(buttons, tr("Открытые задачи"), -1);
        open->setProperty(TaskStateProperty, taskStateGroupName(TaskState::OpenGroup));
        QToolButton* fresh = addQuickButton(buttons, tr("Новые задачи"), 100);
        fresh->setProperty(TaskStateProperty, issueStateName(TaskState::New));
        QToolButton* inWork = addQuickButton(buttons, tr("Задачи в работе"), -3);
        inWork->setProperty(TaskStateProperty, taskStateGroupName(TaskState::InWorkGroup));
        for (QToolButton* button : {mine, toMe, open, fresh, inWork})
            connect(button, &QToolButton::clicked, this, &IssueListWidget::quickFilterChanged);
        buttons.addSpacer();
    }

    // Row 1: the filter panel beside the cards.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("_splitter"));
    tab.addWidget(m_splitter);

    auto* filterBox = new QGroupBox(tr("Фильтр"), m_splitter);
    {
        MoxWidgetCreator filter(filterBox, 0, 2);
        // Without the static tables the boxes are still built, over an empty model pointer,
        // because the rest of the constructor uses all four of them.
        addFilterCombo<IssueProjectListViewModel>(
            filter, tr("Проект"), "_issueProjetcWidget", m_projectCombo,
            tables ? tables->issueProjectTableModel : MoxTModelPtr<IssueProjectTableModel>());
        addFilterCombo<TaskStateListViewModel>(filter, tr("Статус"), "_taskStateWidget", m_stateCombo,
                                               tables ? tables->taskStateTableModel : MoxTModelPtr<TaskStateTableModel>());
        addFilterCombo<UserListViewModel>(filter, tr("Назначил"), "_fromUserWidget", m_creatorCombo,
                                          tables ? tables->userTableModel : MoxTModelPtr<UserTableModel>());
        addFilterCombo<UserListViewModel>(filter, tr("Исполнитель"), "_taskToUserWidget", m_executorCombo,
                                          tables ? tables->userTableModel : MoxTModelPtr<UserTableModel>());

        // The list's date filters are built but not shown.
        addDateFilterGroup(filter, tr("Фильтр Создана"), "_isRegFilterDateWidget", "_fromRegDateTimeWidget",
                           "_toRegDateTimeWidget", m_createdFilterCheck, m_createdFrom, m_createdTo)
            ->hide();
        addDateFilterGroup(filter, tr("Фильтр Выполнена"), "_isSuccessFilterDateWidget", "_fromSuccessDateTimeWidget",
                           "_toSuccessDateTimeWidget", m_doneFilterCheck, m_doneFrom, m_doneTo)
            ->hide();
        filter.addSpacerRow();
    }
    // The offered ids are handed over each time a box opens, not when the server's answer arrives.
    for (FilterComboBox* combo : {m_projectCombo, m_stateCombo, m_creatorCombo, m_executorCombo})
        connect(combo, &FilterComboBox::popup, this, &IssueListWidget::filterPopup);

    // The boxes keep room for their names: the splitter may not squeeze the
    // panel below that, nor fold it away.
    m_splitter->setCollapsible(m_splitter->indexOf(filterBox), false);

    m_listView = new QListView(m_splitter);
    m_listView->setObjectName(QStringLiteral("IssueListView"));
    // The view emits customContextMenuRequested only under this policy.
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_listView, &QListView::customContextMenuRequested, this,
            &IssueListWidget::taskListTableViewCustomContextMenuRequested);
    connect(m_listView, &QListView::doubleClicked, this, &IssueListWidget::taskListTableViewDoubleClicked);
    // Tab then moves on to the next widget instead of stepping through the cards.
    m_listView->setTabKeyNavigation(false);
    // The view takes ownership of neither a delegate nor a model that is set on it, so both get
    // the view as their parent and are deleted with it.
    m_delegate = new IssueListDelegate(m_listView);
    m_listView->setItemDelegate(m_delegate);
    m_model = new IssueListViewModel(m_listView);
    m_listView->setModel(m_model);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, &IssueListWidget::viewModelReset);
    connect(m_model, &PagedViewModel::stateChaged, this, &IssueListWidget::modelStateChaged);
    TipLabel::followLoad(m_model->filterListsLoad(), this, filterBox, m_filterTip);

    // Must stay ahead of the connects below: each restored text would otherwise run
    // filterEditTextChanged on its own, while later boxes are still empty.
    restoreSettings();

    // The slot has two overloads, so the connect has to name the one that takes the text.
    for (FilterComboBox* combo : {m_projectCombo, m_stateCombo, m_creatorCombo, m_executorCombo})
        connect(combo, &FilterComboBox::editTextChanged, this,
                QOverload<const QString&>::of(&IssueListWidget::filterEditTextChanged));
    for (QCheckBox* check : {m_createdFilterCheck, m_doneFilterCheck})
        connect(check, &QCheckBox::clicked, this, &IssueListWidget::filterDateTimeChanged);
    for (QDateTimeEdit* edit : {m_createdFrom, m_createdTo, m_doneFrom, m_doneTo})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &IssueListWidget::filterDateTimeChanged);

    // There is no sender here, so all four boxes are read and the model gets the restored filters
    // in one call.
    filterEditTextChanged(QString());

    if (DataModel* data = dataModel())
        attach(data->userId);
}

IssueListWidget::~IssueListWidget()
{
    // The child widgets are still alive at this point; QWidget's destructor deletes them after
    // this body has run.
    saveSettings();
}

QToolButton* IssueListWidget::addQuickButton(MoxWidgetCreator& creator, const QString& text, int iconState)
{
    return addQuickFilterButton(creator, text, taskStateIcon(iconState));
}

QString IssueListWidget::settingsKey(const QWidget* child) const
{
    // Under the object name "IssueListWidget" the splitter is stored as
    // "IssueListWidget/_splitter". Renaming the tab or a child leaves its earlier setting unread.
    return objectName() + QLatin1Char('/') + child->objectName();
}

void IssueListWidget::restoreSettings()
{
    MoxUserSettings settings;
    restoreFilterPane(m_splitter, settings, settingsKey(m_splitter));
    for (FilterComboBox* combo : {m_projectCombo, m_stateCombo, m_creatorCombo, m_executorCombo})
        combo->setText(settings.value(settingsKey(combo), QString()).toString());
    // The edit's present value is the fallback, so an edit without a stored setting keeps the date
    // it was built with.
    for (QDateTimeEdit* edit : {m_createdFrom, m_createdTo, m_doneFrom, m_doneTo})
        edit->setDateTime(settings.value(settingsKey(edit), edit->dateTime()).toDateTime());
}

void IssueListWidget::saveSettings() const
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, settingsKey(m_splitter), m_splitter, m_splitter->saveState());
    for (FilterComboBox* combo : {m_projectCombo, m_stateCombo, m_creatorCombo, m_executorCombo})
        settings.setValue(settingsKey(combo), combo->text());
    for (QDateTimeEdit* edit : {m_createdFrom, m_createdTo, m_doneFrom, m_doneTo})
        settings.setValue(settingsKey(edit), edit->dateTime());
}

QString IssueListWidget::titleText() const
{
    // A negative total is shown as 0, so -1 gives "Задачи Список - 0".
    return tr(TitleText) + QStringLiteral(" - ") + QString::number(qMax(0, m_model->total()));
}

void IssueListWidget::viewModelReset()
{
    showPageTitle(this, titleText());
}

void IssueListWidget::openIssueAt(const QModelIndex& index)
{
    // The list view shows column 0, and visualRect below needs an index of that column to find the
    // card. An invalid index has row -1, for which rowAt gives null, so it ends at the check that
    // follows.
    const QModelIndex first = index.column() == 0 ? index : index.sibling(index.row(), 0);
    const IssueTableRow* issue = m_model->rowAt(first.row());
    if (!first.isValid() || !issue || issue->id <= 0)
        return;
    m_model->markRead(first.row());
    // The model emits no change for markRead, so the card is repainted by hand, and only that
    // card.
    m_listView->viewport()->update(m_listView->visualRect(first));
}

QString IssueListWidget::issueText(const QModelIndex& index) const
{
    const IssueTableRow* issue = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    if (!issue)
        return QString();
    // The backslashes are taken out of a copy, so the record keeps its subject. Issue 7 with the
    // subject "a\b" gives "№ 7. ab". The subject is inserted last, so a "%1" inside it stays plain
    // text.
    QString subject = issue->subject;
    subject.remove(QLatin1Char('\\'));
    return tr("№ %1. %2").arg(issue->id).arg(subject);
}

void IssueListWidget::copyIssue(const QModelIndex& index) const
{
    const QString text = issueText(index);
    if (text.isEmpty())
        return;
    auto* mime = new QMimeData;
    mime->setText(text);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

void IssueListWidget::taskListTableViewCustomContextMenuRequested(const QPoint& position)
{
    QModelIndex index = m_listView->indexAt(position);
    // Actions work on column 0 of the row. A click beside the cards gives an invalid index, whose
    // sibling is invalid too, and no menu appears.
    index = index.sibling(index.row(), 0);
    const IssueTableRow* issue = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    if (!issue || issue->id <= 0)
        return;
    QMenu menu(this);
    QAction* open = menu.addAction(tr("Открыть"));
    menu.addSeparator();
    QAction* copy = menu.addAction(tr("Копировать \t Ctrl+C"));
    // menu.exec runs its own event loop, so server replies can reset the model before it returns.
    // A persistent index turns invalid then, where a plain one would go on naming the old row. The
    // issue pointer above must not be used after exec for the same reason.
    const QPersistentModelIndex target(index);
    // The position is in viewport coordinates, so it is mapped through the viewport and not
    // through the view. A menu closed without a choice returns null, which matches neither action.
    QAction* chosen = menu.exec(m_listView->viewport()->mapToGlobal(position));
    // The list may have reloaded while the menu was open.
    if (!target.isValid())
        return;
    if (chosen == open)
        openIssueAt(target);
    else if (chosen == copy)
        copyIssue(target);
}

void IssueListWidget::taskListTableViewKeyPress(QKeyEvent* event)
{
    // Return and the keypad's Enter do what a double click does. The copy shortcut is only marked
    // as ignored, which lets it travel on to the parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        openIssueAt(m_listView->currentIndex());
    else if (event->matches(QKeySequence::Copy))
        event->ignore();
}

void IssueListWidget::taskListTableViewDoubleClicked(const QModelIndex& index)
{
    openIssueAt(index);
}

QString IssueListWidget::filterTipText() const
{
    return TipLabel::shownText(m_filterTip);
}

QString IssueListWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

void IssueListWidget::filterPopup()
{
    // Each popup takes the ids the model holds at this moment; ids that arrive while it is open
    // are handed over at the next opening.
    m_projectCombo->model()->setPresentIds(m_model->presentProjectIds());
    m_stateCombo->model()->setPresentIds(m_model->defaultStateIds());
    m_creatorCombo->model()->setPresentIds(m_model->presentCreatorIds());
    m_executorCombo->model()->setPresentIds(m_model->presentExecutorIds());
}

// Translates box texts into ids and passes the whole filter set on. The argument is not used: the
// text is read from the box itself, which lets callers pass an empty string. While
// m_updatingFilters is set the call does nothing.
void IssueListWidget::filterEditTextChanged(const QString& text)
{
    Q_UNUSED(text)
    if (m_updatingFilters)
        return;
    // If one of the boxes sent the signal, only its ids are looked up again. Any other sender, or
    // none, leads to the last branch, which reads all four: the constructor's call has no sender,
    // and in quickFilterChanged the sender is the clicked button.
    QObject* source = sender();
    if (source == m_projectCombo) {
        m_filters.projects = issueProjectNamesToIds(m_projectCombo->text());
    } else if (source == m_stateCombo) {
        m_filters.states = issueStateNamesToIds(m_stateCombo->text());
    } else if (source == m_creatorCombo) {
        m_filters.creators = userNamesToIds(m_creatorCombo->text());
    } else if (source == m_executorCombo) {
        m_filters.executors = userNamesToIds(m_executorCombo->text());
    } else {
        m_filters.projects = issueProjectNamesToIds(m_projectCombo->text());
        m_filters.states = issueStateNamesToIds(m_stateCombo->text());
        m_filters.creators = userNamesToIds(m_creatorCombo->text());
        m_filters.executors = userNamesToIds(m_executorCombo->text());
    }
    m_model->setFilters(m_filters);
}

void IssueListWidget::filterEditTextChanged()
{
    filterEditTextChanged(QString());
}

void IssueListWidget::filterDateTimeChanged()
{
    m_model->setFilters(m_filters);
}

// Writes the properties of the clicked button into the boxes and then applies all of them at once.
// For "Задачи мне" the creator is cleared, the executor gets the current user's name, the state
// stays as it was, and the model receives one new filter set.
void IssueListWidget::quickFilterChanged()
{
    QObject* button = sender();
    if (!button)
        return;
    // Each setText below can come back through editTextChanged; the flag holds those calls off, so
    // the model does not see half-changed filters. The old value is kept and put back, so a nested
    // call does not end the guard of an outer one.
    const quint8 wasUpdating = m_updatingFilters;
    m_updatingFilters = 1;

    const QVariant state = button->property(TaskStateProperty);
    if (state.isValid())
        m_stateCombo->setText(state.toString());
    const auto applyUser = [](const QVariant& value, FilterComboBox* combo) {
        if (!value.isValid())
            return;
        // me() is a marker, not a name: it is swapped for the current user's name at the click,
        // when the user table is more likely to be loaded than while the tab is built. If the
        // table or the user's row is missing, the box keeps its text.
        if (value.toString() == me()) {
            QString name;
            StaticTableModel* tables = staticTables();
            UserTableModel* users = tables ? tables->userTableModel.typed() : nullptr;
            if (const UserTableRow* me = users ? users->table()->rowById(currentUserId()) : nullptr)
                combo->setText(me->name);
            return;
        }
        combo->setText(value.toString());
    };
    applyUser(button->property(TaskFromUserProperty), m_creatorCombo);
    applyUser(button->property(TaskToUserProperty), m_executorCombo);

    // The flag has to be put back before the call below, which would otherwise return without
    // doing anything.
    m_updatingFilters = wasUpdating;
    filterEditTextChanged(QString());
}

void IssueListWidget::modelStateChaged(PagedViewModel::State state)
{
    showLoadState(m_listView, m_tipLabel, m_model, state);
}

void IssueListWidget::createNewIssue()
{
    // Issues are created from the issues tab.
}

void IssueListWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
