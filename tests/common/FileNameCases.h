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
    // What shows as another name, or as none: bidi controls ("invoice", right
    // to left override, "txt.exe" shows as "invoiceexe.txt"), zero-width
    // characters, a byte order mark, separators of lines and paragraphs,
    // noncharacters, in the first plane and beyond it.
    QTest::newRow("right-to-left override") << QStringLiteral("invoice\u202Etxt.exe") << none;
    QTest::newRow("left-to-right isolate") << QStringLiteral("a\u2066b") << none;
    QTest::newRow("pop directional isolate") << QStringLiteral("a\u2069b") << none;
    QTest::newRow("arabic letter mark") << QStringLiteral("a\u061Cb") << none;
    QTest::newRow("zero-width space") << QStringLiteral("a\u200Bb") << none;
    QTest::newRow("zero-width joiner") << QStringLiteral("a\u200Db") << none;
    QTest::newRow("leading byte order mark") << QStringLiteral("\uFEFFотчёт.txt") << none;
    QTest::newRow("language tag beyond the first plane") << QStringLiteral("a\U000E0001b") << none;
    QTest::newRow("U+FFFE") << QStringLiteral("a\uFFFEb") << none;
    QTest::newRow("U+FFFF") << QStringLiteral("a\uFFFFb") << none;
    QTest::newRow("U+FDD0") << QStringLiteral("a\uFDD0b") << none;
    QTest::newRow("U+10FFFF") << QStringLiteral("a\U0010FFFFb") << none;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << none;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << none;
    // Letters beyond the first plane are names like any other.
    QTest::newRow("emoji") << QStringLiteral("отчёт \U0001F4C4.txt") << QStringLiteral("отчёт \U0001F4C4.txt");
    // Windows drops a trailing dot or space: another name than was sent.
    QTest::newRow("blank") << QStringLiteral("   ") << none;
    QTest::newRow("no-break spaces only") << QStringLiteral("\u00A0\u00A0") << none;
    QTest::newRow("ideographic space only") << QStringLiteral("\u3000") << none;
    QTest::newRow("spaces of several kinds only") << QStringLiteral("\u2003\u00A0\u202F") << none;
    // A space of another kind inside a name is kept.
    QTest::newRow("no-break space inside") << QStringLiteral("акт\u00A0№1.txt") << QStringLiteral("акт\u00A0№1.txt");
    QTest::newRow("...") << QStringLiteral("...") << none;
    QTest::newRow("ending in a dot") << QStringLiteral("отчёт.") << none;
    QTest::newRow("ending in a space") << QStringLiteral("отчёт.txt ") << none;
    // A space of another kind at the end cannot be seen either.
    QTest::newRow("ending in a no-break space") << QStringLiteral("report.txt\u00A0") << none;
    QTest::newRow("ending in an ideographic space") << QStringLiteral("report.txt\u3000") << none;
    QTest::newRow("ending in an em space") << QStringLiteral("report\u2003") << none;
    QTest::newRow("ending in a narrow no-break space") << QStringLiteral("a.txt\u202F") << none;
    QTest::newRow("a dot, then an ideographic space") << QStringLiteral("name.\u3000") << none;
    // What shows as nothing, alone or inside a name.
    QTest::newRow("Hangul filler") << QStringLiteral("\u3164") << none;
    QTest::newRow("blank Braille pattern") << QStringLiteral("\u2800") << none;
    QTest::newRow("halfwidth Hangul filler") << QStringLiteral("\uFFA0") << none;
    QTest::newRow("Hangul choseong filler inside") << QStringLiteral("a\u115Fb") << none;
    QTest::newRow("combining grapheme joiner") << QStringLiteral("a\u034Fb") << none;
    QTest::newRow("variation selector") << QStringLiteral("a\uFE0Fb") << none;
    QTest::newRow("soft hyphen") << QStringLiteral("in\u00ADvoice.txt") << none;
    QTest::newRow("variation selector beyond the first plane") << QStringLiteral("a\U000E0100b") << none;
    // Each font draws its own.
    QTest::newRow("private use") << QStringLiteral("a\uE000b") << none;
    QTest::newRow("private use beyond the first planes") << QStringLiteral("a\U000F0000b") << none;
    // Look-alikes of the separators: a file in a folder to a reader.
    QTest::newRow("fullwidth solidus") << QStringLiteral("docs\uFF0Fpasswd") << none;
    QTest::newRow("division slash") << QStringLiteral("docs\u2215passwd") << none;
    QTest::newRow("fraction slash") << QStringLiteral("docs\u2044passwd") << none;
    QTest::newRow("fullwidth reverse solidus") << QStringLiteral("docs\uFF3Cpasswd") << none;
    QTest::newRow("fullwidth colon") << QStringLiteral("C\uFF1Adocs") << none;
    QTest::newRow("ratio") << QStringLiteral("C\u2236docs") << none;
    // Letters with marks over them are names like any other.
    QTest::newRow("accented letter") << QStringLiteral("e\u0301te\u0301.txt") << QStringLiteral("e\u0301te\u0301.txt");
    // Windows' devices, with or without an extension, in any case.
    for (const char* device : {"CON", "con", "PRN", "AUX", "NUL", "Nul.txt", "COM1", "com9.log", "LPT1",
                               "LPT0", "CON.tar.gz", "CON .txt", "CONIN$", "conout$"})
        QTest::newRow(device) << QString::fromLatin1(device) << none;
    QTest::newRow("COM¹") << QStringLiteral("COM\u00B9") << none;
    QTest::newRow("CLOCK$") << QStringLiteral("CLOCK$") << none;
    QTest::newRow("clock$.txt") << QStringLiteral("clock$.txt") << none;
    QTest::newRow("space before CON") << QStringLiteral(" CON") << none;
    QTest::newRow("AUX and an ideographic space") << QStringLiteral("AUX\u3000") << none;
    QTest::newRow("NUL and a no-break space, extension") << QStringLiteral("NUL\u00A0.txt") << none;
    QTest::newRow("no-break space before PRN") << QStringLiteral("\u00A0PRN.log") << none;
    QTest::newRow("device at the end of a path") << QStringLiteral("C:\\docs\\aux.txt") << none;
    QTest::newRow("CON with a mark over its N") << QStringLiteral("CON\u0301") << none;
    QTest::newRow("nul with marks, extension") << QStringLiteral("n\u0308ul.txt") << none;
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
