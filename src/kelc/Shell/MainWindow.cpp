#include "MainWindow.h"

#include "AboutBox.h"
#include "AuthDialog.h"
#include "ChangeHistoryDialog.h"
#include "CurrentUser.h"
#include "KelcClientHandler.h"
#include "ListLoad.h"
#include "MoxApplication.h"
#include "MoxBoolModelAction.h"
#include "MoxLogWidget.h"
#include "MoxModelTreeWidget.h"
#include "MoxSettings.h"
#include "MoxWindowFit.h"
#include "RootModel.h"
#include "ShellResources.h"
#include "TableDataCvdh.h"
#include "TipLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <iterator>

// Traces for a developer; QT_LOGGING_RULES="kelc.files.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcFiles, "kelc.files", QtInfoMsg)

// A lost or refused session (every state from 2 to 15 but the update and the
// user's own log-out) brings the login dialog over the window.
bool opensLoginDialog(int state)
{
    return state >= APPSTATE_DISCONNECTED_FROM_SRV && state <= APPSTATE_SELF_CHANGESERVER
           && state != APPSTATE_APP_UPDATE && state != APPSTATE_SELF_LOGOUT;
}

struct PageEntry
{
    ShellPage page;
    int position;
    const char* caption;
    const char* icon;
    bool background;
};

// In the order in which the pages are built; a position past the end appends.
const PageEntry pageEntries[] = {
    {ShellPage::IssueTable, 0, "Задачи", ":/Icon/issue.png", true},
    {ShellPage::IssueProjectTree, 2, "Проекты", ":/Icon/issue.png", true},
    {ShellPage::TeamUser, 3, "Пользователи/Группы", ":/Icon/issue.png", true},
    {ShellPage::IssueList, 1, "Задачи Список", ":/Icon/issue.png", false},
    {ShellPage::TrmTable, 5, "Оборудование", ":/Icon/trm.png", false},
    {ShellPage::TrmTaskTable, 6, "Заявки", ":/Icon/trmtask.png", false},
    {ShellPage::Settlements, 7, "Пользователи/Взаиморасчеты", ":/Icon/issue.png", true},
};

// Uploads may take long on a slow line; past this the window closes anyway.
constexpr int CloseWaitMs = 5 * 200 * 1000;

// Bits of the current user's rights masks that gate parts of the window.
constexpr quint64 FileManagerRight = 0x1;         // general mask
constexpr quint64 SystemParametersRights = 0x6;   // general mask: edit or view
constexpr quint64 TerminalsRight = 0x1;           // terminal mask
constexpr quint64 RequestsRight = 0x1;            // request mask
constexpr quint64 IssueListRight = 0x1;           // issue mask
// zipView both when the window is built and after the group table changed:
// changing the catalogue (zipEdit) is gated inside its windows.
constexpr quint64 ZipTypesRightAtStart = 0x1;     // spare-part mask, when the window is built
constexpr quint64 ZipTypesRightLater = 0x1;       // spare-part mask, after the group table changed

MainWindowModel* windowModel()
{
    RootModel* root = rootModelPtr.typed();
    return root ? root->mainWindowModel.typed() : nullptr;
}

bool flag(const MoxTModelPtr<MoxBoolModel>& model)
{
    MoxBoolModel* m = model.typed();
    return m && m->value();
}

void applyBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, QBrush(MainWindow::backgroundColor(), Qt::SolidPattern));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void styleDockWidget(QDockWidget* dock)
{
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setStyleSheet(
        QStringLiteral("QDockWidget{ color: white; } QDockWidget::title{ background: #505060; padding: 2px;}"));
}

QMetaMethod findMethod(const QObject* object, const char* name, QMetaMethod::MethodType type, const QMetaMethod& signal)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name)
            continue;
        if (type == QMetaMethod::Signal && method.methodType() != QMetaMethod::Signal)
            continue;
        if (signal.isValid() && !QMetaObject::checkConnectArgs(signal, method))
            continue;
        return method;
    }
    return QMetaMethod();
}

