// From the login reply to the main window on screen, as the program runs
// it: the table cache, read on other threads while the login went on, handed
// to the tables when the login reply is handled; the read marks loaded; the
// main window built, shown and painted. Offscreen, logged in to the
// in-process stand-in, once with an empty cache directory and once with a
// warm cache of 200,000 rows. The windows the program registers are
// registered, so the main window has its pages (the terminal grid shows the
// 60,000 cached terminals).

#include "BenchSupport.h"
#include "CacheFixture.h"
#include "ProgramScope.h"

#include "CurrentUser.h"
#include "DictionaryWindows.h"
#include "FileManagerWindows.h"
#include "IssueListWindows.h"
#include "KelcClientHandler.h"
#include "MainWindow.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "TaskReadMarks.h"
#include "TrmGridWidget.h"
#include "WidgetSessionUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

using namespace CacheFixture;

// Starts when the login reply has been read: attached to the application
// state before the session controller, it hears of the login before the
// controller reacts to it.
class LoginClock : public MoxHandler
{
public:
    explicit LoginClock(const MoxModelPtr& appState) { attach(appState); }

    bool started() const { return m_timer.isValid(); }
    double seconds() const { return double(m_timer.nsecsElapsed()) / 1e9; }

protected:
    void changeModelEvent(MoxChangeModelEvent*) override
    {
        if (!m_timer.isValid() && appState() == APPSTATE_LOGIN_SUCCESS)
            m_timer.start();
    }

private:
    QElapsedTimer m_timer;
};

// One session against a fresh stand-in, as the login loop builds it: the
// controller, the cache read while the login goes on, the login.
class Session
{
public:
    Session()
    {
        m_server.reset(new StandinServer);
        QString error;
        m_ok = m_server->data().loadFile(StandinData::demoPath(), &error)
            && m_server->listen(QHostAddress::LocalHost, 0);
        if (!m_ok)
            return;
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        m_clock.reset(new LoginClock(m_root->dataModel.typed()->appStateModel));
        CommClientModel* comm = m_root->commClientModel.typed();
        comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), m_server->serverPort()),
                                        nullptr);
        m_handler.reset(new KelcClientHandler(nullptr, m_root->commClientModel, m_root->dataModel));
        m_preload = std::make_shared<CachePreload>();
        m_handler->setCachePreload(m_preload);
    }

    ~Session()
    {
        m_window.reset();
        m_preload.reset();
        m_handler.reset();
        m_clock.reset();
        rootModelPtr = nullptr;
        m_root.reset();
        m_server.reset();
    }

    bool ok() const { return m_ok; }
    StandinServer* server() const { return m_server.get(); }
    const LoginClock& clock() const { return *m_clock; }

    bool logIn()
    {
        CommClientModel* comm = m_root->commClientModel.typed();
        comm->login->setValue(QStringLiteral("demo"), nullptr);
        comm->password->setValue(QStringLiteral("demo"), nullptr);
        comm->isEnable->setValue(true, nullptr);
        return waitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, 10000);
    }

    // What the login loop does between the login dialog and its event loop.
    void openMainWindow()
    {
        Cache cache(m_root.get());
        cache.loadAll(*m_preload, currentUserId());
        loadTaskReadMarks();
        m_window.reset(new MainWindow);
        m_window->show();
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<RootModel> m_root;
    std::unique_ptr<LoginClock> m_clock;
    std::unique_ptr<KelcClientHandler> m_handler;
    std::shared_ptr<CachePreload> m_preload;
    std::unique_ptr<MainWindow> m_window;
    bool m_ok = false;
};

QTemporaryDir& emptyCacheDir()
{
    static QTemporaryDir dir;
    return dir;
}

bool useCache(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    state.SetLabel(warm ? "warm cache, 200,000 rows" : "empty cache");
    if (!warm) {
        MoxApplication::setVariable("VAR_PATH", emptyCacheDir().path());
        return true;
    }
    MoxApplication::setVariable("VAR_PATH", cacheFiles().dir());
    if (!cacheFiles().ok()) {
        state.SkipWithError("cache files could not be written");
        return false;
    }
    return true;
}

// Manual time: from the login reply to the main window painted.
void BM_LoginToMainWindow(benchmark::State& state)
{
    if (!useCache(state))
        return;
    for (auto _ : state) {
        malloc_trim(0);
        Session session;
        if (!session.ok() || !session.logIn()) {
            state.SkipWithError("login failed");
            break;
        }
        session.openMainWindow();
        state.SetIterationTime(session.clock().seconds());
    }
}
BENCHMARK(BM_LoginToMainWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useScratchHome(home);
    QApplication app(argc, argv);
    ProgramScope<WidgetSessionUi> program;
    // The windows the program registers, so that the main window is built
    // with the pages it has in use.
    initSharedTypes();
    registerTrmGridWindows();
    registerDictionaryWindows();
    registerIssueListWindows();
    registerFileManagerWindows();

    return runBenchmarks(&argc, argv) ? 0 : 1;
}
