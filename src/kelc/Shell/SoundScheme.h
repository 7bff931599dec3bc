#ifndef SOUNDSCHEME_H
#define SOUNDSCHEME_H

#include "MoxModel.h"

#include <QMap>
#include <QObject>
#include <QVector>

class QSound;
class QSoundEffect;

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
// Without a sound server every sound object would complain on the console,
// at creation and at every play. So the scheme first loads the alarm into
// one trial effect, without a word on the console, and fills the slots only
// once that effect is ready; until then, and for good when it never gets
// ready, the slots stay empty and playing is refused.
class SoundScheme : public QObject
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 6;
    static constexpr int DefaultStopDelay = 10000;

    enum Start {
        ProbeOutput,    // fill the slots once a trial effect has loaded
        FillAtOnce      // fill them now, whatever the audio output
    };

    explicit SoundScheme(QObject* parent = nullptr, Start start = ProbeOutput);
    ~SoundScheme() override;

    // The trial effect is still loading.
    bool isProbing() const { return m_probe != nullptr; }

    // Starts slot index; a positive delay sets the stop delay unless a stop
    // timer already runs. False for an index out of range or an empty slot.
    bool play(int index, int delay = 0);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void fillSlots();
    void clearSlot(int index);
    void probeStatusChanged();

    QString m_file;
    QSoundEffect* m_probe = nullptr;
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
