#include "MoxApplication.h"
#include "RootModel.h"
#include "ShareDir.h"
#include "SoundScheme.h"
#include "TestApplication.h"

#include <QCoreApplication>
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
    void probeKeepsTheConsoleQuiet();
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
        SoundScheme scheme(nullptr, SoundScheme::FillAtOnce);
        for (AlarmSound* alarm : alarmSounds) {
            QVERIFY(alarm);
            QCOMPARE(alarm->timerOwner, &scheme);
            QCOMPARE(alarm->stopDelay, 10000);
            QCOMPARE(alarm->timerId, 0);
            QCOMPARE(alarm->sound->loops(), int(QSound::Infinite));
            QVERIFY(alarm->sound->fileName().endsWith(QLatin1String("/sounds/alarm01.wav")));
        }
        QVERIFY(scheme.play(5));
    }
    for (AlarmSound* alarm : alarmSounds)
        QVERIFY(!alarm);
}

void TestSoundScheme::playBounds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("played");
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
    QCOMPARE(alarm->stopDelay, 10000);

    // A running timer keeps its delay and the sound plays again.
    QVERIFY(scheme.play(2, 3000));
    QCOMPARE(alarm->timerId, timer);
    QCOMPARE(alarm->stopDelay, 10000);

    QTimerEvent other(timer + 1000);
    QCoreApplication::sendEvent(&scheme, &other);
    QCOMPARE(alarm->timerId, timer);

    QTimerEvent event(timer);
    QCoreApplication::sendEvent(&scheme, &event);
    QCOMPARE(alarm->timerId, 0);
    QVERIFY(alarm->sound->isFinished());

    // With no timer running a positive delay is taken.
    QVERIFY(scheme.play(2, 3000));
    QCOMPARE(alarm->stopDelay, 3000);
    QVERIFY(alarm->timerId != 0);

    // The timer really fires and stops the sound.
    QVERIFY(scheme.play(4, 1));
    QTRY_COMPARE(alarmSounds.at(4)->timerId, 0);
}

void TestSoundScheme::missingSoundFileIsHarmless()
{
    MoxApplication::setVariable("SOUNDS_PATH", QStringLiteral("/nonexistent/sounds"));
    {
        SoundScheme scheme(nullptr, SoundScheme::FillAtOnce);
        QVERIFY(scheme.play(1, 5));
        QTRY_COMPARE(alarmSounds.at(1)->timerId, 0);
    }
    MoxApplication::setVariable("SOUNDS_PATH", shareDir() + QStringLiteral("/sounds"));
}

namespace {
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages << message;
}
} // namespace

// The test machines have no sound server: the scheme probes once, says
// nothing about it, and leaves the slots empty. Where a server runs the
// probe loads and the slots fill.
void TestSoundScheme::probeKeepsTheConsoleQuiet()
{
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    bool filled = false;
    bool playedWhileEmpty = false;
    {
        SoundScheme scheme;
        QTest::qWait(500);
        filled = alarmSounds.at(0) != nullptr;
        if (!filled)
            playedWhileEmpty = scheme.play(0) || scheme.play(5, 100);
        QTest::qWait(200);
    }
    qWarning("after the scheme");
    qInstallMessageHandler(previous);

    QCOMPARE(capturedMessages.constLast(), QStringLiteral("after the scheme"));
    for (const QString& message : qAsConst(capturedMessages))
        QVERIFY2(!message.contains(QLatin1String("PulseAudio")), qPrintable(message));
    if (filled)
        return;
    QVERIFY(!playedWhileEmpty);
    for (AlarmSound* alarm : alarmSounds)
        QVERIFY(!alarm);
}

void TestSoundScheme::handlerSnapshot()
{
    RootModel root;
    rootModelPtr = &root;
    TrmListModel* list = root.dataModel->trmListModelPtr.typed();
    const QList<QPair<int, quint64>> states{{7, 0x0000000014000000ull}, {3, 0x8000000000000001ull}};
    for (const auto& state : states)
        list->findOrCreateTrm(state.first)->trmState->setValue(TrmState(state.second), nullptr);
    // A terminal never reported holds the zero state.
    list->findOrCreateTrm(9);

    SoundHandler handler;
    QCOMPARE(handler.states().keys(), (QList<int>{3, 7, 9}));
    QCOMPARE(handler.states().value(9), 0ull);
    QCOMPARE(handler.states().value(3), 0x8000000000000001ull);
    QCOMPARE(handler.states().value(7), 0x0000000014000000ull);
    QCOMPARE(root.dataModel->trmIdTrmStateChanged->handlerCount(), 1);

    // Announcements leave the snapshot alone.
    root.dataModel->trmIdTrmStateChanged->setValue(7, nullptr);
    QCOMPARE(handler.states().value(7), 0x0000000014000000ull);
    rootModelPtr = nullptr;
}

QTEST_MAIN(TestSoundScheme)
#include "tst_soundscheme.moc"
