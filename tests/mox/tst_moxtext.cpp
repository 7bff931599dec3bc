// MoxText stands in for the QString a row used to hold: every text must come
// back as the same QString (nullness included), compare as QString compares,
// and write the same wire bytes, whichever of its storage forms it took.

#include "MoxStream.h"
#include "MoxText.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Builds n characters of mostly Russian text, the same on each call, so that a failure can be
// repeated.
QString longRussian(int n)
{
    static const QString alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ,.-№«»—");
    QString s;
    s.reserve(n);
    // The index moves by 7, plus one more at each third character: i = 0, 1, 2, 3 picks 0, 7, 14,
    // 22, giving "ажнх". The modulo wraps it within the alphabet.
    for (int i = 0; i < n; ++i)
        s.append(alphabet.at((i * 7 + i / 3) % alphabet.size()));
    return s;
}

QByteArray wireOf(const QString& s)
{
    MoxFixedBuf buf;
    MoxOStream(&buf).writeString(s);
    // The bytes written are bounded by len, not by the size of data, so the comparison takes just
    // that prefix.
    return buf.data.left(buf.len);
}

QByteArray wireOf(const MoxText& t)
{
    MoxFixedBuf buf;
    MoxOStream(&buf).writeString(t);
    return buf.data.left(buf.len);
}

// Reduces a compare result to -1, 0 or 1, since QString::compare promises the sign of its answer
// but not its size.
int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

