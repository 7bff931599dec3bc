/*
 * Checks the alarm sounds: how the global alarmSounds slots are filled and emptied with a
 * SoundScheme, what play() accepts, how its stop timer runs, and how a sound server is detected
 * through environment variables. The last case checks the terminal states that a SoundHandler
 * gathers from the root model. Cases share process-wide state (alarmSounds, SOUNDS_PATH, the
 * environment, the message handler, rootModelPtr), so they put back what they change. The
 * application and SOUNDS_PATH must be set up before a scheme is built.
 */
#include "MoxApplication.h"
#include "RootModel.h"
#include "ShareDir.h"
#include "SoundScheme.h"
#include "TestApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSound>
#include <QTimerEvent>
#include <QtTest>

class TestSoundScheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void slotsLiveWithTheScheme();
    void playBounds_data();
    void playBounds();
    void stopTimer();
    void missingSoundFileIsHarmless();
    void soundServerFound_data();
    void soundServerFound();
    void withoutAServerNothingIsMadeAndNothingSaid();
    void handlerSnapshot();

private:
    QScopedPointer<MoxApplication> m_app;
};

void TestSoundScheme::initTestCase()
{
    m_app.reset(newTestApplication());
    // The shipped alarm; the test machine has no audio device.
    MoxApplication::setVariable("SOUNDS_PATH", shareDir() + QStringLiteral("/sounds"));
}

void TestSoundScheme::slotsLiveWithTheScheme()
{
    QCOMPARE(alarmSounds.size(), SoundScheme::SlotCount);
    for (AlarmSound* alarm : alarmSounds)
        QVERIFY(!alarm);
    {
        // FillAtOnce lets the slots be checked right after construction; a scheme built without it
        // is expected to leave them null when no server is found.
        SoundScheme scheme(nullptr, SoundScheme::FillAtOnce);
        for (AlarmSound* alarm : alarmSounds) {
            QVERIFY(alarm);
            QCOMPARE(alarm->timerOwner, &scheme);
            QCOMPARE(alarm->stopDelay, 10000);
            QCOMPARE(alarm->timerId, 0);
            QCOMPARE(alarm->sound->loops(), int(QSound::Infinite));
            QVERIFY(alarm->sound->fileName().endsWith(QLatin1String("/sounds/alarm01.wav")));
        }
        // Slot 5 is still playing when the scheme goes out of scope, so its destruction is checked
        // with a sound in use.
        QVERIFY(scheme.play(5));
    }
    for (AlarmSound* alarm : alarmSounds)
        QVERIFY(!alarm);
}

void TestSoundScheme::playBounds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("played");
    // Valid indexes run from 0 to 5; 6 and -1 are the nearest values outside on either side.
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last") << 5 << true;
    QTest::newRow("past the end") << 6 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestSoundScheme::playBounds()
{
    QFETCH(int, index);
    QFETCH(bool, played);
    SoundScheme scheme(nullptr, SoundScheme::FillAtOnce);
    QCOMPARE(scheme.play(index, 0), played);

    // An emptied slot refuses too.
    delete alarmSounds[0]->sound;
    // The sound is reached through the alarm, so it is deleted first. The slot is then nulled, or
    // play(0) and the scheme's destructor would find a dangling pointer.
    delete alarmSounds[0];
    alarmSounds[0] = nullptr;
    QVERIFY(!scheme.play(0, 0));
}

void TestSoundScheme::stopTimer()
{
    SoundScheme scheme(nullptr, SoundScheme::FillAtOnce);
    AlarmSound* alarm = alarmSounds.at(2);

    QVERIFY(scheme.play(2, 0));
    const int timer = alarm->timerId;
    QVERIFY(timer != 0);
    // A delay of 0 leaves the default of 10000 ms in place.
    QCOMPARE(alarm->stopDelay, 10000);

    // A running timer keeps its delay and the sound plays again.
    QVERIFY(scheme.play(2, 3000));
    QCOMPARE(alarm->timerId, timer);
    QCOMPARE(alarm->stopDelay, 10000);

    // An id that is not the alarm's, for example 1005 when its timer is 5, must leave the alarm
    // running.
    QTimerEvent other(timer + 1000);
    QCoreApplication::sendEvent(&scheme, &other);
    QCOMPARE(alarm->timerId, timer);

    QTimerEvent event(timer);
    // sendEvent delivers at once, so the stop can be checked without waiting out the 10 seconds.
    QCoreApplication::sendEvent(&scheme, &event);
    QCOMPARE(alarm->timerId, 0);
    QVERIFY(alarm->sound->isFinished());

    // With no timer running a positive delay is taken.
    QVERIFY(scheme.play(2, 3000));
    // The timer id was back at 0, so 3000 replaces 10000; the same call above, made with a timer
    // running, changed nothing.
    QCOMPARE(alarm->stopDelay, 3000);
    QVERIFY(alarm->timerId != 0);

    // The timer really fires and stops the sound.
    QVERIFY(scheme.play(4, 1));
    // The 1 ms timer fires only from the event loop, which this waiting check keeps turning.
    QTRY_COMPARE(alarmSounds.at(4)->timerId, 0);
}

void TestSoundScheme::missingSoundFileIsHarmless()
{
    MoxApplication::setVariable("SOUNDS_PATH", QStringLiteral("/nonexistent/sounds"));
    {
        SoundScheme scheme(nullptr, SoundScheme::FillAtOnce);
        // play() accepts the slot although its file does not exist, and the 5 ms timer still has
        // to run out and reset the id.
        QVERIFY(scheme.play(1, 5));
        QTRY_COMPARE(alarmSounds.at(1)->timerId, 0);
    }
    MoxApplication::setVariable("SOUNDS_PATH", shareDir() + QStringLiteral("/sounds"));
}

