#ifndef TERMINALPROJECTS_H
#define TERMINALPROJECTS_H

#include "MoxModelPtr.h"
#include "NewLogin.h"
#include "TreeItem.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class TeamTableModel;

// The projects the current user may put a terminal in: every window that
// offers them (the terminal editor, whichever window opened it; the
// terminal list's "Добавить") reads them here, so that each door to a
// window gives it the same list. The same tree also gives the projects the
// user may see terminals of, as the terminal lists' project filters show
// them: the page and every picker that embeds the list read them here, so
// that a list opened from a dialog filters as the page does.
//
// One per model tree of the program. The list is taken from the projects
// tree (device 30): from the projects tab's tree while the tab lives, else
// from a tree of its own, loaded when a window first needs the list. Two
// trees of the device never load side by side: their children replies name
// only the node, not the kinds of children asked for. A login empties the
// list until the new user's tree is in.
class TerminalProjects : public QObject
{
    Q_OBJECT
public:
    using List = QList<QPair<int, QString>>;
    // The values of TipLabel::State.
    enum State : int { Loading = 0, NoAnswer = 1, Loaded = 2 };

    // The list of the program's model tree now; made at the first call.
    static TerminalProjects* current();

    // Those of the last tree of this login, in tree order.
    const List& projects() const { return m_projects; }
    // Every project of the last tree of this login that the user sees,
    // nested as in the tree, for the project filters; empty until it came.
    const NodeInfoList& filterTree() const { return m_filterTree; }
    // Loaded once a tree of this login came (or was refused: then the
    // list stays as it was, empty after a login); else the state of the
    // load that brings it.
    State state() const;

    // Makes sure the list of this login comes: a tree of its own is
    // loaded when no projects tab keeps one and the last load brought
    // none. A list already known stays as it is.
    void load();

    // A projects tab's tree: its loads bring the list from now on, and no
    // tree of its own loads while it lives.
    void follow(TeamTableModel* tree);

    // A whole tree as the device delivers it.
    void takeTree(const NodeInfoList& tree);

signals:
    // The list or its state changed.
    void changed();
    // filterTree() was replaced, or became known or unknown: a new tree
    // came, a refused one left it as it was, a login emptied it.
    void treeChanged();

private:
    explicit TerminalProjects(QObject* parent);
    void attachTree(TeamTableModel* tree);
    void treeStateChanged();
    TeamTableModel* source() const;
    void forget();

    // The model tree the list belongs to: another one (a new program
    // tree) makes a new list.
    MoxModelPtr m_data;
    QPointer<TeamTableModel> m_followed;
    QPointer<TeamTableModel> m_own;
    List m_projects;
    NodeInfoList m_filterTree;
    bool m_known = false;
    NewLogin m_newLogin;
};

#endif // TERMINALPROJECTS_H
