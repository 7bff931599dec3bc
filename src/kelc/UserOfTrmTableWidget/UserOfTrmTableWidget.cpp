/*
 * Shows one terminal's users in a sortable table and turns clicks, keys and menu choices into
 * windows for a user's card, the binding or the SMS rules. The constructor joins view, model and
 * load tip and then asks for the list; a dialog that reports acceptance makes the model ask again.
 * Every way to a card first checks that the id is a person's and is in the user table. The header
 * layout is read from the user's settings at the start and handed back for saving in the
 * destructor, which also deletes the model.
 */
#include "UserOfTrmTableWidget.h"

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "TableView.h"
#include "TipLabel.h"
#include "TrmUserWidget.h"
#include "UserOfTrmTableModel.h"
#include "UserTable.h"
#include "WindowOpeners.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

const QString UserOfTrmTableWidget::ObjectName = QStringLiteral("UserOfTrmTableWidget");
const QString UserOfTrmTableWidget::ViewName = QStringLiteral("UserTableView");

namespace {

// Used for reading in the constructor and for saving in the destructor; both must build the same
// key, or a saved layout is not found again.
QString headerKey()
{
    return UserOfTrmTableWidget::ObjectName + QLatin1String("/headerState");
}

bool hasCfgEdit()
{
    // Tests a single bit: rights 6 (binary 110) pass, rights 5 (binary 101) do not.
    return generalRights() & 0x2;
}

bool isKnownUser(int userId)
{
    DataModel* data = dataModel();
    // Each link may be null. Without the data or its tables every user counts as unknown, and no
    // card opens.
    const StaticTableModel* set = data ? data->staticTableModel.typed() : nullptr;
    const UserTableModel* users = set ? set->userTableModel.typed() : nullptr;
    return users && users->table()->rowById(userId);
}

QAction* addEntry(QMenu* menu, const QString& text, UserOfTrmTableWidget::MenuAction action)
{
    QAction* entry = menu->addAction(text);
    // The number is what tableViewCustomContextMenuRequested() reads back from the chosen entry
    // and passes to runMenuAction().
    entry->setData(int(action));
    return entry;
}

} // namespace

UserOfTrmTableWidget::UserOfTrmTableWidget(QWidget* parent, Qt::WindowFlags flags, const QString& name, int trmId)
    : QWidget(parent, flags)
{
    Q_UNUSED(name)
    setObjectName(ObjectName);
    setWindowTitle(tr("Пользователи"));
    setGeometry(centeredDesktopRect());

    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(1, 1, 1, 1);
    // Read from the widget and not from the flags argument, since Qt itself adds the Window bit to
    // a widget without a parent.
    const bool isWindow = windowFlags() & Qt::Window;
    m_menuBar = grid.create<QMenuBar>();
    QMenu* file = m_menuBar->addMenu(tr("Файл"));
    m_closeAction = file->addAction(tr("Закрыть"));
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);
    // The menu bar needs both a window of its own and the right; the tool bar below needs only the
    // right, but gets its close entry only in a window.
    m_menuBar->setVisible(isWindow && hasCfgEdit());
    m_toolBar = grid.create<QToolBar>();
    if (isWindow)
        m_toolBar->addAction(m_closeAction);
    m_toolBar->setVisible(hasCfgEdit());

    m_view = new TableView(this, ViewName);
    grid.addWidget(m_view);
    DictionaryPage::setUpView(m_view, RowHeight);
    // Several neighbouring rows can be selected, and the SMS rules are then opened for all of
    // their users at once.
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setSortingEnabled(true);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            &UserOfTrmTableWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &UserOfTrmTableWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &UserOfTrmTableWidget::tableViewKeyPress);

    m_model = new UserOfTrmTableModel;
    // The tip is tied to the load before setTerminal() starts it, so that the first request is
    // followed from its beginning.
    TipLabel::followLoad(m_model->load(), this, m_view, m_tipLabel);
    m_model->setTerminal(trmId);
    m_view->setModel(m_model);
    // The model starts sorted by name; the header says so.
    m_view->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &UserOfTrmTableWidget::tableViewItemCurrentChanged);
    // Without saved widths the header takes, each column is as wide as
    // what it shows.
    if (!m_view->restoreHeaderState(MoxUserSettings().value(headerKey()).toByteArray()))
        ColumnFit::attach(m_view, m_view->horizontalHeader());
    ShownOnce::watch(m_view);
}

UserOfTrmTableWidget::~UserOfTrmTableWidget()
{
    MoxUserSettings settings;
    // The header state is taken while the model is still attached; a header without a model has no
    // columns whose widths could be saved.
    ShownOnce::saveIfShown(settings, headerKey(), m_view, m_view->saveHeaderState());
    // The view lets go of the model before it is deleted. The model was created without a parent,
    // so this delete is what ends it.
    m_view->setModel(nullptr);
    delete m_model;
}

QString UserOfTrmTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

void UserOfTrmTableWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tab has no refresh of its own: going back to it is the user's
    // way of asking again for a list that did not come.
    const ListLoad::State state = m_model->load()->state();
    // A list still loading is left alone, so the first showing does not repeat the request the
    // constructor has just made.
    if (state == ListLoad::NoAnswer || state == ListLoad::Refused)
        m_model->reload();
}

