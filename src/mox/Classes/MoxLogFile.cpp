/*
 * Writes daily log files that handles of the same name share. A MoxLogFile, or the Qt message
 * handler for one message, acquires a counted MoxLogFileData, writes through it and releases it;
 * the last release closes the file. Each line goes through writeLine, which rolls the file over
 * when the date changes, emits writtenLog and then appends to the file. Directory, level mask,
 * file limit and clock are process-wide settings in LogState.
 */
#include "MoxLogFile.h"

#include "MoxPrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

// One shared log, counted by its handles; owns the file of the current day.
class MoxLogFileData
{
public:
    // Pairs with release(): each acquire adds one reference, and the pointer is valid until that
    // reference is given back.
    static MoxLogFileData *acquire(const QString &name);
    static void release(MoxLogFileData *entry);

    void writeLine(int level, const QByteArray &message);

private:
    explicit MoxLogFileData(const QString &name) : m_name(name) {}

    QByteArray open(const QDate &today);
    void removeOldFiles(const QString &dir) const;

    const QString m_name;
    // Changed only while the mutex of LogState is held.
    int m_refCount = 0;
    QFile m_file;
    // The day in the open file's name; writeLine compares it with the clock to detect a new day.
    QDate m_date;
};

namespace {

struct LogState
{
    QMutex mutex; // guards entries
    QList<MoxLogFileData *> entries;
    QString dir;
    // Debug lines are off until the mask includes MOX_LOG_DEBUG.
    int levelMask = MOX_LOG_NOTICE | MOX_LOG_WARNING | MOX_LOG_CRITICAL | MOX_LOG_FATAL;
    int maxFiles = 3;
    // When empty, the system clock is used.
    std::function<QDateTime()> clock;
};

LogState &logState()
{
    // Built on first use, so logging also works from the initialisers of other static objects.
    static LogState state;
    return state;
}

QDateTime currentDateTime()
{
    const LogState &state = logState();
    return state.clock ? state.clock() : QDateTime::currentDateTime();
}

QByteArray levelTag(int level)
{
    switch (level) {
    case MOX_LOG_DEBUG: return QByteArrayLiteral("[D]: ");
    case MOX_LOG_NOTICE: return QByteArrayLiteral("[N]: ");
    case MOX_LOG_WARNING: return QByteArrayLiteral("[W]: ");
    case MOX_LOG_CRITICAL: return QByteArrayLiteral("[C]: ");
    case MOX_LOG_FATAL: return QByteArrayLiteral("[F]: ");
    default: return QByteArrayLiteral(": ");
    }
}

QString resolveLogName(const QString &name)
{
    // An empty name stands for the application's own log, so an empty handle and one opened with
    // the application name share one entry.
    if (!name.isEmpty())
        return name;
    const QString appName = QCoreApplication::applicationName();
    if (!appName.isEmpty())
        return appName;
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName();
}

char hexDigit(int value)
{
    return "0123456789abcdef"[value & 15];
}

} // namespace

Q_GLOBAL_STATIC(MoxLogFileEvent, s_logEvent)

MoxLogFileData *MoxLogFileData::acquire(const QString &name)
{
    LogState &state = logState();
    MoxLogFileData *entry = nullptr;
    QByteArray failure;
    {
        QMutexLocker locker(&state.mutex);
        const QString resolved = resolveLogName(name);
        for (MoxLogFileData *candidate : qAsConst(state.entries)) {
            if (candidate->m_name == resolved) {
                entry = candidate;
                break;
            }
        }
        if (!entry) {
            entry = new MoxLogFileData(resolved);
            if (state.dir.isEmpty())
                state.dir = QCoreApplication::applicationDirPath();
            // Runs under the mutex, which is why open() hands its failure back instead of writing
            // it.
            failure = entry->open(currentDateTime().date());
            // Kept even when the file did not open: later handles share the entry, and its lines
            // still reach the writtenLog receivers.
            state.entries.append(entry);
        }
        ++entry->m_refCount;
    }
    // Reported only after unlocking: receivers of writtenLog may log themselves.
    if (!failure.isEmpty())
        entry->writeLine(MOX_LOG_WARNING, failure);
    return entry;
}

void MoxLogFileData::release(MoxLogFileData *entry)
{
    LogState &state = logState();
    QMutexLocker locker(&state.mutex);
    const int index = state.entries.indexOf(entry);
    if (index < 0)
        return;
    if (--entry->m_refCount == 0) {
        state.entries.removeAt(index);
        // Destroying the entry closes its QFile. The next acquire of this name opens the file
        // again in append mode.
        delete entry;
    }
}

