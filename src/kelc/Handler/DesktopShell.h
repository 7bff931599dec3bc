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

    // Why a file must not be handed to a program: its type is not one of
    // the documents, images, texts, archives and office files the desktop
    // may open, it carries an execute bit, or its content is a program
    // whatever its name says. Empty when it may be opened.
    static QString refusalReason(const QString& path);
    // Whether the name's extension (in any case) is of the openable types.
    // Everything else (launchers, scripts, web pages, packages, links,
    // registry files, ...) is shown in its folder instead.
    static bool hasOpenableType(const QString& path);

    // Null until one is installed: nothing is opened.
    static DesktopShell* instance();
    static void setInstance(DesktopShell* shell);
};

#endif // DESKTOPSHELL_H