// The pages live in libraries the shell does not link, so they meet only
// through their meta-objects; a side that lacks the member is left alone.
void connectByName(QObject* sender, const char* signal, QObject* receiver, const char* method)
{
    if (!sender || !receiver)
        return;
    const QMetaMethod from = findMethod(sender, signal, QMetaMethod::Signal, QMetaMethod());
    if (!from.isValid())
        return;
    const QMetaMethod to = findMethod(receiver, method, QMetaMethod::Method, from);
    // Linking runs again whenever a page is built: once per pair.
    if (to.isValid())
        QObject::connect(sender, from, receiver, to, Qt::UniqueConnection);
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    initShellResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/Icon/appicon.png")));

    RootModel* root = rootModelPtr.typed();
    CommClientModel* comm = root ? root->commClientModel.typed() : nullptr;
    updateWindowTitle();

    m_userId = currentUserId();
    std::copy(std::begin(currentUserGroup().masks), std::end(currentUserGroup().masks), std::begin(m_rights));

    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
    setStyleSheet(QStringLiteral("QMainWindow::separator {width: 5px;}"));

    // A first start takes the screen's free area: the pages and the
    // monitoring dock beside them need all of a 1280 or 1400 screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("_tabWidget"));
    setCentralWidget(m_tabWidget);

    m_connectionLabel = new QLabel(this);
    m_tablesLabel = new QLabel(this);
    m_tablesLabel->setObjectName(QStringLiteral("tablesLabel"));
    m_txLabel = new QLabel(this);
    m_rxLabel = new QLabel(this);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setMaximumHeight(15);
    m_progressBar->setMaximumWidth(100);
    statusBar()->addWidget(m_connectionLabel);
    statusBar()->addWidget(m_tablesLabel);
    statusBar()->addWidget(m_txLabel);
    statusBar()->addWidget(m_rxLabel);
    statusBar()->addWidget(m_progressBar);
    m_progressBar->hide();
    // The login's round of the replicated tables, on which the names in
    // most lists depend, says beside the connection when it has no answer.
    m_tablesLabel->hide();
    if (const ListLoad* round = TableDataCvdh::sessionRound()) {
        const auto show = [this, round] {
            const int state = round->state();
            m_tablesLabel->setText(state == ListLoad::Loading || state == ListLoad::NoAnswer
                                       ? TipLabel::stateText(TipLabel::State(state))
                                       : QString());
            m_tablesLabel->setHidden(m_tablesLabel->text().isEmpty());
        };
        connect(round, &ListLoad::stateChanged, this, show);
        show();
    }
    if (ShellFileTransfers* transfers = ShellRegistry::fileTransfers()) {
        connect(transfers, &ShellFileTransfers::signal_updateProgress, this, &MainWindow::slot_updateProgress);
        connect(transfers, &ShellFileTransfers::uploadsFinished, this, [this] {
            if (m_closeWaitStarted)
                close();
        });
    }

    // The caption texts of the tool windows, as those windows title themselves.
    if (ShellRegistry::toolOpener(ShellTool::SystemParameters))
        createAction(m_systemParamsAction, QStringLiteral("Параметры системы"), QKeySequence(QStringLiteral("Alt+S")));
    if (ShellRegistry::toolOpener(ShellTool::ZipTypeTable))
        createAction(m_zipTypeTableAction, QStringLiteral("Типы запчастей"), QKeySequence(QStringLiteral("Alt+D")));
    if (ShellRegistry::toolOpener(ShellTool::ZipTypeTree))
        createAction(m_zipTypeTreeAction, QStringLiteral("Типы запчастей"), QKeySequence(QStringLiteral("Alt+Z")));

    createMenus();
    updateTabs();
    updateDocks(false);

    MainWindowModel* model = windowModel();
    if (model) {
        restoreGeometry(model->geometry->value());
        if (!restoreState(model->state2->value()))
            giveDocksTheirRoom();
    }
    // The first geometry knows nothing of the docks' needs, a restored one
    // may come from another screen.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        MoxWindowFit::fit(this);
    updateConnectionStatus();
    m_tabWidget->setCurrentIndex(MoxUserSettings().value(tabIndexKey(), 0).toInt());

    if (model) {
        for (const MoxModelPtr& flagModel :
             {model->isVisibleLogWidget, model->isVisibleTrmTableWidget, model->isVisibleTrmGridWidget,
              model->isVisibleTrmTaskWidget, model->isVisibleIssueTableWidget, model->isVisibleIssueDescWidget,
              model->isVisibleIssueListWidget, model->isVisibleTrmsMapWidget, model->isVisibleIssueCalendarWidget,
              model->isVisibleIssueProjectTree, model->isVisibleIssueTabUsers, model->isVisibleSettlmentTabUsers})
            attach(flagModel);
    }
    if (comm) {
        attach(comm->state);
        attach(comm->txCount);
        attach(comm->rxCount);
    }
    if (DataModel* data = root ? root->dataModel.typed() : nullptr) {
        attach(data->appStateModel);
        if (StaticTableModel* tables = data->staticTableModel.typed())
            attach(tables->groupTableModel);
    }

    updateToolActions(ZipTypesRightAtStart);
    applyBackground(this);
    connectPages();
}