QVector<QString> samples()
{
    QVector<QString> list;
    // The list pairs null with empty, seven letters with eight, and letters that differ by case or
    // by Ё against Е. It also mixes texts of one script with texts that need several, so that
    // unlike storage forms meet in the comparisons.
    list << QString() << QString(QLatin1String("")) << QStringLiteral("A") << QStringLiteral("abc")
         << QStringLiteral("ABC") << QStringLiteral("Abcdefg") << QStringLiteral("Abcdefgh")
         << QString::fromUtf8("café é") << QString::fromUtf8("ÿ©µ") << QStringLiteral("Ёлка")
         << QStringLiteral("ёлка") << QStringLiteral("ЕЛКА") << QStringLiteral("Москва, ул. Тверская")
         << QString::fromUtf8("№ 5 «Банкомат» — ©") << QString::fromUtf8("Café и Ёж")
         << QString::fromUtf8("Банк 銀行") << QString::fromUtf8("Банкомат 🏧 ок")
         << longRussian(300) << longRussian(20000) << QString(300, QLatin1Char('z'));
    return list;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for its
// namesake, which then runs once per row.
class tst_MoxText : public QObject
{
    Q_OBJECT

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        // The expected encoding travels as an int, so the enum needs no metatype for QFETCH.
        QTest::addColumn<int>("encoding");
        QTest::newRow("null") << QString() << int(MoxText::Latin1);
        QTest::newRow("empty") << QString(QLatin1String("")) << int(MoxText::Latin1);
        QTest::newRow("ascii in the word") << QStringLiteral("ATM-7") << int(MoxText::Latin1);
        QTest::newRow("ascii seven") << QStringLiteral("1234567") << int(MoxText::Latin1);
        QTest::newRow("ascii eight") << QStringLiteral("12345678") << int(MoxText::Latin1);
        QTest::newRow("ascii long") << QStringLiteral("Terminal at the north entrance, floor 2") << int(MoxText::Latin1);
        QTest::newRow("latin-1") << QString::fromUtf8("Crème brûlée ÿ ß ×") << int(MoxText::Latin1);
        QTest::newRow("russian short") << QStringLiteral("Ёж") << int(MoxText::Cyrillic);
        QTest::newRow("russian with yo")
            << QStringLiteral("Ёлки-палки, ёжик: улица Щорса") << int(MoxText::Cyrillic);
        QTest::newRow("russian typography")
            << QString::fromUtf8("№ 15 «Сбербанк» — 100 €, ™ … „Ё“") << int(MoxText::Cyrillic);
        QTest::newRow("code page upper half")
            << QString::fromUtf8("Ђ Ѓ ‚ ѓ „ … † ‡ € ‰ Љ ‹ Њ Ќ Ћ Џ ђ ‘ ’ “ ” • – — ™ љ › њ ќ ћ џ Ў ў Ј ¤ Ґ ¦ § © Є ¬ ® Ї ° ± І і ґ µ ¶ · № є » ј Ѕ ѕ ї")
            << int(MoxText::Cyrillic);
        QTest::newRow("unused code page byte") << QString(QChar(0x98)) + QStringLiteral("Ж") << int(MoxText::Cyrillic);
        // Latin-1 has no Ё and the Cyrillic form no é, so a text with both has to fall back to
        // UTF-16.
        QTest::newRow("latin-1 beside cyrillic") << QString::fromUtf8("Café Ёж") << int(MoxText::Utf16);
        QTest::newRow("cyrillic and cjk") << QString::fromUtf8("Банкомат 銀行 テスト") << int(MoxText::Utf16);
        QTest::newRow("emoji pair") << QString::fromUtf8("🏧") << int(MoxText::Utf16);
        QTest::newRow("emoji and russian") << QString::fromUtf8("Ёж 🦔 и банкомат 🏧") << int(MoxText::Utf16);
        // Half a surrogate pair is not valid Unicode, but QString holds it. A detour through UTF-8
        // would replace it, so the unit has to be stored as it is.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << int(MoxText::Utf16);
        // The explicit length keeps the nul inside the text; without it fromUtf8 would stop after
        // "a". In the next row 5 is two bytes for each letter and one for the nul.
        QTest::newRow("embedded nul") << QString::fromUtf8("a\0b", 3) << int(MoxText::Latin1);
        QTest::newRow("nul in russian") << QString::fromUtf8("Ж\0ж", 5) << int(MoxText::Cyrillic);
        QTest::newRow("long russian in a block") << longRussian(300) << int(MoxText::Cyrillic);
        QTest::newRow("longer than an arena text") << longRussian(20000) << int(MoxText::Cyrillic);
        // A single emoji at the end moves all 5000 characters before it to UTF-16, so the encoding
        // can't be settled from the start of a text.
        QTest::newRow("long utf-16") << longRussian(5000) + QString::fromUtf8("🏧") << int(MoxText::Utf16);
    }

    // From a QString, from the wire with and without an arena: the same
    // QString back, the same answers, the same bytes out.
    void roundTrips()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);

        const QByteArray wire = wireOf(text);
        std::vector<MoxText> forms;
        forms.push_back(MoxText(text));
        {
            MoxFixedBuf buf;
            buf.data = wire;
            buf.len = wire.size();
            MoxIStream in(&buf, 0);
            MoxText read;
            QVERIFY(in.readString(read));
            // The read must consume the whole text, or the next field in a stream would start at
            // the wrong byte.
            QCOMPARE(in.pos(), wire.size());
            forms.push_back(read);
        }
        {
            // Locals go in reverse order, so the scope ends before its arena is freed. The copy in
            // forms is then checked below with the arena gone.
            auto arena = std::make_unique<MoxTextArena>();
            MoxTextArenaScope scope(arena.get());
            MoxFixedBuf buf;
            buf.data = wire;
            buf.len = wire.size();
            MoxIStream in(&buf, 0);
            MoxText read;
            QVERIFY(in.readString(read));
            forms.push_back(read);
        }

        for (size_t k = 0; k < forms.size(); ++k) {
            const MoxText& t = forms[k];
            // Texts read from the wire are never null, as QString's reads.
            const QString expected = k == 0 || !text.isNull() ? text : QString(QLatin1String(""));
            QCOMPARE(t.toString(), expected);
            // QString's == holds between null and empty, so the comparison above can't tell them
            // apart and nullness needs its own checks.
            QCOMPARE(QString(t).isNull(), expected.isNull());
            QCOMPARE(t.isNull(), expected.isNull());
            QCOMPARE(t.isEmpty(), expected.isEmpty());
            QCOMPARE(t.size(), expected.size());
            if (!text.isEmpty())
                QCOMPARE(int(t.encoding()), encoding);
            for (int i = 0; i < expected.size(); ++i) {
                if (t.at(i) != expected.at(i))
                    QFAIL(qPrintable(QStringLiteral("unit %1 of form %2").arg(i).arg(k)));
            }
            QVERIFY(t == expected && expected == t && !(t != expected));
            // For the null row this sets a null text against the empty ones read back, which must
            // still be equal.
            QVERIFY(t == forms[0]);
            QCOMPARE(wireOf(t), wire);
            QCOMPARE(qHash(t), qHash(expected));
            QCOMPARE(t.toUpper(), expected.toUpper());
            // The range may run past the end: "Ёж" gives "ж", and an empty text has no position 1
            // at all.
            QCOMPARE(t.mid(1, 3), expected.mid(1, 3));

            // Two bytes per unit, low byte first: "Ёж" becomes 01 04 36 04. The count passed to
            // equalsUtf16Le is in units, here 2, and one unit fewer must not match.
            QByteArray le(expected.size() * 2, '\0');
            qToLittleEndian<quint16>(expected.utf16(), expected.size(), le.data());
            QVERIFY(t.equalsUtf16Le(le.constData(), expected.size()));
            if (!expected.isEmpty())
                QVERIFY(!t.equalsUtf16Le(le.constData(), expected.size() - 1));

            // Copies share; moves leave the null text behind.
            MoxText copy = t;
            QVERIFY(copy.isSharedWith(t));
            MoxText moved = std::move(copy);
            QVERIFY(copy.isNull());
            QCOMPARE(moved.toString(), expected);
        }
    }

    // The order and the answers of QString::compare, both case modes, over
    // every pair of the forms the texts take.
    void comparesAsQString()
    {
        const QVector<QString> list = samples();
        // Each text meets every other in both orders, and itself, so an answer that is right in
        // just one direction is caught.
        for (const QString& a : list) {
            for (const QString& b : list) {
                const MoxText x(a);
                const MoxText y(b);
                // Cut to 20 characters a side, as a sample can run to 20000.
                const QByteArray what = (a.left(20) + QStringLiteral(" / ") + b.left(20)).toUtf8();
                QVERIFY2(sign(MoxText::compare(x, y)) == sign(QString::compare(a, b)), what.constData());
                QVERIFY2(sign(MoxText::compare(x, y, Qt::CaseInsensitive)) == sign(QString::compare(a, b, Qt::CaseInsensitive)),
                         what.constData());
                QVERIFY2((x == y) == (a == b), what.constData());
                QVERIFY2((x < y) == (a < b), what.constData());
                // Compares with the QString directly, with no second MoxText built by the test.
                QVERIFY2((x == b) == (a == b), what.constData());
            }
        }
    }

    // A read that fails keeps the old text and the position, as the QString
    // read does.
    void failedReadsKeepTheText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no count") << QByteArray("\x02\x00", 2);
        // Read as a signed little-endian 32-bit number, these bytes are -2.
        QTest::newRow("negative count") << QByteArray("\xfe\xff\xff\xff", 4);
        // The literal is split because "\x00a" would be read as one hex escape. Three bytes do
        // follow the count of 3, but UTF-16 units take two each.
        QTest::newRow("odd count") << QByteArray("\x03\x00\x00\x00" "a\0b", 7);
        // The count says 8 but just 4 bytes follow.
        QTest::newRow("block cut short") << QByteArray("\x08\x00\x00\x00" "a\0b\0", 8);
    }

    void failedReadsKeepTheText()
    {
        QFETCH(QByteArray, bytes);
        MoxFixedBuf buf;
        buf.data = bytes;
        buf.len = bytes.size();
        MoxIStream in(&buf, 0);
        MoxText t(QStringLiteral("прежний"));
        QString s(QStringLiteral("прежний"));
        QVERIFY(!in.readString(t));
        // The QString read below uses the same stream, so it sees the same bytes only if this
        // position is still 0.
        QCOMPARE(in.pos(), 0);
        QVERIFY(!in.readString(s));
        QCOMPARE(t.toString(), s);
    }

    // The arena's chunks live as long as any text carved from them: copies
    // outlive the arena, the originals and each other in any order.
    void arenaTextsOutliveTheirArena()
    {
        std::vector<QString> expected;
        std::vector<MoxText> kept;
        {
            MoxTextArena arena;
            MoxTextArenaScope scope(&arena);
            MoxFixedBuf buf;
            MoxOStream out(&buf);
            for (int i = 0; i < 5000; ++i) {
                // Lengths and starts vary, and the number at the end makes each text distinct, as
                // the alphabet has no digits. For i = 7: 15 characters, less 2, plus "7", makes
                // 14.
                const QString s = longRussian(8 + i % 40).mid(i % 5) + QString::number(i);
                expected.push_back(s);
                out.writeString(s);
            }
            MoxIStream in(&buf, 0);
            std::vector<MoxText> all(expected.size());
            for (MoxText& t : all)
                QVERIFY(in.readString(t));
            // Keeps each 97th text, so kept[k] matches expected[k * 97]. The other texts, the
            // scope and the arena all go at the closing brace.
            for (size_t i = 0; i < all.size(); i += 97)
                kept.push_back(all[i]);
        }
        for (size_t k = 0; k < kept.size(); ++k)
            QCOMPARE(kept[k].toString(), expected[k * 97]);
        // Let them go from the back, reassigning one of the rest each time.
        while (kept.size() > 2) {
            // With more than two left, index 1 still exists after the pop. On the last round
            // back() is kept[1] itself, so the step ends in a self-assignment; kept[0] stays
            // untouched for the final check.
            kept.pop_back();
            kept[1] = kept.back();
        }
        QCOMPARE(kept.front().toString(), expected[0]);
    }

    void assignmentsAndTheNullText()
    {
        MoxText t;
        QVERIFY(t.isNull() && t.isEmpty() && t.size() == 0);
        QVERIFY(t.toString().isNull());
        QVERIFY(t == MoxText::empty() && t == QString());
        t = QStringLiteral("Ёж");
        QCOMPARE(QString(t), QStringLiteral("Ёж"));
        t = QLatin1String("abc");
        QCOMPARE(QString(t), QStringLiteral("abc"));
        t = QString();
        QVERIFY(t.isNull());
        t = QString(QLatin1String(""));
        QVERIFY(!t.isNull() && t.isEmpty());
        // Four Russian letters must fit in the object itself, with no heap block.
        QCOMPARE(MoxText::heapBytes(MoxText(QStringLiteral("Ёжик"))), 0);
        MoxText self(QStringLiteral("длинный текст на куче"));
        const MoxText& alias = self;
        // Self-assignment through a reference: releasing the old text before taking the new one
        // would destroy the text being copied.
        self = alias;
        QCOMPARE(QString(self), QStringLiteral("длинный текст на куче"));
    }
};

QTEST_MAIN(tst_MoxText)
#include "tst_moxtext.moc"
