/*
 * Builds the terminals page: a filter pane and a sorted table side by side in a splitter. A change
 * in a filter field, or a project chosen in the tree, updates m_filter, which is handed to the
 * model's setFilter(); the model loads and narrows the rows and reports back through modelReset
 * and loadingChanged, which refresh the title and the tip over the table. The menu, keys and
 * double click turn the row under them into an id and a permission word, and open windows or send
 * a delete request. Changes in the replicated tables arrive in changeModelEvent(). While
 * m_restoring is set, fields may change without starting a load.
 */
#include "TrmTableWidget.h"

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "FilterComboBox.h"
#include "FilterPageParts.h"
#include "FindLineEdit.h"
#include "KeyMatcher.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "NameToIds.h"
#include "PermTableWidget.h"
#include "ProjectFilterTree.h"
#include "QuestionBox.h"
#include "Permission.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "ShellRegistry.h"
#include "ShownOnce.h"
#include "StaticTableModel.h"
#include "TableView.h"
#include "TerminalProjects.h"
#include "TipLabel.h"
#include "TreeItem.h"
#include "TrmListModel.h"
#include "TrmTableCvdh.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeView>

namespace {

// Serves as the object name and so as the first part of the settings keys: changing it loses what
// users have saved.
const QString WindowName = QStringLiteral("TrmTableWidget");
// Index of "На сервисе", the status a first start shows.
constexpr int DefaultBlockedIndex = 1;
// Mask 2, tested against generalRights() in deleteShown().
constexpr quint64 CfgEditRight = quint64(1) << 1;   // general rights
// Mask 8, tested against taskRights(), both when the menu is built and when its entry runs.
constexpr quint64 RegRight = quint64(1) << 3;       // request rights: register requests
// The role of the project tree's model, Qt::UserRole + 1. It has the same number as
// TrmTableViewModel::PermissionRole, but the two are asked of different models.
constexpr int ProjectIdRole = 257;

// Null while there is no data model, so callers test the result before they reach for a
// dictionary.
StaticTableModel* tables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

} // namespace

