// From a successful login to the main window on screen, as the login loop of
// the program runs it: the table cache loaded, the read marks loaded, the
// main window built, shown and painted; offscreen, logged in to the
// in-process stand-in. Once with a warm cache of 200,000 rows, once with an
// empty cache directory. Then, in the same two settings, the time from the
// login until the server's table hash list has been compared with the
// tables (the subscription leaves at the login, the comparison waits for the
// load).

#include "CacheFixture.h"

#include "CredentialStore.h"
#include "KelcClientHandler.h"
#include "MainWindow.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "TableDataCvdh.h"
#include "TaskReadMarks.h"
#include "WidgetSessionUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

using namespace CacheFixture;

// One login against a fresh stand-in, up to the moment main() goes on from
// the login dialog.
class LoggedIn
{
public:
    LoggedIn()
    {
        m_server.reset(new StandinServer);
        QString error;
        m_ok = m_server->data().loadFile(StandinData::demoPath(), &error)
            && m_server->listen(QHostAddress::LocalHost, 0);
        if (!m_ok)
            return;
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        CommClientModel* comm = m_root->commClientModel.typed();
        comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), m_server->serverPort()),
                                        nullptr);
        m_handler.reset(new KelcClientHandler(nullptr, m_root->commClientModel, m_root->dataModel));
        comm->login->setValue(QStringLiteral("demo"), nullptr);
        comm->password->setValue(QStringLiteral("demo"), nullptr);
        comm->isEnable->setValue(true, nullptr);
        m_ok = waitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, 10000);
    }

    ~LoggedIn()
    {
        m_window.reset();
        m_handler.reset();
        rootModelPtr = nullptr;
        m_root.reset();
        m_server.reset();
    }

    bool ok() const { return m_ok; }
    RootModel* root() const { return m_root.get(); }
    StandinServer* server() const { return m_server.get(); }
    std::unique_ptr<MainWindow>& window() { return m_window; }

    template<class Condition>
    static bool waitFor(Condition done, int msecs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > msecs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

private:
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<RootModel> m_root;
    std::unique_ptr<KelcClientHandler> m_handler;
    std::unique_ptr<MainWindow> m_window;
    bool m_ok = false;
};

// What the login loop does between the login dialog and its event loop.
void openMainWindow(LoggedIn& session)
{
    Cache cache(session.root());
    cache.loadAll();
    loadTaskReadMarks();
    session.window().reset(new MainWindow);
    session.window()->show();
    QCoreApplication::processEvents();
}

QTemporaryDir& emptyCacheDir()
{
    static QTemporaryDir dir;
    return dir;
}

void useCache(bool warm)
{
    if (warm) {
        MoxApplication::setVariable("VAR_PATH", cacheFiles().dir());
    } else {
        MoxApplication::setVariable("VAR_PATH", emptyCacheDir().path());
    }
}

void BM_LoginToMainWindow(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    useCache(warm);
    if (warm && !cacheFiles().ok()) {
        state.SkipWithError("cache files could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<LoggedIn>();
        if (!session->ok()) {
            state.SkipWithError("login failed");
            break;
        }
        malloc_trim(0);
        state.ResumeTiming();

        openMainWindow(*session);

        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.SetLabel(warm ? "warm cache, 200,000 rows" : "empty cache");
}
BENCHMARK(BM_LoginToMainWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// From the login to the server's hash list handled: the client asks for the
// first table it finds stale (in the demo data every table differs from the
// fixture's, and an empty cache is stale everywhere).
void BM_LoginToTableRequest(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    useCache(warm);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<LoggedIn>();
        if (!session->ok()) {
            state.SkipWithError("login failed");
            break;
        }
        malloc_trim(0);
        const int before = session->server()->received().size();
        state.ResumeTiming();

        openMainWindow(*session);
        StandinServer* server = session->server();
        const bool asked = LoggedIn::waitFor([&] {
            const QVector<StandinServer::Received>& received = server->received();
            for (int k = before; k < received.size(); ++k) {
                if (received.at(k).devId == KelcDev::TableData && received.at(k).msgId == TableDataCvdh::ReqRows)
                    return true;
            }
            return false;
        }, 10000);

        state.PauseTiming();
        if (!asked)
            state.SkipWithError("no table was asked for");
        session.reset();
        state.ResumeTiming();
    }
    state.SetLabel(warm ? "warm cache, 200,000 rows" : "empty cache");
}
BENCHMARK(BM_LoginToTableRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    MoxApplication moxApp(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    MemoryCredentialStore store;
    CredentialStore::setInstance(&store);
    WidgetSessionUi ui;
    SessionUi::setInstance(&ui);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    SessionUi::setInstance(nullptr);
    CredentialStore::setInstance(nullptr);
    return 0;
}
