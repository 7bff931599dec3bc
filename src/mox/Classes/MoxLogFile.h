#ifndef MOXLOGFILE_H
#define MOXLOGFILE_H

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// Level bits; callers test them against logLevelMask() before formatting.
enum MoxLogLevel {
    MOX_LOG_DEBUG = 1,
    MOX_LOG_NOTICE = 2,
    MOX_LOG_WARNING = 4,
    MOX_LOG_CRITICAL = 8,
    MOX_LOG_FATAL = 16
};

int logLevelMask();
void setLogLevelMask(int mask);
int maxLogFiles();
void setMaxLogFiles(int count);
QString logDir();
void setLogDir(const QString &dir);

// Connects writtenLog(QString) to the receiver's slot, given as SLOT(...).
bool connectLogReceiver(QObject *receiver, const char *slot);

// Not installed by anything; fits qInstallMessageHandler().
void moxLogMessageHandler(QtMsgType type, const QMessageLogContext &context,
                          const QString &message);

// Replaces the wall clock of the log files; an empty function restores it.
void setLogClockForTest(std::function<QDateTime()> clock);

class MoxLogFileEvent : public QObject
{
    Q_OBJECT
public:
    explicit MoxLogFileEvent(QObject *parent = nullptr);

    // The process-wide emitter; null only during static destruction.
    static MoxLogFileEvent *instance();

signals:
    void writtenLog(const QString &value);
};

class MoxLogFileData;

// Cheap handle on the shared daily file of one log name; the empty name is
// the application log.
class MoxLogFile
{
public:
    explicit MoxLogFile(const QString &name = QString());
    virtual ~MoxLogFile();

    MoxLogFile(const MoxLogFile &) = delete;
    MoxLogFile &operator=(const MoxLogFile &) = delete;

    void write(int level, const QString &text);
    void writeHex(int level, const QString &text, const QByteArray &data);
    void writeBits(int level, const QString &text, const QByteArray &data);

    static void debug(const QString &text);

private:
    MoxLogFileData *d;
};

#endif // MOXLOGFILE_H
