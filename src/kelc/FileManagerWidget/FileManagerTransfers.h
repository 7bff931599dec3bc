#ifndef FILEMANAGERTRANSFERS_H
#define FILEMANAGERTRANSFERS_H

#include "ShellRegistry.h"

#include <QPointer>

class FileManagerCvdh;

// The file manager as the main window sees it: progress, the edit watch run
// at closing and the wait for the uploads.
class FileManagerTransfers : public ShellFileTransfers
{
    Q_OBJECT
public:
    explicit FileManagerTransfers(FileManagerCvdh* manager, QObject* parent = nullptr);

    void saveEditedFiles() override;
    bool hasUploads() const override;

private:
    QPointer<FileManagerCvdh> m_manager;
};

#endif // FILEMANAGERTRANSFERS_H
