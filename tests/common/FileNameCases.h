#ifndef FILENAMECASES_H
#define FILENAMECASES_H

// The paths an uploader may send and the name a downloader gets, or an
// empty name where the server refuses the upload (204) and the client
// writes nothing: one table for both sides, so that neither keeps a name
// the other would not.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtTest>

// How ICU itself reads a look-alike name as the plain text it shows; S is
// the confusables' skeleton, N the NFKC form.
enum class IcuReading {
    Shown,        // S(N(S(name))): the name as shown, mapped, normalised, mapped
    Nfkc,         // S(N(name)) alone: the confusables map the shown form elsewhere
    EnclosedName, // the names ICU gives its enclosed characters; no skeleton reads it so
    ByHand,       // drawn as a separator, yet no skeleton holds one
};
Q_DECLARE_METATYPE(IcuReading)

// A name that reads as another one no file may have: the plain text it
// reads as, and which of ICU's readings shows that.
struct LookAlikeName
{
    QByteArray tag;
    QString path;
    QString readsAs;
    IcuReading reading;
};

// Look-alikes through enclosed and rare forms: each one is refused on both
// sides (addFileNameCases), and reads as its plain text by ICU's own data
// (tst_lookalikenames).
inline QVector<LookAlikeName> lookAlikeNames()
{
    QVector<LookAlikeName> names;
    const auto add = [&names](const QByteArray& tag, const QString& path, const QString& readsAs,
                              IcuReading reading) { names.append({tag, path, readsAs, reading}); };
    using R = IcuReading;
    // Look-alikes of the separators: a file in a folder to a reader.
    add("fullwidth solidus", QStringLiteral("docs\uFF0Fpasswd"), QStringLiteral("docs/passwd"), R::Shown);
    add("division slash", QStringLiteral("docs\u2215passwd"), QStringLiteral("docs/passwd"), R::Shown);
    add("fraction slash", QStringLiteral("docs\u2044passwd"), QStringLiteral("docs/passwd"), R::Shown);
    add("fullwidth reverse solidus", QStringLiteral("docs\uFF3Cpasswd"), QStringLiteral("docs\\passwd"), R::Shown);
    add("fullwidth colon", QStringLiteral("C\uFF1Adocs"), QStringLiteral("C:docs"), R::Shown);
    add("ratio", QStringLiteral("C\u2236docs"), QStringLiteral("C:docs"), R::Shown);
    // Whatever the Unicode confusables read as a separator, in its plain or
    // its compatibility form (small, vertical), or as separators beside
    // other signs.
    add("U+2571 box drawing diagonal", QStringLiteral("docs\u2571passwd"), QStringLiteral("docs/passwd"), R::Shown);
    add("U+27CB rising diagonal", QStringLiteral("docs\u27CBpasswd"), QStringLiteral("docs/passwd"), R::Shown);
    add("U+27CD falling diagonal", QStringLiteral("docs\u27CDpasswd"), QStringLiteral("docs\\passwd"), R::Shown);
    add("U+2F03 Kangxi radical slash", QStringLiteral("docs\u2F03passwd"), QStringLiteral("docs/passwd"), R::Shown);
    add("U+3033 vertical kana repeat mark", QStringLiteral("docs\u3033passwd"),
        QStringLiteral("docs/passwd"), R::Shown);
    add("U+2041 caret insertion point", QStringLiteral("docs\u2041passwd"), QStringLiteral("docs/passwd"), R::Shown);
    add("U+A4FD Lisu tone letter", QStringLiteral("C\uA4FDdocs"), QStringLiteral("C:docs"), R::Shown);
    add("U+205A two dot punctuation", QStringLiteral("C\u205Adocs"), QStringLiteral("C:docs"), R::Shown);
    add("U+02F8 raised colon", QStringLiteral("C\u02F8docs"), QStringLiteral("C:docs"), R::Shown);
    add("U+FE30 vertical two dot leader", QStringLiteral("C\uFE30docs"), QStringLiteral("C:docs"), R::Shown);
    add("U+16EC runic multiple punctuation", QStringLiteral("C\u16ECdocs"), QStringLiteral("C:docs"), R::Shown);
    add("U+0703 Syriac supralinear colon", QStringLiteral("C\u0703docs"), QStringLiteral("C:docs"), R::Shown);
    add("U+FE55 small colon", QStringLiteral("C\uFE55docs"), QStringLiteral("C:docs"), R::Shown);
    add("U+FE13 vertical colon", QStringLiteral("C\uFE13docs"), QStringLiteral("C:docs"), R::Shown);
    add("U+2AFD double solidus", QStringLiteral("docs\u2AFDpasswd"), QStringLiteral("docs//passwd"), R::Shown);
    add("U+2A74 double colon equal", QStringLiteral("a\u2A74b"), QStringLiteral("a::=b"), R::Shown);
    add("U+215F fraction numerator one", QStringLiteral("\u215Fpasswd"), QStringLiteral("1/passwd"), R::Shown);
    // What the confusables leave out: a backslash of box drawing, the
    // Mongolian colon, and marks that draw a slash or a backslash.
    add("U+2572 box drawing diagonal", QStringLiteral("docs\u2572passwd"), QStringLiteral("docs\\passwd"), R::ByHand);
    add("U+1804 Mongolian colon", QStringLiteral("C\u1804docs"), QStringLiteral("C:docs"), R::ByHand);
    add("U+0338 long solidus overlay", QStringLiteral("docs\u0338passwd"), QStringLiteral("docs/passwd"), R::ByHand);
    add("U+0337 short solidus overlay", QStringLiteral("docs\u0337passwd"), QStringLiteral("docs/passwd"), R::ByHand);
    add("U+20EB long double solidus overlay", QStringLiteral("docs\u20EBpasswd"),
        QStringLiteral("docs//passwd"), R::ByHand);
    add("U+20E5 reverse solidus overlay", QStringLiteral("docs\u20E5passwd"),
        QStringLiteral("docs\\passwd"), R::ByHand);
    // What reads as a device name by the Unicode confusables: letters of
    // other scripts, fullwidth and mathematical ones, a zero for an O, a
    // look-alike of the dot.
    add("CON in Cyrillic letters", QStringLiteral("\u0421\u041EN"), QStringLiteral("CON"), R::Shown);
    add("AUX with Cyrillic letters, extension", QStringLiteral("\u0410U\u0425.txt"),
        QStringLiteral("AUX.txt"), R::Shown);
    add("nul with a Greek upsilon", QStringLiteral("n\u03C5l.log"), QStringLiteral("nul.log"), R::Shown);
    add("fullwidth NUL", QStringLiteral("\uFF2E\uFF35\uFF2C.txt"), QStringLiteral("NUL.txt"), R::Shown);
    add("mathematical bold COM1", QStringLiteral("\U0001D402\U0001D40E\U0001D40C\U0001D7CF"),
        QStringLiteral("COM1"), R::Shown);
    add("C0N with a zero", QStringLiteral("C0N.txt"), QStringLiteral("CON.txt"), R::Shown);
    add("LPT with a letter l for the digit", QStringLiteral("LPTl"), QStringLiteral("LPT1"), R::Shown);
    add("CON, one dot leader, txt", QStringLiteral("CON\u2024txt"), QStringLiteral("CON.txt"), R::Shown);
    // "rn" reads as "m", and so "pm" as "prn" (in capitals it does not).
    add("pm", QStringLiteral("pm.txt"), QStringLiteral("prn.txt"), R::Shown);
    // Device names with circled digits and letters: the confusables map
    // "\u2460" to another circled one, "\u24B8" to the copyright sign, NFKC
    // to the digit or the letter.
    for (int digit = 1; digit <= 9; ++digit) {
        add("COM circled " + QByteArray::number(digit), QStringLiteral("COM") + QChar(0x245F + digit),
            QStringLiteral("COM") + QChar('0' + digit), R::Nfkc);
    }
    add("LPT circled 1", QStringLiteral("LPT\u2460"), QStringLiteral("LPT1"), R::Nfkc);
    add("LPT circled 5", QStringLiteral("LPT\u2464"), QStringLiteral("LPT5"), R::Nfkc);
    add("LPT circled 9", QStringLiteral("LPT\u2468"), QStringLiteral("LPT9"), R::Nfkc);
    add("circled CON", QStringLiteral("\u24B8\u24C4\u24C3"), QStringLiteral("CON"), R::Nfkc);
    add("circled CON.log", QStringLiteral("\u24B8\u24C4\u24C3.log"), QStringLiteral("CON.log"), R::Nfkc);
    add("circled PRN", QStringLiteral("\u24C5\u24C7\u24C3"), QStringLiteral("PRN"), R::Nfkc);
    add("circled P, RN", QStringLiteral("\u24C5RN"), QStringLiteral("PRN"), R::Nfkc);
    add("P, circled R, N", QStringLiteral("P\u24C7N"), QStringLiteral("PRN"), R::Nfkc);
    // Others of the class the name as shown reads so.
    add("circled small con", QStringLiteral("\u24D2\u24DE\u24DD.txt"), QStringLiteral("con.txt"), R::Shown);
    add("circled italic C, ON", QStringLiteral("\U0001F12BON"), QStringLiteral("CON"), R::Shown);
    add("squared CON", QStringLiteral("\U0001F132\U0001F13E\U0001F13D"), QStringLiteral("CON"), R::Shown);
    // Mapped first, these read as other signs; in NFKC, as the letters or
    // digits they are small forms of.
    add("modifier capital P, RN", QStringLiteral("\u1D3ERN"), QStringLiteral("PRN"), R::Nfkc);
    add("modifier small l, PT1", QStringLiteral("\u02E1PT1"), QStringLiteral("lPT1"), R::Nfkc);
    add("LPT superscript 9", QStringLiteral("LPT\u2079"), QStringLiteral("LPT9"), R::Nfkc);
    add("fullwidth digit LPT3", QStringLiteral("LPT\uFF13"), QStringLiteral("LPT3"), R::Shown);
    add("circled A, UX", QStringLiteral("\u24B6UX"), QStringLiteral("AUX"), R::Shown);
    add("CO, circled N", QStringLiteral("CO\u24C3"), QStringLiteral("CON"), R::Shown);
    add("circled NUL.txt", QStringLiteral("\u24C3\u24CA\u24C1.txt"), QStringLiteral("NUL.txt"), R::Shown);
    // No decomposition gives their letter or digit: ICU's names of them do.
    add("COM negative circled 1", QStringLiteral("COM\u2776"), QStringLiteral("COM1"), R::EnclosedName);
    add("COM negative circled 2", QStringLiteral("COM\u2777"), QStringLiteral("COM2"), R::EnclosedName);
    add("COM negative circled 3", QStringLiteral("COM\u2778.txt"), QStringLiteral("COM3.txt"), R::EnclosedName);
    add("COM circled sans-serif 1", QStringLiteral("COM\u2780"), QStringLiteral("COM1"), R::EnclosedName);
    add("COM negative circled sans-serif 4", QStringLiteral("COM\u278D"), QStringLiteral("COM4"),
        R::EnclosedName);
    add("LPT double circled 1", QStringLiteral("LPT\u24F5"), QStringLiteral("LPT1"), R::EnclosedName);
    add("LPT negative circled 0", QStringLiteral("LPT\u24FF"), QStringLiteral("LPT0"), R::EnclosedName);
    add("COM parenthesized 1", QStringLiteral("COM\u2474"), QStringLiteral("COM1"), R::EnclosedName);
    add("parenthesized con", QStringLiteral("\u249E\u24AA\u24A9"), QStringLiteral("con"), R::EnclosedName);
    add("negative circled AUX.txt", QStringLiteral("\U0001F150\U0001F164\U0001F167.txt"),
        QStringLiteral("AUX.txt"), R::EnclosedName);
    add("negative squared NUL", QStringLiteral("\U0001F17D\U0001F184\U0001F17B"), QStringLiteral("NUL"),
        R::EnclosedName);
    add("regional indicators PRN", QStringLiteral("\U0001F1F5\U0001F1F7\U0001F1F3"), QStringLiteral("PRN"),
        R::EnclosedName);
    // Colons the confusables know nothing of, at a name's start, end and
    // inside it.
    add("Z notation type colon first", QStringLiteral("\u2982x"), QStringLiteral(":x"), R::ByHand);
    add("Z notation type colon last", QStringLiteral("x\u2982"), QStringLiteral("x:"), R::ByHand);
    add("Z notation type colon inside", QStringLiteral("C\u2982docs"), QStringLiteral("C:docs"), R::ByHand);
    add("Ethiopic wordspace first", QStringLiteral("\u1361x"), QStringLiteral(":x"), R::ByHand);
    add("Ethiopic wordspace last", QStringLiteral("x\u1361"), QStringLiteral("x:"), R::ByHand);
    add("Ethiopic colon inside", QStringLiteral("C\u1365docs"), QStringLiteral("C:docs"), R::ByHand);
    add("Bamum colon first", QStringLiteral("\uA6F4x"), QStringLiteral(":x"), R::ByHand);
    add("Bamum colon last", QStringLiteral("x\uA6F4"), QStringLiteral("x:"), R::ByHand);
    add("cuneiform vertical colon", QStringLiteral("C\U00012471docs"), QStringLiteral("C:docs"), R::ByHand);
    add("SignWriting colon", QStringLiteral("C\U0001DA8Adocs"), QStringLiteral("C:docs"), R::ByHand);
    add("dotted solidus", QStringLiteral("docs\u2E4Apasswd"), QStringLiteral("docs/passwd"), R::ByHand);
    add("very heavy solidus", QStringLiteral("docs\U0001F67Cpasswd"), QStringLiteral("docs/passwd"), R::ByHand);
    add("very heavy reverse solidus", QStringLiteral("docs\U0001F67Dpasswd"), QStringLiteral("docs\\passwd"),
        R::ByHand);
    // Separators beyond the first plane: two UTF-16 units, neither of which
    // reads as anything.
    add("Greek instrumental symbol-47", QStringLiteral("docs\U0001D23Apasswd"), QStringLiteral("docs/passwd"),
        R::Shown);
    add("superscript triangular colon", QStringLiteral("a\U00010781b"), QStringLiteral("a:b"), R::Shown);
    // Names of dots alone: the folder itself, or the one above it.
    add("two dot leader", QStringLiteral("\u2025"), QStringLiteral(".."), R::Shown);
    add("ellipsis alone", QStringLiteral("\u2026"), QStringLiteral("..."), R::Shown);
    add("fullwidth full stops", QStringLiteral("\uFF0E\uFF0E"), QStringLiteral(".."), R::Shown);
    add("fullwidth full stop", QStringLiteral("\uFF0E"), QStringLiteral("."), R::Shown);
    add("one dot leader", QStringLiteral("\u2024"), QStringLiteral("."), R::Shown);
    add("one dot leaders", QStringLiteral("\u2024\u2024"), QStringLiteral(".."), R::Shown);
    add("small full stop", QStringLiteral("\uFE52"), QStringLiteral("."), R::Shown);
    add("vertical ellipsis form", QStringLiteral("\uFE19"), QStringLiteral("..."), R::Nfkc);
    add("Syriac full stops", QStringLiteral("\u0701\u0702"), QStringLiteral(".."), R::Shown);
    add("Vai full stop", QStringLiteral("\uA60E"), QStringLiteral("."), R::Shown);
    add("space, two dot leader", QStringLiteral(" \u2025"), QStringLiteral(" .."), R::Shown);
    return names;
}

