/*
 * Exercises MoxApplication as a program uses it: the names and time stamp it records, the registry
 * of variables with its $NAME$ expansion, the log directory it steers, and its one-instance rule.
 * Registry and log directory are process-wide, so what one test stores is still there for the
 * next, and Qt Test runs the slots in the order they are declared. The last two tests replace the
 * shared instance and then clear the Qt names, so they have to stay at the end. main() doubles as
 * the body of a child process for the fatal case.
 */
#include "MoxApplication.h"
#include "MoxLogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Sent by secondInstanceIsFatal() and looked for by main(), so that one executable can play both
// parts.
const char kTwoInstancesArg[] = "--two-instances";

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

class TestMoxApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void constructorRecordsNames();
    void expansion_data();
    void expansion();
    void selfReferenceTerminates_data();
    void selfReferenceTerminates();
    void invalidNamesStoreNothing();
    void unknownNames();
    void logPathMovesLogDir();
    void secondInstanceIsFatal();
    void newInstanceAfterDestruction();
    void namesFallBackToExecutable();

private:
    // Held by pointer because newInstanceAfterDestruction() has to destroy the instance and build
    // another one in mid-run.
    std::unique_ptr<MoxApplication> m_app;
};

void TestMoxApplication::initTestCase()
{
    m_app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"),
                                   QStringLiteral("Ulmar"), "UTF8", 6717));
}

void TestMoxApplication::cleanupTestCase()
{
    m_app.reset();
}

void TestMoxApplication::constructorRecordsNames()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Brevantor"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.4.2"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Ulmar"));
    QCOMPARE(MoxApplication::variableString("APP_NAME"), QStringLiteral("Brevantor"));
    QCOMPARE(MoxApplication::variableString("APP_VER"), QStringLiteral("1.4.2"));
    QCOMPARE(MoxApplication::variableString("ORG_NAME"), QStringLiteral("Ulmar"));
    QCOMPARE(MoxApplication::applicationName(), QStringLiteral("Brevantor"));
    QCOMPARE(MoxApplication::organizationName(), QStringLiteral("Ulmar"));
    QCOMPARE(MoxApplication::timeStamp(), 6717);
}

void TestMoxApplication::expansion_data()
{
    QTest::addColumn<QStringList>("presets"); // "NAME=value", set in order first
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QString home = QDir::homePath();

    QTest::newRow("empty value") << QStringList() << QString() << appDir();
    QTest::newRow("parent of app dir") << QStringList() << "$APP_PATH$/.."
                                       << QFileInfo(appDir()).path();
    QTest::newRow("plain path is cleaned") << QStringList() << "/a//b/./c/../d" << "/a/b/d";
    QTest::newRow("root") << QStringList() << "$ROOT_PATH$etc" << "/etc";
    QTest::newRow("every occurrence of the built-in")
            << QStringList() << "$HOME_PATH$/x$HOME_PATH$" << home + "/x" + home;
    // A value that holds a built-in gets just that built-in replaced when it is stored. $APP_NAME$
    // stays as text, to be resolved when another value refers to this one.
    QTest::newRow("built-in leaves registry reference")
            << QStringList() << "$HOME_PATH$/$APP_NAME$" << home + "/$APP_NAME$";
    QTest::newRow("home before temp") << QStringList() << "$HOME_PATH$/$TEMP_PATH$"
                                      << home + "/$TEMP_PATH$";
    // The home path wins wherever it stands. With home /home/u the text becomes
    // $TEMP_PATH$//home/u, and cleanPath() folds the double slash into $TEMP_PATH$/home/u.
    QTest::newRow("home before temp, reversed")
            << QStringList() << "$TEMP_PATH$/$HOME_PATH$"
            << QDir::cleanPath("$TEMP_PATH$/" + home);
    QTest::newRow("registry references")
            << QStringList { "WORK_PATH=/opt/brevantor" } << "$WORK_PATH$/etc/$APP_NAME$"
            << "/opt/brevantor/etc/Brevantor";
    QTest::newRow("repeated reference")
            << QStringList() << "/$APP_NAME$/$APP_NAME$" << "/Brevantor/Brevantor";
    // NESTED is stored as /$APP_NAME$, because its built-in was replaced first. $NESTED$/x then
    // turns into /$APP_NAME$/x, and another round gives /Brevantor/x.
    QTest::newRow("inserted value is expanded in turn")
            << QStringList { "NESTED=$ROOT_PATH$$APP_NAME$" } << "$NESTED$/x"
            << "/Brevantor/x";
    QTest::newRow("unknown reference") << QStringList() << "$NO_SUCH_NAME$/word" << "/word";
    QTest::newRow("empty reference") << QStringList() << "/a$$b" << "/ab";
    QTest::newRow("names are case-sensitive") << QStringList() << "/$app_name$x" << "/x";
    QTest::newRow("single dollar") << QStringList() << "/a/$b" << "/a/$b";
    QTest::newRow("dollar left after a reference")
            << QStringList() << "/$APP_NAME$/$rest" << "/Brevantor/$rest";
}

void TestMoxApplication::expansion()
{
    QFETCH(QStringList, presets);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    for (const QString &preset : qAsConst(presets)) {
        // Splits at the first equals sign: WORK_PATH=/opt/brevantor gives eq 9, the name from
        // left(9) and the value from mid(10). The temporary behind constData() lives until the
        // call has returned.
        const int eq = preset.indexOf(QLatin1Char('='));
        MoxApplication::setVariable(preset.left(eq).toLatin1().constData(), preset.mid(eq + 1));
    }
    MoxApplication::setVariable("RESULT", value);
    QCOMPARE(MoxApplication::variable("RESULT").toString(), expected);
    QCOMPARE(MoxApplication::variableString("RESULT"), expected);
}

