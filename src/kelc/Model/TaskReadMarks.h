#ifndef TASKREADMARKS_H
#define TASKREADMARKS_H

#include <QByteArray>
#include <QString>

// Which service requests the user has opened: bit id % 8 of byte id / 8,
// kept byte for byte in a file of each user's own under VAR_PATH, since
// several users may work under one system account. Loaded after each login,
// saved and dropped when the session's main window is gone; a login as
// another user on the same window puts the last user's marks away and
// takes up the new user's.

// The marks of the logged-in user. Nothing when already loaded; a missing,
// unreadable or oversized file gives an empty set. A user who has no file
// of their own yet starts from the shared file kept before marks were each
// user's (which stays as it is, for the other users who still start from it).
void loadTaskReadMarks();
void loadTaskReadMarks(int userId);
// Writes the marks (atomically) and drops them; nothing when not loaded.
void saveTaskReadMarks();

// False while not loaded and for ids outside 0..TaskReadMarkMaxId.
bool isTaskRead(int id);
// Nothing while not loaded or for ids outside 0..TaskReadMarkMaxId.
void setTaskRead(int id);

// Request ids are far below this; a larger one is treated as garbage
// rather than growing the array by megabytes.
constexpr int TaskReadMarkMaxId = 64 * 1024 * 1024 - 1;
// Bytes added past the one needed, so that new ids rarely regrow the array.
constexpr int TaskReadMarkSlack = 8191;
// The largest array (and file) that the bounds above allow.
constexpr int TaskReadMarkMaxBytes = TaskReadMarkMaxId / 8 + TaskReadMarkSlack;

bool taskReadMarksLoaded();
// Whose marks are loaded; 0 while none are, or while nobody is known.
int taskReadMarksOwner();
// The raw bytes; empty while not loaded.
QByteArray taskReadMarkBytes();
// The user's own file; for user 0 (nobody known) the shared one.
QString taskReadMarksFilePath(int userId);
// The file of the logged-in user.
QString taskReadMarksFilePath();

#endif // TASKREADMARKS_H