// The order matters: the filter fields exist before the model, the model before the saved settings
// are put in, and the first load is asked for after that, with the whole filter known.
TrmTableWidget::TrmTableWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(WindowName);
    // "Добавить" says at once when no project is open to the user.
    TerminalProjects::current()->load();
    StaticTableModel* dictionaries = tables();

    MoxWidgetCreator page(this, 0, 1);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("_splitter"));
    page.addWidget(m_splitter);
    // QSplitter emits this when the handle is moved, not on setSizes(), so the automatic fit does
    // not count as the user's own choice of width.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_paneSized = true; });

    m_filterBox = new QGroupBox(tr("Фильтр"), m_splitter);
    {
        MoxWidgetCreator filter(m_filterBox, 0, 1);
        filter.create(m_projectTree);
        m_projectTree->setObjectName(QStringLiteral("_projetcWidget"));
        m_projectTree->setFrameShape(QFrame::NoFrame);
        m_projectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_projectTree->setAlternatingRowColors(false);
        m_projectTree->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_projectTree->setWordWrap(true);
        m_projectTree->setAllColumnsShowFocus(true);
        m_projectTree->setHeaderHidden(true);
        connect(m_projectTree, &QTreeView::activated, this, &TrmTableWidget::slot_selectProject);
        // Queued so that the width is measured after the tree has dealt with the expansion.
        connect(m_projectTree, &QTreeView::expanded, this, &TrmTableWidget::fitFilterPane, Qt::QueuedConnection);
        // The filter shows the user's projects whichever window holds the list.
        m_projects = new ProjectFilterTree(m_projectTree, [this] { return m_filter.projects.value(0); });

        filter.addLabel(tr("Статус"));
        filter.create(m_blockedCombo);
        m_blockedCombo->setObjectName(QStringLiteral("_blockedTrmWidget"));
        m_blockedCombo->setStyleSheet(
            QStringLiteral("QComboBox {}QComboBox::drop-down {}QComboBox::down-arrow {image: "
                           "url(:/Icon/arrow-down.png); width: 22px; }"));
        // The item data is the status sent on to the filter, with -1 for no restriction. The
        // position is what the settings store, so reordering these items would change the meaning
        // of saved values.
        m_blockedCombo->addItem(tr("Все"), -1);
        m_blockedCombo->addItem(tr("На сервисе"), 0);
        m_blockedCombo->addItem(tr("Снят с сервиса"), 1);
        m_blockedCombo->setCurrentIndex(0);

        // Needs the dictionaries pointer taken above, which may be null.
        m_trmCombos.create(filter, dictionaries);
        filter.addLabel(tr("Серийный"));
        filter.create(m_serialField);
        m_serialField->setObjectName(QStringLiteral("_findSrnumWidget"));
        filter.addSpacerRow();
    }
    m_blockedCombo->setMinimumHeight(m_trmCombos.org->sizeHint().height());
    // Connected after the items are in: adding the first one changes the current index, and
    // applyFilterFrom() would then run before m_model exists.
    connect(m_blockedCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { applyFilterFrom(m_blockedCombo); });
    // The combos share one slot, which tells them apart by sender().
    for (FilterComboBox* combo : filterCombos()) {
        connect(combo, &FilterComboBox::popup, this, &TrmTableWidget::filterPopup);
        connect(combo, &FilterComboBox::editTextChanged, this, &TrmTableWidget::filterEditTextChanged);
    }
    connect(m_serialField, &FindLineEdit::changed, this, &TrmTableWidget::filterEditTextChanged);

    // Second child of the splitter, after the filter box; fitFilterPane() relies on that order
    // when it reads sizes().
    m_view = new TableView(m_splitter, QStringLiteral("TrmTableView"));
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setFont(QFont(QStringLiteral("Courier New")));
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setTabKeyNavigation(false);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TrmTableWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &TableView::keyPress, this, &TrmTableWidget::tableViewKeyPress);
    connect(m_view, &QTableView::doubleClicked, this, &TrmTableWidget::tableViewDoubleClicked);
    // The view is the parent and so deletes the model with itself.
    m_model = new TrmTableViewModel(m_view);
    m_view->setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TrmTableWidget::viewModelReset);
    // Has to follow setModel(), which gives the view a new selection model; a connection to the
    // earlier one would report nothing.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TrmTableWidget::tableViewCurrentChanged);
    connect(m_model, &TrmTableViewModel::loadingChanged, this, &TrmTableWidget::loadingChanged);
    // Qt shows a new header's indicator descending; the list starts by
    // terminal number, ascending.
    m_view->horizontalHeader()->setSortIndicator(TrmTableViewModel::IdColumn, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, which is why the indicator is set
    // first.
    m_view->setSortingEnabled(true);
    m_view->setColumnWidth(TrmTableViewModel::IdColumn, 32);
    // Hidden before restoreSettings() runs, so that a saved header state is applied over this
    // default and not the other way round.
    for (int column : {TrmTableViewModel::PcnumColumn, TrmTableViewModel::WdhaColumn, TrmTableViewModel::StateColumn,
                       TrmTableViewModel::LastConnectColumn, TrmTableViewModel::TemperatureColumn})
        m_view->setColumnHidden(column, true);

    m_deleteWaiter = new ReplyWaiter(this);
    m_deleteWaiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    // Code 0 means the terminal was deleted, and the list is loaded again to drop it. With another
    // code the tip is shown and the rows stay as they are.
    connect(m_deleteWaiter, &ReplyWaiter::replied, this, [this](int code) {
        if (code != 0) {
            showReplyErrorTip(this, code);
            return;
        }
        reload();
    });
    // An empty reply and a time-out end the same way: the same tip, and no reload.
    connect(m_deleteWaiter, &ReplyWaiter::repliedEmpty, this, [this] { showErrorCodeTip(this, 2); });
    connect(m_deleteWaiter, &ReplyWaiter::timedOut, this, [this] { showErrorCodeTip(this, 2); });

    // The pointers are kept as members because changeModelEvent() finds out what changed by
    // comparing the event's model with them.
    if (dictionaries) {
        m_trmTable = dictionaries->trmTableModel;
        attach(m_trmTable);
        const MoxModelPtr others[] = {dictionaries->orgTableModel, dictionaries->cityTableModel,
                                      dictionaries->regionTableModel, dictionaries->liabilityTableModel,
                                      dictionaries->liabilityTypeTableModel};
        // The bound is the length of others; a dictionary added there needs the bound and
        // m_dictionaries to grow with it.
        for (int i = 0; i < 5; ++i) {
            m_dictionaries[i] = others[i];
            attach(m_dictionaries[i]);
        }
    }
    if (DataModel* data = dataModel()) {
        m_trmList = data->trmListModelPtr;
        attach(m_trmList);
    }

    // Fills the fields without loading. The call after it has no sender, so applyFilterFrom()
    // reads the whole pane and asks for one load.
    restoreSettings();
    // One load for the whole restored filter.
    filterEditTextChanged(QString());
    connect(m_projects, &ProjectFilterTree::shown, this, &TrmTableWidget::showProjects);
    // The chosen project has left the tree, so the list goes back to all projects instead of
    // keeping a filter the user can no longer see.
    connect(m_projects, &ProjectFilterTree::chosenGone, this, [this] {
        m_filter.projects.clear();
        m_model->setFilter(m_filter);
    });
    // A tree known already (a picker opened after the page) shows at once.
    m_projects->show();
}

