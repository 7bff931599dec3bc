#ifndef TASKREADMARKS_H
#define TASKREADMARKS_H

#include <QByteArray>
#include <QString>

// Which service requests the user has opened: bit id % 8 of byte id / 8,
// kept in VAR_PATH/taskread.dat byte for byte. Loaded after each login,
// saved and dropped when the session's main window is gone.

// Nothing when already loaded; a missing, unreadable or oversized file
// gives an empty set.
void loadTaskReadMarks();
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
// The raw bytes; empty while not loaded.
QByteArray taskReadMarkBytes();
QString taskReadMarksFilePath();

#endif // TASKREADMARKS_H