MainWindow::~MainWindow()
{
    saveDockState();
    if (MainWindowModel* model = windowModel()) {
        const QByteArray geometry = saveGeometry();
        if (geometry != model->geometry->value())
            model->geometry->setValueQuietly(geometry);
    }
    MoxUserSettings().setValue(tabIndexKey(), m_tabWidget->currentIndex());
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A page or dock that needs more room widens the window from its left
    // edge; it moves back onto the screen rather than reach past it.
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && !m_fitting) {
        const QRect available = MoxWindowFit::availableArea(this, geometry());
        if (available.isValid() && !available.contains(geometry())) {
            m_fitting = true;
            MoxWindowFit::fit(this);
            m_fitting = false;
        }
    }
}

QColor MainWindow::backgroundColor()
{
    return QColor(236, 233, 216);
}

QString MainWindow::tabIndexKey() const
{
    return objectName() + QLatin1Char('/') + m_tabWidget->objectName();
}

void MainWindow::createAction(QPointer<QAction>& action, const QString& text, const QKeySequence& shortcut)
{
    if (action)
        return;
    action = new QAction(text, this);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, &MainWindow::mainMenuTriggeredSlot);
}

QAction* MainWindow::addMenuAction(QMenu* menu, const QString& text, const char* objectName,
                                   const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(objectName));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, &MainWindow::mainMenuTriggeredSlot);
    return action;
}

void MainWindow::createMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mainMenuBar"));
    setMenuBar(bar);

    m_userMenu = bar->addMenu(tr("Пользователь"));
    addMenuAction(m_userMenu, tr("Сменить пользователя"), "logoutAction", QKeySequence(QStringLiteral("Alt+F3")));
    if (ShellRegistry::toolOpener(ShellTool::UserChangePassword))
        addMenuAction(m_userMenu, tr("Сменить пароль"), "userChangePassword");
    if (ShellRegistry::toolOpener(ShellTool::UserProfile))
        addMenuAction(m_userMenu, tr("Профиль"), "userProfile");
    if (debugMode)
        addMenuAction(m_userMenu, tr("Сменить сервер"), "changeServerAction", QKeySequence(QStringLiteral("Alt+F2")));
    m_userMenu->addSeparator();
    addMenuAction(m_userMenu, tr("Выход"), "CloseAction", QKeySequence(QStringLiteral("Alt+F4")));

    QMenu* params = bar->addMenu(tr("Параметры"));
    m_paramsMenu = params;
    if (debugMode)
        addMenuAction(params, tr("&Модель"), "showModelTreeWidget", QKeySequence(QStringLiteral("Ctrl+M")));
    if ((generalRights() & FileManagerRight) && ShellRegistry::toolOpener(ShellTool::FileManager))
        addMenuAction(params, tr("&Менеджер файлов"), "serverFileManager", QKeySequence(QStringLiteral("Alt+F")));
    for (QAction* action : {m_systemParamsAction.data(), m_zipTypeTableAction.data(), m_zipTypeTreeAction.data()}) {
        if (action)
            params->addAction(action);
    }

    // Each entry shows and writes one flag; an entry whose page or dock
    // cannot be built is left out.
    QMenu* windows = bar->addMenu(tr("Окно"));
    MainWindowModel* model = windowModel();
    if (model) {
        const auto addFlag = [this, windows](const char* text, const MoxTModelPtr<MoxBoolModel>& flagModel) {
            windows->addAction(new MoxBoolModelAction(QString::fromUtf8(text), this, flagModel));
        };
        if (ShellRegistry::pageFactory(ShellPage::TrmTable))
            addFlag("Оборудование", model->isVisibleTrmTableWidget);
        if ((trmRights() & TerminalsRight) && ShellRegistry::monitoringFactory())
            addFlag("Мониторинг", model->isVisibleTrmGridWidget);
        if ((taskRights() & RequestsRight) && ShellRegistry::pageFactory(ShellPage::TrmTaskTable))
            addFlag("Заявки", model->isVisibleTrmTaskWidget);
        if (ShellRegistry::pageFactory(ShellPage::IssueTable)) {
            addFlag("Задачи", model->isVisibleIssueTableWidget);
            addFlag("Задача", model->isVisibleIssueDescWidget);
        }
        if (ShellRegistry::pageFactory(ShellPage::IssueProjectTree))
            addFlag("Проекты", model->isVisibleIssueProjectTree);
    }

    m_helpMenu = bar->addMenu(tr("Справка"));
    QAction* about = m_helpMenu->addAction(tr("&О программе"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &MainWindow::aboutTriggeredSlot);
    QAction* history = m_helpMenu->addAction(tr("&История"));
    history->setObjectName(QStringLiteral("History"));
    connect(history, &QAction::triggered, this, &MainWindow::historyTriggeredSlot);
}

