#include <QtTest>
#include <QKeyEvent>

#include "KeyMatcher.h"

namespace {

// X11 key codes (evdev + 8) and keysyms of the keys used below.
constexpr quint32 ScanC = 54;
constexpr quint32 ScanV = 55;
constexpr quint32 KeysymC = 0x63;
constexpr quint32 KeysymV = 0x76;
constexpr quint32 KeysymCyrillicEs = 0x6d3;
constexpr quint32 KeysymCyrillicEsUpper = 0x6f3;
constexpr quint32 KeysymCyrillicEm = 0x6cd;
// Qt reports a Cyrillic letter key as the code point of its capital.
constexpr int KeyCyrillicEs = 0x0421;   // С
constexpr int KeyCyrillicEm = 0x041C;   // М
// The E key: X11 key code, keysyms under the Latin and Russian layouts.
constexpr quint32 ScanE = 26;
constexpr quint32 ScanR = 27;
constexpr quint32 KeysymE = 0x65;
constexpr quint32 KeysymCyrillicU = 0x6d5;
constexpr int KeyCyrillicU = 0x0423;    // У, on the E key

} // namespace

class TestKeyMatcher : public QObject
{
    Q_OBJECT

private slots:
    void copyKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<uint>("virtualKey");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("copies");

        const int ctrl = Qt::ControlModifier;
        QTest::newRow("latin layout") << int(Qt::Key_C) << ctrl << ScanC << KeysymC << "c" << true;
        QTest::newRow("russian layout") << KeyCyrillicEs << ctrl << ScanC << KeysymCyrillicEs
                                        << QStringLiteral("с") << true;
        QTest::newRow("russian layout, shift") << KeyCyrillicEs << int(ctrl | Qt::ShiftModifier)
                                               << ScanC << KeysymCyrillicEsUpper << QStringLiteral("С") << true;
        QTest::newRow("latin layout, shift") << int(Qt::Key_C) << int(ctrl | Qt::ShiftModifier) << ScanC
                                             << 0x43u << "C" << true;
        QTest::newRow("windows virtual key") << 0 << ctrl << 46u << 0x43u << "" << true;
        QTest::newRow("no native codes") << int(Qt::Key_C) << ctrl << 0u << 0u << "" << true;

        QTest::newRow("without control") << int(Qt::Key_C) << 0 << ScanC << KeysymC << "c" << false;
        QTest::newRow("alt instead of control") << int(Qt::Key_C) << int(Qt::AltModifier) << ScanC << KeysymC
                                                << "c" << false;
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << ScanV << KeysymV << "v" << false;
        QTest::newRow("russian ctrl+м, the V key") << KeyCyrillicEm << ctrl << ScanV
                                                   << KeysymCyrillicEm << QStringLiteral("м") << false;
        QTest::newRow("cyrillic es with no native codes") << KeyCyrillicEs << ctrl << 0u << 0u
                                                          << QStringLiteral("с") << false;
    }

    void copyKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(uint, virtualKey);
        QFETCH(QString, text);
        QFETCH(bool, copies);

        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, virtualKey,
                              0, text);
        QCOMPARE(isCopyKeyEvent(&event), copies);
    }

    void nullEvent()
    {
        QVERIFY(!isCopyKeyEvent(nullptr));
        QVERIFY(!isAltEKeyEvent(nullptr));
        QVERIFY(!isReturnKeyEvent(nullptr));
    }

    void altEKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<uint>("virtualKey");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("edits");

        const int alt = Qt::AltModifier;
        QTest::newRow("latin layout") << int(Qt::Key_E) << alt << ScanE << KeysymE << "e" << true;
        QTest::newRow("russian layout") << KeyCyrillicU << alt << ScanE << KeysymCyrillicU
                                        << QStringLiteral("у") << true;
        QTest::newRow("windows virtual key") << KeyCyrillicU << alt << 18u << 0x45u << QStringLiteral("у") << true;
        QTest::newRow("alt+shift") << int(Qt::Key_E) << int(alt | Qt::ShiftModifier) << ScanE << 0x45u << "E"
                                   << true;

        QTest::newRow("without alt") << int(Qt::Key_E) << 0 << ScanE << KeysymE << "e" << false;
        QTest::newRow("control instead of alt") << int(Qt::Key_E) << int(Qt::ControlModifier) << ScanE
                                                << KeysymE << "e" << false;
        QTest::newRow("alt+r") << int(Qt::Key_R) << alt << ScanR << 0x72u << "r" << false;
        QTest::newRow("cyrillic u with no native codes") << KeyCyrillicU << alt << 0u << 0u
                                                         << QStringLiteral("у") << false;
    }

    void altEKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(uint, virtualKey);
        QFETCH(QString, text);
        QFETCH(bool, edits);

        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, virtualKey,
                              0, text);
        QCOMPARE(isAltEKeyEvent(&event), edits);
    }

    void returnKey()
    {
        const QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        const QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(isReturnKeyEvent(&ret));
        QVERIFY(!isReturnKeyEvent(&enter));
    }
};

QTEST_GUILESS_MAIN(TestKeyMatcher)
#include "tst_keymatcher.moc"
