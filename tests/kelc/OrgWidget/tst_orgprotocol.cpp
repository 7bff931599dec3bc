#include <QtTest>

#include "CommTcpSocket.h"
#include "ContractCvdh.h"
#include "LiabilityCvdh.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "OrgEditWidget.h"
#include "OrgTableCvdh.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "ViewModelSort.h"
#include "WireTestUtil.h"

using namespace wire;

// The organisation, contract and term messages as bytes, the readers of
// their answers, and the pieces of text and order the windows build on.
class TestOrgProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
    }

    void cleanup()
    {
        m_link.close();
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    void orgRowBytes()
    {
        // A row is its id as a four-byte little-endian word, then eight strings, each a byte count
        // followed by UTF-16 text. "A" gives count 2 and the bytes 41 00; the seven empty strings
        // are bare zero counts. That makes 4 + 6 + 7 * 4 = 38 bytes.
        OrgTableRow row;
        row.id = 5;
        row.name = QStringLiteral("A");
        // Only the nine wire fields go: the list's extras stay behind.
        row.ownerName = QStringLiteral("Создатель");
        row.ownerId = 10;
        row.permission = 32;
        const QByteArray expected =
            hex("05 00 00 00 02 00 00 00 41 00") + hex("00 00 00 00").repeated(7);
        QCOMPARE(written([&](MoxOStream& out) { row.writeDataTo(out); }).toHex(' '), expected.toHex(' '));

        OrgTableRow back;
        Reader whole(expected);
        QVERIFY(back.readDataFrom(whole.in));
        QCOMPARE(back.id, 5);
        QCOMPARE(back.name, QStringLiteral("A"));
        // Nothing may remain: a reader that stopped early would make whatever follows the row in a
        // longer message start at the wrong byte.
        QCOMPARE(whole.in.remaining(), 0);
    }

    void orgRowCutShort_data()
    {
        QTest::addColumn<int>("length");
        // id, name (6 bytes), four empty strings: the sixth string, "Тема",
        // takes bytes 26 to 37.
        QTest::newRow("inside the sixth string's count") << 28;
        QTest::newRow("inside the sixth string's text") << 34;
        QTest::newRow("before the sixth string") << 26;
        // The two empty strings after the sixth take bytes 38 to 45, so the whole row has 46
        // bytes, and a cut at 44 leaves two of the four bytes of the last count.
        QTest::newRow("inside the last string's count") << 44;
    }

    void orgRowCutShort()
    {
        QFETCH(int, length);
        OrgTableRow row;
        row.id = 5;
        row.name = QStringLiteral("A");
        row.taskStateEmail = QStringLiteral("Тема");
        const QByteArray whole = written([&](MoxOStream& out) { row.writeDataTo(out); });
        Reader cut(whole.left(length));
        OrgTableRow back;
        // A row that ends early has to be refused as a whole. Treating absent strings as empty
        // would make a cut message look like an organisation with blank fields.
        QVERIFY(!back.readDataFrom(cut.in));
    }

    // The expected bytes begin with an eight-byte head: byte 1 begins the length of the whole
    // message, byte 6 is the device and byte 7 the command. For "untick 12, tick 15" the body is
    // five words, so the length is 8 + 20 = 28, written 1c.
    void requestBytes_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("wire");

        QTest::newRow("organisation list") << 0 << hex("fe 08 00 00 00 00 09 07");
        QTest::newRow("delete organisation 5") << 1 << hex("fe 0c 00 00 00 00 09 05 05 00 00 00");
        QTest::newRow("delete contract 4") << 2 << hex("fe 0c 00 00 00 00 0f 05 04 00 00 00");
        QTest::newRow("terminals of term 3") << 3 << hex("fe 0c 00 00 00 00 11 07 03 00 00 00");
        QTest::newRow("term 3: untick 12, tick 15")
            << 4 << hex("fe 1c 00 00 00 00 11 09 03 00 00 00 0c 00 00 00 00 00 00 00 0f 00 00 00 00 00 00 00");
        // Both lists are empty but their end marks are still sent, so the body is the words 3, 0,
        // 0 and the length 8 + 12 = 20, written 14.
        QTest::newRow("term 3 unchanged") << 5 << hex("fe 14 00 00 00 00 11 09 03 00 00 00 00 00 00 00 00 00 00 00");
        // The hours 9-18 travel as the single number 918, written 96 03 00 00; the 240 minutes are
        // f0 and the 24 hours 18.
        QTest::newRow("edit term 3: contract 2, type 1, 5 days, 9-18, 240 min, 24 h")
            << 6
            << hex("fe 2c 00 00 00 00 11 03 03 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00"
                   " 05 00 00 00 96 03 00 00 f0 00 00 00 18 00 00 00");
        // The date is eight bytes of milliseconds, 1000 being e8 03. The number СО-1 has four
        // characters and so a byte count of 8. The id goes out as 0 although the row holds 99.
        QTest::newRow("add contract СО-1 of organisation 7, 1 Jan 1970 00:00:01 UTC")
            << 7
            << hex("fe 2c 00 00 00 00 0f 01 00 00 00 00 e8 03 00 00 00 00 00 00 07 00 00 00"
                   " 08 00 00 00 21 04 1e 04 2d 00 31 00 00 00 00 00 00 00 00 00");
    }

    void requestBytes()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, wire);
        QVERIFY(m_link.connect());

        // With off set to false the lists are in check mode, and ids holds what the server is
        // taken to have told. Case 4 then records 12 as removed and 15 as added, while case 5
        // sends the same lists without a change.
        CheckIdLists lists;
        lists.off = false;
        lists.ids = {11, 12};
        LiabilityTableRow term;
        term.id = 3;
        term.contractId = 2;
        term.typeId = 1;
        term.weekDays = 5;
        term.serviceHours = 918;
        term.reactionMinutes = 240;
        term.completionHours = 24;
        ContractTableRow contract;
        contract.id = 99;  // never sent on add
        contract.date = MoxTimestamp::fromMSecs(1000);
        contract.orgId = 7;
        contract.number = QStringLiteral("СО-1");

        // Starting from false makes a data row with a number unknown to the switch fail at the
        // check after it.
        bool sent = false;
        switch (request) {
        case 0: sent = OrgTableCvdh::sendReqList(); break;
        case 1: sent = OrgTableCvdh::sendReqDelete(5); break;
        case 2: sent = ContractCvdh::sendReqDelete(4); break;
        case 3: sent = LiabilityCvdh::sendReqTrmsOfLiability(3); break;
        case 4:
            lists.uncheck(12);
            lists.check(15);
            sent = LiabilityCvdh::sendReqSetTrmsOfLiability(3, lists);
            break;
        case 5: sent = LiabilityCvdh::sendReqSetTrmsOfLiability(3, lists); break;
        case 6: sent = LiabilityCvdh::sendReqEdit(term); break;
        case 7: sent = ContractCvdh::sendReqAdd(contract); break;
        }
        QVERIFY(sent);
        // Bytes 6 and 7 of the expected message pick the device and command to look up, and the
        // body is compared from byte 8 on. The bytes before them take no part in the comparison.
        QTRY_COMPARE(m_link.server->receivedCount(quint8(wire.at(6)), quint8(wire.at(7))), 1);
        const QByteArray body = m_link.server->lastReceived(quint8(wire.at(6)), quint8(wire.at(7))).body;
        QCOMPARE(body.toHex(' '), wire.mid(8).toHex(' '));
    }

    // Without a socket a sender reports false, and that result tells its caller that no answer
    // will come.
    void noSocketSendsNothing()
    {
        setCommSocket(nullptr);
        QVERIFY(!OrgTableCvdh::sendReqList());
        QVERIFY(!ContractCvdh::sendReqAdd(ContractTableRow()));
        QVERIFY(!LiabilityCvdh::sendReqTrmsOfLiability(3));
        QVERIFY(!LiabilityCvdh::sendReqSetTrmsOfLiability(3, CheckIdLists()));
    }

    // These numbers are part of the wire format: in the expected messages above they appear as 09,
    // 0f and 11.
    void devices()
    {
        QCOMPARE(int(OrgTableCvdh().devId()), 9);
        QCOMPARE(int(ContractCvdh().devId()), 15);
        QCOMPARE(int(LiabilityCvdh().devId()), 17);
        QVERIFY(!LiabilityCvdh().recvMsg(nullptr));
    }

    void termsOfTerminalAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<int>>("ids");
        // The refusal said for term 3, 0 for none.
        QTest::addColumn<int>("refusal");

        QTest::newRow("terminals 11 and 12") << (le32(0) + le32(3) + le32(11) + le32(12)) << true << QList<int>{11, 12}
                                             << 0;
        QTest::newRow("no terminal") << (le32(0) + le32(3)) << true << QList<int>{} << 0;
        QTest::newRow("an error") << (le32(5) + le32(3) + le32(11)) << false << QList<int>{} << 5;
        // A bare code without a term id still counts as a refusal of the term that was asked for,
        // whereas an error naming another term is not reported.
        QTest::newRow("an error naming no term") << le32(6) << false << QList<int>{} << 6;
        QTest::newRow("another term's error") << (le32(5) + le32(4)) << false << QList<int>{} << 0;
        QTest::newRow("another term") << (le32(0) + le32(4) + le32(11)) << false << QList<int>{} << 0;
        QTest::newRow("two stray bytes") << (le32(0) + le32(3) + le32(11) + hex("00 00")) << false << QList<int>{} << 0;
        QTest::newRow("shorter than the head") << (le32(0) + hex("03 00")) << false << QList<int>{} << 0;
        QTest::newRow("empty") << QByteArray() << false << QList<int>{} << 0;
    }

    void termsOfTerminalAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QFETCH(QList<int>, ids);
        QFETCH(int, refusal);
        Reader reader(body);
        // Both outputs start at -1, a value no row expects. ids must still hold it after an answer
        // that was not taken, while the refusal has to be written every time, as 0 when there is
        // none to report.
        QList<int> got{-1};
        qint32 said = -1;
        QCOMPARE(LiabilityCvdh::readTrmsOfLiability(reader.in, 3, &got, &said), taken);
        QCOMPARE(got, taken ? ids : QList<int>{-1});
        QCOMPARE(said, refusal);
    }

    // A template is one string: the subject, a line feed, the text. The split is at the first line
    // feed and drops a carriage return before it, so later line feeds stay in the text. Joining
    // always writes the line feed, which is why an empty template comes back as "\n" and not as an
    // empty string.
    void templates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("joined");

        QTest::newRow("subject, LF, text") << "Тема\nТекст" << "Тема" << "Текст" << "Тема\nТекст";
        QTest::newRow("CR LF after the subject") << "Тема\r\nТекст" << "Тема" << "Текст" << "Тема\nТекст";
        QTest::newRow("split at the first LF only") << "Т\na\nb" << "Т" << "a\nb" << "Т\na\nb";
        QTest::newRow("empty") << "" << "" << "" << "\n";
        QTest::newRow("a bare LF") << "\n" << "" << "" << "\n";
        // The joined form begins with the line feed, so splitting it again gives the same empty
        // subject and the same text.
        QTest::newRow("no LF: all of it is text") << "Только текст" << "" << "Только текст" << "\nТолько текст";
    }

    void templates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, joined);
        const QPair<QString, QString> parts = OrgEditWidget::splitTemplate(stored);
        QCOMPARE(parts.first, subject);
        QCOMPARE(parts.second, text);
        QCOMPARE(OrgEditWidget::joinTemplate(parts.first, parts.second), joined);
    }

    void termSortComparison_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("result");

        // Texts compare character by character, so "10-18" comes first because "1" is less than
        // "9", although 10 is the later hour. Numbers have to be stored as ints to sort by value,
        // as the next row shows.
        QTest::newRow("texts: 10-18 before 9-18") << QVariant("10-18") << QVariant("9-18") << -1;
        QTest::newRow("ints: 2 before 10") << QVariant(2) << QVariant(10) << -1;
        QTest::newRow("ints equal") << QVariant(7) << QVariant(7) << 0;
        QTest::newRow("case counts") << QVariant("a") << QVariant("A") << 1;
        QTest::newRow("equal texts") << QVariant("Стандарт") << QVariant("Стандарт") << 0;
        QTest::newRow("an empty cell equals a text") << QVariant() << QVariant("A") << 0;
        QTest::newRow("an int and a text") << QVariant(1) << QVariant("1") << 0;
    }

    void termSortComparison()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, result);
        QCOMPARE(compareSortValues(a, b), result);
        // Swapping the arguments must turn the sign round, or a sort using this comparison could
        // give an order that depends on where the rows started.
        QCOMPARE(compareSortValues(b, a), -result);
    }

    void sortOrderFollowsTheTermComparison()
    {
        // The result lists source rows in display order. Ascending, {1, 2, 0} reads "B", "a", "b";
        // the second argument 1 asks for descending, and {0, 2, 1} reads "b", "a", "B".
        const QVector<QVariant> cells{QVariant("b"), QVariant("B"), QVariant("a")};
        // The dictionaries' comparison holds "b" and "B" equal; the terms'
        // puts upper case first, and the shared order does so for both.
        QCOMPARE(viewModelSortOrder(cells, 0), (QVector<int>{1, 2, 0}));
        QCOMPARE(viewModelSortOrder(cells, 1), (QVector<int>{0, 2, 1}));
    }

private:
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestOrgProtocol)
#include "tst_orgprotocol.moc"
