/*
 * Shows the service-level terms as a page and supplies what the shared organisation page leaves
 * open: which row an index means, which dialog edits it, how it is deleted and which extra menu
 * entry it has. The base class checks the user's right and runs the menu, then calls back here
 * with the chosen row's id. The dialogs are modal, and each call creates and deletes its own.
 */
#include "LiabilityWidget.h"

#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "LiabilityCvdh.h"
#include "LiabilityEditWidget.h"
#include "LiabilityTrmWidget.h"
#include "LiabilityViewModel.h"

#include <QMenu>
#include <QPointer>

const QString LiabilityWidget::ObjectName = QStringLiteral("LiabilityWidget");
const QString LiabilityWidget::WindowTitle = QStringLiteral("Условия выполнения работ");
const QString LiabilityWidget::ViewName = QStringLiteral("LiabilityTableView");

LiabilityWidget::LiabilityWidget(QWidget* parent, int orgId)
    : OrgDictionaryPage(parent, orgId, ObjectName, WindowTitle, ViewName)
    , m_model(new LiabilityViewModel(orgId))
{
    // Passing true turns on sorting by header click, starting from column 0 ascending as the model
    // does.
    setUpModel(m_model, true);
}

// Looked up by id in the replicated table, not by row number, because sorting and the organisation
// filter give the view's rows other positions than the table's. Empty when the term has gone from
// the table.
std::optional<LiabilityTableRow> LiabilityWidget::rowAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel),
                                    DictionaryPage::idAt(index));
}

// The base class takes 0 as no row: it hides the row entries of the menu and opens no editor.
int LiabilityWidget::rowIdAt(const QModelIndex& index) const
{
    const auto term = rowAt(index);
    return term ? term->id : 0;
}

void LiabilityWidget::runEditDialog(int id)
{
    // On the heap and watched: a page that goes while the dialog runs takes
    // the dialog with it.
    QPointer<LiabilityEditWidget> dialog = new LiabilityEditWidget(this, id, orgId());
    dialog->exec();
    delete dialog.data();
}

void LiabilityWidget::sendDelete(int id)
{
    LiabilityCvdh::sendReqDelete(id);
}

void LiabilityWidget::addRowActions(QMenu* menu, bool shown)
{
    menu->addSeparator();
    DictionaryPage::addAction(menu, tr("Выбор оборудования"), DictionaryPage::TrmsAction)->setVisible(shown);
}

// The base class sends here what it does not handle itself, so an unknown action must do nothing.
void LiabilityWidget::runRowAction(int action, int id)
{
    if (action != DictionaryPage::TrmsAction)
        return;
    // Held through a QPointer for the same reason as the edit dialog: if the page dies during
    // exec, the pointer turns null and the delete does nothing.
    QPointer<LiabilityTrmWidget> dialog = new LiabilityTrmWidget(this, id);
    dialog->exec();
    delete dialog.data();
}
