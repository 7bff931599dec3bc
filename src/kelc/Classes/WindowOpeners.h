#ifndef WINDOWOPENERS_H
#define WINDOWOPENERS_H

#include <QList>
#include <QPair>
#include <QString>
#include <Qt>

#include <functional>

class QWidget;

// The windows of one family that windows of other families open: cards,
// editors, pickers and dictionaries. Each family registers the kinds it
// builds at start (its register...Windows() from main()), so a family that
// opens a window links none of the window's code.
enum class WindowKind {
    UserCard,         // user dialog of a user id; mode 4 view, 3 edit
    OrgCard,          // organisation card "Организация" of an organisation id
    TrmCard,          // terminal card of a terminal id (the projects in the context)
    TaskCard,         // service request card of a request id
    CityTableWindow,  // the city dictionary
};
constexpr int WindowKindCount = 5;

// What some windows need beyond an id and a mode. Later kinds add fields;
// an opener reads only those its window needs.
struct WindowContext
{
    // (id, title) of every project, in tree order.
    QList<QPair<int, QString>> projects;
};

class WindowOpeners
{
public:
    // Builds and shows the window of its kind, or builds a page into the
    // parent; true when something was opened. Openers that run their window
    // modally return once it is closed.
    using Opener = std::function<bool(QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                      const WindowContext& context)>;

    // A null opener removes the registration.
    static void setOpener(WindowKind kind, Opener opener);
    static bool isRegistered(WindowKind kind);

    // False, and nothing happens, when no opener is registered for the kind.
    static bool open(WindowKind kind, QWidget* parent, int id = 0, int mode = 0,
                     Qt::WindowModality modality = Qt::NonModal, const WindowContext& context = {});

    // Forgets every registration.
    static void clear();
};

#endif // WINDOWOPENERS_H
