/*
 * Tests how JSON travels in a device message: an eight-byte header, then blocks made of a
 * four-byte little-endian count and the JSON text. Writing is compared byte for byte; reading is
 * checked for the status returned, the value stored and the error text, including what stays
 * untouched on failure. The larger part concerns objects that name a member twice.
 * JsonNames::allUnique is tried on the raw text and set against what Qt's own parser makes of it,
 * so that a text JsonHandler::documentOf lets through never loses a name in Qt.
 */
#include "CommMsg.h"
#include "JsonHandler.h"
#include "JsonNameCount.h"
#include "JsonNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <climits>

namespace {

// A received message: header for device 30 command 2, then the given body.
MoxFixedBuf message(const QByteArray& body)
{
    MoxFixedBuf buf;
    // Eight bytes in all. bodyOf skips the same eight, and a fresh reader stands at position 8.
    const QByteArray header = QByteArray::fromHex("fe0000000000" "1e02");
    buf.append(header.constData(), header.size());
    buf.append(body.constData(), body.size());
    return buf;
}

QByteArray block(const QByteArray& text)
{
    QByteArray out(4, '\0');
    // The count is in bytes and leaves out its own four.
    qToLittleEndian<qint32>(text.size(), out.data());
    return out + text;
}

QByteArray bodyOf(const MoxFixedBuf& buf)
{
    return QByteArray(buf.data.constData() + 8, buf.len - 8);
}

// How Qt's parser reads a text: not at all, with every name the text
// writes, or with two names taken for one.
enum class QtReading { Refuses, KeepsAll, Merges };

// QtTest finds this overload through the enum's namespace and uses it to print a failed
// comparison. It frees the result with delete[], which is why the text is copied with qstrdup. The
// names are indexed by the enum's value and must keep its order.
char* toString(QtReading reading)
{
    const char* names[] = {"Refuses", "KeepsAll", "Merges"};
    return qstrdup(names[int(reading)]);
}

QtReading qtReading(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isNull())
        return QtReading::Refuses;
    // A repeated name shows up as a difference in counts: {"a": 1, "a": 2} writes two names, but
    // the parsed object keeps one.
    return JsonNameCount::kept(document) < JsonNameCount::written(text) ? QtReading::Merges : QtReading::KeepsAll;
}

// An object of two names. Their values are numbers: Qt's parser leaks an
// array it drops for a repeated name, and the suite reads the texts that Qt
// merges with Qt itself, also under the leak checker.
QByteArray twoNames(const QByteArray& first, const QByteArray& second)
{
    return "{\"" + first + "\": 1, \"" + second + "\": 2}";
}

QByteArray hexEscape(int unit)
{
    return "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
}

// U+D7BF and U+FFFD written plainly: Qt reads a backslash before any byte
// from 0x80 up as U+D7BF and a lone low surrogate, and compares that with a
// name written plainly as if the surrogate were U+FFFD.
const QByteArray highByteAsQtReadsIt = "\xed\x9e\xbf\xef\xbf\xbd";
const QByteArray replacementCharacter = "\xef\xbf\xbd";

} // namespace

// Lets the enum be used as a test data column. The macro has to stand at global scope, so it comes
// after the unnamed namespace has closed.
Q_DECLARE_METATYPE(QtReading)

class TestJsonHandler : public QObject
{
    Q_OBJECT

private slots:
    void writesEnvelopes();
    void parseReply_data();
    void parseReply();
    void readerCopyKeepsCallerPosition();
    void repeatedNamesAreRefused_data();
    void repeatedNamesAreRefused();
    void namesAsQtReadsThem_data();
    void namesAsQtReadsThem();
};

