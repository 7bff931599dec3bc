#ifndef TASKSESSIONFIXTURE_H
#define TASKSESSIONFIXTURE_H

#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "MoxStream.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "TaskReadMarks.h"
#include "TaskTableRow.h"

#include <QTemporaryDir>
#include <QtTest>

// The request windows' tests: the real session logged in to the stand-in
// as demo, with the stand-in's requests, and helpers that find demo users
// by login (their ids are the data's business), change the user's rights
// for a test, and push crafted device 11 messages to the client.
class TaskSessionFixture
{
public:
    bool start(QString* error)
    {
        session.initApp();
        if (!varDir.isValid()) {
            *error = QStringLiteral("no temporary directory");
            return false;
        }
        MoxApplication::setVariable("VAR_PATH", varDir.path());
        if (!session.start(error))
            return false;
        device()->ensureGenerated();
        session.login();
        if (!QTest::qWaitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, kelctest::testTimeout(10000))) {
            *error = QStringLiteral("no login");
            return false;
        }
        StaticTableModel* tables = session.data()->staticTableModel.typed();
        if (!QTest::qWaitFor(
                [tables] {
                    return tables->userTableModel->table()->size() > 0 && tables->groupTableModel->table()->size() > 0
                           && tables->taskStateTableModel->table()->size() > 0
                           && tables->trmTableModel->table()->size() > 0 && tables->cityTableModel->table()->size() > 0
                           && tables->taskTypeTableModel->table()->size() > 0;
                },
                20000)) {
            *error = QStringLiteral("no tables");
            return false;
        }
        loadTaskReadMarks();
        demoGroup = currentUserGroup();
        return true;
    }

    void stop()
    {
        saveTaskReadMarks();
        session.stop();
    }

    StandinTaskDevice* device() const { return static_cast<StandinTaskDevice*>(session.server->device(11)); }
    StaticTableModel* tables() { return session.data()->staticTableModel.typed(); }

    int userId(const QString& login)
    {
        for (const UserTableRow* user : tables()->userTableModel->table()->rows()) {
            if (user->login == login)
                return user->id;
        }
        return 0;
    }
    QString userName(int id)
    {
        const UserTableRow* user = tables()->userTableModel->table()->rowById(id);
        return user ? QString(user->name) : QString();
    }

    // The logged-in user's masks 0 and 3 for the next windows; restore()
    // puts back the login's.
    void setRights(quint64 general, quint64 task)
    {
        GroupTableRow group = demoGroup;
        group.masks[0] = general;
        group.masks[3] = task;
        setCurrentUserGroup(group);
    }
    void restoreRights() { setCurrentUserGroup(demoGroup); }

    // A message of device 11 from the server, as the client receives it.
    bool push(int command, const QByteArray& body = QByteArray())
    {
        StandinConnection* connection = session.openConnection();
        return connection && connection->send(11, quint8(command), body);
    }

    // Requests of device 11 the server received since from.
    QList<StandinServer::Received> received(int from, int command) const
    {
        QList<StandinServer::Received> found;
        const QVector<StandinServer::Received>& all = session.server->received();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).devId == 11 && all.at(i).msgId == command)
                found << all.at(i);
        }
        return found;
    }
    int receivedCount() const { return session.server->received().size(); }

    // A request whose state, creator and executor are as asked (0: any).
    const StandinTaskDevice::Request* findRequest(int state, int creatorId = 0, int executorId = 0) const
    {
        for (const StandinTaskDevice::Request& r : device()->requests()) {
            if ((state == 0 || r.state == state) && (creatorId == 0 || r.creatorId == creatorId)
                && (executorId == 0 || r.executorId == executorId))
                return &r;
        }
        return nullptr;
    }

    static QByteArray int32(qint32 v)
    {
        QByteArray b(4, '\0');
        qToLittleEndian<qint32>(v, b.data());
        return b;
    }

    // A step record as the stand-in reads it from a body at pos.
    static TaskLogTableRow stepOf(const QByteArray& body, int pos = 0)
    {
        MoxFixedBuf buf;
        buf.append(body.constData(), body.size());
        MoxIStream in(&buf, pos);
        TaskLogTableRow row;
        row.readDataFrom(in);
        return row;
    }

    LoopbackSession session;
    QTemporaryDir varDir;
    GroupTableRow demoGroup;
};

#define TASK_SESSION_START(fixture)                                                                                    \
    do {                                                                                                               \
        QString startError;                                                                                            \
        QVERIFY2((fixture).start(&startError), qPrintable(startError));                                                \
    } while (false)

#endif // TASKSESSIONFIXTURE_H
