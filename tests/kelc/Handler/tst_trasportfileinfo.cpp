/*
 * Pins the byte layout that TrasportFileInfo writes and reads, along with its defaults, chunk
 * checksum, status messages and local file naming. The layout tests build the expected bytes by
 * hand and compare them with the written output, then feed bytes back through a MoxIStream into a
 * fresh object, so an error mirrored in writer and reader still shows up. Truncated input has to
 * make the readers return false. QtTest runs the private slots independently, and they share no
 * state.
 */
#include <QtTest>

#include "FileManagerCvdh.h"
#include "FileNameCases.h"
#include "MoxStream.h"
#include "StreamTestUtil.h"
#include "TrasportFileInfo.h"
#include "WireTestUtil.h"

using wire::bytesOf;

class TestTrasportFileInfo : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const TrasportFileInfo info;
        QCOMPARE(info.openMode, 300);
        QCOMPARE(info.status, 0);
        QCOMPARE(info.id, qint64(0));
        QVERIFY(info.file == nullptr);
        QVERIFY(!info.namesServerFile());
    }

    void checksumIsX25()
    {
        // 0x906E is the standard check value of CRC-16/X-25 for these nine digits. Empty input
        // gives 0 because the initial 0xFFFF is inverted at the end.
        QCOMPARE(fileChunkChecksum(QByteArray("123456789")), quint16(0x906E));
        QCOMPARE(fileChunkChecksum(QByteArray()), quint16(0x0000));
        // The sliced form agrees with qChecksum at every length and alignment.
        QByteArray data(300, '\0');
        // The multiplier is odd, so the low byte takes 256 different values before repeating; i =
        // 7 gives 270, stored as 14.
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 37 + 11);
        for (int start = 0; start < 8; ++start) {
            // Steps of 7 reach every remainder modulo 8, so tails of differing length are covered
            // without trying all lengths.
            for (int length = 0; length + start <= data.size(); length += 7)
                QCOMPARE(fileChunkChecksum(data.constData() + start, length), qChecksum(data.constData() + start, uint(length)));
        }
    }

    void fileInfoBytes()
    {
        TrasportFileInfo info;
        info.remoteName = QStringLiteral("ab");
        info.sourcePath = QStringLiteral("д/x");
        info.size = 5;
        info.projectId = 2;
        info.ownerId = 3;
        info.status = 201;
        info.id = Q_INT64_C(0x0102030405060708);
        info.created = 10;
        info.modified = -1;
        // Local-only field: it has no counterpart in the expected bytes, so writing it would fail
        // the comparison.
        info.cachePath = QStringLiteral("not sent");
        MoxOStream out;
        info.writeFileInfo(out);
        // String prefixes count UTF-16LE bytes, not characters: the three characters of sourcePath
        // give 6. Integers are little-endian, so status 201 becomes c9000000, and id takes eight
        // bytes.
        const QByteArray expected = wire::hex("04000000 6100 6200"       // remoteName "ab"
                                              "06000000 3404 2f00 7800"  // sourcePath "д/x"
                                              "00000000"                 // md5 empty
                                              "05000000 02000000 03000000 c9000000"
                                              "0807060504030201"
                                              "0a000000 ffffffff");
        QCOMPARE(bytesOf(out).toHex(' '), expected.toHex(' '));

        MoxFixedBuf buf = wire::bufferOf(expected);
        MoxIStream in(&buf, 0);
        TrasportFileInfo back;
        // Set before reading to prove that readFileInfo leaves fields outside the wire layout
        // untouched.
        back.title = QStringLiteral("kept");
        QVERIFY(back.readFileInfo(in));
        QCOMPARE(back.remoteName, info.remoteName);
        QCOMPARE(back.sourcePath, info.sourcePath);
        QCOMPARE(back.size, 5);
        QCOMPARE(back.status, 201);
        QCOMPARE(back.id, info.id);
        QCOMPARE(back.modified, -1);
        QCOMPARE(back.title, QStringLiteral("kept"));
        QCOMPARE(back.openMode, 300);
        QCOMPARE(back.offset, 0);
    }

    void shortFileInfoIsRefused()
    {
        // Everything up to the owner, then the body ends.
        const QByteArray body = wire::hex("00000000 00000000 00000000 05000000 02000000 03000000");
        // The bound is inclusive: even all 24 bytes must fail, since status, id and both times are
        // still absent.
        for (int cut = 0; cut <= body.size(); ++cut) {
            MoxFixedBuf buf = wire::bufferOf(body.left(cut));
            MoxIStream in(&buf, 0);
            TrasportFileInfo info;
            QVERIFY(!info.readFileInfo(in));
            QCOMPARE(info.status, 0);
        }
    }

    void chunkOfFullSize()
    {
        TrasportFileInfo info;
        info.id = 7;
        info.status = 100;
        info.size = 25000;
        info.offset = 10240;
        info.chunk = QByteArray(10240, 'q');
        info.checksum = fileChunkChecksum(info.chunk);
        MoxOStream out;
        info.writeChunk(out);
        const QByteArray bytes = bytesOf(out);
        // The header is id 8, status, size and offset 4 each, checksum 2 and data count 4, which
        // makes 26 bytes.
        QCOMPARE(bytes.size(), 26 + 10240);
        QCOMPARE(bytes.left(20).toHex(' '), wire::hex("0700000000000000 64000000 a8610000 00280000").toHex(' '));
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 20), info.checksum);
        QCOMPARE(bytes.mid(22, 4), wire::le32(10240));

        MoxFixedBuf buf = wire::bufferOf(bytes);
        MoxIStream in(&buf, 0);
        TrasportFileInfo back;
        QVERIFY(back.readChunk(in));
        QCOMPARE(back.chunk, info.chunk);
        QCOMPARE(back.checksum, info.checksum);
        QCOMPARE(back.offset, 10240);

        // A data count larger than the bytes present is refused.
        buf.len = bytes.size() - 1;
        // A second stream is needed because the first has already consumed the body.
        MoxIStream shortIn(&buf, 0);
        QVERIFY(!TrasportFileInfo().readChunk(shortIn));
    }

    void statusTexts()
    {
        const QString path = QStringLiteral("Отчёты/2026/a.txt");
        // Only this message of the four shows the path with backslashes; the others keep it as
        // passed.
        QCOMPARE(TrasportFileInfo::statusText(207, path), QStringLiteral("Файл Отчёты\\2026\\a.txt не найден"));
        QCOMPARE(TrasportFileInfo::statusText(202, path),
                 QStringLiteral("Недостаточно места для копирования файла Отчёты/2026/a.txt"));
        QCOMPARE(TrasportFileInfo::statusText(203, path), QStringLiteral("Сервер не может сохранить файл Отчёты/2026/a.txt"));
        QCOMPARE(TrasportFileInfo::statusText(204, path), QStringLiteral("Файл Отчёты/2026/a.txt запрещен для копирования"));
        // Codes without a message yield an empty string, including the unknown 999.
        for (int silent : {0, 100, 200, 201, 205, 206, 999})
            QVERIFY(TrasportFileInfo::statusText(silent, path).isEmpty());
    }

    // The name a download is written under: what the server would store,
    // nothing else (the same table runs against the stand-in's uploads).
    void localFileNames_data() { addFileNameCases(); }

    void localFileNames()
    {
        // QtTest runs this slot once per row of the _data table; QFETCH finds columns by name and
        // type, so both must match those addFileNameCases declares.
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileManagerCvdh::localFileName(path), name);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTrasportFileInfo)
#include "tst_trasportfileinfo.moc"
