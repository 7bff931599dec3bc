#ifndef ISSUEPROJECTWIDGET_H
#define ISSUEPROJECTWIDGET_H

#include "MoxModel.h"

#include <QDialog>
#include <QModelIndex>
#include <QPointer>

#include <memory>

class IssueProjectViewModel;
class QKeyEvent;
class QMenu;
class TableView;

// "Проекты": the flat list window of the issue projects. Projects are
// managed in the projects tab; this window is built empty, with no table
// and no button, and nothing connects its slots. The menu and key rules
// stay with it for the day a table is put in.
class IssueProjectWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    enum MenuAction { PropertiesAction = 1, AddAction, EditAction, DeleteAction, MembersAction };

    explicit IssueProjectWidget(QWidget* parent = nullptr);
    ~IssueProjectWidget() override;

    // The menu for a project id (0: none under the cursor) with the
    // visibility rules applied; null when nothing would be offered.
    std::unique_ptr<QMenu> createContextMenu(int projectId);
    // Runs what a menu entry does for the project.
    void runMenuAction(int action, int projectId);

public slots:
    void actionTriggered(bool checked);
    void tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& modelIndex);
    void tableViewKeyPress(QKeyEvent* event);
    void okButtonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openEditor(int projectId, int mode);

    // Never built: the window stays empty.
    QPointer<TableView> m_view;
    IssueProjectViewModel* m_model = nullptr;
};

#endif // ISSUEPROJECTWIDGET_H
