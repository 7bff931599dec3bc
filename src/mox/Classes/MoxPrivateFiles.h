#ifndef MOXPRIVATEFILES_H
#define MOXPRIVATEFILES_H

#include <QFileDevice>
#include <QString>

// What the program keeps for itself (settings, the table cache with every
// user's name, e-mail and phone, logs, downloads) is its owner's alone:
// folders 0700, files 0600. The modes are set outright, so the umask can
// neither widen nor narrow them, and no process-wide umask is changed for
// the files the user saves elsewhere.
namespace MoxPrivateFiles {

constexpr QFileDevice::Permissions FolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions FilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes the folder with every missing parent, each private from the start.
// Folders that were there are left as they are: a folder the program did
// not make (the one it runs from, say) may be another's. False when it is
// not a folder after.
bool makeFolder(const QString& path);

// Makes an existing folder private, not what it holds.
bool restrictFolder(const QString& path);

// Makes the file, empty, when it is missing; either way leaves it private.
// False when that fails.
bool makeFile(const QString& path);

// Makes an existing file private; a symbolic link is left alone, so that
// the mode of whatever it points at is never changed.
bool restrictFile(const QString& path);

// The folder and everything under it private: folders 0700, files 0600.
// Links are neither followed nor changed.
void restrictTree(const QString& path);

} // namespace MoxPrivateFiles

#endif // MOXPRIVATEFILES_H
