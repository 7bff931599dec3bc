#ifndef FILENAMECASES_H
#define FILENAMECASES_H

// The paths an uploader may send and the name a downloader gets, or an
// empty name where the server refuses the upload (204) and the client
// writes nothing: one table for both sides, so that neither keeps a name
// the other would not.

#include <QString>
#include <QtTest>

// Adds the columns "path" and "name" and a row per case.
inline void addFileNameCases()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    const QString none;

    QTest::newRow("nested") << QStringLiteral("Отчёты/2026/отчёт.txt") << QStringLiteral("отчёт.txt");
    QTest::newRow("parent slashes") << QStringLiteral("../../x") << QStringLiteral("x");
    QTest::newRow("parent backslashes") << QStringLiteral("..\\..\\x") << QStringLiteral("x");
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd");
    QTest::newRow("windows absolute") << QStringLiteral("C:\\Users\\ik\\акт.txt") << QStringLiteral("акт.txt");
    QTest::newRow("mixed") << QStringLiteral("a\\b/c") << QStringLiteral("c");
    QTest::newRow("drive-relative") << QStringLiteral("C:dir") << QStringLiteral("dir");
    QTest::newRow("report.PDF") << QStringLiteral("report.PDF") << QStringLiteral("report.PDF");
    QTest::newRow("inner dot") << QStringLiteral("a.b.c") << QStringLiteral("a.b.c");
    QTest::newRow("inner and leading spaces") << QStringLiteral("  план работ.txt") << QStringLiteral("  план работ.txt");
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('n')) << QString(255, QLatin1Char('n'));
    QTest::newRow("device name inside") << QStringLiteral("CONTRACT.txt") << QStringLiteral("CONTRACT.txt");
    QTest::newRow("COM10") << QStringLiteral("COM10") << QStringLiteral("COM10");
    QTest::newRow("device name after a dot") << QStringLiteral("x.con") << QStringLiteral("x.con");

    // No file's name at the end.
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("folder") << QStringLiteral("dir/") << none;
    QTest::newRow("dot") << QStringLiteral("a/.") << none;
    QTest::newRow("dotdot") << QStringLiteral("..") << none;
    QTest::newRow("ending in dotdot") << QStringLiteral("C:\\docs\\..") << none;
    QTest::newRow("a drive alone") << QStringLiteral("C:") << none;
    // A drive opens a path only: what follows is a name with a colon.
    QTest::newRow("C:C:") << QStringLiteral("C:C:") << none;
    QTest::newRow("C:C:..") << QStringLiteral("C:C:..") << none;
    QTest::newRow("D:C:.") << QStringLiteral("D:C:.") << none;
    QTest::newRow("x\\C:C:") << QStringLiteral("x\\C:C:") << none;
    QTest::newRow("C:C:dir") << QStringLiteral("C:C:dir") << none;
    QTest::newRow("C:C:C:y") << QStringLiteral("C:C:C:y") << none;
    QTest::newRow("drive after a separator") << QStringLiteral("a\\C:x") << none;
    QTest::newRow("inner colon") << QStringLiteral("a.b:c") << none;
    QTest::newRow(":x") << QStringLiteral(":x") << none;
    // What Windows refuses in a name, and control characters.
    for (const char* refused : {"a<b", "a>b", "a\"b", "a|b", "a?b", "a*b"})
        QTest::newRow(refused) << QString::fromLatin1(refused) << none;
    QTest::newRow("nul") << QString::fromLatin1("x\0y", 3) << none;
    QTest::newRow("bell") << QStringLiteral("\a") << none;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << none;
    QTest::newRow("tab") << QStringLiteral("a\tb") << none;
    QTest::newRow("delete") << QStringLiteral("a\x7f" "b") << none;
    QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << none;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << none;
    // Windows drops a trailing dot or space: another name than was sent.
    QTest::newRow("blank") << QStringLiteral("   ") << none;
    QTest::newRow("...") << QStringLiteral("...") << none;
    QTest::newRow("ending in a dot") << QStringLiteral("отчёт.") << none;
    QTest::newRow("ending in a space") << QStringLiteral("отчёт.txt ") << none;
    // Windows' devices, with or without an extension, in any case.
    for (const char* device : {"CON", "con", "PRN", "AUX", "NUL", "Nul.txt", "COM1", "com9.log", "LPT1",
                               "LPT0", "CON.tar.gz", "CON .txt", "CONIN$", "conout$"})
        QTest::newRow(device) << QString::fromLatin1(device) << none;
    QTest::newRow("COM¹") << QStringLiteral("COM\u00B9") << none;
    QTest::newRow("device at the end of a path") << QStringLiteral("C:\\docs\\aux.txt") << none;
    // Nothing hidden (shell start-up files, the client's cache marker and
    // temporary downloads).
    QTest::newRow(".bashrc") << QStringLiteral(".bashrc") << none;
    QTest::newRow("hidden nested") << QStringLiteral("home/.profile") << none;
    QTest::newRow("cache marker") << QStringLiteral(".kelc-cache") << none;
    // Longer than a file system takes.
    QTest::newRow("256 bytes") << QString(128, QChar(0x0434)) << none;
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('n')) << none;
}

#endif // FILENAMECASES_H
