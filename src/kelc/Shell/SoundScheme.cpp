/*
 * Fills a global table of alarm slots with looping sounds, plays them on request and silences each
 * one from a timer event. play() starts the stop timer on the scheme that filled the slot, so the
 * event comes back to that object's timerEvent(), which stops the sound and frees the slot for a
 * new timer. Separately, a handler takes a snapshot of the terminals' state words from the data
 * model when it is built.
 */
#include "SoundScheme.h"

#include "MoxApplication.h"
#include "RootModel.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSound>
#include <QStringList>
#include <QTimerEvent>

#include <unistd.h>

// Has its full length from the start, so at() with a valid index works even before a scheme
// exists.
QVector<AlarmSound*> alarmSounds(SoundScheme::SlotCount, nullptr);

namespace {
Q_LOGGING_CATEGORY(lcSound, "kelc.sound", QtInfoMsg)
} // namespace

SoundScheme::SoundScheme(QObject* parent, Start start)
    : QObject(parent)
{
    if (start == FillAtOnce || soundServerFound())
        fillSlots();
    else
        qCDebug(lcSound, "No sound server found: the alarms stay silent.");
}

bool SoundScheme::soundServerFound()
{
    // A server named explicitly counts as found; no socket is looked for.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    QStringList folders;
    if (!qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH"))
        folders << qEnvironmentVariable("PULSE_RUNTIME_PATH");
    const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                                ? QStringLiteral("/run/user/%1").arg(::getuid())
                                : qEnvironmentVariable("XDG_RUNTIME_DIR");
    folders << runtime + QStringLiteral("/pulse") << QStringLiteral("/var/run/pulse");
    for (const QString& folder : qAsConst(folders)) {
        // Only the presence of the socket file is tested; no connection is tried.
        if (QFileInfo::exists(folder + QStringLiteral("/native")))
            return true;
    }
    return false;
}

void SoundScheme::fillSlots()
{
    const QString file = MoxApplication::variableString("SOUNDS_PATH") + QStringLiteral("/alarm01.wav");
    for (int i = 0; i < SlotCount; ++i) {
        // Frees what an earlier scheme may have left in the slot before the pointer is
        // overwritten.
        clearSlot(i);
        auto* alarm = new AlarmSound;
        // The slot owns the sound; clearSlot() deletes it.
        alarm->sound = new QSound(file);
        // The sound never ends by itself, so silence depends on the stop timer.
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
    // The timer repeats until it is killed, and its id is known only here, so it has to go before
    // the entry is deleted.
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
        // The delay stays in the slot for later calls: after play(2, 3000) has run out, play(2)
        // also stops after 3 seconds, not 10.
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
        // Slots without a running timer hold 0, which is no valid timer id, so they cannot match.
        if (!alarm || alarm->timerId != event->timerId())
            continue;
        // Killed at its first firing, because a QObject timer repeats; the zeroed id lets the next
        // play() start a new one.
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
            // A terminal without a trmState child gets no entry in the map.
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
