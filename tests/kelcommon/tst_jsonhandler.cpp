#include "CommMsg.h"
#include "JsonHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <climits>

namespace {

// A received message: header for device 30 command 2, then the given body.
MoxFixedBuf message(const QByteArray& body)
{
    MoxFixedBuf buf;
    const QByteArray header = QByteArray::fromHex("fe0000000000" "1e02");
    buf.append(header.constData(), header.size());
    buf.append(body.constData(), body.size());
    return buf;
}

QByteArray block(const QByteArray& text)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(text.size(), out.data());
    return out + text;
}

QByteArray bodyOf(const MoxFixedBuf& buf)
{
    return QByteArray(buf.data.constData() + 8, buf.len - 8);
}

} // namespace

class TestJsonHandler : public QObject
{
    Q_OBJECT

private slots:
    void writesEnvelopes();
    void parseReply_data();
    void parseReply();
    void readerCopyKeepsCallerPosition();
};

void TestJsonHandler::writesEnvelopes()
{
    MoxFixedBuf buf;
    TxCommMsg msg(&buf);
    msg.setMsgHeader(0x1e, 0x01);
    QVERIFY(JsonHandler::writeData(msg, QJsonValue(5)));
    QCOMPARE(bodyOf(buf), QByteArray::fromHex("23000000")
                              + QByteArray("{\n    \"data\": 5,\n    \"status\": 0\n}\n"));

    msg.setMsgHeader(0x1e, 0x01);
    QVERIFY(JsonHandler::writeStatus(msg, 1001, QStringLiteral("нет")));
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

    QTest::newRow("data without status")
        << block(R"({"data": 1})") << 1000 << QJsonValue(QJsonObject{{"data", 1}}) << old;
    QTest::newRow("status 0 with data")
        << block(R"({"status": 0, "data": [1, 2]})") << 0 << QJsonValue(QJsonArray{1, 2}) << old;
    QTest::newRow("status 0 without data") << block(R"({"status": 0})") << 0 << before << old;
    QTest::newRow("status 5, empty object")
        << block(R"({"status": 5, "data": {}})") << 5 << QJsonValue(QJsonObject()) << old;
    QTest::newRow("status 1001 with text")
        << block(R"({"status": 1001, "data": "no access"})") << 1001 << before << QStringLiteral("no access");
    QTest::newRow("status 1001 with non-text") << block(R"({"status": 1001, "data": 3})") << 1001 << before << old;
    QTest::newRow("status as text")
        << block(R"({"status": "0", "data": 2})") << 1000
        << QJsonValue(QJsonObject{{"status", "0"}, {"data", 2}}) << old;
    QTest::newRow("top-level array") << block("[1, 2]") << 1000 << QJsonValue(QJsonObject()) << old;
    QTest::newRow("fractional status") << block(R"({"status": 2.7, "data": 1})") << 2 << QJsonValue(1) << old;
    QTest::newRow("huge status")
        << block(R"({"status": 1e300, "data": "x"})") << INT_MAX << before << QStringLiteral("x");
    QTest::newRow("hugely negative status")
        << block(R"({"status": -1e300, "data": 4})") << INT_MIN << QJsonValue(4) << old;
    QTest::newRow("empty body") << QByteArray() << 3001 << before << QStringLiteral("it is not ByteArray");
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
    QCOMPARE(rx.pos(), 8);

    // The stream form advances, so consecutive blocks can be read.
    QString error;
    QCOMPARE(JsonHandler::parseReply(error, rx, value), 0);
    QCOMPARE(JsonHandler::parseReply(error, rx, value), 0);
    QCOMPARE(value, QJsonValue(2));
    QCOMPARE(rx.remaining(), 0);
}

QTEST_GUILESS_MAIN(TestJsonHandler)
#include "tst_jsonhandler.moc"