void TestJsonHandler::writesEnvelopes()
{
    MoxFixedBuf buf;
    TxCommMsg msg(&buf);
    msg.setMsgHeader(0x1e, 0x01);
    // One buffer serves three messages, and each comparison covers everything after the header, so
    // setMsgHeader has to begin the message anew instead of appending to the last one.
    QVERIFY(JsonHandler::writeData(msg, QJsonValue(5)));
    // 0x23 is 35, the length of the indented text with its final newline.
    QCOMPARE(bodyOf(buf), QByteArray::fromHex("23000000")
                              + QByteArray("{\n    \"data\": 5,\n    \"status\": 0\n}\n"));

    msg.setMsgHeader(0x1e, 0x01);
    QVERIFY(JsonHandler::writeStatus(msg, 1001, QStringLiteral("нет")));
    // 0x2d is 45: the three Cyrillic letters count as six bytes of UTF-8, and their quotes and the
    // longer status add the rest.
    QCOMPARE(bodyOf(buf), QByteArray::fromHex("2d000000")
                              + QByteArray("{\n    \"data\": \"\xd0\xbd\xd0\xb5\xd1\x82\",\n    \"status\": 1001\n}\n"));

    // writeJson adds no envelope.
    msg.setMsgHeader(0x20, 0x0d);
    QVERIFY(JsonHandler::writeJson(msg, QJsonObject{{QStringLiteral("id"), 7}}));
    QCOMPARE(bodyOf(buf), QByteArray::fromHex("10000000") + QByteArray("{\n    \"id\": 7\n}\n"));
}

void TestJsonHandler::parseReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("error");

    // The caller's value and error text before the call: "before" and "old".
    const QJsonValue before(QStringLiteral("before"));
    const QString old(QStringLiteral("old"));

    // Without a numeric status the result is 1000 and the value becomes the whole object. The
    // member "data" is not taken out of it, as the row with the status as text shows too.
    QTest::newRow("data without status")
        << block(R"({"data": 1})") << 1000 << QJsonValue(QJsonObject{{"data", 1}}) << old;
    QTest::newRow("status 0 with data")
        << block(R"({"status": 0, "data": [1, 2]})") << 0 << QJsonValue(QJsonArray{1, 2}) << old;
    QTest::newRow("status 0 without data") << block(R"({"status": 0})") << 0 << before << old;
    QTest::newRow("status 5, empty object")
        << block(R"({"status": 5, "data": {}})") << 5 << QJsonValue(QJsonObject()) << old;
    // For this status a text in "data" goes to the error and the caller's value stays. If "data"
    // is not a text, both stay.
    QTest::newRow("status 1001 with text")
        << block(R"({"status": 1001, "data": "no access"})") << 1001 << before << QStringLiteral("no access");
    QTest::newRow("status 1001 with non-text") << block(R"({"status": 1001, "data": 3})") << 1001 << before << old;
    QTest::newRow("status as text")
        << block(R"({"status": "0", "data": 2})") << 1000
        << QJsonValue(QJsonObject{{"status", "0"}, {"data", 2}}) << old;
    // An array has no members, so the caller gets 1000 and an empty object in place of the array.
    QTest::newRow("top-level array") << block("[1, 2]") << 1000 << QJsonValue(QJsonObject()) << old;
    // The fraction is cut off, not rounded: 2.7 gives 2.
    QTest::newRow("fractional status") << block(R"({"status": 2.7, "data": 1})") << 2 << QJsonValue(1) << old;
    // A number beyond the int range is held at its nearest end. INT_MAX then counts as an error
    // status, so the text becomes the error; INT_MIN in the next row does not, so its data is
    // taken.
    QTest::newRow("huge status")
        << block(R"({"status": 1e300, "data": "x"})") << INT_MAX << before << QStringLiteral("x");
    QTest::newRow("hugely negative status")
        << block(R"({"status": -1e300, "data": 4})") << INT_MIN << QJsonValue(4) << old;
    QTest::newRow("empty body") << QByteArray() << 3001 << before << QStringLiteral("it is not ByteArray");
    // The count says 255 but two bytes follow. An empty body, a count too large and a negative one
    // all end alike, with 3001 and the value left alone.
    QTest::newRow("count beyond the body")
        << QByteArray::fromHex("ff0000007b7d") << 3001 << before << QStringLiteral("it is not ByteArray");
    QTest::newRow("negative count")
        << QByteArray::fromHex("ffffffff7b7d") << 3001 << before << QStringLiteral("it is not ByteArray");
    QTest::newRow("not JSON") << block("hello") << 3001 << before << QStringLiteral("cannot parse JSON");
    QTest::newRow("truncated JSON")
        << block(R"({"status": 0, "data": [1,)") << 3001 << before << QStringLiteral("cannot parse JSON");
}

