#ifndef PROJECTFILTERTREE_H
#define PROJECTFILTERTREE_H

#include <QObject>

#include <functional>

class CompoBoxTreeModel;
class QTreeView;

// The projects tree of a list page's project filter, headed by "Все
// проекты". It shows the projects the user sees from TerminalProjects, the
// one source of every project filter, whether or not the projects tab is
// there to load them, and follows each tree that comes after: none while
// this login's tree is unknown. The project the page filters by stays
// current in a tree that still holds it.
class ProjectFilterTree : public QObject
{
    Q_OBJECT
public:
    // The id of the project the page filters by now; 0 for every project.
    using ChosenProject = std::function<int()>;

    // Fills the view, owned by the page, from the next tree on; the page
    // connects to the signals, then calls show() for the tree known now.
    ProjectFilterTree(QTreeView* view, ChosenProject chosen);

    // What the view shows; null while no tree of this login is known.
    CompoBoxTreeModel* model() const { return m_model; }

    // Puts the tree known now into the view.
    void show();

signals:
    // A new tree (or none) is in the view.
    void shown();
    // The chosen project is not in the tree that came: the view shows
    // "Все проекты" current, and the page's filter should follow.
    void chosenGone();

private:
    QTreeView* m_view;
    ChosenProject m_chosen;
    CompoBoxTreeModel* m_model = nullptr;
};

#endif // PROJECTFILTERTREE_H