TrmTableWidget::~TrmTableWidget()
{
    // The child widgets still exist here, since QWidget deletes them after this body, so their
    // texts and sizes can be read.
    saveSettings();
}

QList<FilterComboBox*> TrmTableWidget::filterCombos() const
{
    return m_trmCombos.all();
}

// The combo of statuses, for example, is stored under "TrmTableWidget/_blockedTrmWidget". The
// children's object names are therefore part of the stored format.
QString TrmTableWidget::settingsKey(const QString& child) const
{
    return objectName() + QLatin1Char('/') + child;
}

// Setting the fields fires their change signals; m_restoring lets these update m_filter but holds
// back setFilter(), which would otherwise be called field after field.
void TrmTableWidget::restoreSettings()
{
    m_restoring = true;
    MoxUserSettings settings;
    // A restored pane counts as sized, and fitFilterPane() then leaves it alone.
    m_paneSized = restoreFilterPane(m_splitter, settings, settingsKey(m_splitter->objectName()));
    ShownOnce::watch(m_view);
    // Widths the header refuses (none saved, or collapsed ones) are fitted
    // as at a first opening, never shown as defaults and kept.
    if (!m_view->restoreHeaderState(settings.value(objectName() + QStringLiteral("/headerState")).toByteArray()))
        ColumnFit::attach(m_view, m_view->horizontalHeader()); // each column as wide as what it shows
    bool ok = false;
    // A value that is no number, or lies outside the combo, falls back to the default: with three
    // items, a saved 7 becomes 1.
    int index = settings.value(settingsKey(m_blockedCombo->objectName()), DefaultBlockedIndex).toInt(&ok);
    if (!ok || index < 0 || index >= m_blockedCombo->count())
        index = DefaultBlockedIndex;
    m_blockedCombo->setCurrentIndex(index);
    // A field with nothing saved keeps the text it already has.
    for (FilterComboBox* combo : filterCombos())
        combo->setText(settings.value(settingsKey(combo->objectName()), combo->text()).toString());
    m_restoring = false;
}

void TrmTableWidget::saveSettings() const
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, settingsKey(m_splitter->objectName()), m_splitter, m_splitter->saveState());
    if (m_view)
        ShownOnce::saveIfShown(settings, objectName() + QStringLiteral("/headerState"), m_view, m_view->saveHeaderState());
    // Saved for a picker with a fixed organisation too, because setOrgFilter() does not touch the
    // status.
    settings.setValue(settingsKey(m_blockedCombo->objectName()), m_blockedCombo->currentIndex());
    // A picker with a fixed organisation emptied the fields itself; the
    // list's own choice stays as the user left it.
    if (m_orgFixed)
        return;
    for (FilterComboBox* combo : filterCombos())
        settings.setValue(settingsKey(combo->objectName()), combo->text());
}

