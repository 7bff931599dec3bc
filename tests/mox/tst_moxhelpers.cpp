#include "MoxHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

class tst_MoxHelpers : public QObject
{
    Q_OBJECT

private slots:
    void formatDuration_data();
    void formatDuration();
    void formatDurationHours_data();
    void formatDurationHours();

    void tableContentHash_data();
    void tableContentHash();
    void tableContentHashTopBitsClear();

    void crc16_data();
    void crc16();

    void linkName_data();
    void linkName();
    void decodeLinkNameMarkerInsideBase64();

    void fileMd5();

    void messageTexts();
};

void tst_MoxHelpers::formatDuration_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("day hour minute, rest dropped") << qint64(90061001) << QStringLiteral("1д.1ч.1м.");
    QTest::newRow("exactly one day") << qint64(86400000) << QStringLiteral("24ч.");
    QTest::newRow("just over one day") << qint64(86400001) << QStringLiteral("1д.");
    QTest::newRow("exactly one hour") << qint64(3600000) << QStringLiteral("60м.");
    QTest::newRow("just over one minute") << qint64(60001) << QStringLiteral("1м.");
    QTest::newRow("exactly one minute") << qint64(60000) << QStringLiteral("60c.");
    QTest::newRow("seconds drop millis") << qint64(59999) << QStringLiteral("59c.");
    QTest::newRow("just over one second") << qint64(1001) << QStringLiteral("1c.");
    QTest::newRow("exactly one second") << qint64(1000) << QStringLiteral("1000мс.");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0мс.");
    QTest::newRow("negative keeps sign in each part") << qint64(-5400000) << QStringLiteral("-1ч.-30м.");
    QTest::newRow("negative seconds") << qint64(-1500) << QStringLiteral("-1c.");
    QTest::newRow("negative millis") << qint64(-7) << QStringLiteral("-7мс.");
    QTest::newRow("seconds after days dropped") << qint64(172805000) << QStringLiteral("2д.");
    QTest::newRow("smallest qint64 in millis")
            << std::numeric_limits<qint64>::min() << QStringLiteral("-9223372036854775808мс.");
    QTest::newRow("largest qint64")
            << std::numeric_limits<qint64>::max() << QStringLiteral("106751991167д.7ч.12м.");
}

void tst_MoxHelpers::formatDuration()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(::formatDuration(ms), text);
}

void tst_MoxHelpers::formatDurationHours_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("hours beyond a day") << qint64(90061001) << QStringLiteral("25ч.1м.");
    QTest::newRow("two days") << qint64(172805000) << QStringLiteral("48ч.");
    QTest::newRow("exactly one hour") << qint64(3600000) << QStringLiteral("60м.");
    QTest::newRow("millis") << qint64(999) << QStringLiteral("999мс.");
    QTest::newRow("smallest qint64 in millis")
            << std::numeric_limits<qint64>::min() << QStringLiteral("-9223372036854775808мс.");
}

void tst_MoxHelpers::formatDurationHours()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(::formatDurationHours(ms), text);
}

void tst_MoxHelpers::tableContentHash_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("hash");

    QTest::newRow("empty") << QByteArray() << quint32(0);
    QTest::newRow("a") << QByteArray("a") << quint32(97);
    QTest::newRow("abc") << QByteArray("abc") << quint32(26499);
    // High bytes must count as 0..255, not as negative chars.
    QTest::newRow("byte ff") << QByteArray("\xff", 1) << quint32(0xFF);
    // Eight bytes reach the top nibble: the fold goes right by 23, not 24.
    QTest::newRow("eight ff bytes") << QByteArray(8, '\xff') << quint32(0x0FFFDE0F);
    QTest::newRow("abcdefghij") << QByteArray("abcdefghij") << quint32(0x0AB02FDA);
}

void tst_MoxHelpers::tableContentHash()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, hash);
    QCOMPARE(::tableContentHash(bytes.constData(), bytes.size()), hash);
}

void tst_MoxHelpers::tableContentHashTopBitsClear()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 131 + 7) & 0xFF));
    for (int n = 0; n <= bytes.size(); n += 97)
        QVERIFY2(::tableContentHash(bytes.constData(), n) < (1u << 28), qPrintable(QString::number(n)));
}

