#ifndef SERVERCONFIGWIDGET_H
#define SERVERCONFIGWIDGET_H

#include <QMainWindow>
#include <QTreeWidgetItem>

#include <memory>

class AbstractPageCreator;
class QAction;
class QDockWidget;
class QScrollArea;
class QTreeWidget;

// One section of the tree: its title and the creator of its page, which the
// item owns.
class SectionTreeWidgetItem : public QTreeWidgetItem
{
public:
    SectionTreeWidgetItem(QTreeWidgetItem* parent, AbstractPageCreator* creator);
    ~SectionTreeWidgetItem() override;

    AbstractPageCreator* creator() const { return m_creator.get(); }

private:
    std::unique_ptr<AbstractPageCreator> m_creator;
};

// "Параметры системы": a tree of dictionary sections and the page of the
// chosen one. Every choice builds a fresh page from the current data; the
// page it replaces is deleted and saves what it keeps (its header state).
// Deleted when closed; keeps its geometry and dock state.
class ServerConfigWidget : public QMainWindow
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "ServerConfigWidget"
    static const QString WindowTitle;  // "Параметры системы"

    explicit ServerConfigWidget(QWidget* parent = nullptr);
    ~ServerConfigWidget() override;

    // Adds a section under the root; the window takes the creator.
    SectionTreeWidgetItem* addSection(AbstractPageCreator* creator);

    QTreeWidget* sectionTree() const { return m_tree; }
    QTreeWidgetItem* rootItem() const { return m_root; }
    QScrollArea* pageArea() const { return m_pageArea; }
    QDockWidget* sectionDock() const { return m_dock; }
    QAction* exitAction() const { return m_exitAction; }
    // The page shown; null before the first section is chosen.
    QWidget* currentPage() const;
    // The section item with the title; null when there is none.
    QTreeWidgetItem* sectionItem(const QString& title) const;

public slots:
    void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void sectionTreeWidgetItemActivated(QTreeWidgetItem* item, int column);

private:
    void showSection(QTreeWidgetItem* item);

    QTreeWidget* m_tree = nullptr;
    QScrollArea* m_pageArea = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QDockWidget* m_dock = nullptr;
    QAction* m_exitAction = nullptr;
};

#endif // SERVERCONFIGWIDGET_H
