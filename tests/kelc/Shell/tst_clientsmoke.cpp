/*
 * Runs the client and the server as child processes and judges the client by the state lines it
 * prints, its exit code and the files it leaves. The server chooses its own port and prints it;
 * that port goes into the client's --host argument. Commands are written to the client and its
 * output is polled in short slices up to a deadline, which stretches with the test setup. The
 * processes belong to one test function, but the folders under the home and settings paths are
 * shared, so one test finds what an earlier one left.
 */
#include <QtTest>

#include "FileModes.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

// Runs the real client binary against the real stand-in server, driven
// through the client's test driver on standard input.
class TestClientSmoke : public QObject
{
    Q_OBJECT

private:
    QString binary(const QString& name) const
    {
        // The programs lie one folder above the test: a test in /w/bin/tests finds /w/bin/kelc.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + name;
    }

    // Port 0 lets the system pick a free port, so parallel runs do not collide. Returns false,
    // with port untouched, if the server does not start or its first line is not the expected one.
    bool startServer(QProcess& server, quint16& port)
    {
        server.start(binary(QStringLiteral("kels-standin")), {QStringLiteral("--port"), QStringLiteral("0"),
                                                              QStringLiteral("--quiet")});
        if (!server.waitForStarted())
            return false;
        QElapsedTimer timer;
        timer.start();
        // waitForReadyRead may return on part of a line, hence the loop until a whole one is
        // there. After the deadline readLine gives whatever has come, and the pattern below
        // rejects it.
        while (!server.canReadLine() && timer.elapsed() < kelctest::stretched(20000))
            server.waitForReadyRead(100);
        const QString line = QString::fromLatin1(server.readLine());
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)\\n$")).match(line);
        if (!match.hasMatch())
            return false;
        port = quint16(match.captured(1).toUInt());
        return true;
    }

    void startClient(QProcess& client, const QStringList& arguments)
    {
        // The child gets the test's whole environment plus the driver switch, so both work out the
        // same home and settings folders.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELC_TEST_DRIVER"), QStringLiteral("1"));
        client.setProcessEnvironment(env);
        client.start(binary(QStringLiteral("kelc")), arguments);
    }

    // Waits for "state <n>" on the client's output.
    bool waitState(QProcess& client, QByteArray& seen, int state, int timeout = kelctest::stretched(20000))
    {
        // The newline belongs to the searched text: without it, waiting for state 1 would already
        // be met by "state 12", "state 14" or "state 17".
        const QByteArray wanted = "state " + QByteArray::number(state) + '\n';
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout) {
            seen += client.readAllStandardOutput();
            const int at = seen.indexOf(wanted);
            if (at >= 0) {
                // Drops everything up to and including the match, so the next call sees later
                // output alone. loginLogoutQuit needs this to tell its second state 17 from its
                // first.
                seen.remove(0, at + wanted.size());
                return true;
            }
            // Checked after the output was searched, so a line already read from a client that has
            // since ended still counts. A dead client ends the wait at once, not at the deadline.
            if (client.state() == QProcess::NotRunning)
                return false;
            client.waitForReadyRead(100);
        }
        return false;
    }

    QString varPath() const
    {
        return QDir::homePath() + QStringLiteral("/Ulmar/Brevantor/var");
    }

    // XDG_CONFIG_HOME must be set for the test: unset, it reads as an empty string and the path
    // would start at the file system root.
    QString settingsFolder() const { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Ulmar"); }

    // Where the file manager keeps its downloads unless told otherwise.
    QString downloadCache() const
    {
        return qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Ulmar/Brevantor/KELC");
    }

    // Every folder and file the program keeps in the home and the settings
    // folder, with its mode: "path mode" lines, folders marked with a slash.
    QStringList ownModes() const
    {
        QStringList modes;
        const QString home = QDir::homePath() + QStringLiteral("/Ulmar");
        for (const QString& root : {home, settingsFolder()}) {
            // The iterator does not return the folder it starts from, so the root gets its own
            // line. Modes are written in octal, as in "/h/var/ 700" for a folder and "/h/var/a.dat
            // 600" for a file.
            modes << root + QStringLiteral("/ ") + QString::number(fileModeOf(root), 8);
            QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                modes << path + (it.fileInfo().isDir() ? QStringLiteral("/ ") : QStringLiteral(" "))
                             + QString::number(fileModeOf(path), 8);
            }
        }
        modes.sort();
        return modes;
    }

    // Returns the lines whose mode differs from the one expected for their kind; an empty list
    // means that all fit. The slash before the space marks a folder. The space put before the mode
    // keeps 1700 from passing as 700.
    static QStringList unlike(const QStringList& modes, const QString& folderMode, const QString& fileMode)
    {
        QStringList odd;
        for (const QString& line : modes) {
            const bool folder = line.contains(QStringLiteral("/ "));
            if (!line.endsWith(QLatin1Char(' ') + (folder ? folderMode : fileMode)))
                odd << line;
        }
        return odd;
    }

