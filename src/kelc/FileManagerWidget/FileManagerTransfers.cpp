/*
 * Relays the file manager's progress and upload signals to the shell and passes the shell's calls
 * back to it.
 */
#include "FileManagerTransfers.h"

#include "FileManagerCvdh.h"

FileManagerTransfers::FileManagerTransfers(FileManagerCvdh* manager, QObject* parent)
    : ShellFileTransfers(parent)
    , m_manager(manager)
{
    connect(manager, &FileManagerCvdh::signal_updateProgress, this, &ShellFileTransfers::signal_updateProgress);
    connect(manager, &FileManagerCvdh::signal_uploadsFinished, this, &ShellFileTransfers::uploadsFinished);
}

void FileManagerTransfers::saveEditedFiles()
{
    // The QPointer turns null once the manager is destroyed, making this call do nothing.
    if (m_manager)
        m_manager->slot_timerSave();
}

bool FileManagerTransfers::hasUploads() const
{
    return m_manager && m_manager->hasUploads();
}
