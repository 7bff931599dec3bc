/*
 * Checks a family of value models that turn a value into display text, bytes and a QVariant, and
 * that tell attached handlers when it changes. The data-driven tests build a model from a kind
 * number and compare its three forms, or feed it short bytes and expect nothing to move. The
 * others drive a model step by step and compare a running event count, so the order of calls
 * inside a test matters. Each test builds its own models, so no state passes between them.
 */
#include <QtTest>

#include "MoxValueModels.h"

namespace {

// Counts the change events it receives and remembers where the last one came from. The source is a
// bare address that is compared and never dereferenced, so a test may pass the address of a plain
// local as the origin.
class ChangeCounter : public MoxHandler
{
public:
    int changes = 0;
    const void* source = nullptr;
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        ++changes;
        source = e->source;
    }
};

QByteArray bytesOf(MoxModel* m)
{
    QByteArray out;
    m->toBytes(out);
    return out;
}

} // namespace

class TestMoxValueModels : public QObject
{
    Q_OBJECT

private slots:
    void setterNotifiesOnlyOnRealChange()
    {
        MoxRootModel root;
        MoxTModelPtr<MoxIntModel> v(&root, QStringLiteral("v"), 4);
        ChangeCounter c;
        c.attach(v);
        int me = 0;
        v->setValue(4, &me);
        QCOMPARE(c.changes, 0);
        v->setValue(5, &me);
        QCOMPARE(c.changes, 1);
        QCOMPARE(c.source, static_cast<const void*>(&me));
    }