QString TrmTableWidget::titleText() const
{
    return tr("Оборудование") + QStringLiteral(" - ") + QString::number(qMax(0, m_model->rowCount()));
}

QString TrmTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

// The title carries the number of rows shown, so it is renewed whenever the model is reset.
void TrmTableWidget::viewModelReset()
{
    showPageTitle(this, titleText());
}

// The model's flags decide the tip. An end with neither failure nor refusal hides it, a start that
// is no probe says Loading, and an end with a failure or a refusal leaves its message up.
void TrmTableWidget::loadingChanged(bool loading)
{
    // A load that gave up or was refused says so until the next one
    // starts, so that an empty list is never taken for a list without
    // terminals.
    if (!loading && !m_model->hasFailed() && m_model->refusal() == 0) {
        if (m_tipLabel)
            m_tipLabel->hide();
        return;
    }
    // A probe after a load that gave up keeps saying so until it brings
    // the terminals.
    if (loading && m_model->isProbing())
        return;
    // Made at the first need; until then m_tipLabel is null, which the hiding branch above allows
    // for.
    if (!m_tipLabel)
        m_tipLabel = new TipLabel(m_view);
    // The refusal is looked at only once the load has ended. It goes before the failure because it
    // carries the server's own code, which says more than a missing answer.
    if (!loading && m_model->refusal() != 0)
        m_tipLabel->showText(TipLabel::refusalText(m_model->refusal()));
    else
        m_tipLabel->setState(loading ? TipLabel::Loading : TipLabel::NoAnswer);
}

// The id is remembered, not the row: after a sort the same terminal may stand elsewhere, and
// changeModelEvent() finds it again by this id.
void TrmTableWidget::tableViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous)
    m_currentId = idAt(current);
}

// Reads the id column of the index's row, so a cell in another column gives the same terminal.
// Without a row the result is -1, which the id <= 0 tests of the opening methods turn away.
int TrmTableWidget::idAt(const QModelIndex& index) const
{
    const QAbstractItemModel* model = index.model();
    if (!model || !index.isValid())
        return -1;
    return model->index(index.row(), TrmTableViewModel::IdColumn).data(Qt::DisplayRole).toInt();
}

// Off a row the id is -1 and the permission keeps its initial value; callers that need a terminal
// ask onRow() first.
TrmTableWidget::RowRights TrmTableWidget::rightsAt(const QModelIndex& index) const
{
    RowRights rights;
    rights.id = idAt(index);
    if (index.isValid() && index.model())
        rights.permission = index.data(TrmTableViewModel::PermissionRole).toULongLong();
    return rights;
}

// Decides whether deleting is offered at all, not whether it is allowed. The general right offers
// it even off a row and in check mode; without it there must be a row, no check mode and the right
// to edit. The row's Write permission is tested separately by the callers.
bool TrmTableWidget::deleteShown(const RowRights& row) const
{
    if (generalRights() & CfgEditRight)
        return true;
    return row.onRow() && !m_model->isCheckMode() && canEditCfgOrTrm();
}

// Handed over as a list opens, so that the choices match the terminals of the model's last local
// pass.
void TrmTableWidget::filterPopup()
{
    m_trmCombos.setPresentIds(m_model->presentOrgs(), m_model->presentRegions(), m_model->presentCities(),
                              m_model->presentTrmTypes(), m_model->presentLiabilityTypes());
}

void TrmTableWidget::filterEditTextChanged(const QString& text)
{
    Q_UNUSED(text)
    applyFilterFrom(sender());
}

