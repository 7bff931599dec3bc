#ifndef JOBVIEWMODEL_H
#define JOBVIEWMODEL_H

#include "DictionaryViewModel.h"
#include "JobTable.h"

// The job titles of the job page: "#", "Название", by name at first. Ids 0
// and 1 are not listed.
class JobViewModel : public DictionaryViewModelOf<JobTableModel>
{
public:
    JobViewModel();

    QVariant cellData(int row, int column) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool accepts(const JobTableRow& row) const override { return row.id > 1; }
};

#endif // JOBVIEWMODEL_H