namespace {

QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // The category goes in front, so a plain qWarning("x") is stored as "default x".
    capturedMessages << QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
}

// Sets the variables that point to a sound server for one case and puts
// them back afterwards.
class SoundEnvironment
{
public:
    SoundEnvironment()
    {
        for (const char* name : Names)
            m_saved.append(qgetenv(name));
        for (const char* name : Names)
            qunsetenv(name);
    }
    // A null array means the variable was not set at all, so it is unset again; one that was set
    // but empty is put back as empty.
    ~SoundEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            if (m_saved.at(i).isNull())
                qunsetenv(Names[i]);
            else
                qputenv(Names[i], m_saved.at(i));
        }
    }

private:
    // The position in this list ties each name to its saved value in m_saved.
    static constexpr const char* Names[3] = {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "XDG_RUNTIME_DIR"};
    QList<QByteArray> m_saved;
};

} // namespace

void TestSoundScheme::soundServerFound_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("socketFolder");   // under the temporary folder; empty: none
    QTest::addColumn<bool>("found");
    QTest::newRow("nothing") << "XDG_RUNTIME_DIR" << QString() << false;
    QTest::newRow("runtime dir without socket") << "XDG_RUNTIME_DIR" << "other" << false;
    QTest::newRow("runtime dir socket") << "XDG_RUNTIME_DIR" << "pulse" << true;
    // The dot puts "native" straight into the runtime folder, while XDG_RUNTIME_DIR needs it one
    // level down, in "pulse".
    QTest::newRow("pulse runtime path") << "PULSE_RUNTIME_PATH" << "." << true;
    QTest::newRow("named server") << "PULSE_SERVER" << QString() << true;
}

void TestSoundScheme::soundServerFound()
{
    QFETCH(QString, variable);
    QFETCH(QString, socketFolder);
    QFETCH(bool, found);
    if (QFileInfo::exists(QStringLiteral("/var/run/pulse/native")))
        QSKIP("a system-wide sound server runs here");
    SoundEnvironment environment;
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    if (!socketFolder.isEmpty()) {
        QVERIFY(QDir(runtime.path()).mkpath(socketFolder));
        QFile socket(runtime.path() + QLatin1Char('/') + socketFolder + QStringLiteral("/native"));
        // Opening for writing creates an ordinary file, which is enough here: the lookup goes by
        // the path, with nothing listening on it.
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }
    // Where XDG_RUNTIME_DIR is not the variable under test it still points
    // to an empty folder, not to this machine's own.
    QTemporaryDir empty;
    qputenv("XDG_RUNTIME_DIR", empty.path().toLocal8Bit());
    // Set after the empty folder, so that in the XDG_RUNTIME_DIR rows this value replaces it.
    qputenv(variable.toLatin1().constData(),
            variable == QLatin1String("PULSE_SERVER") ? QByteArray("tcp:127.0.0.1:1") : runtime.path().toLocal8Bit());
    QCOMPARE(SoundScheme::soundServerFound(), found);
}

// Without a server no sound object is made, so Qt never starts trying to
// reach one (and saying so on the console every 30 seconds); playing is
// refused.
void TestSoundScheme::withoutAServerNothingIsMadeAndNothingSaid()
{
    if (QFileInfo::exists(QStringLiteral("/var/run/pulse/native")))
        QSKIP("a system-wide sound server runs here");
    SoundEnvironment environment;
    QTemporaryDir empty;
    qputenv("XDG_RUNTIME_DIR", empty.path().toLocal8Bit());

    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    bool played = false;
    {
        // The inner block destroys the scheme while messages are still captured, so anything said
        // during its destruction counts too.
        SoundScheme scheme;
        for (AlarmSound* alarm : alarmSounds)
            played = played || alarm;
        played = played || scheme.play(0) || scheme.play(5, 100);
    }
    // This known message shows that capturing worked; without it an empty list would prove
    // nothing.
    qWarning("after the scheme");
    // Restored before the checks, because a failing check returns from the function at once.
    qInstallMessageHandler(previous);

    QVERIFY(!played);
    QCOMPARE(capturedMessages, QStringList{QStringLiteral("default after the scheme")});
}

void TestSoundScheme::handlerSnapshot()
{
    RootModel root;
    rootModelPtr = &root;
    TrmListModel* list = root.dataModel->trmListModelPtr.typed();
    // The second state uses both the highest and the lowest of 64 bits; cut to 32 bits it would
    // read 1 and the comparison would fail.
    const QList<QPair<int, quint64>> states{{7, 0x0000000014000000ull}, {3, 0x8000000000000001ull}};
    for (const auto& state : states)
        list->findOrCreateTrm(state.first)->trmState->setValue(TrmState(state.second), nullptr);
    // A terminal never reported holds the zero state.
    list->findOrCreateTrm(9);

    // Built after the states are set, since it takes them over on construction. The terminals were
    // added as 7, 3, 9, but the keys come back in ascending order.
    SoundHandler handler;
    QCOMPARE(handler.states().keys(), (QList<int>{3, 7, 9}));
    QCOMPARE(handler.states().value(9), 0ull);
    QCOMPARE(handler.states().value(3), 0x8000000000000001ull);
    QCOMPARE(handler.states().value(7), 0x0000000014000000ull);
    QCOMPARE(root.dataModel->trmIdTrmStateChanged->handlerCount(), 1);

    // Announcements leave the snapshot alone.
    root.dataModel->trmIdTrmStateChanged->setValue(7, nullptr);
    QCOMPARE(handler.states().value(7), 0x0000000014000000ull);
    // The model is local to this function, so the global pointer to it is cleared before it goes.
    rootModelPtr = nullptr;
}

QTEST_MAIN(TestSoundScheme)
#include "tst_soundscheme.moc"