void TestJsonHandler::parseReply()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QJsonValue, data);
    QFETCH(QString, error);

    MoxFixedBuf buf = message(body);
    JsonHandler handler;
    // A marker, like "before" below: a row that expects "old" proves that the call did not touch
    // the error text, not even to clear it.
    handler.setErrorText(QStringLiteral("old"));
    QJsonValue value(QStringLiteral("before"));
    QCOMPARE(handler.parseReply(RxCommMsg(&buf), value), status);
    QCOMPARE(value, data);
    QCOMPARE(handler.errorText(), error);
}

void TestJsonHandler::readerCopyKeepsCallerPosition()
{
    MoxFixedBuf buf = message(block(R"({"status": 0, "data": 1})") + block(R"({"status": 0, "data": 2})"));
    RxCommMsg rx(&buf);
    JsonHandler handler;
    QJsonValue value;
    QCOMPARE(handler.parseReply(rx, value), 0);
    QCOMPARE(value, QJsonValue(1));
    // The member form reads through a copy, so the caller's reader still stands right behind the
    // header and the first block can be read again.
    QCOMPARE(rx.pos(), 8);

    // The stream form advances, so consecutive blocks can be read.
    QString error;
    QCOMPARE(JsonHandler::parseReply(error, rx, value), 0);
    // Reads the second block. It begins where the first ended, so the value becomes 2 and nothing
    // remains.
    QCOMPARE(JsonHandler::parseReply(error, rx, value), 0);
    QCOMPARE(value, QJsonValue(2));
    QCOMPARE(rx.remaining(), 0);
}

