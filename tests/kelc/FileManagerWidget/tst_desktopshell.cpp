/*
 * Exercises SystemDesktopShell on application entries and files written to a temporary folder,
 * with opening, showing, choosing and launching replaced by functions that only record. init()
 * rebuilds the entries and clears the records before each test; a test that needs a shell creates
 * one, passes it to install() and then compares the records with what it expects. m_choice and
 * m_showWorks set what the chooser and the folder shower answer. The static functions that parse
 * Exec lines and search for applications are called directly.
 */
#include <QtTest>

#include "SystemDesktopShell.h"

#include <QTemporaryDir>

// The recorders installed in a shell capture this object, so a shell must not outlive it; each
// test keeps its shell as a local variable.
class TestDesktopShell : public QObject
{
    Q_OBJECT

private:
    // Program and arguments stay apart, as the launcher receives them, so a test can see where one
    // argument ends and the next begins.
    struct Launch
    {
        QString program;
        QStringList arguments;
    };

    // Lasts for the whole run. init() renews only the "apps" folder in it; other files written by
    // one test remain for the next.
    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
    QList<QUrl> m_shown;
    QList<Launch> m_launched;
    // Index into the offered applications that the chooser returns; -1 means the user cancelled.
    int m_choice = 0;
    // Names from the latest call of the chooser, in the order offered.
    QStringList m_offered;
    // When false, the shower reports failure and records nothing, which drives the shell to its
    // fallback.
    bool m_showWorks = true;

    // Must run before the shell is used. The recorders for opening and launching report success,
    // so a false result from the shell means that it refused, or that the choice was cancelled.
    void install(SystemDesktopShell& shell)
    {
        shell.setUrlOpener([this](const QUrl& url) { m_opened.append(url); return true; });
        shell.setItemShower([this](const QUrl& url) {
            if (m_showWorks)
                m_shown.append(url);
            return m_showWorks;
        });
        shell.setChooser([this](const QList<SystemDesktopShell::Application>& apps, const QString&) {
            m_offered.clear();
            for (const auto& app : apps)
                m_offered.append(app.name);
            return m_choice;
        });
        shell.setLauncher([this](const QString& program, const QStringList& arguments) {
            m_launched.append(Launch{program, arguments});
            return true;
        });
        // Limits the search to the entries written by init(), so the programs installed on the
        // machine cannot change the result.
        shell.setApplicationFolders({m_dir.path() + QStringLiteral("/apps")});
    }

    // Creates the folders on the way to the file and returns its full path, or an empty string if
    // the file cannot be opened. The file closes on return, so its content is complete when the
    // caller uses the path.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(content);
        return path;
    }

