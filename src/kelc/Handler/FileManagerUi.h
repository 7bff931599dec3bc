#ifndef FILEMANAGERUI_H
#define FILEMANAGERUI_H

#include <QString>

struct TrasportFileInfo;
class QWidget;

// What the file manager needs of the desktop: modal boxes and the
// properties dialog. The client installs the widget implementation; tests
// install their own. Never called while the manager's lock is held.
class FileManagerUi
{
public:
    virtual ~FileManagerUi();

    // A warning box "Ошибка"; the text is shown as plain text.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // An information box "Инфо".
    virtual void showInfo(QWidget* parent, const QString& text) = 0;
    // True when the user agrees to replace an existing file.
    virtual bool askReplace(QWidget* parent, const QString& path) = 0;
    // The properties dialog of a server file, modal.
    virtual void showProperties(QWidget* parent, const TrasportFileInfo& info) = 0;

    // Null until one is installed: nothing is shown and nothing replaced.
    static FileManagerUi* instance();
    static void setInstance(FileManagerUi* ui);
};

#endif // FILEMANAGERUI_H