// Returns the failure line, empty on success; the caller reports it.
QByteArray MoxLogFileData::open(const QDate &today)
{
    if (m_file.isOpen())
        return QByteArray();
    const QString dir = QDir::cleanPath(logDir());
    if (!MoxPrivateFiles::makeFolder(dir))
        return "Cannot mkpath: " + dir.toLatin1();
    m_date = today;
    m_file.setFileName(dir + QLatin1Char('/') + m_name + QLatin1Char('-')
                       + m_date.toString(QStringLiteral("yyyy-MM-dd"))
                       + QLatin1String(".log"));
    // Old files are removed only when a new day's file is about to appear, not on each opening.
    if (!m_file.exists())
        removeOldFiles(dir);
    // Made private before the first line goes in; a file that is there is
    // made private too, and one that cannot be is still written.
    MoxPrivateFiles::makeFile(m_file.fileName());
    if (!m_file.open(QIODevice::Append | QIODevice::Text))
        return "Cannot open file: " + m_file.fileName().toLatin1();
    return QByteArray();
}

void MoxLogFileData::removeOldFiles(const QString &dir) const
{
    // Only "<name>-yyyy-MM-dd.log": a log whose name merely starts with ours
    // ("App-net" next to "App") keeps its files.
    const QString prefix = m_name + QLatin1Char('-');
    const QString suffix = QStringLiteral(".log");
    // The 10 is the length of yyyy-MM-dd; for "App" a matching name has 4 + 10 + 4 = 18
    // characters.
    const int nameLength = prefix.size() + 10 + suffix.size();
    QStringList ours;
    // Hidden is included so that logs whose name starts with a dot are found as well.
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        if (file.size() != nameLength || !file.startsWith(prefix) || !file.endsWith(suffix))
            continue;
        const QString date = file.mid(prefix.size(), 10);
        if (QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
            ours.append(file);
    }
    // With equal prefixes and year-first dates, text order is date order, so the oldest files come
    // first.
    std::sort(ours.begin(), ours.end());
    // Counted before the new file exists: with a limit of 3 and five files, two are removed and
    // the new one comes on top of the remaining three. A negative limit counts as 0, and a
    // negative excess removes nothing.
    const int excess = ours.size() - qMax(0, maxLogFiles());
    for (int i = 0; i < excess; ++i)
        QFile::remove(dir + QLatin1Char('/') + ours.at(i));
}

void MoxLogFileData::writeLine(int level, const QByteArray &message)
{
    // Read once, so that the rollover decision and the printed time agree.
    const QDateTime now = currentDateTime();
    // Any other date triggers the rollover, including an earlier one after the clock was set back.
    if (m_file.isOpen() && now.date() != m_date) {
        m_file.close();
        const QByteArray failure = open(now.date());
        if (!failure.isEmpty())
            writeLine(MOX_LOG_WARNING, failure); // file closed: cannot roll over again
    }

    const QByteArray head = now.time().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1()
            + levelTag(level);
    // The instance is null once the global object has been destroyed at exit; lines written after
    // that go to the file alone.
    if (MoxLogFileEvent *event = MoxLogFileEvent::instance()) {
        // Emitted even when the file is closed. Receivers get the log name as well, as in
        // "12:30:05.000[W]: App: text", while the file holds the line without it.
        emit event->writtenLog(QString::fromLatin1(head) + m_name + QLatin1String(": ")
                               + QString::fromLocal8Bit(message));
    }

    if (m_file.isOpen()) {
        m_file.write(head);
        m_file.write(message);
        m_file.write("\n", 1);
        // Flushed per line, so that a crash right after it does not lose the line in QFile's
        // buffer.
        m_file.flush();
    }
}

int logLevelMask()
{
    return logState().levelMask;
}

void setLogLevelMask(int mask)
{
    logState().levelMask = mask;
}

int maxLogFiles()
{
    return logState().maxFiles;
}

void setMaxLogFiles(int count)
{
    logState().maxFiles = count;
}

QString logDir()
{
    return logState().dir;
}

void setLogDir(const QString &dir)
{
    // Only stores the path; the folder is created when a log is next opened.
    logState().dir = dir;
}

bool connectLogReceiver(QObject *receiver, const char *slot)
{
    // String-based connection: slot must be text made by the SLOT() macro. The result is false
    // when the connection fails.
    return QObject::connect(MoxLogFileEvent::instance(), SIGNAL(writtenLog(QString)),
                            receiver, slot);
}

void moxLogMessageHandler(QtMsgType type, const QMessageLogContext &context,
                          const QString &message)
{
    Q_UNUSED(context)
    int level = MOX_LOG_DEBUG;
    // Debug and info messages both keep the debug level set above.
    switch (type) {
    case QtWarningMsg: level = MOX_LOG_WARNING; break;
    case QtCriticalMsg: level = MOX_LOG_CRITICAL; break;
    case QtFatalMsg: level = MOX_LOG_FATAL; break;
    default: break;
    }
    // Checked before acquiring, so a masked message opens no file.
    if (!(logLevelMask() & level))
        return;
    // If no other handle holds this log, the file is opened and closed again for this one message.
    // A MoxLogFile kept alive under the application name avoids that.
    MoxLogFileData *entry = MoxLogFileData::acquire(QString());
    entry->writeLine(level, message.toLocal8Bit());
    MoxLogFileData::release(entry);
}