// Reads again just the field that changed, which spares turning the other names into ids. A null
// source, or one that is none of the filter fields, means the whole pane is read.
void TrmTableWidget::applyFilterFrom(QObject* source)
{
    const bool all = !source || (source != m_blockedCombo && source != m_serialField
                                 && !filterCombos().contains(qobject_cast<FilterComboBox*>(source)));
    if (all || source == m_blockedCombo) {
        // The combo's -1 becomes 255, which the filter takes as all terminals; 0 and 1 pass
        // unchanged.
        const int blocked = m_blockedCombo->currentData().toInt();
        m_filter.blockedFilter = blocked < 0 ? quint8(255) : quint8(blocked);
    }
    // With a fixed organisation the id comes from setOrgFilter(). Reading the text would lose it
    // when the dictionary has no name for that id.
    if ((all || source == m_trmCombos.org) && !m_orgFixed)
        m_filter.orgs = orgNamesToIds(m_trmCombos.org->text());
    if (all || source == m_trmCombos.region)
        m_filter.regions = regionNamesToIds(m_trmCombos.region->text());
    if (all || source == m_trmCombos.city)
        m_filter.cities = cityNamesToIds(m_trmCombos.city->text());
    if (all || source == m_trmCombos.trmType)
        m_filter.trmTypes = trmTypeNamesToIds(m_trmCombos.trmType->text());
    if (all || source == m_trmCombos.liabilityType)
        m_filter.liabilityTypes = liabilityTypeNamesToIds(m_trmCombos.liabilityType->text());
    if (all || source == m_serialField)
        m_filter.serial = m_serialField->text();
    // During a restore m_filter is updated all the same; whoever set m_restoring calls for the
    // load afterwards.
    if (!m_restoring)
        m_model->setFilter(m_filter);
}

// At most one project is chosen at a time. A node without a project id, or with 0, leaves the list
// empty, which lifts the restriction.
void TrmTableWidget::slot_selectProject(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QVariant id = index.data(ProjectIdRole);
    m_filter.projects.clear();
    if (id.isValid() && id.toInt() != 0)
        m_filter.projects.append(id.toInt());
    m_model->setFilter(m_filter);
}

void TrmTableWidget::showProjects()
{
    // A terminal in a sub-project is named from the tree: the project
    // dictionary holds the top projects alone.
    QHash<int, QString> names;
    // Projects are gathered from all nodes of the tree into one table by id; should an id occur
    // twice, the later name stays.
    for (const NodeInfo& node : TerminalProjects::current()->filterTree()) {
        for (const auto& project : node.listOfType(QStringLiteral("project")))
            names.insert(project.first, project.second);
    }
    m_model->setTreeProjectNames(names);
    fitFilterPane();
}

void TrmTableWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Laid out once shown: the pane's room is known then.
    QMetaObject::invokeMethod(this, &TrmTableWidget::fitFilterPane, Qt::QueuedConnection);
}

void TrmTableWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter in the filter pane has chosen a project or ended a text there
    // (the fields pass it on): it goes no further, where a picker's dialog
    // would take it for its default button and close.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_filterBox->isAncestorOf(focusWidget())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Widens the filter pane until the project names fit, and never narrows it. Nothing is done once
// the width is the user's or a restored one, while the page is hidden, or before the tree has a
// model.
void TrmTableWidget::fitFilterPane()
{
    if (m_paneSized || !isVisible() || !m_projects->model())
        return;
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2)
        return;
    const QAbstractItemView* names = m_projectTree; // the tree hides its measure, the view shows it
    // With names 300 wide in a viewport of 220, shortBy is 80. Panes of 240 and 760 give a limit
    // of 400, so the filter pane becomes 320 and the table 680.
    const int shortBy = names->sizeHintForColumn(0) - m_projectTree->viewport()->width();
    // The table keeps most of the page.
    const int most = (sizes.at(0) + sizes.at(1)) * 2 / 5;
    // A pane already past the limit, say 450 of 1000, gets 400 here and is left as it is by the
    // next test.
    const int pane = qMin(sizes.at(0) + shortBy, most);
    if (shortBy <= 0 || pane <= sizes.at(0))
        return;
    // The two sizes add up to the old total, so the splitter itself keeps its width.
    m_splitter->setSizes({pane, sizes.at(0) + sizes.at(1) - pane});
}

