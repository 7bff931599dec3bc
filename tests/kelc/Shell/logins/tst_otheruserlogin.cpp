// Whatever holds the logged-in user's data across a login, a row each:
// demo logs in, the session is lost, and plebedev (a bank specialist who
// reaches a few terminals) logs in with the replies that bring his own rows
// held back. Until they come, nothing of demo's shows; once they come,
// plebedev's own do. The same user logging in again keeps what it had, and
// a program started anew meets the table cache the last user left.

#include "FileManagerCvdh.h"
#include "JsonHandler.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "NewLogin.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTableDataDevice.h"
#include "StandinTerminalReach.h"
#include "StandinTrmStatusDevice.h"
#include "StreamTestUtil.h"
#include "StandinTaskDevice.h"
#include "SystemCvdh.h"
#include "TableCache.h"
#include "TableDataCvdh.h"
#include "TaskReadMarks.h"
#include "TeamTableModel.h"
#include "TipLabel.h"
#include "TrmDescripWidget.h"
#include "TrmGridViewModel.h"
#include "TrmListModel.h"
#include "TrmStatusCvdh.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "TrmTableCvdh.h"
#include "TrmTaskTableViewModel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString Demo = QStringLiteral("demo");
// The groups and users tree.
constexpr quint8 TeamDevice = 31;
// A terminal list that gives up soon on a server that does not answer.
constexpr int ProbeReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;
// Far more than the session asks for.
constexpr int HeldReplies = 1000;
// The file store's answer to an upload request.
constexpr quint8 FileUploadAnswer = 2;
const QString Narrow = QStringLiteral("plebedev");

// How the next user comes to the session.
enum class Switch {
    // The session drops; the login dialog over the open windows logs in.
    AfterDrop,
    // The program starts anew over the table cache the last user left.
    NewRun,
};

// One holder of the inventory. Each step may be empty.
struct Holder
{
    // While no session is logged in, before the first login.
    std::function<void(LoopbackSession&)> beforeFirstLogin;
    // While the last user's session is up, its data in.
    std::function<bool(LoopbackSession&)> beforeDrop;
    // After the last user's session is lost (or the program has ended):
    // the holder is made or filled then, as a window opened meanwhile.
    std::function<void(LoopbackSession&)> arrange;
    // Before the next login: the holder has the last user's data, so that
    // the row shows something.
    std::function<bool(LoopbackSession&)> holdsLast;
    // Right after the next login, its rows held back.
    std::function<bool(LoopbackSession&)> atLogin;
    // Still held back: what a slow server brings about meanwhile.
    std::function<bool(LoopbackSession&)> whileHeld;
    // Once the held replies have come.
    std::function<bool(LoopbackSession&)> afterReplies;
    std::shared_ptr<void> keep;
};

using HolderMaker = std::function<Holder()>;

StaticTableModel* clientTables(LoopbackSession& session)
{
    return session.data()->staticTableModel.typed();
}

const TrmTable* clientTerminals(LoopbackSession& session)
{
    return clientTables(session)->trmTableModel->table();
}

int accountId(LoopbackSession& session, const QString& login)
{
    const StandinData::Account* account = session.server->data().account(login);
    return account ? account->userId : 0;
}

// The terminals of the client's table plebedev does not reach.
QList<int> unreachedHeld(LoopbackSession& session, const TrmTable& table)
{
    StandinTerminalReach reach(session.server.data(), accountId(session, Narrow));
    QList<int> ids;
    for (const TrmTableRow* row : table.rows()) {
        if (!reach.reaches(row->id))
            ids.append(row->id);
    }
    return ids;
}

