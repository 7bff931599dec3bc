#include "TrmPropWidget.h"

#include "CardGeometry.h"
#include "CardWindow.h"
#include "ColumnFit.h"
#include "CurrentUser.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "MoxWindowFit.h"
#include "QuestionBox.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskNewWidget.h"
#include "TrmDescripWidget.h"
#include "TrmEditWidget.h"
#include "TrmLogWidget.h"
#include "TrmStateWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "UserOfTrmTableWidget.h"
#include "WidgetTips.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr quint64 RegRight = quint64(1) << 3;      // task rights: register requests
constexpr quint64 WdTrmCmdRight = quint64(1) << 3; // terminal rights: watchdog commands

const QString WindowName = QStringLiteral("TrmPropWidget");

bool hasWatchdog(int trmId)
{
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    const TrmTableModel* terminals = tables ? tables->trmTableModel.typed() : nullptr;
    const TrmTableRow* trm = terminals ? terminals->table()->rowById(trmId) : nullptr;
    return trm && trm->wdha > 0;
}

bool mayRegisterTasks()
{
    return (taskRights() & RegRight) != 0;
}

} // namespace

TrmPropWidget::TrmPropWidget(QWidget* parent, int trmId)
    : QMainWindow(parent)
    , m_trmId(trmId)
{
    setWindowTitle(tr("Карточка оборудования"));
    setObjectName(WindowName);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    createMenus();

    // The panels and tabs may need more room than the screen has (the state
    // panel, a tab's filters once their lists fill): they scroll inside the
    // card, which never grows past its screen for them.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cardScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    setCentralWidget(scroll);
    auto* central = new QWidget(scroll);
    MoxWidgetCreator grid(central, 0, 1);
    m_descrip = new TrmDescripWidget(central, trmId);
    grid.addWidget(m_descrip);
    // Where the state panel goes once the terminal's row says it has a
    // watchdog unit.
    m_statePlace = new QWidget(central);
    m_statePlace->setObjectName(QStringLiteral("statePlace"));
    auto* stateLayout = new QVBoxLayout(m_statePlace);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    grid.addWidget(m_statePlace);
    m_tabs = new QTabWidget(central);
    grid.addWidget(m_tabs);

    // The tab titles are fixed words of the card, not translated.
    m_taskTab = new TrmTaskTableWidget(m_tabs, QStringLiteral("TrmPropTaskTableWidget"), trmId);
    m_tabs->addTab(m_taskTab, QStringLiteral("Заявки"));
    m_usersTab = new UserOfTrmTableWidget(m_tabs, Qt::WindowFlags(), QStringLiteral("TrmPropUserOfTrmTableWidget"),
                                          trmId);
    m_tabs->addTab(m_usersTab, QStringLiteral("Пользователи"));
    scroll->setWidget(central);
    // The card may open before the terminal table came (from a page that
    // lists terminals on its own): the state panel and the log come with
    // the terminal's row.
    m_trmTable = new TableWatch({"Trm"}, [this] { addWatchdogParts(); }, this);

    MoxUserSettings settings;
    m_widenToContent = !settings.contains(WindowName + QLatin1String("/WidgetGeometry"));
    settings.restoreWidgetGeometry(this);
    const QString stateKey = WindowName + QLatin1String("/WidgetState");
    if (settings.contains(stateKey))
        restoreState(settings.value(stateKey).toByteArray());
    // An index this card has no tab for (the log of another card) leaves
    // the first tab current.
    CardWindow::restoreTab(m_tabs, settings);

    m_taskTab->activate();
    widenForRequestColumns();
}

void TrmPropWidget::addWatchdogParts()
{
    if (m_state || !hasWatchdog(m_trmId))
        return;
    m_state = new TrmStateWidget(m_statePlace, m_trmId);
    m_statePlace->layout()->addWidget(m_state);
    // The log is the last tab: the tabs before it keep their places.
    m_logTab = new TrmLogWidget(m_tabs, m_trmId);
    m_tabs->addTab(m_logTab, QStringLiteral("Журнал"));
    if (m_fittedToFrame && m_widenToContent)
        widenToContent();
}

TrmPropWidget::~TrmPropWidget()
{
    MoxUserSettings settings;
    CardWindow::saveTab(m_tabs, settings);
    settings.setValue(WindowName + QLatin1String("/WidgetState"), saveState());
    settings.saveWidgetGeometry(this);
}