bool MainWindow::pageWanted(ShellPage page) const
{
    MainWindowModel* model = windowModel();
    if (!model)
        return page == ShellPage::IssueTable;
    switch (page) {
    case ShellPage::IssueTable:
        return true;
    case ShellPage::IssueProjectTree:
        return flag(model->isVisibleIssueProjectTree);
    case ShellPage::TeamUser:
        return flag(model->isVisibleIssueTabUsers);
    case ShellPage::IssueList:
        return (issueRights() & IssueListRight) && flag(model->isVisibleIssueListWidget);
    case ShellPage::TrmTable:
        return flag(model->isVisibleTrmTableWidget);
    case ShellPage::TrmTaskTable:
        return (taskRights() & RequestsRight) && flag(model->isVisibleTrmTaskWidget);
    case ShellPage::Settlements:
        return flag(model->isVisibleSettlmentTabUsers);
    }
    return false;
}

void MainWindow::updateTabs()
{
    bool built = false;
    for (const PageEntry& entry : pageEntries) {
        QPointer<QWidget>& page = m_pages[int(entry.page)];
        const ShellRegistry::WidgetFactory factory = ShellRegistry::pageFactory(entry.page);
        if (pageWanted(entry.page) && factory) {
            if (page)
                continue;
            page = factory(m_tabWidget);
            if (!page)
                continue;
            if (entry.background)
                applyBackground(page);
            m_tabWidget->insertTab(entry.position, page, QIcon(QLatin1String(entry.icon)),
                                   QString::fromUtf8(entry.caption));
            // A page switched on later is linked like those built at start.
            built = true;
        } else if (page) {
            // The tab goes with its page.
            delete page.data();
        }
    }
    if (built)
        connectPages();
}

void MainWindow::connectPages()
{
    QWidget* issues = m_pages[int(ShellPage::IssueTable)];
    QWidget* projects = m_pages[int(ShellPage::IssueProjectTree)];
    QWidget* teams = m_pages[int(ShellPage::TeamUser)];

    // The project filters (the issues' and the terminal lists') take their
    // projects from TerminalProjects, which follows this tab's tree.
    connectByName(teams, "signal_loadUser", issues, "slot_startLoadUser");
    connectByName(teams, "signal_loadUser", projects, "slot_saveUserList");
    connectByName(teams, "signal_loadAll", issues, "slot_startLoadTeam");
    // The filter trees of the issues tab say the state of the loads that
    // fill them, from the state they are in now.
    connectByName(projects, "signal_loadState", issues, "slot_projectsLoadState");
    connectByName(teams, "signal_loadState", issues, "slot_teamsLoadState");
    if (issues) {
        for (QObject* tree : {static_cast<QObject*>(projects), static_cast<QObject*>(teams)}) {
            if (tree)
                QMetaObject::invokeMethod(tree, "slot_sayLoadState");
        }
    }
    if (issues) {
        connectByName(projects, "signal_switchTab", m_tabWidget, "setCurrentIndex");
        connectByName(projects, "signal_setTaskFilter", issues, "signal_setTaskFilter");
    }
}

