/*
 * Checks the functions that recognise Ctrl+C, Alt+E, Alt+L, Alt+D and Return in a key event,
 * whatever keyboard layout is active. The tables build events from a Qt key, modifiers, native
 * scan code, native virtual key and text, as X11 or Windows would report them. A shortcut belongs
 * to the physical key, so a Cyrillic letter matches through its native codes and is refused
 * without them. Near misses, such as a wrong modifier or a neighbouring key, sit in the same
 * tables.
 */
#include <QtTest>
#include <QKeyEvent>

#include "KeyMatcher.h"

namespace {

// X11 key codes (evdev + 8) and keysyms of the keys used below.
constexpr quint32 ScanC = 54;
constexpr quint32 ScanV = 55;
constexpr quint32 KeysymC = 0x63;
constexpr quint32 KeysymV = 0x76;
// Lower and upper case letters have separate keysyms, so Shift changes the virtual key while the
// scan code stays 54.
constexpr quint32 KeysymCyrillicEs = 0x6d3;
constexpr quint32 KeysymCyrillicEsUpper = 0x6f3;
constexpr quint32 KeysymCyrillicEm = 0x6cd;
// Qt reports a Cyrillic letter key as the code point of its capital.
constexpr int KeyCyrillicEs = 0x0421;   // С
constexpr int KeyCyrillicEm = 0x041C;   // М
// The E key: X11 key code, keysyms under the Latin and Russian layouts.
constexpr quint32 ScanE = 26;
// R sits next to E, so its code serves as the near miss for Alt+E.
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

        // Modifiers travel as int because the test columns are declared as int; the test function
        // turns them back into Qt::KeyboardModifiers.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("latin layout") << int(Qt::Key_C) << ctrl << ScanC << KeysymC << "c" << true;
        // Neither key, keysym nor text says C here. Scan code 54 is what ties the event to the C
        // key.
        QTest::newRow("russian layout") << KeyCyrillicEs << ctrl << ScanC << KeysymCyrillicEs
                                        << QStringLiteral("с") << true;
        // Shift does not spoil the match: Ctrl+Shift+C counts as copy in both layouts.
        QTest::newRow("russian layout, shift") << KeyCyrillicEs << int(ctrl | Qt::ShiftModifier)
                                               << ScanC << KeysymCyrillicEsUpper << QStringLiteral("С") << true;
        QTest::newRow("latin layout, shift") << int(Qt::Key_C) << int(ctrl | Qt::ShiftModifier) << ScanC
                                             << 0x43u << "C" << true;
        // The key is 0 and the text is empty, so the match has to come from virtual key 0x43. Scan
        // code 46 cannot decide it, since under X11 it is the L key, as in altLDKeys_data.
        QTest::newRow("windows virtual key") << 0 << ctrl << 46u << 0x43u << "" << true;
        // With both native codes at 0, the Qt key alone is enough when it is the Latin letter.
        QTest::newRow("no native codes") << int(Qt::Key_C) << ctrl << 0u << 0u << "" << true;

        QTest::newRow("without control") << int(Qt::Key_C) << 0 << ScanC << KeysymC << "c" << false;
        QTest::newRow("alt instead of control") << int(Qt::Key_C) << int(Qt::AltModifier) << ScanC << KeysymC
                                                << "c" << false;
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << ScanV << KeysymV << "v" << false;
        // The same layout as the accepted Russian row but scan code 55, so a Cyrillic letter with
        // Ctrl is not enough by itself.
        QTest::newRow("russian ctrl+м, the V key") << KeyCyrillicEm << ctrl << ScanV
                                                   << KeysymCyrillicEm << QStringLiteral("м") << false;
        // Without native codes nothing shows which physical key was pressed, so the letter must be
        // refused even though it sits on the C key.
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