// Ties the list to one organisation for a picker. m_orgFixed is set before the text changes, so
// that the combo's signal cannot replace the id, and m_restoring holds the loads back until the
// one setFilter() at the end. The status and the chosen project stay in force.
void TrmTableWidget::setOrgFilter(int orgId)
{
    m_orgFixed = true;
    m_restoring = true;
    StaticTableModel* dictionaries = tables();
    const OrgTableModel* orgs = dictionaries ? dictionaries->orgTableModel.typed() : nullptr;
    const OrgTableRow* org = orgs ? orgs->table()->rowById(orgId) : nullptr;
    // An organisation missing from the dictionary shows an empty field, yet the list is still
    // filtered by its id.
    m_trmCombos.org->setText(org ? QString(org->name) : QString());
    m_trmCombos.org->setEnabled(false);
    for (FilterComboBox* combo : {m_trmCombos.region, m_trmCombos.city, m_trmCombos.trmType, m_trmCombos.liabilityType})
        combo->setText(QString());
    m_serialField->lineEdit()->clear();
    m_restoring = false;
    // The filter is set directly and does not depend on which of the fields above signalled a
    // change.
    m_filter.orgs = QList<int>{orgId};
    m_filter.regions.clear();
    m_filter.cities.clear();
    m_filter.trmTypes.clear();
    m_filter.liabilityTypes.clear();
    m_filter.serial.clear();
    m_model->setFilter(m_filter);
}

void TrmTableWidget::setCheckLists(const CheckIdLists& lists)
{
    m_model->setCheckLists(lists);
}

CheckIdLists TrmTableWidget::checkLists() const
{
    return m_model->checkLists();
}

void TrmTableWidget::reload()
{
    m_model->requestPage(true);
}

// Opening things -------------------------------------------------------------

void TrmTableWidget::openCard(int id)
{
    // Callers pass idAt() as it is, so -1 from a click off the rows ends here.
    if (id <= 0)
        return;
    WindowOpeners::open(WindowKind::TrmCard, this, id, 0, Qt::NonModal);
}

void TrmTableWidget::openLog(int id)
{
    if (id > 0)
        WindowOpeners::open(WindowKind::TrmLog, this, id);
}

// Unlike its neighbours it accepts 0, which the menu's add entry passes to open the editor without
// an existing terminal. The check for a real id is therefore left to the callers that edit one.
void TrmTableWidget::openEditor(int id)
{
    WindowContext context;
    // The list shows what its last load brought: an accepted change loads
    // it again.
    QPointer<TrmTableWidget> self(this);
    // The guarded pointer covers an editor accepted after this page has been destroyed.
    context.onAccepted = [self] {
        if (self)
            self->reload();
    };
    WindowOpeners::open(WindowKind::TrmEditor, this, id, 0, Qt::ApplicationModal, context);
}

void TrmTableWidget::openNewTask(int id)
{
    // The rights may have changed with a new login since the menu was built.
    if (id > 0 && (taskRights() & RegRight))
        WindowOpeners::open(WindowKind::TaskNew, this, id);
}

void TrmTableWidget::openRights(int id, quint64 permission)
{
    if (id <= 0)
        return;
    // The flag passed after the id is true when the row's permission lacks Write.
    QPointer<PermTableWidget> dialog = new PermTableWidget(QString::number(id), QStringLiteral("device"), id,
                                                           !Permission(permission).has(Permission::Write), this);
    // exec() runs its own event loop, in which this page, and the dialog as its child, may be
    // destroyed. The QPointer is then null and the delete does nothing.
    dialog->exec();
    delete dialog;
}

bool TrmTableWidget::ask(const QString& text)
{
    // m_asker, when set, answers in place of the question box.
    return m_asker ? m_asker(text) : askBeforeStep(this, text);
}

// Asks first, then sends the request; the outcome comes to the m_deleteWaiter handlers connected
// in the constructor. Nothing is asked or sent for a terminal the table no longer has.
void TrmTableWidget::deleteWithConfirmation(int id)
{
    if (id <= 0)
        return;
    // The terminal as the replicated table has it: the list may be older.
    StaticTableModel* dictionaries = tables();
    const TrmTableModel* terminals = dictionaries ? dictionaries->trmTableModel.typed() : nullptr;
    const TrmTableRow* trm = terminals ? terminals->table()->rowById(id) : nullptr;
    if (!trm)
        return;
    QPointer<TrmTableWidget> self(this);
    // The question may stay open while events run on, so the page may be gone when it returns. For
    // the same reason trm is used for the question's text and not after it: the table may have
    // changed meanwhile.
    if (!ask(tr("Вы хотите удалить\n") + trm->intnum) || !self)
        return;
    m_deleteWaiter->wait(TrmTableCvdh::sendReqDelete(id), KelcDev::TrmTable, {TrmTableCvdh::ResDelete});
}

