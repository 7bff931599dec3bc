/*
 * Names the application in Qt and keeps a process-wide map of path variables. The constructor
 * fills in the name, version and organisation and points the log at the executable's folder;
 * setVariable then adds paths, expanding $NAME$ references against built-in folders or entries
 * already in the map. A later LOG_PATH variable moves the log directory.
 */
#include "MoxApplication.h"

#include "MoxLogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// A variable whose value leads back to itself would expand forever, and one
// that refers to itself twice doubles on every round; both bounds stop that
// long before a real path gets near them.
constexpr int kMaxSubstitutions = 64;
constexpr int kMaxExpandedLength = 64 * 1024;

// A null name becomes an empty key, so lookups by null are ordinary misses unless an empty key was
// stored.
QByteArray keyOf(const char *name)
{
    return name ? QByteArray(name) : QByteArray();
}

} // namespace

QMap<QByteArray, QVariant> MoxApplication::variables;
MoxApplication *MoxApplication::s_instance = nullptr;
int MoxApplication::s_timeStamp = 0;

MoxApplication::MoxApplication(const QString &appName, const QString &version,
                               const QString &orgName, const QByteArray &codecName,
                               int timeStamp)
{
    Q_UNUSED(codecName)
    if (s_instance)
        qFatal("MoxApplication already exist");
    s_instance = this;
    s_timeStamp = timeStamp;

    QCoreApplication::setApplicationName(appName);
    variables.insert("APP_NAME", appName);
    QCoreApplication::setApplicationVersion(version);
    variables.insert("APP_VER", version);
    QCoreApplication::setOrganizationName(orgName);
    variables.insert("ORG_NAME", orgName);

    // A default for logs opened before LOG_PATH is set.
    setLogDir(QCoreApplication::applicationDirPath());
}

MoxApplication::~MoxApplication()
{
    // Clearing the pointer lets a new instance be made later. The variables are static and stay.
    if (s_instance == this)
        s_instance = nullptr;
}

QString MoxApplication::applicationName()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) {
        // baseName() stops at the first dot, so "kel.main.exe" gives "kel". The result is stored
        // in Qt, so later calls find it there.
        name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        QCoreApplication::setApplicationName(name);
    }
    return name;
}

QString MoxApplication::organizationName()
{
    const QString name = QCoreApplication::organizationName();
    return name.isEmpty() ? applicationName() : name;
}

QString MoxApplication::expand(QString text)
{
    // A built-in wins outright: the rest of the text stays as written.
    using Builtin = std::pair<QLatin1String, QString (*)()>;
    static const Builtin builtins[] = {
        { QLatin1String("$APP_PATH$"), &QCoreApplication::applicationDirPath },
        { QLatin1String("$HOME_PATH$"), &QDir::homePath },
        { QLatin1String("$TEMP_PATH$"), &QDir::tempPath },
        { QLatin1String("$ROOT_PATH$"), &QDir::rootPath },
    };
    for (const Builtin &builtin : builtins) {
        // Replaces each occurrence of this one built-in and returns: "$HOME_PATH$/$APP_NAME$"
        // keeps its second reference.
        if (text.contains(builtin.first))
            return text.replace(builtin.first, builtin.second());
    }

    for (int substitutions = 0; substitutions < kMaxSubstitutions; ++substitutions) {
        const int open = text.indexOf(QLatin1Char('$'));
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char('$'), open + 1);
        if (close < 0)
            break;
        const QString reference = text.mid(open, close - open + 1);
        const QByteArray name = text.mid(open + 1, close - open - 1).toLatin1();
        // Replaces all copies of the reference, and the next round searches from the start, so
        // references inside the value are expanded too. With APP_NAME "kel", "/var/$APP_NAME$/log"
        // becomes "/var/kel/log". An unknown name yields an empty text and the reference vanishes;
        // a single "$" without a partner is left alone.
        text.replace(reference, variable(name.constData()).toString());
        if (text.size() > kMaxExpandedLength)
            break;
    }
    return text;
}

void MoxApplication::setVariable(const char *name, const QString &value)
{
    if (!name || !*name)
        return;
    QString text = value.isEmpty() ? QCoreApplication::applicationDirPath() : value;
    // Expanded at the time of setting: changing a referenced variable later does not alter this
    // entry. Expansion comes first so that cleanPath sees the final separators.
    text = QDir::cleanPath(expand(text));
    variables.insert(QByteArray(name), text);
    // Keeps the log in step with the map. A log whose file is already open goes on writing there
    // until the date changes.
    if (qstrcmp(name, "LOG_PATH") == 0)
        setLogDir(text);
}

QVariant MoxApplication::variable(const char *name)
{
    // A missing name gives an invalid QVariant, which expand() turns into an empty text.
    return variables.value(keyOf(name));
}

QString MoxApplication::variableString(const char *name)
{
    const auto it = variables.constFind(keyOf(name));
    // Only a missing entry falls back to the executable's folder; one stored with an empty value
    // returns that empty text.
    if (it == variables.constEnd())
        return QCoreApplication::applicationDirPath();
    return it->toString();
}

int MoxApplication::timeStamp()
{
    return s_timeStamp;
}

QString MoxApplication::logPath()
{
    return logDir();
}
