#ifndef STANDINTRMSTATUSDEVICE_H
#define STANDINTRMSTATUSDEVICE_H

#include "StandinDevice.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVector>

#include <array>
#include <random>

class QTimer;
class StandinData;

// Device 3, the live status of the terminals. Every terminal with a
// watchdog unit (wdha above 0) has a live state, seeded from the data; a
// simulated feed changes states at a given rate and pushes the changed
// records to the logged-in connections, each getting the records of the
// terminals its user reaches (3/4 likewise). States, records and change times
// are built here from the stand-in's own field table, independently of the
// client's state class.
class StandinTrmStatusDevice : public QObject, public StandinDevice
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ResNone = 2,
        ReqStates = 3,
        ResStates = 4,
        PushStates = 5
    };

    static constexpr int RecordSize = 73;
    static constexpr int TimesPerRecord = 14;
    static constexpr int BatchInterval = 100;   // ms between two pushes of the feed
    static constexpr int DefaultStatusRate = 20;
    static constexpr int MaxStatusRate = 1000000;

    struct Live
    {
        qint32 id = 0;
        quint32 lastConnect = 0;
        qint8 temperature = 0;
        quint64 state = 0;
        // Seconds of the last change, in wire order (device codes 1, 3, 4,
        // 5, 6, 2, 7, 8, 9, 10, 11, 13, 14, 15).
        std::array<quint32, TimesPerRecord> times{};
    };

    explicit StandinTrmStatusDevice(StandinData* data);
    ~StandinTrmStatusDevice() override;

    // The device registered with a server, or null.
    static StandinTrmStatusDevice* of(const StandinServer* server);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Records per second the feed pushes; 0 (the default) stops it.
    void setStatusRate(int recordsPerSecond);
    int statusRate() const { return m_rate; }
    // Makes seeding and feed repeatable; takes effect at the next seeding.
    void setSeed(quint64 seed);
    // Drops the live states; they are seeded again from the data on next use
    // (after the data was reloaded).
    void reseed();

    // The live terminals in id order.
    QList<int> terminalIds();
    const Live* live(int trmId);

    // In-process state setter, for devices that change a terminal's state
    // (the watchdog command device): stores the 64-bit state, stamps the
    // change time of every device whose fields changed and pushes the record
    // to the logged-in connections. False for a terminal without a live state.
    bool setState(int trmId, quint64 state);
    // The terminal's live state; 0 and found false when there is none.
    quint64 state(int trmId, bool* found = nullptr);

    // Scripting for tests. Each pushes to the logged-in connections and
    // returns the number of connections reached.
    // A status set (command 5) with the records of these terminals, in this
    // order; unknown ids are left out, and so are, for each connection, the
    // terminals its user does not reach.
    int pushRecords(const QList<int>& trmIds);
    // A set of one whole record and the first 10 bytes of the next (4 + 73
    // + 10 bytes of body).
    int pushCutShort(int firstId, int secondId);
    // Any command with any body (a set with no records is a 4-byte body),
    // to every logged-in connection.
    int pushMessage(quint8 cmd, const QByteArray& body);

    // Encodings, exposed for tests.
    static QByteArray encodeRecord(const Live& live);
    QByteArray encodeSet(qint32 stamp, const QList<int>& trmIds);

    // Records the feed has pushed so far.
    qint64 feedRecordCount() const { return m_feedRecords; }

    // The connections that get pushes: open and logged in (unless the
    // server asks for no login).
    QList<StandinConnection*> loggedIn() const;

public slots:
    // A terminal added with a watchdog unit starts healthy and online; a
    // removed one has no state any more (it is in no reply, no push, no
    // log). Before the first seeding nothing is kept: the seeding reads
    // the rows as they are then.
    void terminalAdded(int trmId);
    void terminalRemoved(int trmId);

signals:
    // A terminal's state word changed, by the feed or a command.
    void stateChanged(int trmId, quint64 before, quint64 after);

private:
    void ensureSeeded();
    void seedFromData();
    void feedTick();
    // Applies one random event to a terminal.
    void simulate(Live& live, quint32 now);
    void store(Live& live, quint64 state, quint32 now);
    int pushBody(quint8 cmd, const QByteArray& body);
    // Command 5 with a set's records that each connection's user reaches.
    int pushStates(const QByteArray& set);

    StandinData* m_data;
    QTimer* m_timer;
    // The seed before the generator it seeds.
    quint64 m_seed = 4243;
    std::mt19937_64 m_random;
    int m_rate = 0;
    double m_carry = 0;
    qint64 m_feedRecords = 0;
    bool m_seeded = false;
    QVector<Live> m_live;
    QHash<int, int> m_index;                // terminal id -> index in m_live
    QMap<int, quint32> m_offlineUntil;      // watchdogs OFFLINE for a while
};

#endif // STANDINTRMSTATUSDEVICE_H