void MainWindow::updateDocks(bool restore)
{
    MainWindowModel* model = windowModel();
    bool shown = false;

    if (model && flag(model->isVisibleLogWidget)) {
        MoxLogDockWidget* dock = MoxLogDockWidget::createInstance(this, Qt::BottomDockWidgetArea, 500);
        dock->setWindowTitle(tr("Журнал"));
        styleDockWidget(dock);
        shown = true;
    } else {
        // Only a dock that is there has a place worth remembering.
        if (findChild<MoxLogDockWidget*>())
            saveDockState();
        MoxLogDockWidget::deleteInstance();
    }

    const ShellRegistry::WidgetFactory monitoring = ShellRegistry::monitoringFactory();
    if (model && (trmRights() & TerminalsRight) && flag(model->isVisibleTrmGridWidget) && monitoring) {
        if (!m_trmGridDock) {
            m_trmGridDock = new QDockWidget(QStringLiteral("Мониторинг"), this);
            m_trmGridDock->setObjectName(QStringLiteral("_trmGridDockWidget"));
            styleDockWidget(m_trmGridDock);
            addDockWidget(Qt::RightDockWidgetArea, m_trmGridDock);
            if (QWidget* grid = monitoring(m_trmGridDock)) {
                m_trmGridDock->setWidget(grid);
                grid->setFocus();
            }
            shown = true;
        }
    } else if (m_trmGridDock) {
        saveDockState();
        delete m_trmGridDock.data();
    }

    if (restore && shown && model && !restoreState(model->state2->value()))
        giveDocksTheirRoom();
}

void MainWindow::giveDocksTheirRoom()
{
    // Without a saved state the dock would get only what the pages leave
    // of their minimum: the tiles a sliver each.
    if (m_trmGridDock)
        resizeDocks({m_trmGridDock.data()}, {m_trmGridDock->sizeHint().width()}, Qt::Horizontal);
}

void MainWindow::saveDockState()
{
    MainWindowModel* model = windowModel();
    if (!model)
        return;
    const QByteArray state = saveState(0);
    if (state != model->state2->value())
        model->state2->setValueQuietly(state);
}

void MainWindow::updateConnectionStatus()
{
    CommClientModel* comm = commClientModel();
    QString text = QStringLiteral("-");
    if (comm) {
        // The address the session really uses ("--host=" wins over the setting).
        const QString address = KelcClientHandler::serverAddress(comm).toString();
        switch (comm->state->value()) {
        case 1:
            text = QStringLiteral("Connecting: ") + address;
            break;
        case 2:
            text = QStringLiteral("Connected: ") + address;
            break;
        case 3:
            text = QStringLiteral("Disconnected: ") + address;
            break;
        default:
            break;
        }
    }
    m_connectionLabel->setText(text);
}

void MainWindow::updateToolActions(quint64 zipBit)
{
    if (m_systemParamsAction)
        m_systemParamsAction->setVisible(generalRights() & SystemParametersRights);
    const bool zip = zipRights() & zipBit;
    if (m_zipTypeTableAction)
        m_zipTypeTableAction->setVisible(zip);
    if (m_zipTypeTreeAction)
        m_zipTypeTreeAction->setVisible(zip);
    // A menu with nothing the user may do would open empty: it is not shown.
    if (m_paramsMenu) {
        const QList<QAction*> entries = m_paramsMenu->actions();
        m_paramsMenu->menuAction()->setVisible(std::any_of(entries.begin(), entries.end(), [](const QAction* entry) {
            return entry->isVisible() && !entry->isSeparator();
        }));
    }
}

