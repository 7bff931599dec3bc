#ifndef ISSUEPROJECTTREEMODEL_H
#define ISSUEPROJECTTREEMODEL_H

#include "TeamTableModel.h"

// The projects tree of device 30: organisations, teams and projects, and on
// demand the issues, terminals and service requests of each project.
class IssueProjectTreeModel : public TeamTableModel
{
    Q_OBJECT
public:
    enum Mode { Tasks = 1, Devices = 2, Requests = 3 };

    explicit IssueProjectTreeModel(QObject* parent);

    QList<int> modes() const { return m_modes; }
    // Replaces the modes and reloads, even when they did not change.
    void setModes(const QList<int>& modes);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // "task", "device", "request" in this order, whatever the mode order.
    QStringList childTypes() const override;

public slots:
    void slot_findAllTask() {}

private:
    QList<int> m_modes;
};

#endif // ISSUEPROJECTTREEMODEL_H