// The terminals of the server's table plebedev reaches.
QList<int> reachedOnServer(LoopbackSession& session)
{
    StandinTerminalReach reach(session.server.data(), accountId(session, Narrow));
    QList<int> ids;
    for (const TrmTableRow* row : session.server->data().tableSet()->trmTableModel->table()->rows()) {
        if (reach.reaches(row->id))
            ids.append(row->id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The client's terminal table is plebedev's: every row he reaches, and no
// other.
bool narrowUsersTerminals(LoopbackSession& session)
{
    QList<int> held;
    for (const TrmTableRow* row : clientTerminals(session)->rows())
        held.append(row->id);
    std::sort(held.begin(), held.end());
    return !held.isEmpty() && held == reachedOnServer(session);
}

// The terminals shown on the monitoring grid.
QList<int> gridTerminals(const TrmGridViewModel& grid)
{
    QList<int> ids;
    for (int row = 0; row < grid.rowCount(); ++row)
        ids.append(grid.shownTerminal(row)->id);
    return ids;
}

bool tableAsServerGives(LoopbackSession& session, const QByteArray& name)
{
    StandinConnection* connection = session.openConnection();
    const AbstractTable* held = clientTables(session)->findTable(name);
    return connection && held && held->checksum() == session.server->tableData()->checksum(connection, name);
}

// A terminal plebedev does not reach whose state demo was told.
int unreachedWithState(LoopbackSession& session)
{
    const TrmListModel* list = session.data()->trmListModelPtr.typed();
    for (int id : unreachedHeld(session, *clientTerminals(session))) {
        const TrmModel* trm = list->findTrm(id);
        if (trm && trm->trmState->value() != TrmState())
            return id;
    }
    return 0;
}

// A scratch copy of the terminal table the cache holds.
std::unique_ptr<TrmTable> cachedTerminals()
{
    auto table = std::make_unique<TrmTable>();
    Cache(nullptr).loadTable(*table);
    return table;
}

// The requests a list opened now shows the logged-in user, and whether
// each is shown unread.
QMap<int, bool> shownUnread()
{
    TrmTaskTableViewModel list;
    list.fetchMore(QModelIndex());
    QMap<int, bool> shown;
    if (!QTest::qWaitFor([&list] { return list.loaded() > 0; }, kelctest::testTimeout(10000)))
        return shown;
    for (int row = 0; row < list.loaded(); ++row) {
        const int id = list.valueRow(row)->value(TrmTaskTableViewModel::ValueId).toInt();
        shown.insert(id, list.data(list.index(row, 0), Qt::FontRole).value<QFont>().bold());
    }
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(HolderMaker)
Q_DECLARE_METATYPE(Switch)

class TestOtherUserLogin : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    // The table cache of this run alone.
    QTemporaryDir m_varDir;

private slots:
    void initTestCase()
    {
        m_session.initApp();
        QVERIFY(m_varDir.isValid());
        MoxApplication::setVariable("VAR_PATH", m_varDir.path());
    }

    void cleanup()
    {
        m_session.stop();
        QDir(Cache::cacheDir()).removeRecursively();
        saveTaskReadMarks();
        QDir var(m_varDir.path());
        for (const QString& name : var.entryList({QStringLiteral("taskread*.dat")}, QDir::Files))
            var.remove(name);
    }

    void nothingOfTheLastUser_data()
    {
        QTest::addColumn<Switch>("how");
        QTest::addColumn<QString>("next");
        QTest::addColumn<HolderMaker>("make");

        // The monitoring grid: built over the terminal table, which the
        // server gives each user by reach.
        const HolderMaker grid = [] {
            auto model = std::make_shared<std::unique_ptr<TrmGridViewModel>>();
            Holder h;
            h.keep = model;
            h.arrange = [model](LoopbackSession&) { model->reset(new TrmGridViewModel); };
            h.holdsLast = [model](LoopbackSession& s) {
                return !unreachedHeld(s, *clientTerminals(s)).isEmpty() && (*model)->rowCount() > 0;
            };
            h.atLogin = [model](LoopbackSession& s) {
                StandinTerminalReach reach(s.server.data(), accountId(s, Narrow));
                for (int id : gridTerminals(**model)) {
                    if (!reach.reaches(id))
                        return false;
                }
                return true;
            };
            h.afterReplies = [model](LoopbackSession& s) {
                // plebedev's table, shown as a grid opened now shows it.
                const TrmGridViewModel fresh;
                return narrowUsersTerminals(s) && (*model)->rowCount() > 0
                       && gridTerminals(**model) == gridTerminals(fresh);
            };
            return h;
        };
        QTest::newRow("monitoring grid") << Switch::AfterDrop << Narrow << grid;

        // A terminal card opened before the new user's table has come: its
        // description is read from the terminal table.
        QTest::newRow("terminal card") << Switch::AfterDrop << Narrow << HolderMaker([] {
            auto id = std::make_shared<int>(0);
            auto srnum = std::make_shared<QString>();
            Holder h;
            h.keep = id;
            h.arrange = [id, srnum](LoopbackSession& s) {
                const QList<int> unreached = unreachedHeld(s, *clientTerminals(s));
                for (int trmId : unreached) {
                    const TrmTableRow* row = clientTerminals(s)->rowById(trmId);
                    if (row && !row->srnum.isEmpty()) {
                        *id = trmId;
                        *srnum = row->srnum;
                        break;
                    }
                }
            };
            h.holdsLast = [id, srnum](LoopbackSession&) {
                return *id > 0 && TrmDescripWidget(nullptr, *id).label()->text().contains(*srnum);
            };
            h.atLogin = [id, srnum](LoopbackSession&) {
                TrmDescripWidget card(nullptr, *id);
                return !TrmDescripWidget::isReachable(*id) && !card.label()->text().contains(*srnum);
            };
            h.afterReplies = [id](LoopbackSession& s) {
                const QList<int> reached = reachedOnServer(s);
                return !reached.isEmpty() && TrmDescripWidget::isReachable(reached.first())
                       && !TrmDescripWidget::isReachable(*id);
            };
            return h;
        });

        // The live state of a terminal, as the card's tiles and the grid
        // show it and the sounds ring for it.
        QTest::newRow("terminal states") << Switch::AfterDrop << Narrow << HolderMaker([] {
            auto id = std::make_shared<int>(0);
            Holder h;
            h.keep = id;
            h.arrange = [id](LoopbackSession& s) { *id = unreachedWithState(s); };
            h.holdsLast = [id](LoopbackSession&) { return *id > 0; };
            h.atLogin = [id](LoopbackSession& s) {
                const TrmModel* trm = s.data()->trmListModelPtr->findTrm(*id);
                return !trm || (trm->trmState->value() == TrmState() && trm->temperature->value() == TrmModel::NoTemperature);
            };
            h.afterReplies = [id](LoopbackSession& s) {
                // The new session's states come for the terminals it reaches.
                const TrmListModel* list = s.data()->trmListModelPtr.typed();
                for (int reached : reachedOnServer(s)) {
                    const TrmModel* trm = list->findTrm(reached);
                    const StandinTrmStatusDevice::Live* live = StandinTrmStatusDevice::of(s.server.data())->live(reached);
                    if (live && live->state != 0 && (!trm || trm->trmState->value() == TrmState()))
                        return false;
                }
                const TrmModel* trm = list->findTrm(*id);
                return !trm || trm->trmState->value() == TrmState();
            };
            return h;
        });

        // The replicated tables whose rows the server gives each user by
        // what that user may see.
        for (const QByteArray& name : {QByteArrayLiteral("settlements"), QByteArrayLiteral("User")}) {
            QTest::newRow(name.constData()) << Switch::AfterDrop << Narrow << HolderMaker([name] {
                Holder h;
                h.holdsLast = [name](LoopbackSession& s) { return clientTables(s)->findTable(name)->size() > 0; };
                h.atLogin = [name](LoopbackSession& s) { return clientTables(s)->findTable(name)->size() == 0; };
                h.afterReplies = [name](LoopbackSession& s) { return tableAsServerGives(s, name); };
                return h;
            });
        }

        // The same user again after a drop keeps the tables while the new
        // session's come.
        QTest::newRow("same user keeps the terminals") << Switch::AfterDrop << Demo << HolderMaker([] {
            auto count = std::make_shared<int>(0);
            Holder h;
            h.keep = count;
            h.arrange = [count](LoopbackSession& s) { *count = clientTerminals(s)->size(); };
            h.holdsLast = [count](LoopbackSession&) { return *count > 0; };
            h.atLogin = [count](LoopbackSession& s) { return clientTerminals(s)->size() == *count; };
            h.afterReplies = [count](LoopbackSession& s) { return clientTerminals(s)->size() == *count; };
            return h;
        });

        // The file manager lives for the whole run: what the last user
        // queued must not go to the server in the new user's name.
        const auto queuedUpload = [](bool dropped) {
            return HolderMaker([dropped] {
                struct Files
                {
                    QTemporaryDir dir;
                    std::unique_ptr<FileManagerCvdh> manager;
                };
                auto files = std::make_shared<Files>();
                Holder h;
                h.keep = files;
                h.arrange = [files](LoopbackSession&) {
                    files->manager.reset(new FileManagerCvdh);
                    const QString path = files->dir.filePath(QStringLiteral("акт.txt"));
                    QFile file(path);
                    if (file.open(QIODevice::WriteOnly))
                        file.write("акт сверки");
                    file.close();
                    TrasportFileInfo info;
                    info.projectId = 1;
                    info.remoteName = QStringLiteral("act");
                    info.sourcePath = path;
                    info.title = QStringLiteral("акт");
                    files->manager->addUpload(info);
                };
                h.holdsLast = [files](LoopbackSession&) { return files->manager->uploads().size() == 1; };
                h.atLogin = [files, dropped](LoopbackSession&) {
                    return files->manager->uploads().isEmpty() == dropped;
                };
                return h;
            });
        };
        QTest::newRow("file manager queue") << Switch::AfterDrop << Narrow << queuedUpload(true);
        QTest::newRow("file manager queue, same user") << Switch::AfterDrop << Demo << queuedUpload(false);

        // A model made before the first login holds nothing of an earlier
        // one: the first login leaves it be, a login as another user after
        // a drop empties it.
        QTest::newRow("model made before the first login") << Switch::AfterDrop << Narrow << HolderMaker([] {
            struct Watch
            {
                int emptied = 0;
                std::unique_ptr<NewLogin> watch;
            };
            auto watch = std::make_shared<Watch>();
            Holder h;
            h.keep = watch;
            h.beforeFirstLogin = [watch](LoopbackSession&) {
                // The watch owns the model: the model holds it by address.
                Watch* owner = watch.get();
                owner->watch.reset(new NewLogin([owner] { ++owner->emptied; }));
            };
            h.holdsLast = [watch](LoopbackSession&) { return watch->emptied == 0; };
            h.atLogin = [watch](LoopbackSession&) { return watch->emptied == 1; };
            return h;
        });

        // A change of a team tree whose reply was lost with the session: a
        // change reply of the new session is another tree's, not its own.
        QTest::newRow("team tree's change lost with the session") << Switch::AfterDrop << Demo << HolderMaker([] {
            struct Trees
            {
                std::unique_ptr<TeamTableModel> asker;
                std::unique_ptr<QSignalSpy> says;
                // What the refusal came to, once it has been read: a retry
                // would find the record taken and say nothing.
                int verdict = -1;
            };
            auto trees = std::make_shared<Trees>();
            Holder h;
            h.keep = trees;
            h.beforeDrop = [trees](LoopbackSession& s) {
                trees->asker.reset(new TeamTableModel(nullptr, TeamDevice));
                QSignalSpy loaded(trees->asker.get(), &TeamTableModel::signal_loadAll);
                trees->asker->reloadTree();
                if (!QTest::qWaitFor([&loaded] { return !loaded.isEmpty(); }, kelctest::testTimeout(10000)))
                    return false;
                const QModelIndex team = trees->asker->index(0, 0);
                StandinConnection* connection = s.openConnection();
                if (!team.isValid() || !connection)
                    return false;
                // The removal is read; its reply is lost with the session.
                connection->holdReplies(TeamDevice, TeamTableModel::CmdRemoveReply, 1);
                trees->asker->removeNodes({team});
                if (!QTest::qWaitFor([connection] { return connection->heldReplies() == 1; },
                                     kelctest::testTimeout(10000)))
                    return false;
                trees->says.reset(new QSignalSpy(trees->asker.get(), &TeamTableModel::signal_changeError));
                return true;
            };
            h.afterReplies = [trees](LoopbackSession& s) {
                if (trees->verdict >= 0)
                    return trees->verdict == 1;
                // The asker's own reload after the login has come.
                if (trees->asker->isLoading() || trees->asker->rowCount() == 0)
                    return false;
                // Another tree's removal refused on the new session, then a
                // keepalive answer: once that is read, so is the refusal.
                StandinConnection* connection = s.openConnection();
                const QByteArray refusal = wire::written(
                    [](MoxOStream& out) { JsonHandler::writeStatus(out, 5, QStringLiteral("Нет прав на удаление")); });
                const quint32 pings = s.comm()->pingCount->value();
                const int said = trees->says->count();
                if (!connection || !connection->send(TeamDevice, TeamTableModel::CmdRemoveReply, refusal)
                    || !connection->send(quint8(KelcDev::System), quint8(SystemCvdh::ResKeepalive))
                    || !QTest::qWaitFor([&] { return s.comm()->pingCount->value() > pings; },
                                        kelctest::testTimeout(10000)))
                    return false;
                // The asker says nothing of it.
                trees->verdict = trees->says->count() == said ? 1 : 0;
                return trees->verdict == 1;
            };
            return h;
        });

        // The terminal list probing a server that did not answer when its
        // session was lost: the probe's own load gave up too, and the list
        // waits to probe again. The next session's first load is a load,
        // not a probe still without an answer.
        QTest::newRow("terminal list probing when the session is lost") << Switch::AfterDrop << Demo << HolderMaker([] {
            auto window = std::make_shared<std::unique_ptr<TrmTableWidget>>();
            Holder h;
            h.keep = window;
            h.beforeDrop = [window](LoopbackSession& s) {
                StandinConnection* connection = s.openConnection();
                if (!connection)
                    return false;
                connection->setDropped(quint8(KelcDev::TrmTable), true);
                window->reset(new TrmTableWidget);
                (*window)->resize(1000, 600);
                const TrmTableViewModel* list = (*window)->viewModel();
                (*window)->viewModel()->setReplyTimeout(ProbeReplyTimeout);
                return QTest::qWaitFor(
                           [list] { return list->isProbing() && list->hasFailed() && !list->isLoading(); },
                           kelctest::testTimeout(30000))
                       && (*window)->loadTipText() == TipLabel::stateText(TipLabel::NoAnswer);
            };
            h.atLogin = [window](LoopbackSession&) {
                return (*window)->viewModel()->isLoading()
                       && (*window)->loadTipText() == TipLabel::stateText(TipLabel::Loading);
            };
            h.afterReplies = [window](LoopbackSession&) { return (*window)->viewModel()->rowCount() > 0; };
            return h;
        });

        // The terminal list whose first load of the new session gives up on
        // the held replies (a loaded machine, a slow server): it asks again
        // now and then, and fills with the new user's terminals once the
        // server answers.
        QTest::newRow("terminal list giving up before the replies come") << Switch::AfterDrop << Narrow << HolderMaker([] {
            auto window = std::make_shared<std::unique_ptr<TrmTableWidget>>();
            Holder h;
            h.keep = window;
            h.beforeDrop = [window](LoopbackSession&) {
                window->reset(new TrmTableWidget);
                (*window)->viewModel()->setReplyTimeout(ProbeReplyTimeout);
                const TrmTableViewModel* list = (*window)->viewModel();
                return QTest::qWaitFor([list] { return list->rowCount() > 0 && !list->isLoading(); },
                                       kelctest::testTimeout(30000));
            };
            h.atLogin = [window](LoopbackSession&) {
                return (*window)->viewModel()->isLoading() && (*window)->viewModel()->rowCount() == 0;
            };
            h.whileHeld = [window](LoopbackSession&) {
                const TrmTableViewModel* list = (*window)->viewModel();
                return QTest::qWaitFor([list] { return list->hasFailed() && !list->isLoading(); },
                                       kelctest::testTimeout(30000))
                       && list->rowCount() == 0
                       && (*window)->loadTipText() == TipLabel::stateText(TipLabel::NoAnswer);
            };
            h.afterReplies = [window](LoopbackSession& s) {
                const TrmTableViewModel* list = (*window)->viewModel();
                StandinTerminalReach reach(s.server.data(), accountId(s, Narrow));
                for (const TrmTableRow* row : list->loadedTerminals().rows()) {
                    if (!reach.reaches(row->id))
                        return false;
                }
                return !list->isLoading() && !list->hasFailed() && list->rowCount() > 0;
            };
            return h;
        });

        // A program started anew: the table cache holds the last user's
        // terminals, which the next user must not be shown.
        QTest::newRow("terminals in the cache") << Switch::NewRun << Narrow << HolderMaker([] {
            auto model = std::make_shared<std::unique_ptr<TrmGridViewModel>>();
            Holder h;
            h.keep = model;
            h.arrange = [model](LoopbackSession&) { model->reset(new TrmGridViewModel); };
            h.holdsLast = [](LoopbackSession& s) { return !unreachedHeld(s, *cachedTerminals()).isEmpty(); };
            h.atLogin = [model](LoopbackSession& s) {
                return unreachedHeld(s, *clientTerminals(s)).isEmpty() && (*model)->rowCount() == 0;
            };
            h.afterReplies = [model](LoopbackSession& s) {
                const TrmGridViewModel fresh;
                return narrowUsersTerminals(s) && (*model)->rowCount() > 0
                       && gridTerminals(**model) == gridTerminals(fresh);
            };
            return h;
        });
        // The user who saved the cache finds the terminals at once.
        QTest::newRow("terminals in the cache, same user") << Switch::NewRun << Demo << HolderMaker([] {
            auto count = std::make_shared<int>(0);
            Holder h;
            h.keep = count;
            h.holdsLast = [count](LoopbackSession&) {
                *count = cachedTerminals()->size();
                return *count > 0;
            };
            h.atLogin = [count](LoopbackSession& s) { return clientTerminals(s)->size() == *count; };
            return h;
        });
        QTest::newRow("settlements in the cache") << Switch::NewRun << Narrow << HolderMaker([] {
            Holder h;
            h.atLogin = [](LoopbackSession& s) { return clientTables(s)->settlementsTableModel->table()->size() == 0; };
            h.afterReplies = [](LoopbackSession& s) { return tableAsServerGives(s, "settlements"); };
            return h;
        });
    }

    void nothingOfTheLastUser()
    {
        QFETCH(Switch, how);
        QFETCH(QString, next);
        QFETCH(HolderMaker, make);
        Holder holder = make();

        LOOPBACK_START(m_session);
        if (holder.beforeFirstLogin)
            holder.beforeFirstLogin(m_session);
        m_session.login(Demo);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        waitForOwnRows();
        if (holder.beforeDrop)
            QVERIFY(holder.beforeDrop(m_session));

        // Held on the next connection from its first message on: the
        // terminal table and the list's pages, the live states and the hash
        // list (and so every replicated table the new user fetches).
        // An upload the new session starts goes no further than its first
        // request (the file store's answer).
        const QList<QPair<quint8, quint8>> heldKinds{
            {quint8(KelcDev::TrmTable), quint8(TrmTableCvdh::ResTable)},
            {quint8(KelcDev::TrmTable), quint8(TrmTableCvdh::ResPage)},
            {quint8(KelcDev::TrmStatus), quint8(TrmStatusCvdh::ResStates)},
            {quint8(KelcDev::TableData), quint8(TableDataCvdh::ResChecksums)},
            {quint8(KelcDev::FileManager), FileUploadAnswer}};
        QObject hook;
        QPointer<StandinConnection> held;
        connect(m_session.server.data(), &StandinServer::connectionOpened, &hook, [this, &held, &heldKinds](int id) {
            StandinConnection* connection = m_session.server->connection(id);
            if (!connection)
                return;
            held = connection;
            for (const auto& kind : heldKinds)
                connection->holdReplies(kind.first, kind.second, HeldReplies);
        });

        if (how == Switch::AfterDrop) {
            dropSession();
            if (QTest::currentTestFailed())
                return;
        } else {
            // What the login loop does when the main window has gone: the
            // cache saved under the last user, then a new start.
            QVERIFY(Cache(m_session.root.data()).saveAll(m_session.data()->userId->value()));
            m_session.stopClient();
            m_session.createModels();
            m_session.createHandler();
            m_preload = std::make_shared<CachePreload>();
            m_session.handler->setCachePreload(m_preload);
        }
        if (holder.arrange)
            holder.arrange(m_session);
        if (holder.holdsLast)
            QVERIFY(holder.holdsLast(m_session));

        m_session.login(next);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QCOMPARE(m_session.data()->userId->value(), accountId(m_session, next));
        // Whatever the login set going from the event loop has run; the
        // held replies cannot have come.
        QCoreApplication::processEvents();
        QVERIFY(held);
        if (holder.atLogin)
            QVERIFY(holder.atLogin(m_session));
        if (holder.whileHeld)
            QVERIFY(holder.whileHeld(m_session));

        // From now on the server answers as any server does: a request sent
        // after the release (a list asking again after it gave up on the
        // held replies, on a loaded machine) is answered too.
        for (const auto& kind : heldKinds)
            held->holdReplies(kind.first, kind.second, 0);
        held->releaseHeld();
        if (holder.afterReplies)
            QTRY_VERIFY_WITH_TIMEOUT(holder.afterReplies(m_session), 30000);
        m_preload.reset();
    }

    void readMarksAreEachUsers_data()
    {
        QTest::addColumn<bool>("windowKept");
        QTest::newRow("after a drop, the window kept") << true;
        QTest::newRow("window closed, marks saved and read again") << false;
    }

    // Which requests a user has read stays that user's: demo reads every
    // request, plebedev on the same system account finds his own unread
    // and reads one, and each finds his own marks when he logs in again.
    void readMarksAreEachUsers()
    {
        QFETCH(bool, windowKept);
        LOOPBACK_START(m_session);
        static_cast<StandinTaskDevice*>(m_session.server->device(quint8(KelcDev::TaskTable)))->ensureGenerated();
        m_session.login(Demo);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        loadTaskReadMarks();

        const QMap<int, bool> demoFirst = shownUnread();
        QVERIFY(!demoFirst.isEmpty());
        for (int id : demoFirst.keys())
            setTaskRead(id);
        QVERIFY(!shownUnread().values().contains(true));

        const auto switchTo = [this, windowKept](const QString& user) {
            if (!windowKept)
                saveTaskReadMarks();
            dropSession();
            if (QTest::currentTestFailed())
                return;
            m_session.login(user);
            QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
            QCOMPARE(m_session.data()->userId->value(), accountId(m_session, user));
            if (!windowKept)
                loadTaskReadMarks();
        };

        switchTo(Narrow);
        if (QTest::currentTestFailed())
            return;
        const QMap<int, bool> narrowFirst = shownUnread();
        QVERIFY(narrowFirst.size() > 1);
        QVERIFY(!narrowFirst.values().contains(false));
        const int narrowRead = narrowFirst.firstKey();
        setTaskRead(narrowRead);

        switchTo(Demo);
        if (QTest::currentTestFailed())
            return;
        const QMap<int, bool> demoAgain = shownUnread();
        QVERIFY(!demoAgain.isEmpty());
        QVERIFY(!demoAgain.values().contains(true));

        switchTo(Narrow);
        if (QTest::currentTestFailed())
            return;
        QMap<int, bool> narrowAgain = shownUnread();
        QCOMPARE(narrowAgain.value(narrowRead, true), false);
        narrowAgain.remove(narrowRead);
        QVERIFY(!narrowAgain.isEmpty());
        QVERIFY(!narrowAgain.values().contains(false));
        saveTaskReadMarks();
    }

private:
    // The server closes the session; the client sees it lost.
    void dropSession()
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        m_session.expectLoss();
        connection->close();
        QTRY_VERIFY_WITH_TIMEOUT(appState() < int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_session.expectLoss(false);
    }

    // The terminal table, the live states and the replicated tables of the
    // session have come.
    void waitForOwnRows()
    {
        QTRY_VERIFY_WITH_TIMEOUT(TrmTableCvdh::sessionTableLoad()
                                     && TrmTableCvdh::sessionTableLoad()->state() == ListLoad::Loaded,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(TableDataCvdh::sessionRound()
                                     && TableDataCvdh::sessionRound()->state() == ListLoad::Loaded,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(unreachedWithState(m_session) > 0, 30000);
    }

    std::shared_ptr<CachePreload> m_preload;
};

QTEST_MAIN(TestOtherUserLogin)
#include "tst_otheruserlogin.moc"
