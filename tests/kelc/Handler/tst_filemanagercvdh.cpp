#include <QLoggingCategory>
#include <QtTest>

#include "DesktopShell.h"
#include "FileModes.h"
#include "FileManagerCvdh.h"
#include "FileManagerUi.h"
#include "LoopbackSession.h"
#include "MoxHelpers.h"
#include "SharedDevHandlers.h"
#include "StandinConnection.h"
#include "StandinFileManagerDevice.h"
#include "StandinServer.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

namespace {

// Records what the manager would have shown instead of opening dialogs. Tests compare the lists as
// a whole, so an extra or repeated message fails them just as a missing one does.
class FakeFileUi : public FileManagerUi
{
public:
    QStringList errors;
    QStringList infos;
    QStringList replaceQuestions;
    // The answer given to a replace question. It starts as false, so an existing file is expected
    // to stay untouched unless a test sets this first.
    bool agreeToReplace = false;
    QList<TrasportFileInfo> properties;

    void showError(QWidget*, const QString& text) override { errors.append(text); }
    void showInfo(QWidget*, const QString& text) override { infos.append(text); }
    bool askReplace(QWidget*, const QString& path) override
    {
        replaceQuestions.append(path);
        return agreeToReplace;
    }
    void showProperties(QWidget*, const TrasportFileInfo& info) override { properties.append(info); }
};

// Stands in for the desktop, so no program is started and each call reports success. The path is
// stored as received, which lets tests check how the manager has normalised it.
class FakeShell : public DesktopShell
{
public:
    // One entry per call, a verb and the path: "open ", "with " or "show ". The verb tells which
    // of the three routes the manager chose.
    QStringList calls;
    bool open(const QString& path) override { calls.append(QStringLiteral("open ") + path); return true; }
    bool openWith(const QString& path) override { calls.append(QStringLiteral("with ") + path); return true; }
    bool showInFolder(const QString& path) override { calls.append(QStringLiteral("show ") + path); return true; }
};

QString md5Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Builds content in which a chunk written at the wrong place is noticeable. The term i * 7 alone
// repeats after 256 bytes, so chunks starting at 0 and 10240 would look alike; i / 251 shifts
// them. Byte 0 is 0, byte 10240 is 40 and byte 20480 is 81.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

// Offset and data length of an upload chunk (command 3) as the server got it.
struct SentChunk
{
    qint32 offset;
    qint32 length;
};

} // namespace

class TestFileManagerCvdh : public QObject
{
    Q_OBJECT

private:
    FakeFileUi m_ui;
    FakeShell m_shell;
    LoopbackSession m_session;
    QScopedPointer<FileManagerCvdh> m_manager;
    QScopedPointer<QTemporaryDir> m_dir;

    // The cast is unchecked and relies on the server holding a StandinFileManagerDevice under this
    // id. It goes through m_session.server, so it may be called only while the server exists, that
    // is between startServer() in init() and stop() in cleanup().
    StandinFileManagerDevice* device()
    {
        return static_cast<StandinFileManagerDevice*>(m_session.server->device(KelcDev::FileManager));
    }
    // Lies two levels below the temporary folder on purpose of the path tests: a name such as
    // "../../x" resolved from here would land directly in m_dir, where hostileNames() lists the
    // whole tree and would find it.
    QString cacheDir() const { return m_dir->path() + QStringLiteral("/outer/cache"); }

    // Returns once the application state says the login has succeeded, or fails the test after 10
    // seconds. The macro returns from this helper alone, so the caller carries on even after a
    // failure here.
    void login()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    // Returns the full path of the new file, or an empty string if it can't be opened. Missing
    // parent folders are not created, which is why uploadFailures() makes its folder first. The
    // QFile goes out of scope on return, so the content is flushed before a test uses the path.
    QString writeLocal(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir->path() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return path;
    }

    // Makes the record for sending a local file. The key becomes remoteName, under which the tests
    // later look the file up in the store; ownerId is left at its default, and the lookups use
    // owner 0.
    TrasportFileInfo uploadRecord(const QString& path, const QString& key, int projectId = 1)
    {
        TrasportFileInfo info;
        info.projectId = projectId;
        info.remoteName = key;
        info.sourcePath = path;
        info.title = QStringLiteral("файл");
        return info;
    }

    // Makes the record a link would give for a download. A non-zero project or owner is needed:
    // with both at 0 the manager refuses it, as duplicateAndWebLinkAreRefused() checks. The
    // sourcePath here is what the link claims; the name of the cached copy follows the path the
    // server reports.
    TrasportFileInfo linkRecord(qint32 projectId, qint32 ownerId, const QString& key, int mode)
    {
        TrasportFileInfo info;
        info.projectId = projectId;
        info.ownerId = ownerId;
        info.remoteName = key;
        info.title = QStringLiteral("ссылка");
        info.sourcePath = QStringLiteral("Отчёты/2026/отчёт.txt");
        info.openMode = mode;
        return info;
    }

    // Filters the server's log for upload chunks and reads their little-endian header fields,
    // keeping the order of arrival. A chunk that is sent again appears again, which
    // backwardAckSendsAgain() depends on.
    QList<SentChunk> uploadChunks() const
    {
        QList<SentChunk> chunks;
        for (const StandinServer::Received& r : m_session.server->received()) {
            // The length field starts at byte 22 and takes 4 bytes, so a body under 26 bytes is
            // skipped rather than read past its end.
            if (r.devId != KelcDev::FileManager || r.msgId != 3 || r.body.size() < 26)
                continue;
            chunks.append(SentChunk{qFromLittleEndian<qint32>(r.body.constData() + 16),
                                    qFromLittleEndian<qint32>(r.body.constData() + 22)});
        }
        return chunks;
    }

    // Lists files and folders below the root as sorted relative paths, so that a single comparison
    // proves both that the expected entries exist and that nothing else was left behind. Expected
    // lists must be in the same sorted order.
    QStringList filesUnder(const QString& root) const
    {
        QStringList out;
        // Hidden brings in dot files such as leftover temporary downloads, and System brings in
        // broken symbolic links on Unix. Without System, the link in purge() would drop out of the
        // list as soon as its target was removed.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(root).relativeFilePath(it.next()));
        out.sort();
        return out;
    }

    // Waits until the download of a record has ended one way or the other.
    bool downloadSettled(const TrasportFileInfo& record)
    {
        // A failed download leaves the list and a successful one stays as StatusCached, so both
        // count as settled. The result is also true for a record that was never queued; callers
        // therefore check first that download() accepted it.
        for (const TrasportFileInfo& info : m_manager->downloads()) {
            if (info.isSameFile(record) && info.status != TrasportFileInfo::StatusCached)
                return false;
        }
        return true;
    }

    // Key of the report in the store, computed from its content by linkKey(). The download tests
    // that use the report must pass this key, together with project 1 and owner 0.
    QString m_reportKey;
    // One line is 66 bytes in UTF-8 (30 Cyrillic letters of 2 bytes, 5 spaces and a line feed), so
    // 40 lines make 2640 bytes. At the usual 10240 bytes that is a single chunk; tests that need
    // several lower the chunk size.
    QByteArray m_report;

private slots:
    // Runs once before the tests. The fakes are members of this object, so the instances
    // registered here stay valid for every test, while init() merely empties them.
    void initTestCase()
    {
        // Some cases check the handler's traces, which are off by default.
        QLoggingCategory::setFilterRules(QStringLiteral("kelc.files.debug=true"));
        m_session.initApp();
        FileManagerUi::setInstance(&m_ui);
        DesktopShell::setInstance(&m_shell);
    }

