#ifndef IMAGESTORE_H
#define IMAGESTORE_H

#include <QIcon>
#include <QImage>
#include <QMap>
#include <QString>

// Pictures of the images folder and its direct subfolders by lower-case
// relative name ("trmstate/wd-online.png"); an absent key reads as a null image.
extern QMap<QString, QImage> imageMap;

// Task and request state icons by state code.
extern QMap<int, QIcon> taskStateIconMap;

// A copy of the icon stored under exactly this state or group code; a null
// icon for a code without one (401, for instance).
QIcon taskStateIcon(int code);

// The folder iconByName() reads from.
void setIconsPath(const QString& dir);
QString iconsPath();

// The icon of a file in the icon folder; one without pixmaps when the file
// is missing or unreadable.
QIcon iconByName(const QString& name);

// Fills imageMap from dir, then the task state icons from the icon folder.
void loadImages(const QString& dir);

#endif // IMAGESTORE_H
