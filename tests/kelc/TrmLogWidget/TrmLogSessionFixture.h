#ifndef TRMLOGSESSIONFIXTURE_H
#define TRMLOGSESSIONFIXTURE_H

#include "LoopbackSession.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StaticTableModel.h"
#include "TrmLogTableRow.h"

#include "ReceiveTestUtil.h"
#include "StreamTestUtil.h"
#include "WireBytes.h"

#include <QTemporaryDir>
#include <QtTest>

// The log tests' session: the real client logged in to the stand-in as
// demo, with the tables the log reads, and helpers that cut device 6
// replies by hand.
class TrmLogSessionFixture
{
public:
    bool start(QString* error)
    {
        session.initApp();
        if (!varDir.isValid()) {
            *error = QStringLiteral("no temporary directory");
            return false;
        }
        // Set before session.start(), so that code reading the variable during the start already
        // finds the temporary directory.
        MoxApplication::setVariable("VAR_PATH", varDir.path());
        if (!session.start(error))
            return false;
        session.login();
        if (!QTest::qWaitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, 10000)) {
            *error = QStringLiteral("no login");
            return false;
        }
        StaticTableModel* t = tables();
        // Login alone is not enough, because the tables fill afterwards; all three must hold a row
        // before a test may look anything up.
        if (!QTest::qWaitFor(
                [t] {
                    return t->userTableModel->table()->size() > 0 && t->trmTableModel->table()->size() > 0
                        && t->trmEventTableModel->table()->size() > 0;
                },
                20000)) {
            *error = QStringLiteral("no tables");
            return false;
        }
        return true;
    }

    void stop() { session.stop(); }

    StaticTableModel* tables() { return session.data()->staticTableModel.typed(); }
    CommClientModel* comm() { return session.comm(); }
    StandinTrmLogDevice* logDevice() const { return StandinTrmLogDevice::of(session.server.data()); }
    // A terminal with a watchdog unit, and so with a log.
    int watchedTerminal() const
    {
        const QList<int> ids = StandinTrmStatusDevice::of(session.server.data())->terminalIds();
        // 0 stands for no such terminal, so callers check for a positive id.
        return ids.isEmpty() ? 0 : ids.first();
    }

    int logRequests() const { return session.server->receivedCount(6, 1); }
    // The latest log request as the server got it (26-byte block after its
    // length word).
    TrmLogVD::ReqListHeader lastRequest() const
    {
        const QByteArray body = session.server->lastReceived(6, 1).body;
        TrmLogVD::ReqListHeader req;
        // A shorter or absent body leaves the header as constructed instead of reading past the
        // end.
        if (body.size() >= 4 + TrmLogVD::ReqListHeader::BlockSize)
            req.fromBytes(body.constData() + 4);
        return req;
    }

    static QByteArray rowBytes(const TrmLogTableRow& row)
    {
        return wire::written([&row](MoxOStream& out) { row.writeDataTo(out); });
    }
    static TrmLogTableRow row(int id, const QString& event = QString())
    {
        TrmLogTableRow r;
        r.id = id;
        r.eventTypeId = id;
        r.event = event.isNull() ? QStringLiteral("Событие %1").arg(id) : event;
        return r;
    }
    // Reply 2 body: header block, then rows for first .. first + rows - 1.
    static QByteArray replyBody(qint32 cookie, qint32 trmId, qint32 first, qint32 count, qint32 total,
                                const QByteArray& rows, qint32 error = 0)
    {
        using namespace wire;
        // 38 is the size of the block after the length word: seven 4-byte numbers make 28, plus 2
        // and 8 zero bytes.
        return le32(38) + le32(error) + le32(0) + le32(total) + le32(cookie) + le32(trmId) + le32(first) + le32(count)
            + QByteArray(2, '\0') + QByteArray(8, '\0') + rows;
    }
    static QByteArray rowsFrom(int first, int count)
    {
        QByteArray rows;
        // Ids are the log position plus one, so rowsFrom(60, 2) gives ids 61 and 62 and a test can
        // tell from an id where a row belongs.
        for (int i = 0; i < count; ++i)
            rows += rowBytes(row(first + i + 1));
        return rows;
    }
    void deliverReply(const QByteArray& body) { wire::announceReply(comm(), 6, 2, body); }
    void deliverPush(qint32 trmId) { wire::announceReply(comm(), 6, 3, wire::le32(trmId)); }

    LoopbackSession session;
    QTemporaryDir varDir;
};

#endif // TRMLOGSESSIONFIXTURE_H
