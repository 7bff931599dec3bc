#ifndef DESKTOPSHELL_H
#define DESKTOPSHELL_H

#include <QString>

// Opens local files with the desktop's programs. The client installs the
// implementation that talks to the desktop; tests install their own.
// Paths are local paths with "/" separators; each reaches a program as one
// argument, never through a command interpreter.
class DesktopShell
{
public:
    virtual ~DesktopShell();

    // With the program associated with the file's type.
    virtual bool open(const QString& path) = 0;
    // With a program the user picks.
    virtual bool openWith(const QString& path) = 0;
    // The file shown selected in its folder (or the folder opened).
    virtual bool showInFolder(const QString& path) = 0;

    // Why a file must not be handed to a program: it is a program itself (a
    // launcher, a script, a binary, or it carries an execute bit). Empty when
    // it may be opened.
    static QString refusalReason(const QString& path);

    // Null until one is installed: nothing is opened.
    static DesktopShell* instance();
    static void setInstance(DesktopShell* shell);
};

#endif // DESKTOPSHELL_H