private slots:
    // The client inherits it: the modes it leaves must not come from a
    // strict umask of whoever runs the tests.
    void initTestCase() { ::umask(022); }

    void loginLogoutQuit()
    {
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, port));

        QProcess client;
        startClient(client, {QStringLiteral("--host=127.0.0.1:%1").arg(port)});
        QVERIFY(client.waitForStarted());
        QByteArray seen;
        QTest::qWait(300);
        client.write("login demo demo\n");
        // A failure prints the output not yet consumed, which shows the states the client did
        // reach.
        QVERIFY2(waitState(client, seen, 17), seen.constData());

        client.write("logout\n");
        QVERIFY(waitState(client, seen, 14));
        QTest::qWait(300);
        client.write("login demo demo\n");
        QVERIFY(waitState(client, seen, 17));

        client.write("quit\n");
        QVERIFY(waitState(client, seen, 1));
        QVERIFY(client.waitForFinished(kelctest::stretched(20000)));
        // The exit code means something only after a normal exit, so the status is compared first.
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);

        // The cache and the read marks were saved, the settings written.
        QVERIFY(QFile::exists(varPath() + QStringLiteral("/cache/City.dat")));
        // Both logins were of the same user, and they are expected to leave one file, not one per
        // login.
        QCOMPARE(QDir(varPath()).entryList({QStringLiteral("taskread-*.dat")}, QDir::Files).size(), 1);
        // Opened after the client has ended, so its settings are on disk. The same two names lead
        // QSettings in this process to the client's file.
        QSettings settings(QStringLiteral("Ulmar"), QStringLiteral("Brevantor"));
        QCOMPARE(settings.value(QStringLiteral("commClientModel/login")).toString(), QStringLiteral("demo"));
        QFile file(settings.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("password=demo"));

        // Only the user may read what the program keeps: the table cache
        // holds every user's name, e-mail and phone.
        const QStringList modes = ownModes();
        // This and the next two checks show that the cache, the log and the settings file are in
        // the list. Otherwise the mode check below could pass because files were absent.
        QVERIFY(modes.contains(varPath() + QStringLiteral("/cache/User.dat 600")));
        QVERIFY(!modes.filter(QStringLiteral("/log/Brevantor/Brevantor-")).isEmpty());
        QVERIFY(modes.contains(settings.fileName() + QStringLiteral(" 600")));
        QVERIFY2(unlike(modes, QStringLiteral("700"), QStringLiteral("600")).isEmpty(),
                 qPrintable(unlike(modes, QStringLiteral("700"), QStringLiteral("600")).join(QLatin1Char('\n'))));

        server.terminate();
        QVERIFY(server.waitForFinished(kelctest::stretched(10000)));
    }

    // What an older version left open to others is closed at the start.
    void ownFilesAreTightenedAtStart()
    {
        QVERIFY(QDir().mkpath(varPath() + QStringLiteral("/cache")));
        QVERIFY(QDir().mkpath(settingsFolder()));
        QVERIFY(QDir().mkpath(downloadCache()));
        const QString download = downloadCache() + QStringLiteral("/отчёт.txt");
        // Append creates a missing file but leaves the content of an existing one, such as the
        // settings written by an earlier test.
        for (const QString& file : {varPath() + QStringLiteral("/cache/Old.dat"), settingsFolder() + QStringLiteral("/Brevantor.conf"),
                                    download}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::Append));
        }
        for (const QString& line : ownModes()) {
            // Cuts at the last space, so a path with spaces stays whole: "/h/my var/ 700" gives
            // "/h/my var/".
            const QString path = line.left(line.lastIndexOf(QLatin1Char(' ')));
            QVERIFY(setFileMode(path, QFileInfo(path).isDir() ? 0755 : 0644));
        }
        // The download folder lies outside the two roots that ownModes walks, so its modes are set
        // here and compared separately at the end.
        QVERIFY(setFileMode(downloadCache(), 0755));
        QVERIFY(setFileMode(download, 0644));
        // Confirms that everything is open to others before the start, so the strict modes found
        // later must come from the client.
        QVERIFY(unlike(ownModes(), QStringLiteral("755"), QStringLiteral("644")).isEmpty());

        QProcess client;
        // No server is started and no login is sent: the modes have to be tightened before any
        // session exists.
        startClient(client, {});
        QVERIFY(client.waitForStarted());
        // Up and at the login once it answers.
        client.write("paths\n");
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains("path VAR_PATH") && timer.elapsed() < kelctest::stretched(20000)) {
            client.waitForReadyRead(100);
            out += client.readAllStandardOutput();
        }
        client.write("close-modal\n");
        QVERIFY(client.waitForFinished(kelctest::stretched(20000)));

        const QStringList modes = ownModes();
        QVERIFY(modes.contains(varPath() + QStringLiteral("/cache/Old.dat 600")));
        QVERIFY2(unlike(modes, QStringLiteral("700"), QStringLiteral("600")).isEmpty(),
                 qPrintable(unlike(modes, QStringLiteral("700"), QStringLiteral("600")).join(QLatin1Char('\n'))));
        QCOMPARE(fileModeOf(downloadCache()), 0700);
        QCOMPARE(fileModeOf(download), 0600);
    }

    void pathVariablesInTheBuiltTree()
    {
        QProcess client;
        startClient(client, {});
        QVERIFY(client.waitForStarted());
        QTest::qWait(500);
        client.write("paths\n");
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        // Eight lines for the eight variables looked up below.
        while (out.count("path ") < 8 && timer.elapsed() < kelctest::stretched(20000)) {
            client.waitForReadyRead(100);
            out += client.readAllStandardOutput();
        }
        client.write("close-modal\n");
        QVERIFY(client.waitForFinished(kelctest::stretched(20000)));

        QMap<QString, QString> paths;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("path "))
                continue;
            // In "path VAR_PATH=/h/var" the sign is at 13, so the name is the 8 characters from 5
            // and the value starts at 14. Splitting at the first sign leaves later ones in the
            // value.
            const int eq = line.indexOf('=');
            paths.insert(QString::fromLocal8Bit(line.mid(5, eq - 5)), QString::fromLocal8Bit(line.mid(eq + 1)));
        }
        // The comparisons are textual, so the ".." parts have to be resolved: /w/bin/tests/../..
        // becomes /w. Configuration and shared files are expected below this folder, while the
        // variable data lies in the home folder.
        const QString work = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
        QCOMPARE(paths.value(QStringLiteral("WORK_PATH")), work);
        QCOMPARE(paths.value(QStringLiteral("VAR_PATH")), varPath());
        QCOMPARE(paths.value(QStringLiteral("CONF_PATH")), work + QStringLiteral("/etc/Brevantor"));
        QCOMPARE(paths.value(QStringLiteral("LOG_PATH")), varPath() + QStringLiteral("/log/Brevantor"));
        QCOMPARE(paths.value(QStringLiteral("SHARE_PATH")), work + QStringLiteral("/usr/share/Brevantor"));
        QCOMPARE(paths.value(QStringLiteral("SOUNDS_PATH")), work + QStringLiteral("/usr/share/Brevantor/sounds"));
        QVERIFY(QFile::exists(paths.value(QStringLiteral("SOUNDS_PATH")) + QStringLiteral("/alarm01.wav")));
        QVERIFY(QDir(paths.value(QStringLiteral("ICONS_PATH"))).exists());
        QVERIFY(QDir(paths.value(QStringLiteral("IMAGES_PATH")) + QStringLiteral("/trmstate")).exists());
    }

    void failedLoginEndsTheProgram()
    {
        QProcess server;
        quint16 port = 0;
        QVERIFY(startServer(server, port));
        QProcess client;
        startClient(client, {QStringLiteral("--host=127.0.0.1:%1").arg(port)});
        QVERIFY(client.waitForStarted());
        QByteArray seen;
        QTest::qWait(300);
        client.write("login demo wrong\n");
        // The state has to be seen before the window is closed, as the client is expected to end
        // after that.
        QVERIFY(waitState(client, seen, 12));
        client.write("close-modal\n");
        QVERIFY(client.waitForFinished(kelctest::stretched(20000)));
        // A refused login still counts as an orderly end. No quit command was sent.
        QCOMPARE(client.exitCode(), 0);
        server.terminate();
        server.waitForFinished(kelctest::stretched(10000));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("started");
        // The switch is expected to act in upper case and as the sole argument; the other two rows
        // vary one of these conditions each and must start normally.
        QTest::newRow("-V alone") << QStringList{QStringLiteral("-V")} << false;
        QTest::newRow("-v lower case") << QStringList{QStringLiteral("-v")} << true;
        QTest::newRow("-V with more") << QStringList{QStringLiteral("-V"), QStringLiteral("--debug")} << true;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, started);
        // Removes the logs of earlier runs. The check below takes any log file as proof of a
        // start, so an old one would fail the row that must not start.
        QDir(varPath()).removeRecursively();
        QProcess client;
        startClient(client, arguments);
        QVERIFY(client.waitForStarted());
        QTest::qWait(1500);
        client.write("close-modal\n");
        // waitForFinished returns false for a process that has already ended, so the client has to
        // be up still in all three rows, even with -V alone, and end on close-modal.
        QVERIFY(client.waitForFinished(kelctest::stretched(20000)));
        QCOMPARE(client.exitCode(), 0);
        // "App start." goes to the application log only when the program started.
        const QStringList logs = QDir(varPath() + QStringLiteral("/log/Brevantor"))
                                     .entryList({QStringLiteral("Brevantor-*.log")}, QDir::Files);
        QCOMPARE(!logs.isEmpty(), started);
        if (started) {
            QFile log(varPath() + QStringLiteral("/log/Brevantor/") + logs.first());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains("[N]: App start."));
        }
    }
};

// The windows belong to the child process, so the test itself does without a GUI application.
QTEST_GUILESS_MAIN(TestClientSmoke)
#include "tst_clientsmoke.moc"