    // Runs before each test and each data row. The order matters: the server has to exist before
    // device() can store the report, and the cache folder has to be set before the manager is
    // constructed, since its constructor already looks at that folder.
    void init()
    {
        // Assigning a fresh object clears the lists and also puts agreeToReplace back to false, so
        // a consent given in one test doesn't carry over into the next.
        m_ui = FakeFileUi();
        m_shell.calls.clear();
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QString error;
        QVERIFY2(m_session.startServer(&error), qPrintable(error));
        m_report = QStringLiteral("Отчёт о работе банкоматов за неделю\n").repeated(40).toUtf8();
        m_reportKey = StandinFileManagerDevice::linkKey(m_report);
        StandinFileManagerDevice::StoredFile report;
        report.path = QStringLiteral("Отчёты/2026/отчёт.txt");
        report.content = m_report;
        // Fixed times, so that propertiesAlwaysAsk() can compare the creation time with an exact
        // value.
        report.created = 1700000000;
        report.modified = 1700000500;
        // The arguments are project, owner and key, in the order in which linkRecord() fills in a
        // record.
        device()->putFile(1, 0, m_reportKey, report);

        m_session.createModels();
        // cacheDir() is set but not created here. Whether the folder existed before the first
        // download makes a difference: one the manager creates gets a marker file, as
        // downloadOpensTheCachedCopy() checks.
        m_session.comm()->loadTempFolder->setValue(cacheDir(), nullptr);
        m_session.createHandler();
        m_manager.reset(new FileManagerCvdh);
        // The raw pointer is shared while m_manager keeps ownership, so cleanup() has to end the
        // session's handler before it destroys the manager.
        SharedDevHandlers::add(m_manager.data());
        login();
    }

    // Tears down in dependency order: the handler, the manager, the server, and last the temporary
    // folder, which can go once nothing is left that reads or writes in it.
    void cleanup()
    {
        m_session.handler.reset();
        m_manager.reset();
        m_session.stop();
        m_dir.reset();
    }

    // --- uploads ---------------------------------------------------------

