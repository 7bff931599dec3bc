#include "ImageStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

QMap<QString, QImage> imageMap;
QMap<int, QIcon> taskStateIconMap;

namespace {

QString g_iconsPath;

void loadImage(const QString& key, const QString& path)
{
    // A file that fails to decode still leaves its key, with a null picture.
    QImage& image = imageMap[key];
    image = QImage();
    image.load(path);
}

void loadFolder(const QDir& folder, const QString& prefix)
{
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files)
        loadImage(prefix + file.fileName().toLower(), file.absoluteFilePath());
}

} // namespace

void setIconsPath(const QString& dir)
{
    g_iconsPath = dir + QLatin1Char('/');
}

QString iconsPath()
{
    return g_iconsPath;
}

QIcon taskStateIcon(int code)
{
    return taskStateIconMap.value(code);
}

QIcon iconByName(const QString& name)
{
    // QIcon(path) would report pixmaps for a file it cannot read; an icon
    // without pixmaps is what callers test for.
    const QPixmap pixmap(g_iconsPath + name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

void loadImages(const QString& dir)
{
    const QDir root(dir);
    if (root.exists()) {
        loadFolder(root, QString());
        // One level of subfolders only: "trmstate/wd-online.png".
        const QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& folder : folders)
            loadFolder(QDir(folder.absoluteFilePath()), folder.fileName().toLower() + QLatin1Char('/'));
    }

    static const struct {
        int code;
        const char* file;
    } taskIcons[] = {
        {0, "task.png"},
        {-1, "task_opened.png"},
        {-3, "task_opened.png"},
        {100, "task_new.png"},
        {200, "task_assigned.png"},
        {300, "task_accepted.png"},
        {600, "task_success.png"},
        {700, "task_success.png"},
        {800, "task_closed.png"},
        {900, "task_reject.png"},
        {750, "task.png"},
    };
    for (const auto& icon : taskIcons)
        taskStateIconMap.insert(icon.code, iconByName(QLatin1String(icon.file)));
}
