#ifndef STANDINTRMLOGDEVICE_H
#define STANDINTRMLOGDEVICE_H

#include "StandinDevice.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

class StandinServer;

class StandinData;
class StandinTrmStatusDevice;

// Device 6, the terminals' event logs. Every terminal with a live state has
// a log of 500 to 5000 entries going back some months, made on demand from
// (terminal, position) and the seed, so 20,000 terminals cost no memory.
// Entries are appended when the status feed changes a terminal's state or a
// watchdog command arrives; each append pushes command 3 with the terminal
// id to the logged-in connections whose users reach the terminal (to the
// others its log is empty). Rows are written field by field from the
// stand-in's own list, independently of the client's row class.
class StandinTrmLogDevice : public QObject, public StandinDevice
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqLog = 1,
        ResLog = 2,
        LogChanged = 3
    };

    static constexpr int ReqBlockSize = 26;
    static constexpr int ResBlockSize = 38;
    static constexpr int MinEntries = 500;
    static constexpr int MaxEntries = 5000;
    // Rows in one reply at most.
    static constexpr int MaxWindow = 5000;
    // Appended entries kept per terminal and in all; later ones are dropped.
    static constexpr int MaxAppendedPerTerminal = 2000;
    static constexpr int MaxAppended = 200000;

    struct Entry
    {
        qint32 id = 0;
        qint64 msecs = 0;
        qint32 eventTypeId = 0;
        qint32 sourceUserId = 0;
        qint8 tempOut = -100;
        qint8 tempIn = -100;
        qint8 battery = -100;
        qint8 rssi = -100;
        qint16 dc1 = -1;
        qint16 dc2 = -1;
        qint16 ac = -1;
        qint32 trn = qint32(0x80000000u);
        qint32 trnd = qint32(0x80000000u);
        qint16 cassettes[8] = {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
        qint16 asValue = -1;
        qint8 sfValue = -1;
        qint8 srValue = -1;
        qint8 shdValue = -1;
        quint64 state = 0;
        QString status;
        QString event;
        QString description;
    };

    // What the next replies do instead of answering plainly (tests).
    struct Script
    {
        // Non-zero: every reply carries this error and no rows.
        qint32 error = 0;
        // No reply at all.
        bool silent = false;
        // Replies say count 0 and carry no rows.
        bool emptyWindows = false;
        // The last row of a reply is cut after 10 bytes.
        bool cutLastRow = false;
        // Added to the total each reply reports (rows stay as they are).
        qint32 totalBias = 0;
        // Non-zero: replies carry this many rows at most.
        qint32 maxCount = 0;
        // Added to the first position each reply reports (the rows stay
        // those of the asked window).
        qint32 firstShift = 0;
        // Added to the total once more with every reply the device has
        // answered: a log whose total changes on each reply.
        qint32 totalStep = 0;
        // Replies carry a cookie that is not the request's.
        bool foreignCookie = false;
    };

    StandinTrmLogDevice(StandinData* data, StandinTrmStatusDevice* status);

    // The device registered with a server, or null.
    static StandinTrmLogDevice* of(const StandinServer* server);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    void setSeed(quint64 seed) { m_seed = seed; }
    Script& script() { return m_script; }

    // Entries of the terminal's log, appended ones included; 0 for a
    // terminal without a watchdog unit.
    int total(int trmId) const;
    // The entry at a chronological index 0 .. total - 1.
    Entry entry(int trmId, int index) const;

    // Appends an entry for a watchdog command of the user and pushes 3.
    void appendCommand(int trmId, int code, int userId);
    // Appends an entry for a state change and pushes 3.
    void appendStateChange(int trmId, quint64 before, quint64 after);
    // A busy terminal (tests): appends changes entries to the log, perTick
    // of them at every turn of a 1 ms timer, each pushed on its own at once
    // rather than coalesced. Stops early where the log takes no more.
    void floodChanges(int trmId, int changes, int perTick);
    bool isFlooding() const { return m_floodLeft > 0; }

    // The binary form of one row.
    static QByteArray encodeEntry(const Entry& entry);

    // A removed terminal has no log: its appended entries go, and no
    // pending notice names it.
    void terminalRemoved(int trmId);

private:
    struct EventType
    {
        qint32 id = 0;
        QString subject;
        QString descrip;
        quint64 type = 0;
        quint64 stateMask = 0;
    };

    int generatedCount(int trmId) const;
    Entry generated(int trmId, int index) const;
    void append(int trmId, Entry entry);
    // Appends without a push; false when the log takes no more.
    bool store(int trmId, Entry entry);
    void pushChanged();
    void pushTo(const QSet<int>& trmIds);
    void floodTick();
    void loadEventTypes() const;
    const EventType& eventType(int index) const;
    static QString statusText(quint64 type);

    StandinData* m_data;
    StandinTrmStatusDevice* m_status;
    quint64 m_seed = 4243;
    // Logs end at the time the device was made; appends come later.
    qint64 m_endMsecs;
    Script m_script;
    QHash<int, QVector<Entry>> m_appended;
    int m_appendedCount = 0;
    QSet<int> m_changed;
    bool m_pushPending = false;
    // Replies sent, for the script's total step.
    qint32 m_replies = 0;
    QTimer m_flood;
    int m_floodTrmId = 0;
    int m_floodLeft = 0;
    int m_floodPerTick = 1;
    mutable QVector<EventType> m_eventTypes;
};

#endif // STANDINTRMLOGDEVICE_H
