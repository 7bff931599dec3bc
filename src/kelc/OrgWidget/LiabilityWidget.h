#ifndef LIABILITYWIDGET_H
#define LIABILITYWIDGET_H

#include "LiabilityTables.h"
#include "OrgDictionaryPage.h"

#include <optional>

class LiabilityViewModel;

// The service-level term page "Условия выполнения работ": every term
// (organisation 0), or the terms of one organisation's contracts on its
// card. Over a term the menu also offers "Выбор оборудования", the
// terminals the term covers.
class LiabilityWidget : public OrgDictionaryPage
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "LiabilityWidget"
    static const QString WindowTitle;  // "Условия выполнения работ"
    static const QString ViewName;     // "LiabilityTableView"

    explicit LiabilityWidget(QWidget* parent = nullptr, int orgId = 0);

    LiabilityViewModel* viewModel() const { return m_model; }

    std::optional<LiabilityTableRow> rowAt(const QModelIndex& index) const;

protected:
    int rowIdAt(const QModelIndex& index) const override;
    void runEditDialog(int id) override;
    void sendDelete(int id) override;
    void addRowActions(QMenu* menu, bool shown) override;
    void runRowAction(int action, int id) override;

private:
    LiabilityViewModel* m_model = nullptr;
};

#endif // LIABILITYWIDGET_H