void MainWindow::scheduleLoginDialog()
{
    // This notification is raised from inside the socket and the session
    // controller (a drop, a time-out, a refused login). The dialog's modal
    // loop must not run on that stack: the controller still has to finish
    // tearing the old connection down, and the socket's reading loop would
    // stay blocked for the new one. So the dialog opens from the event loop.
    if (m_loginDialogPending)
        return;
    m_loginDialogPending = true;
    QTimer::singleShot(0, this, [this] {
        m_loginDialogPending = false;
        // The session may have moved on meanwhile (logged in again, quit).
        if (opensLoginDialog(appState()))
            AuthDialog::showModal(this);
    });
}

void MainWindow::updateWindowTitle()
{
    CommClientModel* comm = commClientModel();
    setWindowTitle(MoxApplication::applicationName() + QLatin1Char('-') + QCoreApplication::applicationVersion()
                   + QStringLiteral(" - ") + (comm ? comm->login->value() : QString()));
}

bool MainWindow::builtForCurrentUser() const
{
    const GroupTableRow& group = currentUserGroup();
    return currentUserId() == m_userId
           && std::equal(std::begin(m_rights), std::end(m_rights), std::begin(group.masks));
}

void MainWindow::onLoginSuccess()
{
    AuthDialog::destroyInstance();
    if (m_otherUser)
        return;
    if (!builtForCurrentUser()) {
        // The menus and pages offer what the previous user was allowed.
        // Nothing more is built here: the owner replaces the window once
        // the login reply's call stack has unwound.
        m_otherUser = true;
        QTimer::singleShot(0, this, &MainWindow::otherUserLoggedIn);
        return;
    }
    // The same user again: the window keeps its pages and state.
    updateWindowTitle();
    updateTabs();
    updateDocks(true);
}

void MainWindow::changeModelEvent(MoxChangeModelEvent* event)
{
    RootModel* root = rootModelPtr.typed();
    if (!root)
        return;
    const MoxModelPtr& changed = event->model;

    if (MainWindowModel* model = root->mainWindowModel.typed()) {
        if (changed == model->isVisibleLogWidget || changed == model->isVisibleTrmGridWidget) {
            updateDocks(true);
            return;
        }
        if (changed == model->isVisibleTrmTableWidget || changed == model->isVisibleTrmTaskWidget
            || changed == model->isVisibleIssueTableWidget || changed == model->isVisibleIssueListWidget
            || changed == model->isVisibleIssueProjectTree || changed == model->isVisibleIssueTabUsers
            || changed == model->isVisibleSettlmentTabUsers) {
            updateTabs();
            return;
        }
        if (changed == model->isVisibleIssueDescWidget) {
            if (QWidget* issues = m_pages[int(ShellPage::IssueTable)]) {
                const QMetaMethod update = findMethod(issues, "updateIntraTask", QMetaMethod::Method, QMetaMethod());
                if (update.isValid() && update.parameterCount() == 1 && update.parameterType(0) == QMetaType::Int)
                    update.invoke(issues, Qt::DirectConnection, Q_ARG(int, flag(model->isVisibleIssueDescWidget) ? -1 : 0));
            }
            return;
        }
    }

    if (CommClientModel* comm = root->commClientModel.typed()) {
        if (changed == comm->state) {
            updateConnectionStatus();
            return;
        }
        if (changed == comm->txCount || changed == comm->txFullCount) {
            m_txLabel->setText(tr("Tx: %1 (%2)").arg(comm->txCount->value()).arg(comm->txFullCount->value()));
            return;
        }
        if (changed == comm->rxCount || changed == comm->rxFullCount) {
            m_rxLabel->setText(tr("Rx: %1 (%2)").arg(comm->rxCount->value()).arg(comm->rxFullCount->value()));
            return;
        }
    }

    DataModel* data = root->dataModel.typed();
    if (!data)
        return;
    if (StaticTableModel* tables = data->staticTableModel.typed()) {
        if (changed == tables->groupTableModel) {
            updateToolActions(ZipTypesRightLater);
            return;
        }
    }
    if (changed != data->appStateModel)
        return;

    const int state = data->appStateModel->value();
    // A window about to be replaced leaves the session to its successor
    // (or to a fresh login, if this one is lost meanwhile).
    if (m_otherUser && state != APPSTATE_QUIT)
        return;
    switch (state) {
    case APPSTATE_QUIT:
        close();
        break;
    case APPSTATE_LOGIN_SUCCESS:
        onLoginSuccess();
        break;
    case APPSTATE_APP_UPDATE:
    case APPSTATE_SELF_LOGOUT:      // the log-out action closes the window itself
    case APPSTATE_NOT_AUTHORISE:
        break;
    default:
        if (opensLoginDialog(state)) {
            setWindowTitle(MoxApplication::applicationName() + QLatin1Char('-')
                           + QCoreApplication::applicationVersion());
            scheduleLoginDialog();
        }
        break;
    }
}

