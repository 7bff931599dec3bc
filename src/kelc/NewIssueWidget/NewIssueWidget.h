#ifndef NEWISSUEWIDGET_H
#define NEWISSUEWIDGET_H

#include "IssueFormDialog.h"
#include "TreeItem.h"

class CompoBoxTreeModel;
class QComboBox;

// "Создать задачу": registers a new issue in one of the projects on which
// the user has the create right, sends it (device 25, command 1) and closes
// when the server took it.
class NewIssueWidget : public IssueFormDialog
{
    Q_OBJECT
public:
    NewIssueWidget(QWidget* parent, const NodeInfoList& projects, int projectId, const ExecutorChoices& executors,
                   int executorId);
    ~NewIssueWidget() override;

    // The projects of the tree the user may create issues in, nested as
    // they are; the dialog offers these.
    static NodeInfoList creatableProjects(const NodeInfoList& projects);
    // Ids of the creatable projects, at any depth.
    static QList<int> creatableProjectIds(const NodeInfoList& projects);
    // Why nothing can be created: no project grants the user the right.
    static QString noProjectText();

    QComboBox* projectCombo() const { return m_projectCombo; }
    CompoBoxTreeModel* projectModel() const { return m_projectModel; }
    // The project chosen; 0 for none.
    int chosenProjectId() const;

public slots:
    void issueProjectWidgetButtonClicked();
    void toUserWidgetCurrentIndexChanged(int index);
    void slot_changeProject();
    void appendIssue();

private:
    // A project chosen; false with the focus and a tip at the field.
    bool checkProject();

    QComboBox* m_projectCombo;
    CompoBoxTreeModel* m_projectModel;
};

#endif // NEWISSUEWIDGET_H