void setLogClockForTest(std::function<QDateTime()> clock)
{
    logState().clock = std::move(clock);
}

MoxLogFileEvent::MoxLogFileEvent(QObject *parent)
    : QObject(parent)
{
}

MoxLogFileEvent *MoxLogFileEvent::instance()
{
    return s_logEvent();
}

MoxLogFile::MoxLogFile(const QString &name)
    : d(MoxLogFileData::acquire(name))
{
}

MoxLogFile::~MoxLogFile()
{
    MoxLogFileData::release(d);
}

// Does not look at the level mask; callers that want filtering test it themselves, as debug()
// does.
void MoxLogFile::write(int level, const QString &text)
{
    QByteArray bytes = text.toLocal8Bit();
    for (char &c : bytes) {
        // Keeps an entry on one line: "a\nb" is written as "a.b". The cast to uchar keeps bytes
        // from 0x80 up, such as Cyrillic in an 8-bit code page, from counting as negative and
        // being replaced.
        if (uchar(c) < 32 && c != '\t')
            c = '.';
    }
    d->writeLine(level, bytes);
}

void MoxLogFile::writeHex(int level, const QString &text, const QByteArray &data)
{
    QByteArray dump = '[' + QByteArray::number(data.size()) + "] " + text.toLatin1();
    if (data.isEmpty()) {
        d->writeLine(level, dump + '\n');
        return;
    }
    // At most 128 bytes, eight rows, are dumped; the number in front of the text still gives the
    // full size.
    const int shown = qMin(data.size(), 128);
    for (int start = 0; start < shown; start += 16) {
        // Fixed row layout: hex pairs from column 3 in steps of 3, the bracket at 50, characters
        // at 52..67. Starting from spaces keeps a short last row aligned.
        QByteArray line(68, ' ');
        line[0] = '\n';
        line[1] = '\t';
        line[2] = '[';
        line[50] = ']';
        for (int k = 0; k < 16 && start + k < shown; ++k) {
            const uchar byte = uchar(data.at(start + k));
            // Byte 0x4F as second in its row (k = 1) puts "4" and "f" at columns 6 and 7 and "O"
            // at 53. hexDigit masks its argument, so the low half needs no mask here.
            line[3 + 3 * k] = hexDigit(byte >> 4);
            line[4 + 3 * k] = hexDigit(byte);
            line[52 + k] = byte > 31 ? char(byte) : '.';
        }
        dump += line;
    }
    dump += ' ';
    if (data.size() > 128)
        dump += "\n\t...";
    d->writeLine(level, dump);
}

void MoxLogFile::writeBits(int level, const QString &text, const QByteArray &data)
{
    QByteArray dump = text.toLatin1() + '\n';

    // The ruler has the column layout of the rows below: each byte takes 11 columns from 8 on, two
    // groups of four bits with a space between. Any change has to be made in both.
    QByteArray ruler(51, ' ');
    ruler[0] = ruler[1] = '\t';
    for (int k = 0; k < 4; ++k) {
        ruler.replace(8 + 11 * k, 4, "7654");
        ruler.replace(13 + 11 * k, 4, "3210");
    }
    ruler[50] = '\n';
    dump += ruler;

    for (int start = 0; start < data.size(); start += 4) {
        QByteArray row(51, ' ');
        row[0] = row[1] = '\t';
        // Rows are numbered by groups of four bytes, not by byte offset: byte 9 is the second one
        // in row 0002. The text is forced to four characters so the columns stay in place.
        row.replace(2, 4, QByteArray::number(start / 4).rightJustified(4, '0', true));
        for (int k = 0; k < 4 && start + k < data.size(); ++k) {
            const uchar byte = uchar(data.at(start + k));
            for (int i = 0; i < 4; ++i) {
                // The highest bit comes first: 0xA5 is written as "1010 0101".
                row[8 + 11 * k + i] = (byte >> (7 - i)) & 1 ? '1' : '0';
                row[13 + 11 * k + i] = (byte >> (3 - i)) & 1 ? '1' : '0';
            }
        }
        row[50] = '\n';
        dump += row;
    }
    d->writeLine(level, dump);
}

void MoxLogFile::debug(const QString &text)
{
    // The mask is tested first because the temporary handle acquires the application's log, which
    // may open the file.
    if (logLevelMask() & MOX_LOG_DEBUG)
        MoxLogFile().write(MOX_LOG_DEBUG, text);
}
