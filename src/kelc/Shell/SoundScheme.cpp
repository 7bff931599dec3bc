#include "SoundScheme.h"

#include "MoxApplication.h"
#include "RootModel.h"

#include <QSound>
#include <QSoundEffect>
#include <QTimerEvent>
#include <QUrl>

#include <cstdio>

QVector<AlarmSound*> alarmSounds(SoundScheme::SlotCount, nullptr);

namespace {

// Qt's sound effects talk to a PulseAudio server and say so on the console
// each time they cannot reach one. While the trial effect is made those
// lines are expected and dropped; everything else passes on.
QtMessageHandler outerHandler = nullptr;

void dropSoundServerComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (outerHandler) {
        outerHandler(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
}

class QuietSoundServer
{
public:
    QuietSoundServer() { outerHandler = qInstallMessageHandler(dropSoundServerComplaints); }
    ~QuietSoundServer()
    {
        qInstallMessageHandler(outerHandler);
        outerHandler = nullptr;
    }
    QuietSoundServer(const QuietSoundServer&) = delete;
    QuietSoundServer& operator=(const QuietSoundServer&) = delete;
};

} // namespace

SoundScheme::SoundScheme(QObject* parent, Start start)
    : QObject(parent)
    , m_file(MoxApplication::variableString("SOUNDS_PATH") + QStringLiteral("/alarm01.wav"))
{
    if (start == FillAtOnce) {
        fillSlots();
        return;
    }
    const QuietSoundServer quiet;
    m_probe = new QSoundEffect(this);
    connect(m_probe, &QSoundEffect::statusChanged, this, &SoundScheme::probeStatusChanged);
    m_probe->setSource(QUrl::fromLocalFile(m_file));
}

void SoundScheme::probeStatusChanged()
{
    if (!m_probe)
        return;
    const QSoundEffect::Status status = m_probe->status();
    if (status != QSoundEffect::Ready && status != QSoundEffect::Error)
        return;
    m_probe->deleteLater();
    m_probe = nullptr;
    if (status == QSoundEffect::Ready)
        fillSlots();
}

void SoundScheme::fillSlots()
{
    for (int i = 0; i < SlotCount; ++i) {
        clearSlot(i);
        auto* alarm = new AlarmSound;
        // The slot owns the sound; clearSlot() deletes it.
        alarm->sound = new QSound(m_file);
        alarm->sound->setLoops(QSound::Infinite);
        alarm->timerOwner = this;
        alarmSounds[i] = alarm;
    }
}

SoundScheme::~SoundScheme()
{
    for (int i = 0; i < SlotCount; ++i)
        clearSlot(i);
}

void SoundScheme::clearSlot(int index)
{
    AlarmSound* alarm = alarmSounds.at(index);
    if (!alarm)
        return;
    if (alarm->timerId && alarm->timerOwner)
        alarm->timerOwner->killTimer(alarm->timerId);
    delete alarm->sound;
    delete alarm;
    alarmSounds[index] = nullptr;
}

bool SoundScheme::play(int index, int delay)
{
    if (index < 0 || index >= SlotCount)
        return false;
    AlarmSound* alarm = alarmSounds.at(index);
    if (!alarm || !alarm->sound)
        return false;

    // A running stop timer keeps its delay: replaying extends nothing.
    if (!alarm->timerId) {
        if (delay > 0)
            alarm->stopDelay = delay;
        if (alarm->stopDelay > 0 && alarm->timerOwner)
            alarm->timerId = alarm->timerOwner->startTimer(alarm->stopDelay, Qt::CoarseTimer);
    }
    alarm->sound->play();
    return true;
}

void SoundScheme::timerEvent(QTimerEvent* event)
{
    for (AlarmSound* alarm : qAsConst(alarmSounds)) {
        if (!alarm || alarm->timerId != event->timerId())
            continue;
        killTimer(alarm->timerId);
        alarm->timerId = 0;
        alarm->sound->stop();
    }
}

SoundHandler::SoundHandler()
{
    DataModel* data = dataModel();
    if (!data)
        return;
    if (TrmListModel* list = data->trmListModelPtr.typed()) {
        for (auto it = list->terminals().cbegin(); it != list->terminals().cend(); ++it) {
            TrmModel* terminal = it.value().typed();
            MoxModel* state = terminal ? terminal->child(QStringLiteral("trmState")) : nullptr;
            if (state)
                m_states.insert(it.key(), state->toVariant().toULongLong());
        }
    }
    attach(data->trmIdTrmStateChanged);
}

SoundHandler::~SoundHandler() = default;

void SoundHandler::changeModelEvent(MoxChangeModelEvent* event)
{
    // No alarm is tied to a state change yet; the snapshot stays as taken.
    Q_UNUSED(event)
}
