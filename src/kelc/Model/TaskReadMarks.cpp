#include "TaskReadMarks.h"

#include "CurrentUser.h"
#include "MoxApplication.h"
#include "MoxLogFile.h"
#include "MoxPrivateFiles.h"
#include "NewLogin.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <utility>

namespace {

struct Marks
{
    QByteArray bytes;
    int owner = 0;
    // Puts the marks away and takes up the new user's at a login as
    // another user after a drop: the window stays, the user changes.
    std::unique_ptr<NewLogin> otherUser;
};

std::unique_ptr<Marks>& marks()
{
    static std::unique_ptr<Marks> loaded;
    return loaded;
}

// Grows the array so that byte id / 8 exists; false for an id out of bounds.
bool reach(QByteArray& array, int id)
{
    if (id < 0 || id > TaskReadMarkMaxId)
        return false;
    const int index = id / 8;
    if (index >= array.size())
        array.append(QByteArray(index + TaskReadMarkSlack - array.size(), '\0'));
    return true;
}

void logWarning(const QString& text)
{
    if (logLevelMask() & MOX_LOG_WARNING)
        MoxLogFile().write(MOX_LOG_WARNING, text);
}

QString varPath()
{
    return MoxApplication::variableString("VAR_PATH");
}

// The marks a file holds; empty when it cannot be read or is not ours.
QByteArray readMarks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // No ids can make the array longer than this: a bigger file is not ours.
    if (file.size() > TaskReadMarkMaxBytes) {
        logWarning(QStringLiteral("Read marks ignored, file too large: %1").arg(file.fileName()));
        return QByteArray();
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        logWarning(QStringLiteral("Read marks ignored, read error: %1").arg(file.errorString()));
        return QByteArray();
    }
    return bytes;
}

QByteArray readUsersMarks(int userId)
{
    const QString own = taskReadMarksFilePath(userId);
    if (userId != 0 && !QFileInfo::exists(own))
        return readMarks(taskReadMarksFilePath(0));
    return readMarks(own);
}

void writeMarks(const QString& path, const QByteArray& bytes)
{
    MoxPrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    // A crash halfway must not leave a truncated file behind.
    // Unbuffered, so that a short write (disk full) is seen before commit.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        file.setPermissions(MoxPrivateFiles::FilePermissions);
        if (file.write(bytes) != bytes.size())
            file.cancelWriting();
        if (!file.commit())
            logWarning(QStringLiteral("Read marks not saved: %1").arg(file.errorString()));
    }
}

void takeUpLoggedInUser()
{
    Marks* loaded = marks().get();
    const int userId = currentUserId();
    if (!loaded || loaded->owner == userId)
        return;
    writeMarks(taskReadMarksFilePath(loaded->owner), loaded->bytes);
    loaded->bytes = readUsersMarks(userId);
    loaded->owner = userId;
}

} // namespace

QString taskReadMarksFilePath(int userId)
{
    if (userId == 0)
        return varPath() + QStringLiteral("/taskread.dat");
    return varPath() + QStringLiteral("/taskread-%1.dat").arg(userId);
}

QString taskReadMarksFilePath()
{
    return taskReadMarksFilePath(currentUserId());
}

void loadTaskReadMarks()
{
    loadTaskReadMarks(currentUserId());
}

void loadTaskReadMarks(int userId)
{
    std::unique_ptr<Marks>& loaded = marks();
    if (loaded)
        return;
    loaded.reset(new Marks);
    loaded->owner = userId;
    loaded->bytes = readUsersMarks(userId);
    loaded->otherUser.reset(new NewLogin(NewLogin::OtherUser, takeUpLoggedInUser));
}

void saveTaskReadMarks()
{
    std::unique_ptr<Marks>& loaded = marks();
    if (!loaded)
        return;
    writeMarks(taskReadMarksFilePath(loaded->owner), loaded->bytes);
    loaded.reset();
}

bool isTaskRead(int id)
{
    Marks* loaded = marks().get();
    if (!loaded || !reach(loaded->bytes, id))
        return false;
    return quint8(loaded->bytes.at(id / 8)) & (1u << (id % 8));
}

void setTaskRead(int id)
{
    Marks* loaded = marks().get();
    if (!loaded || !reach(loaded->bytes, id))
        return;
    char* byte = loaded->bytes.data() + id / 8;
    *byte = char(quint8(*byte) | (1u << (id % 8)));
}

bool taskReadMarksLoaded()
{
    return bool(marks());
}

int taskReadMarksOwner()
{
    const Marks* loaded = marks().get();
    return loaded ? loaded->owner : 0;
}

QByteArray taskReadMarkBytes()
{
    const Marks* loaded = marks().get();
    return loaded ? loaded->bytes : QByteArray();
}