    // The kind column is the case number in forms(), which also fixes the model's value, so a row
    // and its case have to be edited together. Bytes with embedded zeros get an explicit length,
    // because a QByteArray made from a bare literal stops at the first zero.
    void forms_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("variantType");
        QTest::newRow("bool") << 0 << QStringLiteral("True") << QByteArray("\1", 1) << int(QMetaType::Bool);
        // Integers are written as four bytes, low byte first: -2 is 0xfffffffe in two's
        // complement, hence fe ff ff ff.
        QTest::newRow("int") << 1 << QStringLiteral("-2") << QByteArray("\xfe\xff\xff\xff", 4) << int(QMetaType::Int);
        QTest::newRow("uint") << 2 << QStringLiteral("4294967295") << QByteArray("\xff\xff\xff\xff", 4) << int(QMetaType::UInt);
        QTest::newRow("uint64") << 3 << QStringLiteral("258") << QByteArray("\2\1\0\0\0\0\0\0", 8) << int(QMetaType::ULongLong);
        QTest::newRow("string") << 4 << QStringLiteral("Да") << QByteArray("\xd0\x94\xd0\xb0\0", 5) << int(QMetaType::QString);
        QTest::newRow("bytes") << 5 << QStringLiteral("Size: 3") << QByteArray("xyz") << int(QMetaType::QByteArray);
        // Elements follow one another at four bytes each with no count in front. The variant
        // carries that byte form, so its type is QByteArray and not a list.
        QTest::newRow("list") << 6 << QStringLiteral("1;2;") << QByteArray("\1\0\0\0\2\0\0\0", 8) << int(QMetaType::QByteArray);
        QTest::newRow("range") << 7 << QStringLiteral("5000") << QByteArray("\x88\x13\0\0", 4) << int(QMetaType::Int);
        QTest::newRow("host") << 8 << QStringLiteral("srv:4243") << QByteArray() << int(QMetaType::QString);
        QTest::newRow("fixed empty") << 9 << QStringLiteral("Size: 0") << QByteArray() << int(QMetaType::QByteArray);
        // The expected text is computed because fromMSecsSinceEpoch gives local time, so the hour
        // depends on the machine's zone. The bytes do not: 1000 ms is 0x3e8, stored as e8 03 and
        // six zeros.
        QTest::newRow("time") << 10 << QDateTime::fromMSecsSinceEpoch(1000).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                              << QByteArray("\xe8\x03\0\0\0\0\0\0", 8) << int(QMetaType::QDateTime);
    }

    void forms()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, variantType);
        MoxRootModel root;
        MoxModel* m = nullptr;
        const QString n = QStringLiteral("m");
        // A kind without a case would leave m null, and it is dereferenced straight after the
        // switch.
        switch (kind) {
        case 0: m = new MoxBoolModel(&root, n, true); break;
        case 1: m = new MoxIntModel(&root, n, -2); break;
        case 2: m = new MoxUIntModel(&root, n, 0xffffffffu); break;
        case 3: m = new MoxUInt64Model(&root, n, 258); break;
        case 4: m = new MoxStringModel(&root, n, QStringLiteral("Да")); break;
        case 5: m = new MoxByteArrayModel(&root, n, QByteArray("xyz")); break;
        case 6: m = new MoxIntListModel(&root, n, QList<int>{1, 2}); break;
        case 7: m = new MoxRangeIntModel(&root, n, 1000, 60000, 5000); break;
        case 8: m = new MoxHostAddressPortModel(&root, n, MoxHostAddressPort(QStringLiteral("srv"), 4243)); break;
        case 9: m = new MoxFixedBufModel(&root, n); break;
        case 10: m = new MoxDateTimeModel(&root, n, QDateTime::fromMSecsSinceEpoch(1000)); break;
        }
        QCOMPARE(m->toString(), text);
        QCOMPARE(bytesOf(m), bytes);
        QCOMPARE(m->toVariant().userType(), variantType);
    }

    // The form a user reads in the model tree: digits, never English names.
    void dateTimeText()
    {
        MoxRootModel root;
        auto* model = new MoxDateTimeModel(&root, QStringLiteral("t"), QDateTime(QDate(2026, 12, 15), QTime(11, 28, 41)));
        QCOMPARE(model->toString(), QStringLiteral("15.12.2026 11:28:41"));
    }

    // Rows fall short of the model's size: 0 of 1 byte for bool, 3 of 4 for int, 7 of 8 for
    // uint64, 4 of 8 for time. Six bytes hold one list element and half of the next, and are
    // refused as a whole. The host row looks like valid host text, yet is refused as bytes.
    void fromBytesRefusesShortInput_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bool") << 0 << QByteArray();
        QTest::newRow("int") << 1 << QByteArray("\1\2\3", 3);
        QTest::newRow("uint64") << 3 << QByteArray("\1\2\3\4\5\6\7", 7);
        QTest::newRow("list of 6") << 6 << QByteArray("\1\0\0\0\2\0", 6);
        QTest::newRow("time") << 10 << QByteArray("\1\2\3\4", 4);
        QTest::newRow("host") << 8 << QByteArray("a:1", 3);
    }

    void fromBytesRefusesShortInput()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        MoxRootModel root;
        MoxModel* m = nullptr;
        const QString n = QStringLiteral("m");
        switch (kind) {
        case 0: m = new MoxBoolModel(&root, n, true); break;
        case 1: m = new MoxIntModel(&root, n, 9); break;
        case 3: m = new MoxUInt64Model(&root, n, 9); break;
        case 6: m = new MoxIntListModel(&root, n, QList<int>{7}); break;
        case 8: m = new MoxHostAddressPortModel(&root, n, MoxHostAddressPort(QStringLiteral("h"), 2)); break;
        case 10: m = new MoxDateTimeModel(&root, n, QDateTime::fromMSecsSinceEpoch(5)); break;
        }
        ChangeCounter c;
        c.attach(m);
        const QString before = m->toString();
        QVERIFY(!m->fromBytes(bytes, nullptr));
        QCOMPARE(m->toString(), before);
        QCOMPARE(c.changes, 0);
    }

    void rangeClamps()
    {
        MoxRootModel root;
        MoxTModelPtr<MoxRangeIntModel> r(&root, QStringLiteral("r"), 1000, 60000, 5000);
        ChangeCounter c;
        c.attach(r);
        r->fromVariant(70000, nullptr);
        QCOMPARE(r->value(), 60000);
        QCOMPARE(c.changes, 1);
        // 80000 clamps to 60000, which is already the value. The count stays at 1 because the
        // clamped number, not the input, decides whether something changed.
        r->fromVariant(80000, nullptr);
        QCOMPARE(c.changes, 1);
        r->fromBytes(QByteArray("\0\0\0\0", 4), nullptr);
        QCOMPARE(r->value(), 1000);
        QCOMPARE(c.changes, 2);

        // The constructor takes its start value as given, so 99 survives outside the range 10 to
        // 20.
        MoxRangeIntModel unclamped(nullptr, QStringLiteral("u"), 10, 20, 99);
        QCOMPARE(unclamped.value(), 99);
    }

    // Names come in two forms. Without a tab, a line's position from 0 is its value; with a tab in
    // the text, a line is a number, a tab and a name. A value that matches no usable line gives
    // empty text.
    void enumNames_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("lines, first") << QStringLiteral("a\nb") << 0 << QStringLiteral("a");
        QTest::newRow("lines, second") << QStringLiteral("a\nb") << 1 << QStringLiteral("b");
        QTest::newRow("lines, unnamed") << QStringLiteral("a\nb") << 2 << QString();
        QTest::newRow("tab form") << QStringLiteral("2\tdown\n17\tup") << 17 << QStringLiteral("up");
        // The tab in the first line switches the whole text to the number form, so "3 three" is a
        // malformed line and not the name at position 1.
        QTest::newRow("tab, no tab line skipped") << QStringLiteral("2\tdown\n3 three") << 3 << QString();
        QTest::newRow("tab, non-number skipped") << QStringLiteral("x\tbad\n2\tdown") << 2 << QStringLiteral("down");
        QTest::newRow("tab, later wins") << QStringLiteral("2\tdown\n2\tagain") << 2 << QStringLiteral("again");
        QTest::newRow("tab, three parts skipped") << QStringLiteral("4\ta\tb") << 4 << QString();
    }

    void enumNames()
    {
        QFETCH(QString, names);
        QFETCH(int, value);
        QFETCH(QString, text);
        MoxEnumModelBase m(nullptr, QStringLiteral("e"), value, names);
        QCOMPARE(m.toString(), text);
    }

    // Loading equal content still raises an event, through the variant too, since that carries
    // bytes. Empty input is valid and means a list of no elements; loading it over an empty list
    // stays silent.
    void intListNotifiesFromBytesEveryTime()
    {
        MoxRootModel root;
        MoxTModelPtr<MoxIntListModel> list(&root, QStringLiteral("l"), QList<int>{1, 2});
        ChangeCounter c;
        c.attach(list);
        const QVariant same = list->toVariant();
        QCOMPARE(same.toByteArray(), QByteArray("\1\0\0\0\2\0\0\0", 8));
        list->fromVariant(same, nullptr);
        QCOMPARE(c.changes, 1);
        QCOMPARE(list->value(), (QList<int>{1, 2}));
        list->fromBytes(QByteArray(), nullptr);
        QCOMPARE(c.changes, 2);
        QVERIFY(list->value().isEmpty());
        list->fromBytes(QByteArray(), nullptr);
        QCOMPARE(c.changes, 2);
    }

    // The same moment read from bytes raises an event, but the same moment given as a variant does
    // not, so the count stops at 1.
    void dateTimeFromBytesNotifiesEveryTime()
    {
        MoxRootModel root;
        MoxTModelPtr<MoxDateTimeModel> t(&root, QStringLiteral("t"), QDateTime::fromMSecsSinceEpoch(1000));
        ChangeCounter c;
        c.attach(t);
        t->fromBytes(bytesOf(t.get()), nullptr);
        QCOMPARE(c.changes, 1);
        t->fromVariant(t->toVariant(), nullptr);
        QCOMPARE(c.changes, 1);
    }

    void stringConversions()
    {
        MoxRootModel root;
        MoxTModelPtr<MoxStringModel> s(&root, QStringLiteral("s"));
        ChangeCounter c;
        c.attach(s);
        s->fromVariant(5, nullptr);
        QCOMPARE(s->value(), QStringLiteral("5"));
        s->fromVariant(QVariant(), nullptr);
        QCOMPARE(s->value(), QStringLiteral("5"));
        QCOMPARE(c.changes, 1);

        // Non-ASCII text survives its own byte form.
        const QString cyrillic = QStringLiteral("Пароль ÄÖ");
        s->setValue(cyrillic, nullptr);
        const QByteArray bytes = bytesOf(s.get());
        s->setValue(QString(), nullptr);
        // The byte form ends in a zero, where reading stops, so the appended text does not get
        // into the value.
        QVERIFY(s->fromBytes(bytes + "tail", nullptr));
        QCOMPARE(s->value(), cyrillic);

        QVERIFY(s->fromString(QStringLiteral("x"), nullptr));
        MoxIntModel i(nullptr, QStringLiteral("i"), 1);
        // An int model refuses text through fromString and keeps 1, but the variant route below
        // converts "abc" to 0 and stores it.
        QVERIFY(!i.fromString(QStringLiteral("2"), nullptr));
        QCOMPARE(i.value(), 1);
        i.fromVariant(QStringLiteral("abc"), nullptr);
        QCOMPARE(i.value(), 0);
    }

    void boolModel()
    {
        MoxBoolModel b(nullptr, QStringLiteral("b"), false);
        QVERIFY(b.fromBytes(QByteArray("\x07", 1), nullptr));
        QCOMPARE(b.value(), true);
        QCOMPARE(b.toVariant().userType(), int(QMetaType::Bool));
    }

    void fixedBufferKeepsStorage()
    {
        MoxFixedBufModel f(nullptr, QStringLiteral("f"));
        ChangeCounter c;
        c.attach(&f);
        QVERIFY(f.fromBytes(QByteArray("abcdef"), nullptr));
        QCOMPARE(f.toString(), QStringLiteral("Size: 6"));
        // Shorter input lowers len to 2 while the storage keeps at least its 6 bytes. Code using
        // the value must go by len and not by data.size(), as toVariant does.
        QVERIFY(f.fromBytes(QByteArray("ab"), nullptr));
        QCOMPARE(f.value().len, 2);
        QVERIFY(f.value().data.size() >= 6);
        QCOMPARE(f.toVariant().toByteArray(), QByteArray("ab"));
        f.fromBytes(QByteArray("ab"), nullptr);
        QCOMPARE(c.changes, 2);
    }

    // ok is what parse returns, valid is what an address built from the same text reports. They
    // can differ: "srv:0" parses but port 0 is not valid, and ":80" parses without a host.
    void hostParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("srv:4243") << QStringLiteral("srv") << 4243 << true << true;
        QTest::newRow("no port") << QStringLiteral("srv") << QStringLiteral("srv") << 0 << false << false;
        QTest::newRow("port 0") << QStringLiteral("srv:0") << QStringLiteral("srv") << 0 << true << false;
        QTest::newRow("not a number") << QStringLiteral("srv:x") << QStringLiteral("srv") << 0 << false << false;
        QTest::newRow("65535") << QStringLiteral("srv:65535") << QStringLiteral("srv") << 65535 << true << true;
        QTest::newRow("above 65535 refused") << QStringLiteral("srv:70000") << QStringLiteral("srv") << 0 << false << false;
        QTest::newRow("extra parts") << QStringLiteral("srv:80:9") << QStringLiteral("srv") << 80 << true << true;
        QTest::newRow("no host") << QStringLiteral(":80") << QString() << 80 << true << false;
    }

    void hostParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, ok);
        QFETCH(bool, valid);
        QString h;
        // Starts at 1 so that rows expecting 0 prove that parse writes the port even when it
        // fails.
        quint16 p = 1;
        QCOMPARE(MoxHostAddressPort::parse(text, h, p), ok);
        QCOMPARE(h, host);
        QCOMPARE(int(p), port);
        QCOMPARE(MoxHostAddressPort(text).isValid(), valid);
    }

    void hostModelFromVariant()
    {
        MoxHostAddressPortModel m(nullptr, QStringLiteral("h"));
        ChangeCounter c;
        c.attach(&m);
        m.fromVariant(QStringLiteral("a.example:99"), nullptr);
        QCOMPARE(m.toString(), QStringLiteral("a.example:99"));
        m.fromVariant(QStringLiteral("a.example"), nullptr);  // parse fails, value still changes
        QCOMPARE(m.value().port(), quint16(0));
        QCOMPARE(c.changes, 2);
    }

    void slotBoolModel()
    {
        MoxSlotBoolModel m(nullptr, QStringLiteral("s"), false);
        ChangeCounter c;
        c.attach(&m);
        QMetaObject::invokeMethod(&m, "setValue", Q_ARG(bool, true));
        QCOMPARE(m.value(), true);
        // The model reports itself as the source. The cast to QObject* comes before the one to
        // void because an object with several bases can have a different address for each.
        QCOMPARE(c.source, static_cast<const void*>(static_cast<QObject*>(&m)));
    }
};

QTEST_GUILESS_MAIN(TestMoxValueModels)
#include "tst_moxvaluemodels.moc"
