// kels-standin: a stand-in for the kels server on a developer's machine.
#include "StandinData.h"
#include "StandinIssueDevices.h"
#include "StandinPassword.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinSignalWatcher.h"
#include "StandinTaskDevice.h"
#include "StandinTerminalGenerator.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTreeDevices.h"
#include "StandinZipDevices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>

namespace {

// Writes to standard error, which leaves standard output to the password entry or the listening
// line that a calling program may read.
void logLine(const QString& text)
{
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + text + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

// Reads one line from standard input and prints the JSON password object
// for the data file. The text never appears in the file.
int makePassword(int iterations)
{
    // Only the first line counts, without its line end; blanks in it are kept as part of the
    // password. Empty input ends with exit code 2 and prints nothing to standard output.
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) {
        std::fputs("kels-standin: empty password\n", stderr);
        return 2;
    }
    const QByteArray json = QJsonDocument(StandinPassword::make(password, iterations).toJson())
                                .toJson(QJsonDocument::Compact);
    std::fputs(json.constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

// Exit code 2 stands for a bad option value, 1 for data that cannot be loaded or an address that
// cannot be listened on. Options are checked as they are needed, so a bad value late in the
// sequence is reported only after the data file has been read.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kels-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in server for the kelc client."));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to bind (default 127.0.0.1)."),
                                          QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port; 0 takes a free one (default 4243)."),
                                        QStringLiteral("port"), QStringLiteral("4243"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Data file (default: the built-in demo data)."),
                                        QStringLiteral("file"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Log nothing but errors."));
    const QCommandLineOption passwordOption(
        QStringLiteral("make-password"),
        QStringLiteral("Read a password from standard input and print its entry for the data file."));
    const QCommandLineOption iterationsOption(QStringLiteral("iterations"),
                                              QStringLiteral("PBKDF2 iterations for --make-password."),
                                              QStringLiteral("n"), QString::number(StandinPassword::DefaultIterations));
    const QCommandLineOption offerOption(
        QStringLiteral("offer-update"),
        QStringLiteral("Offer an update: the version and the installer's file name, e.g. 1.5.0:kelc-setup-1.5.0.exe."),
        QStringLiteral("version:installer"));
    const QCommandLineOption largeTreesOption(
        QStringLiteral("large-trees"), QStringLiteral("Add 10000 projects to the projects tree."));
    const QCommandLineOption issuesOption(
        QStringLiteral("issues"), QStringLiteral("Number of generated demo issues (default 600, e.g. 100000 for paging)."),
        QStringLiteral("n"), QString::number(StandinIssueStore::DefaultIssueCount));
    const QCommandLineOption terminalsOption(
        QStringLiteral("terminals"),
        QStringLiteral("Number of generated terminals, instead of the data file's (at most %1).")
            .arg(StandinTerminalGenerator::MaxCount),
        QStringLiteral("n"));
    const QCommandLineOption statusRateOption(
        QStringLiteral("status-rate"),
        QStringLiteral("Terminal status records pushed per second by the simulated feed; 0 stops it (default %1).")
            .arg(StandinTrmStatusDevice::DefaultStatusRate),
        QStringLiteral("r"), QString::number(StandinTrmStatusDevice::DefaultStatusRate));
    const QCommandLineOption requestRateOption(
        QStringLiteral("request-rate"),
        QStringLiteral("Simulated service request steps and new requests per minute, each announced to the "
                       "clients; 0 stops them (default 0, at most %1).")
            .arg(StandinTaskDevice::MaxRequestRate),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the terminal states and their feed."),
                                        QStringLiteral("n"));
    const QCommandLineOption zipTypesOption(
        QStringLiteral("zip-types"),
        QStringLiteral("Number of generated spare-part types (default %1, at most 1000000).")
            .arg(StandinZipCatalog::DefaultTypeCount),
        QStringLiteral("n"), QString::number(StandinZipCatalog::DefaultTypeCount));
    parser.addOptions({listenOption, portOption, dataOption, quietOption, passwordOption, iterationsOption,
                       offerOption, issuesOption, terminalsOption, statusRateOption, requestRateOption, seedOption,
                       largeTreesOption, zipTypesOption});
    // Answers --help and unknown options itself and ends the process, so the code below sees only
    // options that parsed.
    parser.process(app);

    // Handled before any server exists: this mode needs neither data nor a port, and --iterations
    // is checked nowhere else.
    if (parser.isSet(passwordOption)) {
        bool ok = false;
        const int iterations = parser.value(iterationsOption).toInt(&ok);
        if (!ok || iterations < 1 || iterations > StandinPassword::MaxIterations) {
            std::fputs("kels-standin: bad --iterations\n", stderr);
            return 2;
        }
        return makePassword(iterations);
    }

    // Takes a literal address only. A host name is not resolved and leaves the address null.
    const QHostAddress address(parser.value(listenOption));
    if (address.isNull()) {
        logLine(QStringLiteral("bad --listen address: ") + parser.value(listenOption));
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The upper limit matters because the value is narrowed to 16 bits for listen, where 65536
    // would wrap to 0 and quietly pick a free port.
    if (!portOk || port > 65535) {
        logLine(QStringLiteral("bad --port: ") + parser.value(portOption));
        return 2;
    }

    StandinSignalWatcher watcher;
    StandinServer server;
    // --quiet leaves out the server's own messages only. Direct calls of logLine in main, the
    // errors and the stop message, still appear.
    if (!parser.isSet(quietOption))
        QObject::connect(&server, &StandinServer::logLine, &logLine);

    if (parser.isSet(terminalsOption)) {
        bool ok = false;
        // The count is set before the data is loaded further down. 0 is a valid count and not the
        // same as leaving the option out, which keeps the data file's terminals.
        const int count = parser.value(terminalsOption).toInt(&ok);
        if (!ok || count < 0 || count > StandinTerminalGenerator::MaxCount) {
            logLine(QStringLiteral("bad --terminals: ") + parser.value(terminalsOption));
            return 2;
        }
        server.data().setGeneratedTerminalCount(count);
    }
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(&server);
    // The rate is checked here but handed to the device only once the data is loaded.
    bool rateOk = false;
    const int rate = parser.value(statusRateOption).toInt(&rateOk);
    if (!rateOk || rate < 0 || rate > StandinTrmStatusDevice::MaxStatusRate) {
        logLine(QStringLiteral("bad --status-rate: ") + parser.value(statusRateOption));
        return 2;
    }
    // One seed goes to both the status and the log device. Without the option both keep the seed
    // they have.
    if (parser.isSet(seedOption)) {
        bool ok = false;
        const quint64 seed = parser.value(seedOption).toULongLong(&ok);
        if (!ok) {
            logLine(QStringLiteral("bad --seed: ") + parser.value(seedOption));
            return 2;
        }
        status->setSeed(seed);
        if (StandinTrmLogDevice* log = StandinTrmLogDevice::of(&server))
            log->setSeed(seed);
    }

    const QString dataPath = parser.isSet(dataOption) ? parser.value(dataOption) : StandinData::demoPath();
    QString error;
    if (!server.data().loadFile(dataPath, &error)) {
        logLine(QStringLiteral("cannot load data: ") + error);
        return 1;
    }
    if (parser.isSet(offerOption)) {
        // Exactly two non-empty parts are accepted, so 1.5.0:setup.exe passes, while a file name
        // with a colon of its own makes three parts and is refused.
        const QStringList offer = parser.value(offerOption).split(QLatin1Char(':'));
        if (offer.size() != 2 || offer.at(0).isEmpty() || offer.at(1).isEmpty()) {
            logLine(QStringLiteral("bad --offer-update: ") + parser.value(offerOption));
            return 2;
        }
        server.updateDevice()->setOffer(offer.at(0), offer.at(1));
    }
    bool issuesOk = false;
    // Checked and applied even when the option is absent, since its default is parsed like a given
    // value. 0 is allowed.
    const int issues = parser.value(issuesOption).toInt(&issuesOk);
    if (!issuesOk || issues < 0 || issues > 1000000) {
        logLine(QStringLiteral("bad --issues: ") + parser.value(issuesOption));
        return 2;
    }
    setStandinIssueCount(&server, issues);
    bool zipTypesOk = false;
    const int zipTypes = parser.value(zipTypesOption).toInt(&zipTypesOk);
    if (!zipTypesOk || zipTypes < 0 || zipTypes > 1000000) {
        logLine(QStringLiteral("bad --zip-types: ") + parser.value(zipTypesOption));
        return 2;
    }
    // Registering the devices already generates the default number of types with the same default
    // seed, so generating again would only repeat that work.
    if (zipTypes != StandinZipCatalog::DefaultTypeCount)
        setStandinZipTypeCount(&server, zipTypes);
    status->setStatusRate(rate);
    bool requestRateOk = false;
    const int requestRate = parser.value(requestRateOption).toInt(&requestRateOk);
    if (!requestRateOk || requestRate < 0 || requestRate > StandinTaskDevice::MaxRequestRate) {
        logLine(QStringLiteral("bad --request-rate: ") + parser.value(requestRateOption));
        return 2;
    }
    // The cast is unchecked, so device 11 has to be the StandinTaskDevice; registering another
    // class under that number would break this line.
    static_cast<StandinTaskDevice*>(server.device(11))->setRequestRate(requestRate);
    if (parser.isSet(largeTreesOption)) {
        // The trees are built from the loaded data first, and the extra projects are then added to
        // the built tree.
        standinObjectTrees(&server)->build(server.data());
        standinObjectTrees(&server)->addLargeProjectTree(10000);
    }
    // Comes after all the setup above, so no client can connect before data, rates and trees are
    // in place.
    if (!server.listen(address, quint16(port))) {
        logLine(QStringLiteral("cannot listen: ") + server.errorString());
        return 1;
    }

    // The lambda holds server and app by reference, which works because both live in main until
    // exec returns. The server is closed before the event loop is told to end.
    QObject::connect(&watcher, &StandinSignalWatcher::terminationRequested, &app, [&](int number) {
        logLine(QStringLiteral("stopping on signal %1").arg(number));
        server.close();
        app.quit();
    });

    // An IPv6 address is put in brackets so that its colons do not run into the port: ::1 on port
    // 4243 prints as [::1]:4243.
    QString host = server.serverAddress().toString();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Prints the port in use rather than the one asked for, which is how a caller that passed 0
    // learns the number.
    std::printf("listening on %s:%u\n", host.toLatin1().constData(), unsigned(server.serverPort()));
    // Standard output is usually buffered when it goes to a pipe, so without the flush a program
    // waiting for this line could wait until the server ends.
    std::fflush(stdout);
    return app.exec();
}