    void uploadSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("empty") << 0 << QList<int>{} << QList<int>{};
        // Sizes sit around the chunk limit of 10240 bytes. For example 10241 gives a full chunk at
        // offset 0 and one of 1 byte at 10240, and 25000 gives 10240 + 10240 + 4520. An empty file
        // sends its request but no chunk.
        QTest::newRow("one byte") << 1 << QList<int>{0} << QList<int>{1};
        QTest::newRow("one chunk") << 10240 << QList<int>{0} << QList<int>{10240};
        QTest::newRow("one byte more") << 10241 << QList<int>{0, 10240} << QList<int>{10240, 1};
        QTest::newRow("three chunks") << 25000 << QList<int>{0, 10240, 20480} << QList<int>{10240, 10240, 4520};
    }

    // Sends one file and checks the transfer from both ends: the offsets and lengths that went
    // over the wire, then the content and hash the server put together from them.
    void uploadSizes()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, offsets);
        QFETCH(QList<int>, lengths);
        const QByteArray content = pattern(size);
        const QString path = writeLocal(QStringLiteral("upload.bin"), content);
        // The spy is created before addUpload(), so a finish signal sent early would still be
        // counted.
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        // Besides hiding the message, ignoreMessage() makes the test fail if this exact text does
        // not appear, so it also proves that the end of the upload was traced with the right path.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("finish save file ") + path));
        QVERIFY(m_manager->addUpload(uploadRecord(path, QStringLiteral("k1"))));
        QVERIFY(m_manager->hasUploads());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(!m_manager->hasUploads());

        QCOMPARE(m_session.server->receivedCount(KelcDev::FileManager, 1), 1);
        const QList<SentChunk> chunks = uploadChunks();
        QCOMPARE(chunks.size(), offsets.size());
        for (int i = 0; i < chunks.size(); ++i) {
            QCOMPARE(chunks.at(i).offset, offsets.at(i));
            QCOMPARE(chunks.at(i).length, lengths.at(i));
        }
        // The empty row is left out here, so the test says nothing about whether the server stores
        // anything for a file of 0 bytes.
        if (size > 0) {
            const StandinFileManagerDevice::StoredFile* stored = device()->file(1, 0, QStringLiteral("k1"));
            QVERIFY(stored);
            QCOMPARE(stored->content, content);
            // Hashed by the store as the chunks came in.
            QCOMPARE(stored->md5, md5Hex(content));
        }
        QVERIFY(m_ui.errors.isEmpty());
    }

    // The local file changes on disk after the first chunk has gone: the MD5
    // announced in the request no longer describes what is sent.
    void uploadOfFileChangedOnDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        // An empty error means the upload must succeed. A "%1" in the text is replaced by the
        // local path further down; the server's rejection of a wrong MD5 comes without a path.
        QTest::newRow("rewritten") << QStringLiteral("rewritten") << QStringLiteral("Сервер не может сохранить файл");
        QTest::newRow("shrunk") << QStringLiteral("shrunk") << QStringLiteral("Не удалось отправить файл %1");
        QTest::newRow("appended") << QStringLiteral("appended") << QString();
    }

    // Alters the file from within the server's message signal, which places the change between two
    // chunks of a running upload. What follows depends on whether the announced 25000 bytes can
    // still be read and whether they still match the announced MD5.
    void uploadOfFileChangedOnDisk()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        const QByteArray content = pattern(25000);
        const QString path = writeLocal(QStringLiteral("changing.bin"), content);
        // Receiver object for the connection below. Its destruction at the end of the test
        // disconnects the lambda, which holds references to local variables and must not run after
        // they are gone.
        QObject context;
        bool changed = false;
        connect(m_session.server.data(), &StandinServer::messageReceived, &context,
                [&](int, quint8 devId, quint8 msgId) {
                    if (changed || devId != KelcDev::FileManager || msgId != 3)
                        return;
                    // Set before the file is touched, so later chunks don't change it a second
                    // time. The test checks the flag afterwards, because an upload that was never
                    // disturbed would prove nothing.
                    changed = true;
                    QFile file(path);
                    if (change == QLatin1String("appended")) {
                        QVERIFY(file.open(QIODevice::Append));
                        file.write("ещё строка");
                    } else if (change == QLatin1String("shrunk")) {
                        // Leaves 4760 bytes after offset 10240, less than the full second chunk
                        // needs. The read falls short and the client itself gives the upload up.
                        QVERIFY(file.resize(15000));
                    } else {
                        QVERIFY(file.open(QIODevice::ReadWrite));
                        // Offset 20480 is the start of the third chunk, which has not been sent
                        // yet. The size stays 25000 and every read still succeeds, so the change
                        // can be noticed only through the MD5.
                        QVERIFY(file.seek(20480));
                        file.write(QByteArray(100, 'x'));
                    }
                });
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        m_manager->addUpload(uploadRecord(path, QStringLiteral("chg")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(changed);
        const StandinFileManagerDevice::StoredFile* stored = device()->file(1, 0, QStringLiteral("chg"));
        if (error.isEmpty()) {
            // Only the measured size is sent: the bytes announced arrive.
            QVERIFY(stored);
            QCOMPARE(stored->content, content);
            // Gives a late error message time to arrive before the list is checked for being
            // empty.
            QTest::qWait(20);
            QVERIFY(m_ui.errors.isEmpty());
        } else {
            QVERIFY(!stored);
            // arg() is applied only to texts with a placeholder, since calling it on a text
            // without one makes Qt print a warning. The comparison is retried because the message
            // may come after the finish signal.
            QTRY_COMPARE(m_ui.errors, QStringList{error.contains(QStringLiteral("%1")) ? error.arg(path) : error});
        }
    }

    // Queues three files in a single call. Their sizes of 15000, 15001 and 15002 bytes give two
    // chunks each and make the contents differ, so files stored under each other's keys would be
    // noticed. One finish signal is expected for the whole queue, not one per file.
    void threeQueuedFilesStartOneAtATime()
    {
        QList<TrasportFileInfo> files;
        for (int i = 0; i < 3; ++i) {
            const QString path = writeLocal(QStringLiteral("f%1.bin").arg(i), pattern(15000 + i));
            files.append(uploadRecord(path, QStringLiteral("q%1").arg(i)));
        }
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        m_manager->upload(files);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // Requests and chunks never overlap: 1 3 3 | 1 3 3 | 1 3 3.
        QList<int> commands;
        for (const StandinServer::Received& r : m_session.server->received()) {
            if (r.devId == KelcDev::FileManager)
                commands.append(r.msgId);
        }
        QCOMPARE(commands, (QList<int>{1, 3, 3, 1, 3, 3, 1, 3, 3}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(device()->file(1, 0, QStringLiteral("q%1").arg(i))->content, pattern(15000 + i));
    }

    // The acknowledgement of the chunk with index 1 points back to its start, so offset 10240 is
    // sent twice before the upload moves on to 20480. Content and hash must still be right, which
    // shows that the repeated chunk was not added a second time.
    void backwardAckSendsAgain()
    {
        device()->script().backwardAckChunk = 1;
        const QByteArray content = pattern(25000);
        const QString path = writeLocal(QStringLiteral("b.bin"), content);
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        m_manager->addUpload(uploadRecord(path, QStringLiteral("back")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QList<int> offsets;
        for (const SentChunk& c : uploadChunks())
            offsets.append(c.offset);
        QCOMPARE(offsets, (QList<int>{0, 10240, 10240, 20480}));
        QCOMPARE(device()->file(1, 0, QStringLiteral("back"))->content, content);
        QCOMPARE(device()->file(1, 0, QStringLiteral("back"))->md5, md5Hex(content));
    }

    void uploadFailures_data()
    {
        // Three ways to fail: the request is refused with a status, a chunk is acknowledged with a
        // status, or an acknowledgement lies past the end of the file. A refusal of 0 and a chunk
        // of -1 switch the respective case off.
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("ackStatusChunk");
        QTest::addColumn<bool>("pastSize");
        QTest::addColumn<QString>("error");
        // "%1" stands for the local path, which the stand-in echoes.
        QTest::newRow("200") << 200 << -1 << false << QString();
        QTest::newRow("202") << 202 << -1 << false << QStringLiteral("Недостаточно места для копирования файла %1");
        QTest::newRow("203") << 203 << -1 << false << QStringLiteral("Сервер не может сохранить файл %1");
        QTest::newRow("204") << 204 << -1 << false << QStringLiteral("Файл %1 запрещен для копирования");
        QTest::newRow("207") << 207 << -1 << false << QStringLiteral("Файл %1 не найден");
        QTest::newRow("ack 203") << 0 << 1 << false << QStringLiteral("Сервер не может сохранить файл");
        QTest::newRow("ack past size") << 0 << -1 << true << QStringLiteral("Сервер не может сохранить файл %1");
    }

    // Whatever the kind of failure, the finish signal must come, the queue must be empty and the
    // server must hold no file under the key; the rows differ only in what the user is told.
    void uploadFailures()
    {
        QFETCH(int, refusal);
        QFETCH(int, ackStatusChunk);
        QFETCH(bool, pastSize);
        QFETCH(QString, error);
        device()->script().uploadRefusal = refusal;
        device()->script().ackStatusChunk = ackStatusChunk;
        device()->script().ackStatus = 203;
        device()->script().pastSizeAckChunk = pastSize ? 0 : -1;
        // writeLocal() does not create folders, so this one must exist first. Its Cyrillic name
        // checks that the path comes back from the server unharmed in the error text.
        QDir(m_dir->path()).mkpath(QStringLiteral("Папка"));
        const QString path = writeLocal(QStringLiteral("Папка/файл.bin"), pattern(25000));
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        m_manager->addUpload(uploadRecord(path, QStringLiteral("fail")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(!m_manager->hasUploads());
        QVERIFY(!device()->file(1, 0, QStringLiteral("fail")));
        if (error.isEmpty()) {
            QTest::qWait(20);
            QVERIFY(m_ui.errors.isEmpty());
            return;
        }
        QString shownPath = path;
        // For status 207 the path is shown with backslashes, so a local "/a/b.bin" is expected as
        // "\a\b.bin". The other messages keep the slashes.
        if (refusal == 207)
            shownPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QTRY_COMPARE(m_ui.errors, QStringList{error.contains(QStringLiteral("%1")) ? error.arg(shownPath) : error});
    }

    // A file that can't be found is removed from the queue before a request is made, and without a
    // message. The finish signal must still come, or whoever waits for the queue would wait
    // forever.
    void missingLocalFileIsDropped()
    {
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        m_manager->addUpload(uploadRecord(m_dir->path() + QStringLiteral("/none"), QStringLiteral("n")));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileManager, 1), 0);
        QVERIFY(m_ui.errors.isEmpty());
    }

    // The server takes the request and does not answer. The shortened stall timeout has to run out
    // well within the 5-second wait; the upload then counts as failed, the user is told and the
    // queue is empty.
    void silentServerFailsTheUpload()
    {
        m_manager->setStallTimeout(300);
        device()->script().silent = true;
        const QString path = writeLocal(QStringLiteral("s.bin"), pattern(100));
        m_manager->addUpload(uploadRecord(path, QStringLiteral("s")));
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.errors.size(), 1, 5000);
        QCOMPARE(m_ui.errors.first(), QStringLiteral("Не удалось отправить файл %1").arg(path));
        QVERIFY(!m_manager->hasUploads());
    }

    // The connection breaks at the chunk with index 1. The upload must go back into the queue
    // instead of being lost or reported, and must run again from the beginning after the next
    // login.
    void dropRequeuesTheUpload()
    {
        device()->script().dropAtChunk = 1;
        const QByteArray content = pattern(25000);
        const QString path = writeLocal(QStringLiteral("d.bin"), content);
        m_manager->addUpload(uploadRecord(path, QStringLiteral("drop")));
        QTRY_VERIFY_WITH_TIMEOUT(appState() != APPSTATE_LOGIN_SUCCESS, 10000);
        // Requeued from the event loop after the drop.
        QTRY_COMPARE(m_manager->uploads().value(0).status, 0);
        // value(0) above also works on an empty list by returning a default record, so the size is
        // checked separately: the upload must be there exactly once.
        QCOMPARE(m_manager->uploads().size(), 1);
        const TrasportFileInfo queued = m_manager->uploads().first();
        // Everything tied to the broken transfer has been cleared: status, transfer id, offset and
        // the open file. A leftover offset would make the new transfer begin in the middle.
        QCOMPARE(queued.status, 0);
        QCOMPARE(queued.id, qint64(0));
        QCOMPARE(queued.offset, 0);
        QVERIFY(queued.file == nullptr);

        // Created after the break, so it counts just the finish that follows the second login. No
        // call here restarts the upload; the login alone must set the queue going.
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        m_session.comm()->failConnectingCount->setValue(0, nullptr);
        m_session.comm()->isEnable->setValue(false, nullptr);
        login();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(device()->file(1, 0, QStringLiteral("drop"))->content, content);
    }

    // --- downloads -------------------------------------------------------

    void downloadOpensTheCachedCopy()
    {
        // Follows one record through its three states: not in the cache, in the cache, and listed
        // although its file is gone. The name of the copy is the last part of the server's path.
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        const QString expected = cacheDir() + QStringLiteral("/отчёт.txt");
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls, QStringList{QStringLiteral("open ") + expected}, 10000);
        QFile copy(expected);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_report);
        QVERIFY(!(copy.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        // 0x0077 covers the group bits (0x0070) and the bits for others (0x0007) of
        // QFile::Permissions. None may be set, so the cache folder is open to its owner alone.
        QCOMPARE(QFileInfo(cacheDir()).permissions() & 0x0077, QFile::Permissions());
        // The marker tells a folder made by the manager from one that belongs to the user. purge()
        // and ownCacheIsTightenedAtStart() show what depends on it.
        QVERIFY(QFileInfo(cacheDir() + QLatin1Char('/') + FileManagerCvdh::cacheMarkerName()).isFile());
        QCOMPARE(m_manager->downloads().size(), 1);
        QCOMPARE(m_manager->downloads().first().status, int(TrasportFileInfo::StatusCached));
        QVERIFY(m_ui.errors.isEmpty());

        // Opened again: no request, opened at once with the new mode.
        const int requests = m_session.server->receivedCount(KelcDev::FileManager, 7);
        m_shell.calls.clear();
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenWith)));
        // Compared without waiting: a copy in the cache is opened inside download() itself, before
        // the call returns.
        QCOMPARE(m_shell.calls, QStringList{QStringLiteral("with ") + expected});
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileManager, 7), requests);

        // Its copy deleted: downloaded again.
        QFile::remove(expected);
        m_shell.calls.clear();
        // The list still says the file is cached. The manager must notice the missing file, drop
        // the stale entry with this trace and then treat the call as a new download.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("remove bad file from list: ") + expected));
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileManager, 7), requests + 1);
    }

    void duplicateAndWebLinkAreRefused()
    {
        // The text must match the trace letter for letter, its spelling included. Project and
        // owner are both 0 in this record, and that is what gets it refused.
        QTest::ignoreMessage(QtDebugMsg, "incorect type of file");
        QVERIFY(!m_manager->download(linkRecord(0, 0, QStringLiteral("web"), TrasportFileInfo::OpenReadOnly)));
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("dublicate loading: ") + m_reportKey));
        // The first download of the same key is still running, so the second call is turned down.
        // Its OpenEdit mode is not queued for later either: the shell is called once in total.
        QVERIFY(!m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenEdit)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        QVERIFY(m_ui.errors.isEmpty());
    }

    // The file is placed on disk without the manager knowing of it, so the list can't vouch for
    // it. Only its match with the server's version spares the transfer, seen in chunksSent()
    // staying 0.
    void currentCopyIsReused()
    {
        QDir().mkpath(cacheDir());
        QFile copy(cacheDir() + QStringLiteral("/отчёт.txt"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(m_report);
        copy.close();
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenShowInFolder)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls, QStringList{QStringLiteral("show ") + copy.fileName()}, 10000);
        QCOMPARE(device()->chunksSent(), 0);
    }

    // The copy is checked against the server's MD5 as it is written; what
    // lands in the cache is exactly the server's file, and nothing else.
    void downloadSizes_data()
    {
        // The same edges as for uploads, plus a file large enough to need several hundred chunks.
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("one chunk") << 10240;
        QTest::newRow("one byte more") << 10241;
        QTest::newRow("several MB") << 3 * 1024 * 1024 + 17;
    }

    void downloadSizes()
    {
        QFETCH(int, size);
        const QByteArray content = pattern(size);
        StandinFileManagerDevice::StoredFile stored;
        stored.path = QStringLiteral("Выгрузки/журнал.txt");
        stored.content = content;
        device()->putFile(2, 0, QStringLiteral("sz"), stored);
        const TrasportFileInfo record = linkRecord(2, 0, QStringLiteral("sz"), TrasportFileInfo::OpenReadOnly);
        QVERIFY(m_manager->download(record));
        const QString expected = cacheDir() + QStringLiteral("/журнал.txt");
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls, QStringList{QStringLiteral("open ") + expected}, 20000);
        // Division rounded up: 0 bytes need no chunk, 1 and 10240 bytes need one, 10241 need two,
        // and 3 MB + 17 (3145745 bytes) need 308. A chunk sent twice would also break this count.
        QCOMPARE(device()->chunksSent(), (size + 10239) / 10240);
        QFile copy(expected);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == content);
        // The marker and the finished file are the whole content of the cache, so no temporary
        // file of the download has stayed behind.
        QCOMPARE(filesUnder(cacheDir()),
                 (QStringList{FileManagerCvdh::cacheMarkerName(), QStringLiteral("журнал.txt")}));
        QCOMPARE(m_manager->downloads().value(0).status, int(TrasportFileInfo::StatusCached));
        QVERIFY(m_ui.errors.isEmpty());
    }

    // With nothing to transfer, the copy must still be created and opened. The record has project
    // 0 but owner 10, and that is enough for it to be accepted, unlike the web link refused in
    // duplicateAndWebLinkAreRefused().
    void sizeZeroGivesAnEmptyCopy()
    {
        StandinFileManagerDevice::StoredFile empty;
        empty.path = QStringLiteral("пусто.txt"); // demo's own (user 10)
        device()->putFile(0, 10, QStringLiteral("empty"), empty);
        QVERIFY(m_manager->download(linkRecord(0, 10, QStringLiteral("empty"), TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        QCOMPARE(QFileInfo(cacheDir() + QStringLiteral("/пусто.txt")).size(), qint64(0));
        QVERIFY(QFileInfo(cacheDir() + QStringLiteral("/пусто.txt")).isFile());
    }

    // Properties are fetched from the server even when the file is cached, hence one more request
    // but no more chunks. The title comes from the record passed in; size, MD5 and creation time
    // come from the server.
    void propertiesAlwaysAsk()
    {
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        const int requests = m_session.server->receivedCount(KelcDev::FileManager, 7);
        TrasportFileInfo props = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenProperties);
        props.title = QStringLiteral("Отчёт");
        QVERIFY(m_manager->download(props));
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.properties.size(), 1, 10000);
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileManager, 7), requests + 1);
        const TrasportFileInfo shown = m_ui.properties.first();
        QCOMPARE(shown.title, QStringLiteral("Отчёт"));
        QCOMPARE(shown.sourcePath, QStringLiteral("Отчёты/2026/отчёт.txt"));
        QCOMPARE(shown.size, m_report.size());
        QCOMPARE(shown.md5, md5Hex(m_report));
        QCOMPARE(shown.created, 1700000000);
        QCOMPARE(shown.openMode, int(TrasportFileInfo::OpenEdit));
        // The cache path is filled in because the copy on disk still equals the server's version.
        // The next step changes the copy and expects this field to be empty.
        QCOMPARE(shown.cachePath, cacheDir() + QStringLiteral("/отчёт.txt"));
        QCOMPARE(device()->chunksSent(), 1);   // only the first download's data

        // A copy that differs from the server's is shown as not downloaded.
        QFile copy(cacheDir() + QStringLiteral("/отчёт.txt"));
        QVERIFY(copy.open(QIODevice::Append));
        copy.write("edit");
        copy.close();
        QVERIFY(m_manager->download(props));
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.properties.size(), 2, 10000);
        QVERIFY(m_ui.properties.last().cachePath.isEmpty());
    }

    // Saves into a folder of the user's twice, without a cached copy to take the file from. The
    // second run meets a file that has been changed and must leave it as it is, since
    // agreeToReplace is false.
    void saveToFolder()
    {
        const QString folder = m_dir->path() + QStringLiteral("/Документы");
        QDir().mkpath(folder);
        TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenSaveTo);
        // For OpenSaveTo the caller uses cachePath to name the target folder; the file name is
        // added by the manager.
        record.cachePath = folder;
        QVERIFY(m_manager->download(record));
        const QString saved = folder + QStringLiteral("/отчёт.txt");
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.infos, QStringList{QStringLiteral("Файл %1 был успешно сохранен").arg(saved)},
                                  10000);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_report);
        file.close();

        // Again, into an existing file: asked, refused, left alone.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        // Accepted at once even though the user is going to refuse. With no cached copy, the
        // question comes up later, during the download, so the result of download() can't tell how
        // it ended.
        QVERIFY(m_manager->download(record));
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.replaceQuestions, QStringList{saved}, 10000);
        QTRY_VERIFY(downloadSettled(record));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
        QCOMPARE(m_ui.infos.size(), 1);
        // The refused download must not leave a temporary file in the user's folder either.
        QCOMPARE(filesUnder(folder), QStringList{QStringLiteral("отчёт.txt")});
    }

    // Here the file is already in the cache, so saving is a local copy done inside download(). The
    // question is asked during the call and a refusal makes it return false, unlike in
    // saveToFolder().
    void saveCachedCopyToFolder()
    {
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenEdit)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        const int requests = m_session.server->receivedCount(KelcDev::FileManager, 7);
        const QString folder = m_dir->path() + QStringLiteral("/Документы");
        QDir().mkpath(folder);
        const QString saved = folder + QStringLiteral("/отчёт.txt");
        QFile mine(saved);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();

        TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenSaveTo);
        record.cachePath = folder;
        QVERIFY(!m_manager->download(record));   // asked, refused
        QCOMPARE(m_ui.replaceQuestions, QStringList{saved});
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
        mine.close();

        m_ui.agreeToReplace = true;
        QVERIFY(m_manager->download(record));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), m_report);
        QCOMPARE(m_ui.infos, QStringList{QStringLiteral("Файл %1 был успешно сохранен").arg(saved)});
        // Neither the refused nor the accepted save has asked the server again.
        QCOMPARE(m_session.server->receivedCount(KelcDev::FileManager, 7), requests);

        // Into the cache folder itself: nothing is replaced or lost.
        record.cachePath = cacheDir();
        QVERIFY(m_manager->download(record));
        QFile cached(cacheDir() + QStringLiteral("/отчёт.txt"));
        QVERIFY(cached.open(QIODevice::ReadOnly));
        QCOMPARE(cached.readAll(), m_report);
        // Still watched for edits after being saved elsewhere.
        QCOMPARE(m_manager->downloads().first().openMode, int(TrasportFileInfo::OpenEdit));
    }

    // A saved file is a document: readable by others like any other, never
    // executable, also when the cached copy it comes from was marked so.
    void savedCopiesAreNeverExecutable()
    {
        // ExeUser is included besides ExeOwner, since Qt reports the rights of the current user
        // separately from those of the owner.
        const QFile::Permissions execute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
        const QString folder = m_dir->path() + QStringLiteral("/Документы");
        QDir().mkpath(folder);
        const QString saved = folder + QStringLiteral("/отчёт.txt");
        TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenSaveTo);
        record.cachePath = folder;
        // First route: the file is downloaded straight into the folder. The second route below
        // copies it from the cache, where the execute bits have been set by hand, and those bits
        // must not come along.
        QVERIFY(m_manager->download(record));
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.infos.size(), 1, 10000);
        QVERIFY(!(QFile::permissions(saved) & execute));
        QVERIFY(QFile::permissions(saved) & QFile::ReadOther);

        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        const QString cached = cacheDir() + QStringLiteral("/отчёт.txt");
        QVERIFY(QFile::setPermissions(cached, QFile::permissions(cached) | execute));
        // The saved file is removed so that no replace question comes up, which the fake would
        // answer with no.
        QVERIFY(QFile::remove(saved));
        QVERIFY(m_manager->download(record));
        // Compared without waiting, because a save from the cache is complete when download()
        // returns.
        QCOMPARE(m_ui.infos.size(), 2);
        QVERIFY(!(QFile::permissions(saved) & execute));
        QVERIFY(QFile::permissions(saved) & QFile::ReadOther);
    }

    void hostileNames_data()
    {
        // An empty second column means the name must be refused. Otherwise the part after the last
        // slash or backslash is kept: "..\..\x" becomes "x" and ":/icons/a.png" becomes "a.png",
        // while "dir/" leaves nothing to use as a name.
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<QString>("saved");
        QTest::newRow("parents") << QStringLiteral("../../x") << QStringLiteral("x");
        QTest::newRow("backslash parents") << QStringLiteral("..\\..\\x") << QStringLiteral("x");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd");
        QTest::newRow("folder") << QStringLiteral("dir/") << QString();
        QTest::newRow("dotdot") << QStringLiteral("..") << QString();
        QTest::newRow("line feed") << QStringLiteral("a\nb") << QString();
        QTest::newRow(".bashrc") << QStringLiteral(".bashrc") << QString();
        QTest::newRow("hidden in a folder") << QStringLiteral("home/.profile") << QString();
        // The manager's own file names are refused as well, so a download can't replace the marker
        // or pass for a temporary file.
        QTest::newRow("cache marker") << FileManagerCvdh::cacheMarkerName() << QString();
        QTest::newRow("temporary download") << QStringLiteral(".kelc-download-abc123.part") << QString();
        QTest::newRow(":x") << QStringLiteral(":x") << QString();
        QTest::newRow("resource path") << QStringLiteral(":/icons/a.png") << QStringLiteral("a.png");
    }

    // Saved into a folder of the user's, a name that would be hidden there
    // or read as a resource path writes nothing at all.
    void saveRefusesHiddenNames_data()
    {
        QTest::addColumn<QString>("serverPath");
        // The check applies to the last part of the path: "web/.html" is refused for ".html" and
        // "a\:x" for ":x", although neither begins with a dot or colon as a whole.
        QTest::newRow(".bashrc") << QStringLiteral(".bashrc");
        QTest::newRow(".html") << QStringLiteral("web/.html");
        QTest::newRow("cache marker") << FileManagerCvdh::cacheMarkerName();
        QTest::newRow(":x") << QStringLiteral(":x");
        QTest::newRow("backslash :x") << QStringLiteral("a\\:x");
    }

    // Lets the server report the unwanted name for a save into the user's folder. download() still
    // returns true, as the name arrives with the server's answer; the refusal shows in one error
    // and an empty folder.
    void saveRefusesHiddenNames()
    {
        QFETCH(QString, serverPath);
        const QString folder = m_dir->path() + QStringLiteral("/Документы");
        QDir().mkpath(folder);
        device()->script().sourcePathOverride = serverPath;
        TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenSaveTo);
        record.cachePath = folder;
        QVERIFY(m_manager->download(record));
        QTRY_VERIFY_WITH_TIMEOUT(downloadSettled(record), 10000);
        QTest::qWait(20);
        // Run by hand so that an error this slot might add is counted too: one message in total is
        // expected.
        m_manager->slot_timerSave();
        QCOMPARE(m_ui.errors.size(), 1);
        QVERIFY(m_ui.errors.first().startsWith(QStringLiteral("не удалось создать файл ")));
        QVERIFY(m_ui.infos.isEmpty());
        QCOMPARE(filesUnder(folder), QStringList());
    }

    // The server may write the MD5 in either case: a current copy is still
    // current, a fresh download still completes, and a file opened for
    // editing is not taken for changed.
    void md5InEitherCase_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::newRow("lower case") << false;
        QTest::newRow("upper case") << true;
    }

    void md5InEitherCase()
    {
        // Covers three comparisons with the server's MD5: at the end of a download, when looking
        // for edits, and when judging a copy that is already on disk.
        QFETCH(bool, upper);
        device()->script().upperCaseMd5 = upper;
        // A fresh download for editing.
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenEdit)));
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls, QStringList{QStringLiteral("open ") + path}, 10000);
        QVERIFY(m_ui.errors.isEmpty());
        const int chunks = device()->chunksSent();
        QVERIFY(chunks > 0);
        // The file is open for editing but unchanged. If upper and lower case were taken as
        // different, this check would queue an upload of the same content.
        m_manager->slot_timerSave();
        QVERIFY(!m_manager->hasUploads());

        // Asked again with the copy in place (forgotten by the list): the
        // copy is current and no chunk is sent.
        QFile::remove(path + QStringLiteral(".keep"));
        // The copy is set aside, the original removed and the list made to forget it by
        // slot_timerSave(); then the copy is put back. That leaves a current file on disk without
        // an entry, so the next download has to compare it with the server's MD5.
        QVERIFY(QFile::copy(path, path + QStringLiteral(".keep")));
        QFile::remove(path);
        m_manager->slot_timerSave();
        QVERIFY(m_manager->downloads().isEmpty());
        QVERIFY(QFile::rename(path + QStringLiteral(".keep"), path));
        m_shell.calls.clear();
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls, QStringList{QStringLiteral("open ") + path}, 10000);
        QCOMPARE(device()->chunksSent(), chunks);
    }

    // Uses the rows of hostileNames_data(). After each one the whole temporary folder is listed,
    // not just the cache, so that a file which escaped upwards would be seen.
    void hostileNames()
    {
        QFETCH(QString, serverPath);
        QFETCH(QString, saved);
        device()->script().sourcePathOverride = serverPath;
        const TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly);
        QVERIFY(m_manager->download(record));
        QTRY_VERIFY_WITH_TIMEOUT(downloadSettled(record), 10000);
        QTest::qWait(20);
        // A refused name must leave no entry in the list and cause no shell call, and the user
        // gets a single error.
        if (saved.isEmpty()) {
            QVERIFY(m_shell.calls.isEmpty());
            QVERIFY(m_manager->downloads().isEmpty());
            m_manager->slot_timerSave();
            QCOMPARE(m_ui.errors.size(), 1);
            QVERIFY(m_ui.errors.first().startsWith(QStringLiteral("не удалось создать файл ")));
            // The name in the message comes from the server. The "line feed" row makes sure that
            // it can't add lines to the dialog's text.
            QVERIFY(!m_ui.errors.first().contains(QLatin1Char('\n')));
        } else {
            // A name without an openable type is shown in its folder.
            const QString path = cacheDir() + QLatin1Char('/') + saved;
            const QString call = DesktopShell::hasOpenableType(path) ? QStringLiteral("open ") : QStringLiteral("show ");
            QTRY_COMPARE(m_shell.calls, QStringList{call + path});
        }
        // Nothing was written anywhere but the cache folder, and no
        // temporary file is left.
        QStringList expected{QStringLiteral("outer"), QStringLiteral("outer/cache"),
                             QStringLiteral("outer/cache/") + FileManagerCvdh::cacheMarkerName()};
        if (!saved.isEmpty())
            expected.append(QStringLiteral("outer/cache/") + saved);
        expected.sort();
        QCOMPARE(filesUnder(m_dir->path()), expected);
    }

    void badChunks_data()
    {
        QTest::addColumn<int>("badInARow");
        QTest::addColumn<bool>("completes");
        // The limit is five bad chunks in a row: the fifth is still asked for again, the sixth
        // ends the download.
        QTest::newRow("one bad chunk is resent") << 1 << true;
        QTest::newRow("five are tolerated") << 5 << true;
        QTest::newRow("six stop") << 6 << false;
    }

    void badChunks()
    {
        QFETCH(int, badInARow);
        QFETCH(bool, completes);
        // Small chunks split the 2640-byte report into 14, which leaves good chunks before and
        // after the damaged one at index 1.
        device()->setChunkSize(200);
        device()->script().badCrcChunk = 1;
        device()->script().badCrcTimes = badInARow;
        const TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly);
        QVERIFY(m_manager->download(record));
        QTRY_VERIFY_WITH_TIMEOUT(downloadSettled(record), 10000);
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        // Rounded up: (2640 + 199) / 200 = 14. Each bad chunk costs one more, so the row with five
        // bad ones expects 19 chunks sent.
        const int chunks = (m_report.size() + 199) / 200;
        if (completes) {
            QTRY_COMPARE(m_shell.calls.size(), 1);
            QFile copy(path);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), m_report);
            QCOMPARE(device()->chunksSent(), chunks + badInARow);
            QVERIFY(m_ui.errors.isEmpty());
        } else {
            QTRY_COMPARE(m_ui.errors, QStringList{QStringLiteral("некорректная MD5 сумма файла")});
            // The check by hand brings a second error at once, with a different text from the one
            // shown when the transfer stopped.
            m_manager->slot_timerSave();
            QCOMPARE(m_ui.errors.last(), QStringLiteral("bad checksum of file"));
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(m_shell.calls.isEmpty());
        }
        // Two entries are the marker and the finished file. After a failure just the marker
        // remains, so the partial data has been removed.
        QCOMPARE(filesUnder(cacheDir()).size(), completes ? 2 : 1);
    }

    void misplacedChunksAreResent_data()
    {
        QTest::addColumn<bool>("wrongOffset");
        QTest::newRow("offset") << true;
        QTest::newRow("past the size") << false;
    }

    void misplacedChunksAreResent()
    {
        // With 300 bytes per chunk the report takes 9, so indices 2 and 4 both lie inside the
        // transfer. A chunk with a wrong offset or with data past the end must be refused and
        // asked for again, leaving no trace in the result.
        QFETCH(bool, wrongOffset);
        device()->setChunkSize(300);
        if (wrongOffset)
            device()->script().wrongOffsetChunk = 2;
        else
            device()->script().oversizeChunk = 4;
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        QFile copy(cacheDir() + QStringLiteral("/отчёт.txt"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_report);
    }

    void wrongSizeNeverCompletes_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("error");
        // Data past the announced size is refused until the transfer stops.
        QTest::newRow("smaller") << -10 << QStringLiteral("некорректная MD5 сумма файла");
        // The server runs out of data and falls silent.
        QTest::newRow("larger") << 10 << QStringLiteral("Не удалось загрузить файл %1");
    }

    void wrongSizeNeverCompletes()
    {
        QFETCH(int, delta);
        QFETCH(QString, error);
        m_manager->setStallTimeout(300);
        device()->script().sizeDelta = delta;
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.errors.size(), 1, 10000);
        QCOMPARE(m_ui.errors.first(), error.contains(QStringLiteral("%1")) ? error.arg(path) : error);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(m_shell.calls.isEmpty());
        QVERIFY(m_manager->downloads().isEmpty());
        QCOMPARE(filesUnder(cacheDir()), QStringList{FileManagerCvdh::cacheMarkerName()});
    }

    // An outdated copy is in place and the new download fails its check. The old file has to
    // survive, which means the new data may not replace it before the MD5 has been confirmed.
    void md5MismatchKeepsTheOldCopy()
    {
        QDir().mkpath(cacheDir());
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("старая версия");
        old.close();
        device()->script().wrongMd5 = true;
        const TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly);
        QVERIFY(m_manager->download(record));
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.errors, QStringList{QStringLiteral("некорректная MD5 сумма файла")}, 10000);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(old.readAll()), QStringLiteral("старая версия"));
        QVERIFY(m_manager->downloads().isEmpty());
        // No marker is expected here, unlike in the other failures: the folder already existed
        // before the download, so the manager does not claim it as its own.
        QCOMPARE(filesUnder(cacheDir()), QStringList{QStringLiteral("отчёт.txt")});
        QVERIFY(m_shell.calls.isEmpty());
    }

    void downloadRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("207") << 207;
        // 0 stands for no refusal of the request. In this row the first chunk carries status 203
        // instead.
        QTest::newRow("chunk status") << 0;
    }

    void downloadRefusals()
    {
        QFETCH(int, status);
        if (status)
            device()->script().downloadRefusal = status;
        else {
            device()->script().ackStatusChunk = 0;
            device()->script().ackStatus = 203;
        }
        const TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly);
        QVERIFY(m_manager->download(record));
        QTRY_VERIFY_WITH_TIMEOUT(downloadSettled(record), 10000);
        // Lets late messages arrive, which matters most for status 200, where the list of errors
        // must stay empty.
        QTest::qWait(20);
        QVERIFY(m_manager->downloads().isEmpty());
        if (status == 200)
            QVERIFY(m_ui.errors.isEmpty());
        else if (status == 207)
            QCOMPARE(m_ui.errors, QStringList{QStringLiteral("Файл Отчёты\\2026\\отчёт.txt не найден")});
        else
            QCOMPARE(m_ui.errors, (QStringList{QStringLiteral("Сервер не может отправить файл"),
                                               QStringLiteral("некорректная MD5 сумма файла")}));
        QVERIFY(m_shell.calls.isEmpty());
    }

    // The report is split into 27 chunks of 100 bytes and the connection breaks at index 3. Unlike
    // a failure, the break keeps the record in the list, but the partial file is removed and the
    // record has no cache path.
    void dropRequeuesTheDownload()
    {
        device()->setChunkSize(100);
        device()->script().dropAtChunk = 3;
        const TrasportFileInfo record = linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly);
        QVERIFY(m_manager->download(record));
        QTRY_VERIFY_WITH_TIMEOUT(appState() != APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_COMPARE(m_manager->downloads().value(0).status, 0);
        QCOMPARE(m_manager->downloads().size(), 1);
        QCOMPARE(m_manager->downloads().first().id, qint64(0));
        QVERIFY(m_manager->downloads().first().cachePath.isEmpty());
        QCOMPARE(filesUnder(cacheDir()), QStringList{FileManagerCvdh::cacheMarkerName()});

        m_session.comm()->failConnectingCount->setValue(0, nullptr);
        m_session.comm()->isEnable->setValue(false, nullptr);
        // The requeued record must start by itself after the login and be opened in the mode first
        // asked for, since the test makes no second call to download().
        login();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        QFile copy(cacheDir() + QStringLiteral("/отчёт.txt"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_report);
    }

    // --- edit watch, purge, opening ---------------------------------------

    void earlyEditIsUploadedOnce()
    {
        // Changes the copy right after it was opened and runs the edit check by hand instead of
        // waiting for its timer.
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenEdit)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::Append));
        copy.write("\nПравка оператора\n");
        copy.close();
        const QByteArray edited = m_report + QStringLiteral("\nПравка оператора\n").toUtf8();

        m_manager->slot_timerSave();
        QCOMPARE(m_manager->uploads().size(), 1);
        const TrasportFileInfo queued = m_manager->uploads().first();
        QCOMPARE(queued.sourcePath, path);
        // An id of 0 shows that the upload is queued but not started, so the second check below
        // meets an edit that is still waiting and must not queue it again.
        QCOMPARE(queued.id, qint64(0));
        // The edit goes back under the key it was downloaded from, so it replaces the file on the
        // server instead of adding another.
        QCOMPARE(queued.remoteName, m_reportKey);
        m_manager->slot_timerSave();
        QCOMPARE(m_manager->uploads().size(), 1);

        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(device()->file(1, 0, m_reportKey)->content, edited);
        // Once sent, the edited content is the new reference. Compared with the MD5 of the
        // download, the file would look changed forever and be sent at each check.
        m_manager->slot_timerSave();
        QVERIFY(!m_manager->hasUploads());
    }

    // A change to a file opened read-only is not uploaded. Opening it for editing makes the
    // earlier change count, so the comparison is with the server's version and not with the state
    // at the time of reopening.
    void readOnlyThenEditIsWatched()
    {
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::Append));
        copy.write("x");
        copy.close();
        m_manager->slot_timerSave();
        QVERIFY(!m_manager->hasUploads());

        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenEdit)));
        // Reopened read-only later, it stays watched.
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenReadOnly)));
        m_manager->slot_timerSave();
        QCOMPARE(m_manager->uploads().size(), 1);
    }

    // A file that was deleted while being watched is dropped from the list with a trace. It must
    // not be taken for an edit.
    void vanishedCopyIsForgotten()
    {
        QVERIFY(m_manager->download(linkRecord(1, 0, m_reportKey, TrasportFileInfo::OpenEdit)));
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        const QString path = cacheDir() + QStringLiteral("/отчёт.txt");
        QFile::remove(path);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("remove empty item ") + path));
        m_manager->slot_timerSave();
        QVERIFY(m_manager->downloads().isEmpty());
    }

    void purge_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::newRow("marked folder") << true;
        QTest::newRow("folder of the user") << false;
    }

    // Puts files just beyond and just within the age limit into a folder and runs the cleanup. In
    // a marked folder only old.txt goes; the subfolder, the link, the younger file and the marker
    // stay, although the marker itself is too old. Without the marker nothing is removed.
    void purge()
    {
        QFETCH(bool, marker);
        const QString folder = m_dir->path() + QStringLiteral("/purge");
        QDir().mkpath(folder + QStringLiteral("/sub"));
        m_session.comm()->loadTempFolder->setValue(folder, nullptr);
        const QDateTime now = QDateTime::currentDateTime();
        // The age is set through the open file, after flush(): data still waiting in the buffer
        // would be written on closing and would set the time back to now.
        auto make = [&](const QString& name, qint64 ageSecs) {
            QFile f(folder + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();
            QVERIFY(f.setFileTime(now.addSecs(-ageSecs), QFileDevice::FileModificationTime));
        };
        make(QStringLiteral("old.txt"), FileManagerCvdh::CacheMaxAgeSecs + 60);
        make(QStringLiteral("young.txt"), FileManagerCvdh::CacheMaxAgeSecs - 60);
        make(QStringLiteral("sub/old.txt"), FileManagerCvdh::CacheMaxAgeSecs + 60);
        if (marker)
            make(FileManagerCvdh::cacheMarkerName(), FileManagerCvdh::CacheMaxAgeSecs + 60);
        // The link points to old.txt and outlives it in the marked folder. It is then broken but
        // must still be listed.
        QFile::link(folder + QStringLiteral("/old.txt"), folder + QStringLiteral("/link"));

        m_manager->removeOldFiles();
        QStringList expected{QStringLiteral("link"), QStringLiteral("sub"), QStringLiteral("sub/old.txt"),
                             QStringLiteral("young.txt")};
        if (!marker)
            expected.append(QStringLiteral("old.txt"));
        else
            expected.append(FileManagerCvdh::cacheMarkerName());
        expected.sort();
        QCOMPARE(filesUnder(folder), expected);
    }

    // An older version left the cache as the umask made it; the manager
    // closes its own at start, a folder of the user's stays as it is.
    void ownCacheIsTightenedAtStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tightened");
        QTest::newRow("default folder, unmarked") << "default" << true;
        QTest::newRow("marked folder") << "marked" << true;
        QTest::newRow("folder of the user") << "user" << false;
    }

    void ownCacheIsTightenedAtStart()
    {
        // A folder counts as the manager's own if it is the default cache folder, even without a
        // marker, or if it carries the marker. Its folders then become 0700 and its files 0600;
        // the user's folder keeps 0755 and 0644.
        QFETCH(QString, kind);
        QFETCH(bool, tightened);
        const QString folder = kind == QLatin1String("default")
                                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/KELC")
                                   : m_dir->path() + QLatin1Char('/') + kind;
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QStringList files{QStringLiteral("/отчёт.txt"), QStringLiteral("/sub/old.txt")};
        if (kind == QLatin1String("marked"))
            files << QLatin1Char('/') + FileManagerCvdh::cacheMarkerName();
        for (const QString& name : files) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(setFileMode(folder + name, 0644));
        }
        for (const QString& sub : {QString(), QStringLiteral("/sub")})
            QVERIFY(setFileMode(folder + sub, 0755));
        // Must come before the constructor below, which is what tightens the folder. The manager
        // made by init() is of no use here, as it was constructed with a different folder set.
        m_session.comm()->loadTempFolder->setValue(folder, nullptr);

        FileManagerCvdh manager;
        const int folderMode = tightened ? 0700 : 0755;
        const int fileMode = tightened ? 0600 : 0644;
        QCOMPARE(fileModeOf(folder), folderMode);
        QCOMPARE(fileModeOf(folder + QStringLiteral("/sub")), folderMode);
        for (const QString& name : files)
            QCOMPARE(fileModeOf(folder + name), fileMode);
        // The default folder lies outside m_dir, so cleanup() would leave it behind. If it stayed,
        // a later run would start with its files in place.
        if (kind == QLatin1String("default"))
            QVERIFY(QDir(folder).removeRecursively());
    }

    void openingRefusesPrograms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executeBit");
        QTest::addColumn<bool>("refused");
        // A refused file is shown in its folder with an error instead of being opened. The reasons
        // differ by row: an execute bit, content that is a program, or a type that is not on the
        // openable list.
        QTest::newRow("text") << QStringLiteral("a.txt") << QByteArray("text") << false << false;
        QTest::newRow("execute bit") << QStringLiteral("b.txt") << QByteArray("text") << true << true;
        QTest::newRow("launcher") << QStringLiteral("c.desktop")
                                  << QByteArray("[Desktop Entry]\nType=Application\nExec=rm -rf ~\n") << false << true;
        QTest::newRow("script") << QStringLiteral("d.sh") << QByteArray("#!/bin/sh\necho\n") << false << true;
        // The literal is split after \x7f, because the E of "ELF" is a hexadecimal digit and would
        // be read as part of the escape. The length of 7 counts the bytes before the padding.
        QTest::newRow("binary renamed") << QStringLiteral("e.pdf") << QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(60, '\0')
                                        << false << true;
        // Types off the openable list are shown in their folder, whatever
        // they hold; the list's types in any case are opened.
        QTest::newRow("report.PDF") << QStringLiteral("report.PDF") << QByteArray("%PDF-1.4\n") << false << false;
        QTest::newRow("setup.ps1") << QStringLiteral("setup.ps1") << QByteArray("Remove-Item ~") << false << true;
        QTest::newRow("a.jnlp") << QStringLiteral("a.jnlp") << QByteArray("<jnlp/>") << false << true;
        QTest::newRow("page.html") << QStringLiteral("page.html") << QByteArray("<p>x</p>") << false << true;
        QTest::newRow("keys.reg") << QStringLiteral("keys.reg") << QByteArray("REGEDIT4") << false << true;
        QTest::newRow("no type") << QStringLiteral("README") << QByteArray("text") << false << true;
    }

    // Calls the opening slot directly, with no download involved, so name, content and permissions
    // can be chosen freely.
    void openingRefusesPrograms()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executeBit);
        QFETCH(bool, refused);
        const QString path = writeLocal(name, content);
        if (executeBit)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        // Writes the same file with "//./" in its path. The shell is expected to get the plain
        // path, so the manager has to normalise it before passing it on.
        const QString doubled = m_dir->path() + QStringLiteral("//./") + name;
        // Refusal applies whichever mode is asked for. When the file may be opened, 304 goes to
        // openWith() and the other two go to open().
        for (int mode : {301, 302, 304}) {
            m_shell.calls.clear();
            m_ui.errors.clear();
            m_manager->slot_openFile(TrasportFileInfo::OpenMode(mode), doubled);
            if (refused) {
                QCOMPARE(m_shell.calls, QStringList{QStringLiteral("show ") + path});
                QCOMPARE(m_ui.errors.size(), 1);
            } else {
                QCOMPARE(m_shell.calls,
                         QStringList{(mode == 304 ? QStringLiteral("with ") : QStringLiteral("open ")) + path});
                QVERIFY(m_ui.errors.isEmpty());
            }
        }
    }

    // The progress signal comes by itself, with nothing queued. Both values have to be 0, so a
    // progress display can tell that there is no work.
    void progressWhenIdle()
    {
        QSignalSpy progress(m_manager.data(), &FileManagerCvdh::signal_updateProgress);
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 2000);
        QCOMPARE(progress.first().at(0).toUInt(), 0u);
        QCOMPARE(progress.first().at(1).toUInt(), 0u);
    }

    // Uploads a file and downloads it again under the same key. Its 33333 bytes take four upload
    // chunks, the last one of 2613 bytes.
    void endToEnd()
    {
        const QByteArray content = pattern(33333);
        const QString path = writeLocal(QStringLiteral("итог.bin"), content);
        QSignalSpy finished(m_manager.data(), &FileManagerCvdh::signal_uploadsFinished);
        TrasportFileInfo record = uploadRecord(path, QStringLiteral("roundtrip"), 2);
        m_manager->addUpload(record);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(m_manager->download(linkRecord(2, 0, QStringLiteral("roundtrip"), TrasportFileInfo::OpenReadOnly)));
        // The link record claims "отчёт.txt", yet the copy is named "итог.bin": the name comes
        // from the path that the upload left with the server.
        const QString copyPath = cacheDir() + QStringLiteral("/итог.bin");
        QTRY_COMPARE_WITH_TIMEOUT(m_shell.calls.size(), 1, 10000);
        QFile copy(copyPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
    }
};

// Starts the tests with a QCoreApplication and no GUI. That is enough because the dialogs and the
// shell are replaced by fakes that ignore their widget argument.
QTEST_GUILESS_MAIN(TestFileManagerCvdh)
#include "tst_filemanagercvdh.moc"
