#include "TaskReadMarks.h"

#include "MoxApplication.h"
#include "MoxLogFile.h"
#include "MoxPrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace {

std::unique_ptr<QByteArray>& marks()
{
    static std::unique_ptr<QByteArray> array;
    return array;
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

} // namespace

QString taskReadMarksFilePath()
{
    return MoxApplication::variableString("VAR_PATH") + QStringLiteral("/taskread.dat");
}

void loadTaskReadMarks()
{
    std::unique_ptr<QByteArray>& array = marks();
    if (array)
        return;
    array.reset(new QByteArray);

    QFile file(taskReadMarksFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // No ids can make the array longer than this: a bigger file is not ours.
    if (file.size() > TaskReadMarkMaxBytes) {
        logWarning(QStringLiteral("Read marks ignored, file too large: %1").arg(file.fileName()));
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        logWarning(QStringLiteral("Read marks ignored, read error: %1").arg(file.errorString()));
        return;
    }
    *array = std::move(bytes);
}

void saveTaskReadMarks()
{
    std::unique_ptr<QByteArray>& array = marks();
    if (!array)
        return;
    const QString path = taskReadMarksFilePath();
    MoxPrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    // A crash halfway must not leave a truncated file behind.
    // Unbuffered, so that a short write (disk full) is seen before commit.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        file.setPermissions(MoxPrivateFiles::FilePermissions);
        if (file.write(*array) != array->size())
            file.cancelWriting();
        if (!file.commit())
            logWarning(QStringLiteral("Read marks not saved: %1").arg(file.errorString()));
    }
    array.reset();
}

bool isTaskRead(int id)
{
    QByteArray* array = marks().get();
    if (!array || !reach(*array, id))
        return false;
    return quint8(array->at(id / 8)) & (1u << (id % 8));
}

void setTaskRead(int id)
{
    QByteArray* array = marks().get();
    if (!array || !reach(*array, id))
        return;
    char* byte = array->data() + id / 8;
    *byte = char(quint8(*byte) | (1u << (id % 8)));
}

bool taskReadMarksLoaded()
{
    return bool(marks());
}

QByteArray taskReadMarkBytes()
{
    const QByteArray* array = marks().get();
    return array ? *array : QByteArray();
}