void TestJsonHandler::repeatedNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("refused");

    // Nested as deep as the parser takes: the envelope and data's arrays.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // An object of many names, "n0".."n<count-1>", then the given one.
    const auto many = [](int count, const QByteArray& last) {
        QByteArray text = "{";
        for (int i = 0; i < count; ++i)
            text += "\"n" + QByteArray::number(i) + "\": [" + QByteArray::number(i) + "], ";
        return text + "\"" + last + "\": 0}";
    };

    // The text is put in place of the value of "data", so this row yields an envelope that has
    // "data" twice.
    QTest::newRow("top level") << QByteArray(R"(1, "data": 2)") << true;
    QTest::newRow("over arrays") << QByteArray(R"([{"id": 1, "name": [1], "name": [2], "name": [3]}])") << true;
    QTest::newRow("nested object") << QByteArray(R"({"a": 1, "b": {"c": 1, "d": {}, "c": 2}})") << true;
    QTest::newRow("in the second object of an array")
        << QByteArray(R"([{"id": 1, "name": "x"}, {"id": 2, "name": "x", "id": 3}])") << true;
    QTest::newRow("after an escape") << QByteArray(R"({"a": 1, "\u0061": 2})") << true;
    QTest::newRow("escaped quote") << QByteArray(R"({"a\"b": 1, "a\u0022b": 2})") << true;
    QTest::newRow("escaped slash") << QByteArray(R"({"a/b": 1, "a\/b": 2})") << true;
    QTest::newRow("escaped Cyrillic") << QByteArray("{\"\xd1\x8f\": 1, \"\\u044F\": 2}") << true;
    QTest::newRow("surrogate pair")
        << QByteArray("{\"\xf0\x9f\x98\x80\": 1, \"\\ud83d\\ude00\": 2}") << true;
    QTest::newRow("lone surrogates") << QByteArray(R"({"\ud83d": 1, "\uD83D": 2})") << true;
    QTest::newRow("escaped newline") << QByteArray(R"({"a\n": 1, "a\u000a": 2})") << true;
    // Quotes, braces and colons inside a string must not be taken for names; the real repeat is
    // the "c" at the end.
    QTest::newRow("after names in strings")
        << QByteArray(R"({"a": "\"b\": 1, {\"a\"", "b": ["a", "a"], "c": 1, "c": 2})") << true;
    QTest::newRow("among many names") << many(100, "n\\u0037") << true;
    // The unknown escape \q is read as a plain q and so repeats the first name.
    QTest::newRow("unknown escape letter") << QByteArray(R"({"q": 1, "\q": 2})") << true;
    QTest::newRow("name with a short hex escape") << QByteArray(R"({"\u00g1": 1, "\u00h1": 2})") << true;
    QTest::newRow("deeper than the parser goes") << nested(1024) << true;
    // Qt keeps these three apart, but would take each lone one for a
    // U+FFFD written plainly: a lone surrogate in a name is refused.
    QTest::newRow("surrogates unpaired and paired")
        << QByteArray(R"({"\ud83d": 1, "\ud83d\ude00": 2, "\ude00": 3})") << true;

    QTest::newRow("unique names") << QByteArray(R"({"a": 1, "A": 2, "b": [1, 2], "\u0062c": 3})") << false;
    QTest::newRow("sibling objects") << QByteArray(R"([{"id": 1, "name": "x"}, {"id": 2, "name": "y"}])") << false;
    QTest::newRow("parent and child") << QByteArray(R"({"a": {"a": {"a": 1}}, "b": {"a": 2}})") << false;
    QTest::newRow("names repeated as values") << QByteArray(R"({"a": "a", "b": ["a", "a"], "c": {"d": "a"}})") << false;
    // The first name ends in a line break, the second in a backslash and the letter n, so they
    // differ once decoded.
    QTest::newRow("escape and its text") << QByteArray(R"({"a\n": 1, "a\\n": 2})") << false;
    QTest::newRow("case of an escape's letter") << QByteArray(R"({"\u0061": 1, "\u0041": 2})") << false;
    QTest::newRow("as deep as the parser goes") << nested(1023) << false;
    QTest::newRow("many names") << many(100, "n100") << false;
}

// An object that names a member twice is refused as a torn text is, before
// the parser builds it.
void TestJsonHandler::repeatedNamesAreRefused()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, refused);

    MoxFixedBuf buf = message(block(R"({"status": 0, "data": )" + data + "}"));
    QString error(QStringLiteral("old"));
    QJsonValue value(QStringLiteral("before"));
    RxCommMsg rx(&buf);
    const int status = JsonHandler::parseReply(error, rx, value);
    if (refused) {
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(status, int(JsonHandler::StatusUnreadable));
        QCOMPARE(error, QStringLiteral("cannot parse JSON"));
        QCOMPARE(value, QJsonValue(QStringLiteral("before")));
    } else {
        QCOMPARE(status, 0);
        QCOMPARE(error, QStringLiteral("old"));
        // Shows only that a value was stored; what it holds is left to parseReply.
        QVERIFY(value != QJsonValue(QStringLiteral("before")));
    }
}

