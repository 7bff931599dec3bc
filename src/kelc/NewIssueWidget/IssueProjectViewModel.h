#ifndef ISSUEPROJECTVIEWMODEL_H
#define ISSUEPROJECTVIEWMODEL_H

#include "DictionaryViewModel.h"
#include "IssueProjectTable.h"

// The issue projects of the projects window: "#", "Неактивный",
// "Приватный", "Название", "Описание", by name at first. Project ids 0
// and 1 are not listed.
class IssueProjectViewModel : public DictionaryViewModelOf<IssueProjectTableModel>
{
public:
    IssueProjectViewModel();

    QVariant cellData(int row, int column) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool accepts(const IssueProjectTableRow& row) const override { return row.id > 1; }
};

#endif // ISSUEPROJECTVIEWMODEL_H
