#include "TerminalProjects.h"

#include "FilterProjects.h"
#include "IssueProjectTreeModel.h"
#include "RootModel.h"
#include "TeamTableModel.h"

#include <QCoreApplication>

TerminalProjects* TerminalProjects::current()
{
    static QPointer<TerminalProjects> list;
    DataModel* data = dataModel();
    if (list && list->m_data.get() != data)
        delete list.data();
    if (!list) {
        list = new TerminalProjects(QCoreApplication::instance());
        list->m_data = MoxModelPtr(data);
    }
    return list;
}

TerminalProjects::TerminalProjects(QObject* parent)
    : QObject(parent)
    , m_newLogin([this] { forget(); })
{
}

TerminalProjects::State TerminalProjects::state() const
{
    if (m_known)
        return Loaded;
    const TeamTableModel* tree = source();
    if (!tree)
        return Loading;
    return tree->loadState() == TeamTableModel::NoAnswer ? NoAnswer : Loading;
}

TeamTableModel* TerminalProjects::source() const
{
    return m_followed ? m_followed.data() : m_own.data();
}

void TerminalProjects::load()
{
    if (m_followed)
        return;
    if (!m_own) {
        // The tab's tree without its leaves: organisations, teams, projects.
        m_own = new IssueProjectTreeModel(this);
        attachTree(m_own);
        m_own->reloadTree();
    } else if (!m_known && !m_own->isLoading()) {
        m_own->reloadTree();
    }
}

void TerminalProjects::follow(TeamTableModel* tree)
{
    if (!tree || tree == m_followed)
        return;
    // Its own tree goes: the tab's loads answer for both.
    delete m_own.data();
    m_followed = tree;
    attachTree(tree);
    if (!tree->isLoading() && tree->loadState() == TeamTableModel::Loaded && !tree->rootItems().isEmpty())
        takeTree(tree->rootItems());
    emit changed();
}

void TerminalProjects::attachTree(TeamTableModel* tree)
{
    connect(tree, &TeamTableModel::signal_loadAll, this, &TerminalProjects::takeTree);
    connect(tree, &TeamTableModel::loadStateChanged, this, &TerminalProjects::treeStateChanged);
    // A tab that goes leaves the list it brought.
    connect(tree, &QObject::destroyed, this, [this] { emit changed(); });
}

void TerminalProjects::takeTree(const NodeInfoList& tree)
{
    m_projects = terminalProjectsOf(tree);
    m_filterTree = filterProjectsOf(tree);
    m_known = true;
    emit treeChanged();
    emit changed();
}

void TerminalProjects::treeStateChanged()
{
    const TeamTableModel* tree = qobject_cast<const TeamTableModel*>(sender());
    if (!tree || tree != source())
        return;
    // A refused tree offers what was known: nothing after a login.
    if (tree->loadState() == TeamTableModel::Refused && !m_known) {
        m_known = true;
        emit treeChanged();
    }
    emit changed();
}

void TerminalProjects::forget()
{
    m_projects.clear();
    m_filterTree = NodeInfoList();
    m_known = false;
    // A tree that holds nodes reloads itself at the login; one that never
    // loaded is asked now, as a window made it for the list.
    if (m_own && !m_own->isLoading() && m_own->rootItems().isEmpty())
        m_own->reloadTree();
    emit treeChanged();
    emit changed();
}