void TrmPropWidget::createMenus()
{
    QMenuBar* bar = CardWindow::addMenuBar(this);

    const bool reg = mayRegisterTasks();
    const bool edit = canEditCfgOrTrm();
    const bool wdCmd = (trmRights() & WdTrmCmdRight) != 0;
    if (!reg && !edit && !wdCmd)
        return;

    m_actionMenu = bar->addMenu(tr("Действие"));
    if (reg) {
        m_newTaskAction = m_actionMenu->addAction(tr("Создать заявку"));
        m_newTaskAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_N));
        connect(m_newTaskAction, &QAction::triggered, this, &TrmPropWidget::actionTriggeredSlot);
    }
    if (edit) {
        m_actionMenu->addSeparator();
        m_editAction = m_actionMenu->addAction(tr("Редактировать"));
        m_editAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
        connect(m_editAction, &QAction::triggered, this, &TrmPropWidget::actionTriggeredSlot);
    }
    if (wdCmd) {
        int group = -1;
        for (const TrmCmdItem& item : TrmCmdCvdh::items()) {
            if (item.group != group)
                m_actionMenu->addSeparator();
            group = item.group;
            QAction* action = m_actionMenu->addAction(tr(item.caption));
            m_commandCodes.insert(action, item.code);
            m_commandOrder.append(action);
            connect(action, &QAction::triggered, this, &TrmPropWidget::actionTriggeredSlot);
        }
    }

    if (m_newTaskAction || m_editAction) {
        m_toolBar = new QToolBar(tr("Панель инструментов"), this);
        m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
        addToolBar(Qt::TopToolBarArea, m_toolBar);
        if (m_newTaskAction)
            m_toolBar->addAction(m_newTaskAction);
        if (m_editAction)
            m_toolBar->addAction(m_editAction);
    }
}

QList<QAction*> TrmPropWidget::commandActions() const
{
    QList<QAction*> actions;
    for (const QPointer<QAction>& action : m_commandOrder) {
        if (action)
            actions.append(action);
    }
    return actions;
}

void TrmPropWidget::actionTriggeredSlot(bool checked)
{
    Q_UNUSED(checked)
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (action == m_newTaskAction) {
        // Rights may have changed with a new login since the card was built.
        if (!mayRegisterTasks())
            return;
        // On the heap: should the card go while the dialog runs, the card
        // deletes it as a child and the guard sees that.
        QPointer<TaskNewWidget> dialog = new TaskNewWidget(this, m_trmId);
        dialog->exec();
        delete dialog;
        return;
    }
    if (action == m_editAction) {
        if (canEditCfgOrTrm())
            editTerminal();
        return;
    }
    if (m_commandCodes.contains(action))
        sendCommand(action);
}

void TrmPropWidget::editTerminal()
{
    QPointer<TrmPropWidget> self(this);
    const bool accepted = TrmEditWidget::runModal(this, m_trmId);
    if (!self || !accepted)
        return;
    // The server brings the changed terminal with its next table (command
    // 11, then the table); until it comes the card shows what it has.
    m_descrip->updateDescrip();
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    if (tables) {
        m_awaitedTable = tables->trmTableModel;
        attach(m_awaitedTable);
    }
}

void TrmPropWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!m_awaitedTable.get() || event->model.get() != m_awaitedTable.get())
        return;
    detach(m_awaitedTable);
    m_awaitedTable = MoxModelPtr();
    m_descrip->updateDescrip();
}

bool TrmPropWidget::confirm(const QString& text)
{
    return m_asker ? m_asker(text) : askBeforeStep(this, text);
}

void TrmPropWidget::sendCommand(QAction* action)
{
    const TrmCmdCode code = m_commandCodes.value(action);
    QPointer<TrmPropWidget> self(this);
    const bool confirmed = confirm(action->text());
    if (!self || !confirmed)
        return;
    // Nothing comes back for a command that never left; say so rather than
    // let the user wait for a state change.
    if (!TrmCmdCvdh::sendTrmCmd(m_trmId, code))
        showErrorCodeTip(this, 2);
}

void TrmPropWidget::showEvent(QShowEvent* event)
{
    // The geometry was fitted before the window system knew the frame;
    // once it does, the frame goes inside the screen too.
    if (!m_fittedToFrame) {
        m_fittedToFrame = true;
        MoxWindowFit::fit(this);
        if (m_widenToContent)
            widenToContent();
    }
    QMainWindow::showEvent(event);
}

void TrmPropWidget::widenToContent()
{
    // The scroll area would show the description's right column and the
    // state tiles cut beside a scroll bar: the card takes the width they
    // ask for, as far as its screen has room.
    auto* scroll = qobject_cast<QScrollArea*>(centralWidget());
    QWidget* content = scroll ? scroll->widget() : nullptr;
    if (!content)
        return;
    const int needed = content->sizeHint().width() + 2 * scroll->frameWidth()
                       + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll)
                       + (width() - scroll->width());
    if (needed > width())
        MoxWindowFit::setGeometry(this, QRect(pos(), QSize(needed, height())));
}

void TrmPropWidget::widenForRequestColumns()
{
    // At its first opening the card also takes the room the requests'
    // columns ask for once the first page shows what they hold, as far as
    // its screen has room; later pages leave the width the user sees.
    ColumnFit* fit = m_widenToContent ? m_taskTab->columnFit() : nullptr;
    if (!fit)
        return;
    connect(fit, &ColumnFit::roomWanted, this, [this, fit](int missing) {
        if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            MoxWindowFit::setGeometry(this, QRect(pos(), QSize(width() + missing, height())));
        if (m_taskTab->model()->rowCount() > 0)
            disconnect(fit, &ColumnFit::roomWanted, this, nullptr);
    });
}

void TrmPropWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    // Other keys stop here: the card has no keys of its own to pass on.
}
