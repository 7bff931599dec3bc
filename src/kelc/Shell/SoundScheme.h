#ifndef SOUNDSCHEME_H
#define SOUNDSCHEME_H

#include "MoxModel.h"

#include <QMap>
#include <QObject>
#include <QVector>

class QSound;

// One looped alarm and the stop timer that ends it.
struct AlarmSound
{
    QSound* sound = nullptr;
    QObject* timerOwner = nullptr;
    int stopDelay = 10000;   // ms
    int timerId = 0;         // running stop timer of timerOwner, 0 when none
};

// Six slots, null until a SoundScheme fills them.
extern QVector<AlarmSound*> alarmSounds;

// Owns the entries of alarmSounds for its lifetime. A sound stops by itself
// once its stop timer fires.
//
// Qt's sounds play through a PulseAudio server. Without one, the first sound
// object makes Qt try to reach it at once and again every 30 seconds for the
// rest of the run, each time with a line on the console. So the scheme fills
// its slots only when a server's socket is there; otherwise the slots stay
// empty, playing is refused and the alarms are silent.
class SoundScheme : public QObject
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 6;
    static constexpr int DefaultStopDelay = 10000;

    enum Start {
        IfServerFound,  // fill the slots when soundServerFound()
        FillAtOnce      // fill them whatever the audio output
    };

    explicit SoundScheme(QObject* parent = nullptr, Start start = IfServerFound);
    ~SoundScheme() override;

    // PULSE_SERVER names a server, or a server's socket "native" lies in
    // PULSE_RUNTIME_PATH, in $XDG_RUNTIME_DIR/pulse (/run/user/<uid>/pulse
    // without it) or in /var/run/pulse (a system-wide server).
    static bool soundServerFound();

    // Starts slot index; a positive delay sets the stop delay unless a stop
    // timer already runs. False for an index out of range or an empty slot.
    bool play(int index, int delay = 0);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void fillSlots();
    void clearSlot(int index);
};

// The last known state word of every terminal, taken when the session
// starts. Observes the "terminal state changed" announcement, which raises
// no alarm yet.
class SoundHandler : public MoxHandler
{
public:
    SoundHandler();
    ~SoundHandler() override;

    // Terminal id to its 8-byte state word.
    const QMap<int, quint64>& states() const { return m_states; }

    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    QMap<int, quint64> m_states;
};

#endif // SOUNDSCHEME_H