void tst_MoxHelpers::crc16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("init");
    QTest::addColumn<int>("finalXor");
    QTest::addColumn<int>("crc");

    QTest::newRow("xmodem check") << QByteArray("123456789") << 0 << 0 << 0x31C3;
    QTest::newRow("ccitt-false check") << QByteArray("123456789") << 0xFFFF << 0 << 0x29B1;
    QTest::newRow("final xor applied") << QByteArray("123456789") << 0xFFFF << 0xFFFF << (0x29B1 ^ 0xFFFF);
    QTest::newRow("empty keeps init") << QByteArray() << 0x1D0F << 0 << 0x1D0F;
    QTest::newRow("single byte 01 is table[1]") << QByteArray("\x01", 1) << 0 << 0 << 0x1021;
    QTest::newRow("single byte ff") << QByteArray("\xff", 1) << 0 << 0 << 0x1EF0;
}

void tst_MoxHelpers::crc16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, init);
    QFETCH(int, finalXor);
    QFETCH(int, crc);
    QCOMPARE(::crc16Ccitt(bytes.constData(), quint32(bytes.size()), quint16(init), quint16(finalXor)),
             quint16(crc));
}

void tst_MoxHelpers::linkName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("slash") << QStringLiteral("ab?") << QStringLiteral("YWIsLESh");
    QTest::newRow("plus") << QStringLiteral("ab>") << QStringLiteral("YWIpLUs");
    QTest::newRow("two pads") << QStringLiteral("a") << QStringLiteral("YQeEQqeEQq");
    QTest::newRow("no pad") << QStringLiteral("abc") << QStringLiteral("YWJj");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("cyrillic via utf-8") << QStringLiteral("Ж") << QStringLiteral("0JYeEQq");
    QTest::newRow("path") << QStringLiteral("dir/a b.txt") << QStringLiteral("ZGlyL2EgYi50eHQeEQq");
}

void tst_MoxHelpers::linkName()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);

    const QString enc = ::encodeLinkName(name);
    QCOMPARE(enc, encoded);
    for (const QChar c : enc)
        QVERIFY2(c.unicode() < 128 && c.isLetterOrNumber(), qPrintable(enc));
    QCOMPARE(::decodeLinkName(encoded), name);
}

void tst_MoxHelpers::decodeLinkNameMarkerInsideBase64()
{
    // The Base64 of "xD*" is the marker word "eEQq" itself; it still decodes
    // as a pad, so such a name does not come back.
    const QString name = QStringLiteral("xD*");
    QCOMPARE(::encodeLinkName(name), QStringLiteral("eEQq"));
    QVERIFY(::decodeLinkName(QStringLiteral("eEQq")) != name);

    // Characters outside the alphabet are skipped.
    QCOMPARE(::decodeLinkName(QStringLiteral("YW Jj!")), QStringLiteral("abc"));
}

void tst_MoxHelpers::fileMd5()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    QVERIFY(::fileMd5Hex(missing).isNull());
    QVERIFY(::fileMd5Prefix(missing).isNull());

    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    {
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(::fileMd5Hex(empty), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(::fileMd5Prefix(empty), QStringLiteral("d41d8cd98f"));

    // Larger than one read chunk, so the whole file must be fed.
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    QByteArray content;
    for (int i = 0; i < 100000; ++i)
        content.append(char(i * 7));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    QCOMPARE(::fileMd5Hex(big),
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));

    // Several of the helper's 1 MB reads and a part of one.
    const QString huge = dir.filePath(QStringLiteral("huge.bin"));
    QByteArray hugeContent;
    for (int i = 0; i < 2 * 1024 * 1024 + 4321; ++i)
        hugeContent.append(char(i * 13 + (i >> 11)));
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(hugeContent), qint64(hugeContent.size()));
    }
    QCOMPARE(::fileMd5Hex(huge),
             QString::fromLatin1(QCryptographicHash::hash(hugeContent, QCryptographicHash::Md5).toHex()));

    QFile abc(dir.filePath(QStringLiteral("abc.txt")));
    QVERIFY(abc.open(QIODevice::WriteOnly));
    abc.write("abc");
    abc.close();
    QCOMPARE(::fileMd5Hex(abc.fileName()), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(::fileMd5Prefix(abc.fileName()), QStringLiteral("900150983c"));
}

void tst_MoxHelpers::messageTexts()
{
    QCOMPARE(::requiredFieldText(), QStringLiteral("Заполните обязательное поле"));
    QCOMPARE(::serverNoAnswerText(), QStringLiteral("Сервер не отвечает"));
    QCOMPARE(::pleaseWaitText(), QStringLiteral("Подождите"));
}

QTEST_APPLESS_MAIN(tst_MoxHelpers)

#include "tst_moxhelpers.moc"
