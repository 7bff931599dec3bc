#ifndef TASKASSIGNWIDGET_H
#define TASKASSIGNWIDGET_H

#include "TaskStepDialog.h"

#include <QPair>

class QComboBox;
class QLabel;
class StaticTableModel;
class TableWatch;

// Assignment (200): the executor among the users who may receive requests,
// a comment and who is notified; sent as the assignment command. The
// choices follow the users' and groups' tables.
class TaskAssignWidget : public TaskStepDialog
{
    Q_OBJECT
public:
    TaskAssignWidget(QWidget* parent, const TaskTableRow& request, const QString& title);

    QComboBox* executorCombo() const { return m_executorCombo; }
    TableWatch* tables() const { return m_tables; }

    // (item text, user id) of every user offered, in table order: no
    // reserved account (ids 1-9), no user flagged away, only users whose
    // group may receive requests; a user who may assign only himself is
    // offered only himself. "name (city)" when the city is known.
    using Choice = QPair<QString, int>;
    static QList<Choice> executorChoices(const StaticTableModel* tables, quint64 rights, int selfId);

protected:
    void submit() override;

public slots:
    // Kept for the form's signals; they change nothing.
    void taskToUserWidgetChanged(int index);
    void taskStateWidgetChanged(int index);

private:
    void fillFromTables();

    QComboBox* m_executorCombo = nullptr;
    QLabel* m_creatorLink = nullptr;
    TableWatch* m_tables = nullptr;
};

#endif // TASKASSIGNWIDGET_H
