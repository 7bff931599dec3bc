/*
 * Joins the contract list to its edit dialog and its delete request, both of which work by
 * contract id.
 */
#include "ContractWidget.h"

#include "ContractCvdh.h"
#include "ContractEditWidget.h"
#include "ContractViewModel.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"

#include <QPointer>

const QString ContractWidget::ObjectName = QStringLiteral("ContractWidget");
const QString ContractWidget::WindowTitle = QStringLiteral("Договоры");
const QString ContractWidget::ViewName = QStringLiteral("ContractTableView");

ContractWidget::ContractWidget(QWidget* parent, int orgId)
    : OrgDictionaryPage(parent, orgId, ObjectName, WindowTitle, ViewName)
    , m_model(new ContractViewModel(orgId))
{
    setUpModel(m_model, false);
}

std::optional<ContractTableRow> ContractWidget::rowAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    // The view supplies only the id; the row comes from the replicated table as it is now, not
    // from the model's copy.
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::contractTableModel),
                                    DictionaryPage::idAt(index));
}

int ContractWidget::rowIdAt(const QModelIndex& index) const
{
    const auto contract = rowAt(index);
    // A contract no longer in the table gives 0, as an invalid index does.
    return contract ? contract->id : 0;
}

void ContractWidget::runEditDialog(int id)
{
    // On the heap and watched: a page that goes while the dialog runs takes
    // the dialog with it.
    QPointer<ContractEditWidget> dialog = new ContractEditWidget(this, id, orgId());
    dialog->exec();
    // If the page took the dialog along, the pointer is null and the delete does nothing. The page
    // itself may be gone by then, so use no member after exec().
    delete dialog.data();
}

void ContractWidget::sendDelete(int id)
{
    ContractCvdh::sendReqDelete(id);
}