void TestJsonHandler::namesAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QtReading>("qt");
    QTest::addColumn<bool>("accepted");

    const auto row = [](const QByteArray& tag, const QByteArray& text, QtReading qt, bool accepted) {
        QTest::newRow(tag.constData()) << text << qt << accepted;
    };
    const auto byteTag = [](const char* what, int byte) {
        return what + QByteArray(" 0x") + QByteArray::number(byte, 16).rightJustified(2, '0');
    };

    // Every byte after a backslash, beside the name Qt reads it as.
    const QByteArray ownEscapes = "\"\\/bfnrt";
    const QByteArray ownEscaped = "\"\\/\b\f\n\r\t";
    for (int byte = 0; byte < 0x100; ++byte) {
        const QByteArray name = "\\" + QByteArray(1, char(byte));
        const int own = ownEscapes.indexOf(char(byte));
        if (byte == 'u')
            row(byteTag("backslash", byte), twoNames(name, "u"), QtReading::Refuses, false);
        else if (byte >= 0x80)
            row(byteTag("backslash", byte), twoNames(name, highByteAsQtReadsIt), QtReading::Merges, false);
        else
            row(byteTag("backslash", byte), twoNames(name, hexEscape(own < 0 ? byte : ownEscaped.at(own))),
                QtReading::Merges, false);
    }
    // For the byte 0x80 the lone low surrogate is U+DF80. Here both units are written as escapes,
    // so the match does not depend on U+FFFD.
    row("high byte escaped beside its pair", twoNames("\\\x80", R"(\ud7bf\udf80)"), QtReading::Merges, false);

    // Bytes that begin no UTF-8 character, and characters cut short: Qt
    // refuses the text, whatever the check says.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        // Bytes from 0xc2 to 0xf4 are left out because they can begin a character; the rows after
        // the loop cut some of those short.
        if (byte < 0xc2 || byte > 0xf4)
            row(byteTag("lead", byte), twoNames(QByteArray(1, char(byte)), replacementCharacter), QtReading::Refuses, true);
    }
    row("two bytes cut short", twoNames("\xc3", "\xc3\xa9"), QtReading::Refuses, true);
    row("three bytes cut short", twoNames("\xe2\x82", "\xe2\x82\xac"), QtReading::Refuses, true);
    row("four bytes cut short", twoNames("\xf0\x9f\x98", "\xf0\x9f\x98\x80"), QtReading::Refuses, true);

    // Overlong forms, surrogates and what lies beyond U+10FFFF in UTF-8.
    row("overlong NUL", twoNames("\xc0\x80", R"(\u0000)"), QtReading::Refuses, true);
    // Each overlong form would decode to the second name if the length were not checked: c1 81
    // carries the bits 1 and 000001, which is 0x41, the letter A. The check may pass such a text
    // because Qt refuses it whole.
    row("overlong two bytes", twoNames("\xc1\x81", "A"), QtReading::Refuses, true);
    row("overlong three bytes", twoNames("\xe0\x81\x81", "A"), QtReading::Refuses, true);
    row("overlong U+07FF", twoNames("\xe0\x9f\xbf", "\xdf\xbf"), QtReading::Refuses, true);
    row("overlong four bytes", twoNames("\xf0\x80\x81\x81", "A"), QtReading::Refuses, true);
    row("overlong U+FFFF", twoNames("\xf0\x8f\xbf\xbf", "\xef\xbf\xbf"), QtReading::Refuses, true);
    // Refused by the check as well, since the second name is an escaped lone surrogate.
    row("surrogate in UTF-8", twoNames("\xed\xa0\x80", R"(\ud800)"), QtReading::Refuses, false);
    // These bytes would decode to 0x110000, one past the last code point.
    row("beyond U+10FFFF", twoNames("\xf4\x90\x80\x80", replacementCharacter), QtReading::Refuses, true);

    // Surrogates escaped.
    row("lone high surrogate", twoNames(R"(\ud800)", replacementCharacter), QtReading::Merges, false);
    row("lone low surrogate", twoNames(R"(\udc00)", replacementCharacter), QtReading::Merges, false);
    row("high surrogate before no low one", twoNames(R"(\ud83d\u0041)", replacementCharacter + "A"),
        QtReading::Merges, false);
    row("high surrogate ending the name", twoNames(R"(x\ud83d)", "x" + replacementCharacter), QtReading::Merges, false);
    row("surrogates the wrong way round", twoNames(R"(\ude00\ud83d)", replacementCharacter + replacementCharacter),
        QtReading::Merges, false);
    // Qt would keep these two apart, but a lone surrogate in a name is refused whatever stands
    // beside it. In a value it is allowed, as the next row shows.
    row("two lone surrogates", twoNames(R"(\ud800)", R"(\ud801)"), QtReading::KeepsAll, false);
    row("lone surrogates in values", R"({"a": "\ud800", "b": "\udc00"})", QtReading::KeepsAll, true);
    // D83D and DE00 combine to U+1F600, the character that the four bytes spell.
    row("pair and its UTF-8", twoNames(R"(\ud83d\ude00)", "\xf0\x9f\x98\x80"), QtReading::Merges, false);
    row("pair in either case", twoNames(R"(\uD83D\uDE00)", R"(\ud83d\ude00)"), QtReading::Merges, false);
    row("two pairs", twoNames(R"(\ud83d\ude00)", R"(\ud83d\ude01)"), QtReading::KeepsAll, true);
    row("pair beside other UTF-8", twoNames(R"(\ud83d\ude00)", "\xf0\x9f\x98\x81"), QtReading::KeepsAll, true);

    // NUL and the other control characters.
    row("NUL written plainly", twoNames(QByteArray("a\0b", 3), QByteArray("a\0c", 3)), QtReading::Merges, false);
    row("NUL plainly at the end", twoNames(QByteArray("a\0", 2), "a"), QtReading::KeepsAll, false);
    row("NUL plainly and escaped", twoNames(QByteArray("a\0b", 3), R"(a\u0000c)"), QtReading::KeepsAll, false);
    row("NUL escaped", twoNames(R"(a\u0000b)", R"(a\u0000c)"), QtReading::KeepsAll, true);
    row("NUL escaped and nothing", twoNames(R"(\u0000)", ""), QtReading::KeepsAll, true);
    row("tab plainly and escaped", twoNames("\t", R"(\t)"), QtReading::Merges, false);
    row("unit separator plainly and escaped", twoNames("\x1f", R"(\u001f)"), QtReading::Merges, false);
    // Here the check is stricter than Qt: a plain control character or an unknown escape is
    // refused in a value too, where no name could be lost.
    row("control character in a value", "{\"a\": \"x\x01y\"}", QtReading::KeepsAll, false);
    row("unknown escape in a value", R"({"a": "\q"})", QtReading::KeepsAll, false);

    // Names with one spelling each, and names that only look alike.
    row("U+FFFD plainly and escaped", twoNames(replacementCharacter, R"(\ufffd)"), QtReading::Merges, false);
    row("U+FFFD and a lone surrogate", twoNames(R"(\ufffd)", R"(\ud800)"), QtReading::KeepsAll, false);
    row("noncharacter plainly and escaped", twoNames("\xef\xbf\xbf", R"(\uffff)"), QtReading::Merges, false);
    row("accented letter and its escape", twoNames("\xc3\xa9", R"(\u00e9)"), QtReading::Merges, false);
    // Names are compared by code units without normalization, so the composed letter and the
    // letter with a combining accent stay two names.
    row("accented letter and its decomposition", twoNames("\xc3\xa9", R"(e\u0301)"), QtReading::KeepsAll, true);
    // The literal is split because the a would otherwise be read as another hex digit of the
    // escape. The mark counts as a character of the name.
    row("byte order mark inside", twoNames("\xef\xbb\xbf" "a", "a"), QtReading::KeepsAll, true);
    row("slash and its escape", twoNames("/", R"(\/)"), QtReading::Merges, false);
}

// The check is proved against Qt's own reading of each text: the row says
// how Qt reads it and whether the check lets it pass; what passes is never
// read by Qt with fewer names than it writes.
void TestJsonHandler::namesAsQtReadsThem()
{
    QFETCH(QByteArray, text);
    QFETCH(QtReading, qt);
    QFETCH(bool, accepted);

    const QtReading reading = qtReading(text);
    // Checks the row's claim about Qt first, so that a Qt which reads the text differently is
    // noticed here and not blamed on the check.
    QCOMPARE(reading, qt);
    QCOMPARE(JsonNames::allUnique(text), accepted);
    // Covers both ways to be right: either no document comes out, or Qt kept every name. A text
    // that passes allUnique but that Qt cannot parse, such as one with the byte 0xff, has to end
    // in the first.
    QVERIFY(JsonHandler::documentOf(text).isNull() || reading == QtReading::KeepsAll);
}

QTEST_GUILESS_MAIN(TestJsonHandler)
#include "tst_jsonhandler.moc"