// The view's input ---------------------------------------------------------------

void TrmTableWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    // In check mode a double click does not open the card, as with the keys below.
    if (m_model->isCheckMode())
        return;
    openCard(idAt(index));
}

// The keys follow the current row, whereas the menu follows the row under the mouse. Editing and
// deleting need the row's Write permission here too, because a key has no greyed entry to stop it.
void TrmTableWidget::tableViewKeyPress(QKeyEvent* event)
{
    if (!m_view || m_model->isCheckMode())
        return;
    const RowRights row = rightsAt(m_view->currentIndex());
    if (!row.onRow())
        return;
    const Permission permission(row.permission);
    if (isReturnKeyEvent(event)) {
        openCard(row.id);
        event->ignore();
    } else if (isAltLKeyEvent(event)) {
        openLog(row.id);
    } else if (isAltEKeyEvent(event)) {
        if (permission.has(Permission::Write))
            openEditor(row.id);
    } else if (isAltDKeyEvent(event)) {
        // The same two conditions that show and enable the menu's delete entry.
        if (deleteShown(row) && permission.has(Permission::Write))
            deleteWithConfirmation(row.id);
    }
}

// Builds the menu without running it; the caller runs and deletes it. The rights are read once,
// for the row under pos, and the entries keep the id, so they act on that terminal even if the
// rows move while the menu is open.
QMenu* TrmTableWidget::contextMenuAt(const QPoint& pos)
{
    if (!m_view)
        return nullptr;
    const RowRights row = rightsAt(m_view->indexAt(pos));
    const Permission permission(row.permission);
    const bool checkMode = m_model->isCheckMode();
    auto* menu = new QMenu(this);
    // Queued: an entry acts once the menu's own loop has ended.
    const auto add = [this, menu](const QString& text, bool enabled, std::function<void()> act) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // The receiver is the page, not the menu: the queued call still arrives after the caller
        // has deleted the menu, and is dropped if the page is gone.
        connect(action, &QAction::triggered, this, [act] { act(); }, Qt::QueuedConnection);
        return action;
    };
    const int id = row.id;
    // An entry the server would refuse whatever the user chose is disabled,
    // its tip saying why.
    menu->setToolTipsVisible(true);
    // A row's own permission word greys what the user may not do with that
    // terminal; off a row there is nothing to refuse.
    const auto refuseOnRow = [&row](QAction* action, const QString& reason) {
        // Holding row by reference is sound because this helper is called while the menu is being
        // built and is not kept.
        if (row.onRow() && !action->isEnabled())
            refuseAction(action, reason);
    };
    add(tr("Обновить"), true, [this] { reload(); });
    QAction* newTask = add(tr("Создать заявку"), permission.has(Permission::Create), [this, id] { openNewTask(id); });
    // Two reasons may bar a new request: the user's own right, tested here and empty when held,
    // and the row's Create permission, explained by the next call.
    refuseAction(newTask, newTaskRefusal());
    refuseOnRow(newTask, newTaskRefusalText());
    menu->addSeparator();
    refuseAction(add(tr("Добавить"), true, [this] { openEditor(0); }), addRefusal());
    refuseOnRow(add(tr("Редактировать\tAlt+E"), permission.has(Permission::Write),
                    [this, id] {
                        if (id > 0)
                            openEditor(id);
                    }),
                tr("Нет прав на изменение оборудования"));
    // Whether the entry appears and whether it is enabled are separate questions: a row without
    // Write can still show it greyed, with the reason.
    if (deleteShown(row)) {
        refuseOnRow(add(tr("Удалить"), permission.has(Permission::Write), [this, id] { deleteWithConfirmation(id); }),
                    tr("Нет прав на удаление оборудования"));
    }
    if (row.onRow()) {
        // Copied because the entry runs after this method has returned, when row no longer exists.
        const quint64 perm = row.permission;
        add(tr("Права доступа"), true, [this, id, perm] { openRights(id, perm); });
    }
    menu->addSeparator();
    menu->addSeparator();
    if (row.onRow() && !checkMode)
        refuseOnRow(add(tr("Карточка оборудования"), permission.has(Permission::Create), [this, id] { openCard(id); }),
                    tr("Нет прав на просмотр карточки оборудования"));
    // QMenu folds neighbouring separators into one and hides those at the ends, so groups left
    // empty show no stray lines.
    menu->addSeparator();
    if (checkMode) {
        // The selection is read when the entry runs, not when the menu is built.
        const auto selected = [this] {
            return m_view ? m_view->selectionModel()->selectedRows(TrmTableViewModel::IdColumn) : QModelIndexList();
        };
        add(tr("Отметить Выделеное"), true, [this, selected] { m_model->markRows(selected(), true); });
        add(tr("Снять Выделеное"), true, [this, selected] { m_model->markRows(selected(), false); });
        add(tr("Отметить Все"), true, [this] { m_model->markAll(true); });
        add(tr("Снять Все"), true, [this] { m_model->markAll(false); });
    }
    return menu;
}