void MainWindow::openTool(ShellTool tool)
{
    if (const ShellRegistry::ToolOpener opener = ShellRegistry::toolOpener(tool))
        opener(this);
}

void MainWindow::mainMenuTriggeredSlot(bool)
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString name = action->objectName();

    if (name == QLatin1String("CloseAction")) {
        setAppState(APPSTATE_QUIT, this);
        close();
    } else if (name == QLatin1String("logoutAction")) {
        setAppState(APPSTATE_SELF_LOGOUT, this);
        close();
    } else if (name == QLatin1String("userProfile")) {
        openTool(ShellTool::UserProfile);
    } else if (name == QLatin1String("userChangePassword")) {
        openTool(ShellTool::UserChangePassword);
    } else if (name == QLatin1String("changeServerAction")) {
        setAppState(APPSTATE_SELF_CHANGESERVER, this);
    } else if (name == QLatin1String("appendTrmAction")) {
        openTool(ShellTool::NewTerminal);
    } else if (action == m_zipTypeTableAction) {
        openTool(ShellTool::ZipTypeTable);
    } else if (action == m_zipTypeTreeAction) {
        openTool(ShellTool::ZipTypeTree);
    } else if (name == QLatin1String("showModelTreeWidget")) {
        RootModel* root = rootModelPtr.typed();
        showModelTreeWidget(this, MoxModelPtr(root));
    } else if (name == QLatin1String("serverFileManager")) {
        openTool(ShellTool::FileManager);
    } else if (action == m_systemParamsAction) {
        openTool(ShellTool::SystemParameters);
    }
}

void MainWindow::aboutTriggeredSlot()
{
    showAboutBox(this);
}

void MainWindow::historyTriggeredSlot()
{
    showChangeHistory(this, this);
}

void MainWindow::linkClicked(const QUrl& url)
{
    // Only web pages go to the browser; the history has nothing else.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void MainWindow::slot_updateProgress(uint position, uint total)
{
    if (position < total) {
        m_progressBar->setMaximum(int(qMin<uint>(total, INT_MAX)));
        m_progressBar->setValue(int(qMin<uint>(position, INT_MAX)));
        if (m_progressBar->isHidden()) {
            m_progressBar->show();
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (!m_progressBar->isHidden()) {
        m_progressBar->hide();
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    ShellFileTransfers* transfers = ShellRegistry::fileTransfers();
    if (transfers && !m_closeWaitOver) {
        if (!m_closeWaitStarted) {
            transfers->saveEditedFiles();
            qCDebug(lcFiles, "try to save all files");
        }
        if (transfers->hasUploads()) {
            // Wait with the event loop running so the uploads can proceed;
            // uploadsFinished or the time-out closes again.
            if (!m_closeWaitStarted) {
                m_closeWaitStarted = true;
                m_closeWaitTimer = new QTimer(this);
                m_closeWaitTimer->setObjectName(QStringLiteral("_closeWaitTimer"));
                m_closeWaitTimer->setSingleShot(true);
                connect(m_closeWaitTimer, &QTimer::timeout, this, &MainWindow::finishCloseWait);
                m_closeWaitTimer->start(CloseWaitMs);
                menuBar()->setEnabled(false);
                centralWidget()->setEnabled(false);
                statusBar()->showMessage(tr("Сохранение файлов на сервере..."));
            }
            event->ignore();
            return;
        }
    }
    if (m_closeWaitTimer)
        m_closeWaitTimer->stop();
    if (appState() > APPSTATE_NOT_AUTHORISE)
        setAppState(APPSTATE_QUIT, this);
    event->accept();
}

void MainWindow::finishCloseWait()
{
    // Uploads still queued now are dropped unreported.
    m_closeWaitOver = true;
    close();
}