int UserOfTrmTableWidget::userIdAt(const QModelIndex& index) const
{
    const int id = DictionaryPage::idAt(index);
    // The callers open a card only for an id above 0, so -1 stops them.
    if (!isPersonUserId(id) || !isKnownUser(id))
        return -1;
    return id;
}

std::unique_ptr<QMenu> UserOfTrmTableWidget::createContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    const int id = DictionaryPage::idAt(index);
    // Reserved accounts count as existing rows here; the person check is added below for the
    // properties entry alone.
    const bool rowExists = id > 0 && isKnownUser(id);
    const bool mayEdit = canEditCfgOrTrm();

    std::unique_ptr<QMenu> menu(new QMenu(this));
    QAction* properties = addEntry(menu.get(), QObject::tr("Свойства"), PropertiesAction);
    QFont bold = properties->font();
    bold.setWeight(QFont::Bold);
    properties->setFont(bold);
    // QMenu draws neighbouring separators as one, and none at the edges, so hidden entries leave
    // no stray lines.
    menu->addSeparator();
    menu->addSeparator();
    menu->addSeparator();
    QAction* bind = addEntry(menu.get(), QObject::tr("Привязать пользователей"), BindAction);
    menu->addSeparator();
    QAction* sms = addEntry(menu.get(), QObject::tr("Изменить правила уведомления СМС"), SmsRulesAction);

    // Reserved accounts are listed but never opened.
    properties->setVisible(rowExists && isPersonUserId(id) && WindowOpeners::isRegistered(WindowKind::UserCard));
    // The bind dialog is nothing without its user picker.
    bind->setVisible(mayEdit && m_model->trmId() >= 1 && WindowOpeners::isRegistered(WindowKind::UserPage));
    // Needs no row under the point, because the users come from the selection.
    sms->setVisible(mayEdit && WindowOpeners::isRegistered(WindowKind::TetmaskCheck));
    // Set whether or not the user is known; runMenuAction() checks the id again before it opens a
    // card.
    menu->setProperty("userId", id);
    return menu;
}

void UserOfTrmTableWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    if (!DictionaryPage::hasVisibleEntry(menu.get()))
        return;
    const int userId = menu->property("userId").toInt();
    // exec() waits until the menu closes and gives null when nothing was chosen. The point counts
    // from the viewport, which starts below the header, so the viewport does the mapping.
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (chosen)
        runMenuAction(chosen->data().toInt(), userId);
}

void UserOfTrmTableWidget::runMenuAction(int action, int userId)
{
    switch (action) {
    case PropertiesAction:
        // Checked again because the user table may have changed while the menu was open.
        if (isPersonUserId(userId) && isKnownUser(userId))
            openUser(userId, UserViewMode);
        break;
    case BindAction:
        openBindDialog();
        break;
    case SmsRulesAction:
        openSmsRules(userId);
        break;
    default:
        break;
    }
}

QList<int> UserOfTrmTableWidget::selectedUserIds() const
{
    QList<int> ids;
    // The selection lists cells, not rows: two full rows of nine columns give 18 indexes but only
    // two ids, hence the test for duplicates.
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes()) {
        const int id = DictionaryPage::idAt(index);
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void UserOfTrmTableWidget::openUser(int userId, int mode)
{
    WindowOpeners::open(WindowKind::UserCard, this, userId, mode, Qt::ApplicationModal);
}

void UserOfTrmTableWidget::openSmsRules(int userUnderCursor)
{
    WindowContext context;
    context.ids = selectedUserIds();
    // A starting mask is passed for a single user only; several users may each have a different
    // one, so context.mask then keeps its default.
    if (context.ids.size() == 1)
        context.mask = m_model->smsMaskOf(userUnderCursor).value();
    // The rules dialog may return at once and report its acceptance later.
    QPointer<UserOfTrmTableModel> model(m_model);
    // The pointer turns null once the destructor has deleted the model, so an acceptance reported
    // after that does nothing.
    context.onAccepted = [model] {
        if (model)
            model->reload();
    };
    // The id given here is the terminal's; the users travel in context.ids.
    WindowOpeners::open(WindowKind::TetmaskCheck, this, m_model->trmId(), SmsRulesMode, Qt::ApplicationModal,
                        context);
}

void UserOfTrmTableWidget::openBindDialog()
{
    TrmUserWidget dialog(this, m_model->trmId());
    // The model holds the bindings of an earlier reply, so a changed binding shows only after a
    // new request.
    if (dialog.exec() == QDialog::Accepted)
        m_model->reload();
}

void UserOfTrmTableWidget::tableViewDoubleClicked(const QModelIndex& modelIndex)
{
    const int id = userIdAt(modelIndex);
    if (id > 0)
        openUser(id, UserViewMode);
}

void UserOfTrmTableWidget::tableViewKeyPress(QKeyEvent* event)
{
    const QModelIndex current = m_view->currentIndex();
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        if (const int id = userIdAt(current); id > 0)
            openUser(id, UserViewMode);
        break;
    case DictionaryPage::Key::Edit:
        // Only editing asks for the right; the Open key shows the card to anyone.
        if (const int id = userIdAt(current); id > 0 && hasCfgEdit())
            openUser(id, UserEditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}

void UserOfTrmTableWidget::actionTriggered(bool checked)
{
    Q_UNUSED(checked)
}

void UserOfTrmTableWidget::tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

// Neither calls the base class nor ignores the event, so the event stays accepted and a key that
// gets here does not travel on to the parent widget.
void UserOfTrmTableWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}