// An empty result means that adding is allowed. The lack of right is tested first, as it holds
// whatever the projects are.
QString TrmTableWidget::addRefusal() const
{
    if (!canEditCfgOrTrm())
        return tr("Нет прав на добавление оборудования");
    // Known once the projects tree is in.
    const TerminalProjects* projects = TerminalProjects::current();
    // Before the tree is loaded an empty list of projects says nothing, so no refusal is given
    // then.
    if (projects->state() == TerminalProjects::Loaded && projects->projects().isEmpty())
        return noTerminalProjectText();
    return QString();
}

QString TrmTableWidget::newTaskRefusal()
{
    // Empty when the right is held, otherwise the same text that the menu shows for a row without
    // Create.
    return taskRights() & RegRight ? QString() : newTaskRefusalText();
}

QString TrmTableWidget::newTaskRefusalText()
{
    return tr("Нет прав на регистрацию заявок");
}

void TrmTableWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    QPointer<QMenu> menu = contextMenuAt(pos);
    if (!menu)
        return;
    // This blocks in the menu's own loop. Should the page be destroyed meanwhile, the menu goes
    // with it and the guarded pointer makes the delete below harmless.
    menu->exec(m_view->viewport()->mapToGlobal(pos));
    delete menu.data();
}

// Models ----------------------------------------------------------------------------

void TrmTableWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    // A change in the terminals is taken in three steps whose order counts: new values into the
    // rows, a sort by them, then the current row found again at its new place.
    if (event->model == m_trmTable) {
        if (!m_view)
            return;
        StaticTableModel* dictionaries = tables();
        if (const TrmTableModel* terminals = dictionaries ? dictionaries->trmTableModel.typed() : nullptr)
            m_model->followTable(*terminals->table());
        const QHeaderView* header = m_view->horizontalHeader();
        // The header's indicator is the record of the user's chosen column and direction, so the
        // sort repeats that choice.
        m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
        m_view->setCurrentIndex(m_model->indexOfId(m_currentId));
        return;
    }
    if (event->model == m_trmList) {
        // The state, activity and temperature columns follow the terminals.
        // Status sets come many times a second: every visible cell is asked
        // again, but the selection and the current row stay where the user
        // put them.
        if (m_view)
            m_view->viewport()->update();
        return;
    }
    for (const MoxModelPtr& dictionary : m_dictionaries) {
        if (event->model == dictionary) {
            update();
            return;
        }
    }
}

// Sets the factory and nothing more: the page, with its model and first load, is made when the
// shell calls it.
void registerTrmListWindows()
{
    ShellRegistry::setPageFactory(ShellPage::TrmTable,
                                  [](QWidget* parent) -> QWidget* { return new TrmTableWidget(parent); });
}
