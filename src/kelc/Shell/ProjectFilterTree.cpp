#include "ProjectFilterTree.h"

#include "CompoBoxTreeModel.h"
#include "TerminalProjects.h"
#include "ViewModelSwap.h"

#include <QMetaObject>
#include <QModelIndex>
#include <QString>
#include <QTreeView>

#include <utility>

ProjectFilterTree::ProjectFilterTree(QTreeView* view, ChosenProject chosen)
    : QObject(view)
    , m_view(view)
    , m_chosen(std::move(chosen))
{
    TerminalProjects* projects = TerminalProjects::current();
    // Asked for when no projects tab keeps the tree; from the event loop,
    // so that a projects tab built in the same pass (the main window builds
    // the issue page before it) is followed first and the tree is not
    // asked for twice.
    QMetaObject::invokeMethod(projects, &TerminalProjects::load, Qt::QueuedConnection);
    connect(projects, &TerminalProjects::treeChanged, this, &ProjectFilterTree::show);
}

void ProjectFilterTree::show()
{
    const TerminalProjects* known = TerminalProjects::current();
    if (known->state() != TerminalProjects::Loaded) {
        // No tree of this login yet: nothing of the last one stays.
        replaceViewModel(m_view, m_model, static_cast<CompoBoxTreeModel*>(nullptr));
        emit shown();
        return;
    }
    replaceViewModel(m_view, m_model, new CompoBoxTreeModel(this, known->filterTree(), true));
    m_model->slot_loadAllNodes();
    const int chosen = m_chosen ? m_chosen() : 0;
    const QModelIndex node = chosen ? m_model->findIndex(QStringLiteral("project"), chosen) : QModelIndex();
    m_view->setCurrentIndex(node.isValid() ? node : m_model->index(0, 0));
    if (chosen && !node.isValid())
        emit chosenGone();
    emit shown();
}