void TestMoxApplication::selfReferenceTerminates_data()
{
    QTest::addColumn<QString>("selfValue");

    // Stored next to a built-in, so the self reference survives into the registry.
    QTest::newRow("grows by one copy") << "$ROOT_PATH$$SELF$x";
    // Replacing every reference doubles their number each round, 1, 2, 4, 8, so twenty rounds
    // without a limit would already mean over a million references.
    QTest::newRow("doubles every round") << "$ROOT_PATH$$SELF$$SELF$";
}

void TestMoxApplication::selfReferenceTerminates()
{
    QFETCH(QString, selfValue);

    MoxApplication::setVariable("SELF", selfValue);
    QVERIFY(MoxApplication::variableString("SELF").contains("$SELF$"));

    // This value holds no built-in, so its reference to SELF is expanded while it is being stored.
    MoxApplication::setVariable("USES_SELF", "$SELF$");
    const QString stored = MoxApplication::variableString("USES_SELF");
    QVERIFY(stored.startsWith('/'));
    QVERIFY2(stored.size() < 1024 * 1024, qPrintable(QString::number(stored.size())));
}

void TestMoxApplication::invalidNamesStoreNothing()
{
    // A copy, so that the comparison below sees the registry as it was before the two calls.
    const auto before = MoxApplication::variables;
    MoxApplication::setVariable(nullptr, "/x");
    MoxApplication::setVariable("", "/x");
    QCOMPARE(MoxApplication::variables, before);
    QVERIFY(!MoxApplication::variable(nullptr).isValid());
}

void TestMoxApplication::unknownNames()
{
    QVERIFY(!MoxApplication::variable("NEVER_SET").isValid());
    QCOMPARE(MoxApplication::variableString("NEVER_SET"), appDir());

    // Stored raw, as main() does for the --host= value: an empty value is not
    // the same as an absent one.
    MoxApplication::variables.insert("STORED_EMPTY", QString());
    // setVariable() would have turned the empty string into the application directory, as the
    // first expansion row shows.
    QVERIFY(MoxApplication::variable("STORED_EMPTY").isValid());
    QCOMPARE(MoxApplication::variableString("STORED_EMPTY"), QString());
}

void TestMoxApplication::logPathMovesLogDir()
{
    QCOMPARE(logDir(), appDir());

    MoxApplication::setVariable("LOG_PATH", "$TEMP_PATH$/logs/../brevantor-logs");
    const QString expected = QDir::cleanPath(QDir::tempPath() + "/brevantor-logs");
    QCOMPARE(logDir(), expected);
    QCOMPARE(MoxApplication::logPath(), expected);

    MoxApplication::setVariable("LOG_PATH_OLD", "/elsewhere");
    MoxApplication::setVariable("VAR_PATH", "/elsewhere");
    QCOMPARE(logDir(), expected);
}

void TestMoxApplication::secondInstanceIsFatal()
{
    // The expected failure ends the process, so it is provoked in a child and judged by exit state
    // and output.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(kTwoInstancesArg) });
    QVERIFY(child.waitForFinished(kelctest::stretched(30000)));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QVERIFY(!child.readAllStandardOutput().contains("second instance survived"));
    QVERIFY(child.readAllStandardError().contains("MoxApplication already exist"));
}

void TestMoxApplication::newInstanceAfterDestruction()
{
    // A foreign log directory, so that the last check proves the constructor sets it back.
    setLogDir(QStringLiteral("/somewhere/else"));
    // Must come before the new instance is built: reset(new ...) constructs its argument first,
    // and two live instances are fatal. The registry outlives the instance, as the next line
    // checks.
    m_app.reset();
    QCOMPARE(MoxApplication::variableString("APP_NAME"), QStringLiteral("Brevantor"));

    m_app.reset(new MoxApplication(QStringLiteral("Other"), QStringLiteral("2.0"),
                                   QStringLiteral("OtherOrg"), QByteArray(), 1));
    QCOMPARE(MoxApplication::variableString("APP_NAME"), QStringLiteral("Other"));
    QCOMPARE(MoxApplication::variableString("APP_VER"), QStringLiteral("2.0"));
    QCOMPARE(MoxApplication::variableString("ORG_NAME"), QStringLiteral("OtherOrg"));
    QCOMPARE(MoxApplication::timeStamp(), 1);
    QCOMPARE(logDir(), appDir());
}

void TestMoxApplication::namesFallBackToExecutable()
{
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QCoreApplication::setApplicationName(QString());
    QCoreApplication::setOrganizationName(QString());

    QCOMPARE(MoxApplication::applicationName(), exeName);
    // The fallback for the application name is visible in QCoreApplication as well, whereas the
    // one for the organization is only returned and leaves the Qt name empty.
    QCOMPARE(QCoreApplication::applicationName(), exeName);
    QCOMPARE(MoxApplication::organizationName(), exeName);
    QCOMPARE(QCoreApplication::organizationName(), QString());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before qExec(), which would reject the unknown option.
    if (app.arguments().contains(QLatin1String(kTwoInstancesArg))) {
        MoxApplication first("A", "1", "O", "UTF8", 1);
        MoxApplication second("B", "2", "O", "UTF8", 2);
        // Reached only if the second constructor returned; the parent searches stdout for this
        // text.
        printf("second instance survived\n");
        return 0;
    }
    TestMoxApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_moxapplication.moc"
