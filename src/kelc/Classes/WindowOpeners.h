#ifndef WINDOWOPENERS_H
#define WINDOWOPENERS_H

#include "CheckIdLists.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class QWidget;

// The windows of one family that windows of other families open: cards,
// editors, pickers and dictionaries. Each family registers the kinds it
// builds at start (its register...Windows() from main()), so a family that
// opens a window links none of the window's code.
enum class WindowKind {
    UserCard,         // user dialog of a user id; mode 4 view, 3 edit
    OrgCard,          // organisation card "Организация" of an organisation id
    TrmCard,          // terminal card of a terminal id
    TaskCard,         // service request card of a request id
    CityTableWindow,  // the city dictionary
    UserPage,         // users page; mode 0 built into the parent, mode 1 a check picker on `checks`
    OrgPage,          // organisations page built into the parent
    TrmEventEditor,   // terminal event type of an event id, read only
    TetmaskCheck,     // SMS rules of a terminal id for the users in `ids`; mode 2
    TrmEditor,        // terminal editor of a terminal id, 0 a new terminal
    TrmLog,           // event log of a terminal id, a window of its own deleted on close
    TaskNew,          // new service request on a terminal id, run modally
    BranchTerminals,  // terminals bound to a branch id, a modal check dialog
    BranchUsers,      // users bound to a branch id, a modal check dialog
};
constexpr int WindowKindCount = 14;

// What some windows need beyond an id and a mode. Later kinds add fields;
// an opener reads only those its window needs. What a window shows of the
// server it gets on its own, whichever door opened it: the context carries
// only what its caller alone knows (a picker's shared checks, the rows it
// works on, what to do once it is accepted).
struct WindowContext
{
    // A picker's check state, shared with its caller, which reads the
    // changes back once the picker's dialog is accepted.
    QSharedPointer<CheckIdLists> checks;
    // The objects a window works on besides its id (users of a rule...).
    QList<int> ids;
    // A starting event-type mask (the SMS rules of a single user).
    quint64 mask = 0;
    // Called when a window that returns at once is accepted later.
    std::function<void()> onAccepted;
    // A check picker built before its checks are known: the page puts here
    // how it takes up `checks` again, and whoever fills them calls it.
    std::shared_ptr<std::function<void()>> checksFilled;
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