private slots:
    void init()
    {
        m_opened.clear();
        m_shown.clear();
        m_launched.clear();
        m_offered.clear();
        m_choice = 0;
        m_showWorks = true;
        QDir(m_dir.path() + QStringLiteral("/apps")).removeRecursively();
        // Covers a quoted program path with a blank in it, a translated name and more than one
        // type.
        write(QStringLiteral("apps/editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\nName[ru]=Редактор\n"
              "Exec=\"/opt/my editor/bin/edit\" --new-window %F\nMimeType=text/plain;text/csv;\n");
        // Handles only PNG images, so it must not turn up for a text file.
        write(QStringLiteral("apps/viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=view %U\nMimeType=image/png;\n");
        // Lists text/plain, yet NoDisplay must keep it from being offered.
        write(QStringLiteral("apps/hidden.desktop"),
              "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\nExec=hidden %f\nMimeType=text/plain;\n");
        // Lies in a subfolder, has no closing semicolon after its type and no file code in Exec.
        // Its second group names another type, which must not replace the one from the main group.
        write(QStringLiteral("apps/sub/pager.desktop"),
              "[Desktop Entry]\nType=Application\nName=Pager\nExec=less\nMimeType=text/plain\n"
              "[Desktop Action x]\nMimeType=image/png;\n");
    }

    void parseExec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        // File codes such as %U and %f are dropped from the arguments; openWith() adds the path
        // itself.
        QTest::newRow("plain") << QStringLiteral("gedit %U") << QStringLiteral("gedit") << QStringList();
        QTest::newRow("quoted") << QStringLiteral("\"/opt/a b/x\" -n %f") << QStringLiteral("/opt/a b/x")
                                << QStringList{QStringLiteral("-n")};
        // A doubled percent sign is a literal one, so "100%%" becomes "100%".
        QTest::newRow("percent") << QStringLiteral("x --rate=100%%") << QStringLiteral("x")
                                 << QStringList{QStringLiteral("--rate=100%")};
        // These codes disappear altogether and leave no empty arguments behind.
        QTest::newRow("icon codes") << QStringLiteral("x %i %c %k --a") << QStringLiteral("x")
                                    << QStringList{QStringLiteral("--a")};
    }

    void parseExec()
    {
        QFETCH(QString, exec);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QString gotProgram;
        QStringList gotArguments;
        QVERIFY(SystemDesktopShell::parseExec(exec, &gotProgram, &gotArguments));
        QCOMPARE(gotProgram, program);
        QCOMPARE(gotArguments, arguments);
    }

    void brokenExecIsRefused()
    {
        QString program;
        QStringList arguments;
        // Refused because the quote never closes. The next line is refused because nothing is left
        // to run once the file code is dropped.
        QVERIFY(!SystemDesktopShell::parseExec(QStringLiteral("\"unclosed %f"), &program, &arguments));
        QVERIFY(!SystemDesktopShell::parseExec(QStringLiteral("%f"), &program, &arguments));
    }

    void applicationsOfAType()
    {
        const auto apps = SystemDesktopShell::applicationsFor(QStringLiteral("text/plain"),
                                                              {m_dir.path() + QStringLiteral("/apps")});
        QStringList names;
        for (const auto& app : apps)
            names.append(app.name);
        // Sorting makes the comparison independent of the order in which the folder is read.
        // "Pager" comes first because Latin letters sort before Cyrillic ones.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Pager"), QStringLiteral("Редактор")}));
    }

    void openWithStartsTheChosenProgram()
    {
        SystemDesktopShell shell;
        install(shell);
        // The name holds blanks and characters that a command shell would act on. It must reach
        // the program unchanged, which only works if no command line is put together from it.
        const QString path = write(QStringLiteral("отчёт; rm -rf ~ $(x).txt"), "text");
        const auto apps = SystemDesktopShell::applicationsFor(QStringLiteral("text/plain"),
                                                              {m_dir.path() + QStringLiteral("/apps")});
        // The wanted index is found by repeating the search over the same folder, so it relies on
        // both searches giving the same order. If the editor were not found, -1 would cancel the
        // choice and openWith() would fail.
        m_choice = -1;
        for (int i = 0; i < apps.size(); ++i) {
            if (apps.at(i).name == QStringLiteral("Редактор"))
                m_choice = i;
        }
        QVERIFY(shell.openWith(path));
        QCOMPARE(m_offered.size(), 2);
        QCOMPARE(m_launched.size(), 1);
        QCOMPARE(m_launched.first().program, QStringLiteral("/opt/my editor/bin/edit"));
        // The path is exactly one argument, the last.
        QCOMPARE(m_launched.first().arguments, (QStringList{QStringLiteral("--new-window"), path}));
    }

    void openWithNoApplicationOpensAsUsual()
    {
        SystemDesktopShell shell;
        install(shell);
        // None of the entries from init() lists a type for this extension, so there is nothing to
        // choose from and the file goes to the URL opener.
        const QString path = write(QStringLiteral("data.ods"), "\x01\x02\x03");
        QVERIFY(shell.openWith(path));
        QVERIFY(m_launched.isEmpty());
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    void cancelledChoiceStartsNothing()
    {
        SystemDesktopShell shell;
        install(shell);
        // A cancelled choice must end there: it returns false and does not fall back to the usual
        // opening.
        m_choice = -1;
        QVERIFY(!shell.openWith(write(QStringLiteral("a.txt"), "a")));
        QVERIFY(m_launched.isEmpty());
        QVERIFY(m_opened.isEmpty());
    }

    void webAddressesGoToTheBrowser()
    {
        SystemDesktopShell shell;
        install(shell);
        QVERIFY(shell.openWith(QStringLiteral("https://example.org/a.pdf")));
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.pdf"))});
        // m_choice is 0 here, so a chooser that was asked would have started the first
        // application.
        QVERIFY(m_launched.isEmpty());
    }

    void programsAreNeverOpened()
    {
        SystemDesktopShell shell;
        install(shell);
        const QString script = write(QStringLiteral("run.sh"), "#!/bin/sh\nrm -rf ~\n");
        const QString launcher = write(QStringLiteral("x.desktop"), "[Desktop Entry]\nType=Application\nExec=x\n");
        const QString marked = write(QStringLiteral("x.txt"), "text");
        // The name and content are those of an ordinary text file; the execute permission alone
        // makes it refused.
        QFile::setPermissions(marked, QFile::permissions(marked) | QFile::ExeOwner);
        for (const QString& path : {script, launcher, marked}) {
            // A non-empty reason means refusal, and both ways of opening have to respect it.
            QVERIFY(!DesktopShell::refusalReason(path).isEmpty());
            QVERIFY(!shell.open(path));
            QVERIFY(!shell.openWith(path));
        }
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_launched.isEmpty());
        // The counterpart: an ordinary table with a Cyrillic name gives an empty reason, so the
        // check does not simply refuse everything.
        QVERIFY(DesktopShell::refusalReason(write(QStringLiteral("плохо.csv"), "a;b\n")).isEmpty());
    }

    // Only documents, images, texts, archives and office files go to the
    // desktop, whatever the case of their extension; everything else that
    // a desktop would act on is refused (and shown in its folder).
    void openableTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("openable");
        QTest::newRow("report.PDF") << QStringLiteral("report.PDF") << true;
        QTest::newRow("a.pdf") << QStringLiteral("a.pdf") << true;
        QTest::newRow("Фото.JpEg") << QStringLiteral("Фото.JpEg") << true;
        QTest::newRow("notes.txt") << QStringLiteral("notes.txt") << true;
        QTest::newRow("table.xlsx") << QStringLiteral("table.xlsx") << true;
        QTest::newRow("letter.odt") << QStringLiteral("letter.odt") << true;
        QTest::newRow("logs.tar.gz") << QStringLiteral("logs.tar.gz") << true;
        QTest::newRow("pack.ZIP") << QStringLiteral("pack.ZIP") << true;
        QTest::newRow("setup.ps1") << QStringLiteral("setup.ps1") << false;
        QTest::newRow("a.jnlp") << QStringLiteral("a.jnlp") << false;
        QTest::newRow("page.html") << QStringLiteral("page.html") << false;
        // A name that is only a dot and an extension counts as having no type, so even ".pdf"
        // below is refused.
        QTest::newRow(".html") << QStringLiteral(".html") << false;
        QTest::newRow(".pdf") << QStringLiteral(".pdf") << false;
        QTest::newRow("run.vbs") << QStringLiteral("run.vbs") << false;
        QTest::newRow("app.hta") << QStringLiteral("app.hta") << false;
        QTest::newRow("job.wsf") << QStringLiteral("job.wsf") << false;
        QTest::newRow("link.lnk") << QStringLiteral("link.lnk") << false;
        QTest::newRow("keys.reg") << QStringLiteral("keys.reg") << false;
        QTest::newRow("pkg.deb") << QStringLiteral("pkg.deb") << false;
        QTest::newRow("app.flatpakref") << QStringLiteral("app.flatpakref") << false;
        // Related formats are judged one by one: a document with macros is refused although xlsx
        // passes, and svg is refused although jpeg passes.
        QTest::newRow("macro.docm") << QStringLiteral("macro.docm") << false;
        QTest::newRow("image.svg") << QStringLiteral("image.svg") << false;
        // The last extension decides, so "a.pdf" in front of ".desktop" does not help. In "a.pdf."
        // below, the part behind the last dot is empty.
        QTest::newRow("a.pdf.desktop") << QStringLiteral("a.pdf.desktop") << false;
        QTest::newRow("no extension") << QStringLiteral("README") << false;
        QTest::newRow("trailing dot") << QStringLiteral("a.pdf.") << false;
    }

    void openableTypes()
    {
        QFETCH(QString, name);
        QFETCH(bool, openable);
        SystemDesktopShell shell;
        install(shell);
        // Each file gets the same harmless words, so the rows differ by name alone.
        const QString path = write(name, "plain words\n");
        QVERIFY(!path.isEmpty());
        QCOMPARE(DesktopShell::hasOpenableType(path), openable);
        QCOMPARE(DesktopShell::refusalReason(path).isEmpty(), openable);
        QCOMPARE(shell.open(path), openable);
        // An accepted file reaches the opener exactly once, a refused one not at all.
        QCOMPARE(m_opened.size(), openable ? 1 : 0);
        QVERIFY(m_launched.isEmpty());
    }

    void showInFolder()
    {
        SystemDesktopShell shell;
        install(shell);
        const QString path = write(QStringLiteral("sub/a.txt"), "a");
        QVERIFY(shell.showInFolder(path));
        QCOMPARE(m_shown, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(m_opened.isEmpty());

        // With the shower failing, the shell opens the folder that holds the file, "sub", and not
        // the file itself, and still reports success.
        m_showWorks = false;
        QVERIFY(shell.showInFolder(path));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/sub"))});
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