        // The order after the modifiers is native scan code, native virtual key, native modifiers.
        // Swapping the first two would still compile, as both are unsigned numbers.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, virtualKey,
                              0, text);
        QCOMPARE(isCopyKeyEvent(&event), copies);
    }

    // Null is a valid argument and means no match, so callers may pass the result of a failed
    // event cast.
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
        // Qt reports the Cyrillic letter and the scan code is not 26, so virtual key 0x45 must
        // decide.
        QTest::newRow("windows virtual key") << KeyCyrillicU << alt << 18u << 0x45u << QStringLiteral("у") << true;
        QTest::newRow("alt+shift") << int(Qt::Key_E) << int(alt | Qt::ShiftModifier) << ScanE << 0x45u << "E"
                                   << true;

        QTest::newRow("without alt") << int(Qt::Key_E) << 0 << ScanE << KeysymE << "e" << false;
        // Each shortcut has its own modifier: Ctrl+E must not pass for Alt+E, just as Alt+C does
        // not pass for Ctrl+C.
        QTest::newRow("control instead of alt") << int(Qt::Key_E) << int(Qt::ControlModifier) << ScanE
                                                << KeysymE << "e" << false;
        QTest::newRow("alt+r") << int(Qt::Key_R) << alt << ScanR << 0x72u << "r" << false;
        // The Alt+E counterpart of the Cyrillic copy row without native codes: the letter alone is
        // refused.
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

    // Alt+L and Alt+D of the terminal list: the L key reports Д and the D
    // key В under the Russian layout; neither may pass for the other.
    void altLDKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<uint>("virtualKey");
        QTest::addColumn<bool>("isL");
        QTest::addColumn<bool>("isD");

        const int alt = Qt::AltModifier;
        // X11 key codes of L and D, keysyms of l, d, Д (0x6c4) and В (0x6d7).
        QTest::newRow("latin L") << int(Qt::Key_L) << alt << 46u << 0x6cu << true << false;
        QTest::newRow("russian L key") << 0x0414 << alt << 46u << 0x6c4u << true << false;
        // The scan code is 38 here and 46 in the X11 rows for the same key, so virtual key 0x4c
        // has to identify L.
        QTest::newRow("windows L") << 0x0414 << alt << 38u << 0x4cu << true << false;
        QTest::newRow("latin D") << int(Qt::Key_D) << alt << 40u << 0x64u << false << true;
        QTest::newRow("russian D key") << 0x0412 << alt << 40u << 0x6d7u << false << true;
        QTest::newRow("windows D") << 0x0412 << alt << 32u << 0x44u << false << true;
        QTest::newRow("L without alt") << int(Qt::Key_L) << 0 << 46u << 0x6cu << false << false;
        QTest::newRow("D with control") << int(Qt::Key_D) << int(Qt::ControlModifier) << 40u << 0x64u << false
                                        << false;
        // A letter that belongs to neither shortcut, with the right modifier, must fail both
        // checks.
        QTest::newRow("alt+e") << int(Qt::Key_E) << alt << ScanE << KeysymE << false << false;
    }

    void altLDKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(uint, virtualKey);
        QFETCH(bool, isL);
        QFETCH(bool, isD);

        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, virtualKey, 0,
                              QString());
        // Both functions see the same event, so a row for L also proves that D does not claim it,
        // and the other way round.
        QCOMPARE(isAltLKeyEvent(&event), isL);
        QCOMPARE(isAltDKeyEvent(&event), isD);
        QVERIFY(!isAltLKeyEvent(nullptr));
        QVERIFY(!isAltDKeyEvent(nullptr));
    }

    void returnKey()
    {
        const QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The keypad Enter has its own Qt key code and must not count as Return.
        const QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(isReturnKeyEvent(&ret));
        QVERIFY(!isReturnKeyEvent(&enter));
    }
};

// Key events are plain objects that need no window, so a QCoreApplication is enough and the test
// runs without a display.
QTEST_GUILESS_MAIN(TestKeyMatcher)
#include "tst_keymatcher.moc"
