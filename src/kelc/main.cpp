/*
 * Starts the application and runs login sessions one after another until the state says to stop.
 * main first prepares paths, types and window registrations, then loops: a client handler and the
 * login dialog, the cache, the main window with its event loop, and saving at the end. The steps
 * pass no results to each other directly; after each nested event loop appState() decides whether
 * to go on, log in again or leave. Objects shared by the sessions, such as the root model, live
 * outside the loop.
 */
#include "AboutBox.h"
#include "AppUpdater.h"
#include "AuthDialog.h"
#include "BranchorgBindWindows.h"
#include "ChangeHistoryDialog.h"
#include "CurrentUser.h"
#include "FileManagerWindows.h"
#include "DictionaryWindows.h"
#include "ImageStore.h"
#include "IssueListWindows.h"
#include "IssueTableWindows.h"
#include "KelcClientHandler.h"
#include "MainWindow.h"
#include "MoxApplication.h"
#include "MoxLogFile.h"
#include "MoxPrivateFiles.h"
#include "MoxValueModelModifyDialogs.h"
#include "OrgCardWindows.h"
#include "ProjectTreeWindows.h"
#include "RootModel.h"
#include "ServerConfigWindows.h"
#include "SettlementsWindows.h"
#include "ShellResources.h"
#include "ShownTextViews.h"
#include "SoundScheme.h"
#ifdef KELC_WITH_TEST_DRIVER
#include "StdinDriver.h"
#endif
#include "TableCache.h"
#include "TaskReadMarks.h"
#include "TaskWindows.h"
#include "TrmCardWindows.h"
#include "TeamUserWindows.h"
#include "TrmGridWidget.h"
#include "TrmTableWidget.h"
#include "UserWindows.h"
#include "WidgetSessionUi.h"
#include "ZipWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// The program's own folder in the user's home, inside the organisation's.
QString homeFolder()
{
    return QDir::homePath() + QLatin1Char('/') + MoxApplication::organizationName() + QLatin1Char('/')
        + MoxApplication::applicationName();
}

// What an older version left open to others (the table cache holds every
// user's contacts) is closed before anything else is read or written.
void restrictHomeFolder()
{
    const QString folder = homeFolder();
    MoxPrivateFiles::restrictFolder(QFileInfo(folder).absolutePath());
    MoxPrivateFiles::restrictTree(folder);
}

// Values may name other variables between dollar signs: ICONS_PATH leads through SHARE_PATH and
// WORK_PATH to the folder above APP_PATH. VAR_PATH, and LOG_PATH built on it, lie in the user's
// home instead, apart from the program's own files.
void setPathVariables()
{
    MoxApplication::setVariable("WORK_PATH", QStringLiteral("$APP_PATH$/.."));
    MoxApplication::setVariable("VAR_PATH", homeFolder() + QStringLiteral("/var"));
    MoxApplication::setVariable("CONF_PATH", QStringLiteral("$WORK_PATH$/etc/$APP_NAME$"));
    MoxApplication::setVariable("LOG_PATH", QStringLiteral("$VAR_PATH$/log/$APP_NAME$"));
    MoxApplication::setVariable("SHARE_PATH", QStringLiteral("$WORK_PATH$/usr/share/$APP_NAME$"));
    MoxApplication::setVariable("ICONS_PATH", QStringLiteral("$SHARE_PATH$/icons"));
    MoxApplication::setVariable("IMAGES_PATH", QStringLiteral("$SHARE_PATH$/images"));
    MoxApplication::setVariable("SOUNDS_PATH", QStringLiteral("$SHARE_PATH$/sounds"));
}

struct CommandLine
{
    bool showVersion = false;
    bool changelog = false;
};