// Adds the columns "path", "readsAs" and "reading" and a row per look-alike.
inline void addLookAlikeCases()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("readsAs");
    QTest::addColumn<IcuReading>("reading");
    for (const LookAlikeName& lookAlike : lookAlikeNames())
        QTest::newRow(lookAlike.tag.constData()) << lookAlike.path << lookAlike.readsAs << lookAlike.reading;
}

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
    // Signs that hold a slash between other signs read as themselves, and so
    // does a sign drawn with an overlay.
    QTest::newRow("percent and per mille") << QStringLiteral("скидка 50% и 5\u2030.xlsx")
                                           << QStringLiteral("скидка 50% и 5\u2030.xlsx");
    QTest::newRow("one half") << QStringLiteral("\u00BD ставки.txt") << QStringLiteral("\u00BD ставки.txt");
    QTest::newRow("care of") << QStringLiteral("\u2105 Иванова.txt") << QStringLiteral("\u2105 Иванова.txt");
    QTest::newRow("not equal") << QStringLiteral("a\u2260b.txt") << QStringLiteral("a\u2260b.txt");
    // Russian names, spaces and ordinary punctuation read as themselves.
    QTest::newRow("punctuation") << QStringLiteral("Акт сверки № 5 (копия) — итог; v1,5 & «черновик» [a]{b} #2 @ ~!$^_+='.docx")
                                 << QStringLiteral("Акт сверки № 5 (копия) — итог; v1,5 & «черновик» [a]{b} #2 @ ~!$^_+='.docx");
    QTest::newRow("Cyrillic letters like Latin ones") << QStringLiteral("СОН.txt") << QStringLiteral("СОН.txt");
    QTest::newRow("ellipsis") << QStringLiteral("Итоги… и планы.txt") << QStringLiteral("Итоги… и планы.txt");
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
    QTest::newRow("CON with a precomposed accent") << QStringLiteral("C\u00D3N.txt") << none;
    // In capitals, "rn" reads as no "m".
    QTest::newRow("PM") << QStringLiteral("PM.txt") << QStringLiteral("PM.txt");
    QTest::newRow("CONTRACT in Cyrillic letters") << QStringLiteral("\u0421\u041ENTRACT.txt")
                                                  << QStringLiteral("\u0421\u041ENTRACT.txt");
    // Nothing hidden (shell start-up files, the client's cache marker and
    // temporary downloads).
    QTest::newRow(".bashrc") << QStringLiteral(".bashrc") << none;
    QTest::newRow("hidden nested") << QStringLiteral("home/.profile") << none;
    QTest::newRow("cache marker") << QStringLiteral(".kelc-cache") << none;
    // Longer than a file system takes.
    QTest::newRow("256 bytes") << QString(128, QChar(0x0434)) << none;
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('n')) << none;
    // A mark beyond the first plane over a device name's letter.
    QTest::newRow("CON with a mark beyond the first plane") << QStringLiteral("CON\U0001D167") << none;
    QTest::newRow("nul with a mark beyond the first plane, extension") << QStringLiteral("n\U0001E000ul.txt")
                                                                       << none;
    for (const LookAlikeName& lookAlike : lookAlikeNames())
        QTest::newRow(lookAlike.tag.constData()) << lookAlike.path << none;
    // Ordinary names with the same signs read as themselves.
    for (const char* ordinary : {"Итоги…", "План ① — ③.docx", "Пункт ⑴.txt", "❶ Введение.docx", "Глава Ⅱ.docx",
                                 "ⓒ 2026 ООО «Ромашка».pdf", "COM① и COM②.txt", "…и другие.txt"}) {
        QTest::newRow(ordinary) << QString::fromUtf8(ordinary) << QString::fromUtf8(ordinary);
    }
}

#endif // FILENAMECASES_H