CommandLine readCommandLine(const QStringList& arguments)
{
    CommandLine result;
    // The count includes the program name, so -V works only as the sole argument; in "-V --debug"
    // the size is 3 and -V is passed over like an unknown option.
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("-V")) {
        result.showVersion = true;
        return result;
    }
    static const QLatin1String hostPrefix("--host=");
    // Unknown arguments are ignored. The host prefix matches in either case, but mid() keeps the
    // value as typed: "--HOST=Srv" stores "Srv".
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--debug"))
            debugMode = true;
        else if (argument.startsWith(hostPrefix, Qt::CaseInsensitive))
            MoxApplication::variables.insert("clHost", argument.mid(hostPrefix.size()));
        else if (argument == QLatin1String("--changelog"))
            result.changelog = true;
    }
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    // Without TZ every date read from the server asks the C library to
    // look the zone up again.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QApplication app(argc, argv);
    MoxApplication moxApp(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    setPathVariables();
    restrictHomeFolder();
    initShellResources();
    installQtTranslations(&app);
    ShownText::cleanCopies(QApplication::clipboard());

#ifdef KELC_WITH_TEST_DRIVER
    std::unique_ptr<StdinDriver> driver;
    if (StdinDriver::isRequested())
        driver.reset(new StdinDriver);
#endif

    // QCoreApplication::arguments() needs an existing application object, so the command line is
    // read only after app is built.
    const CommandLine commandLine = readCommandLine(QCoreApplication::arguments());
    if (commandLine.showVersion) {
        showAboutBox(nullptr);
        return 0;
    }

    if (logLevelMask() & MOX_LOG_NOTICE)
        MoxLogFile(QString()).write(MOX_LOG_NOTICE, QStringLiteral("App start."));

    initSharedTypes();
    moxInstallModelEditors();
    registerTrmGridWindows();
    registerDictionaryWindows();
    registerBranchorgBindWindows();
    registerUserWindows();
    registerSettlementsWindows();
    registerIssueListWindows();
    registerTaskWindows();
    registerTrmCardWindows();
    registerOrgCardWindows();
    registerTrmListWindows();
    registerIssueTableWindows();
    registerZipWindows();
    registerProjectTreeWindows();
    registerTeamUserWindows();
    registerServerConfigWindows();
    WidgetSessionUi sessionUi;
    // A pointer to a local object: it must be cleared again before main returns.
    SessionUi::setInstance(&sessionUi);
    setIconsPath(MoxApplication::variableString("ICONS_PATH"));
    loadImages(MoxApplication::variableString("IMAGES_PATH"));

    SoundScheme soundScheme;
    RootModel rootModel;
    rootModelPtr = &rootModel;
    registerFileManagerWindows();
#ifdef KELC_WITH_TEST_DRIVER
    if (driver)
        driver->watchAppState();
#endif

    std::unique_ptr<KelcClientHandler> clientHandler;
    for (;;) {
        // The old handler is destroyed before the new one is constructed. With the second reset
        // alone, both would exist for a moment on the same commClientModel.
        clientHandler.reset();
        clientHandler.reset(new KelcClientHandler(nullptr, rootModel.commClientModel, rootModel.dataModel));
        // The cache is read while the user logs in; the tables get it once
        // the login has succeeded, before the main window opens.
        auto preload = std::make_shared<CachePreload>();
        clientHandler->setCachePreload(preload);
        {
            // The result of exec() is not used; the application state tells how the login ended.
            // The block destroys the dialog before anything further is opened.
            AuthDialog dialog(nullptr, rootModel.commClientModel);
            dialog.exec();
        }

        // The state can change while this event loop runs, so it is read afresh in the checks
        // below.
        if (appState() == APPSTATE_APP_UPDATE) {
            QApplication::exec();
        }
        // Must come before the next check: APPSTATE_INSTALL_UPDATE is 8, below
        // APPSTATE_NOT_AUTHORISE (16), and would otherwise end the program without starting the
        // installer.
        if (appState() == APPSTATE_INSTALL_UPDATE) {
            launchInstaller();
            break;
        }
        // Anything up to 16 means nobody is logged in, for example APPSTATE_LOGIN_FAIL (12), and
        // ends the program. Only 17 and 18 go on to the main window.
        if (appState() <= APPSTATE_NOT_AUTHORISE)
            break;

        auto cache = std::make_unique<Cache>(rootModelPtr.get());
        cache->loadAll(*preload, currentUserId());
        preload.reset();
        loadTaskReadMarks();

        std::unique_ptr<MainWindow> mainWindow;
        std::unique_ptr<SoundHandler> soundHandler;
        // Declared outside the do block because its closing condition reads it and the lambda
        // below holds a reference to it.
        bool otherUser = false;
        do {
            // Another user logged in again after a drop gets a window built
            // for their rights, on the session that is already open.
            otherUser = false;
            // Destroys the former window first, so that two main windows never exist together.
            mainWindow.reset();
            mainWindow = std::make_unique<MainWindow>();
            QObject::connect(mainWindow.get(), &MainWindow::otherUserLoggedIn, &app, [&otherUser] {
                // The flag is set before quitting, so that once exec() returns the loop can tell a
                // change of user from an ordinary end.
                otherUser = true;
                QCoreApplication::quit();
            });
            mainWindow->show();
            // Empty only on the first pass of a session. A window rebuilt for another user
            // therefore neither shows the change history again nor replaces the sound handler.
            if (!soundHandler) {
                if (commandLine.changelog)
                    showChangeHistory(mainWindow.get(), mainWindow.get());
                soundHandler = std::make_unique<SoundHandler>();
            }

            QApplication::exec();
        } while (otherUser && appState() > APPSTATE_NOT_AUTHORISE);

        cache->saveAll(currentUserId());
        // The sound handler goes first, then the window, and the cache last, so that the cache
        // outlives both.
        soundHandler.reset();
        mainWindow.reset();
        saveTaskReadMarks();
        cache.reset();

        // Every other state leads back to the login: after APPSTATE_LOGOUT (13) the loop starts
        // again with a new client handler and dialog.
        if (appState() == APPSTATE_QUIT)
            break;
    }

    // The handler was built on members of rootModel and is released while that and the session UI
    // are still in place.
    clientHandler.reset();
    SessionUi::setInstance(nullptr);
    return 0;
}
