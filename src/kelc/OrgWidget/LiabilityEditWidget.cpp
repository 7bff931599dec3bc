/*
 * Edits one service-level term or adds a new one. fillFromTables loads the fields from the
 * replicated tables and may run again as these change, so the stored term is copied into m_found
 * once and later runs refresh only the choices. The chosen organisation decides which contracts
 * are offered, and request packs the fields into a row; whether m_found is set decides between an
 * edit and an add.
 */
#include "LiabilityEditWidget.h"

#include "ContractTable.h"
#include "DictionaryRows.h"
#include "LiabilityCvdh.h"
#include "MoxWidgetCreator.h"
#include "OrgTable.h"
#include "ShownTextViews.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

// A negative id becomes 0, so -1 also opens the dialog for adding.
LiabilityEditWidget::LiabilityEditWidget(QWidget* parent, int liabilityId, int orgId)
    : DictionaryEditDialog(parent, QStringLiteral("LiabilityEditWidget"), KelcDev::Liability, NoReplyTip::ErrorCode)
    , m_liabilityId(qMax(liabilityId, 0))
    , m_orgId(orgId)
{
    waitAnewOnEachSend();
    resize(Width, height());

    FieldForm form(this, 3);
    MoxWidgetCreator& grid = form.grid;
    grid.addLabel(tr("Организация"));
    grid.create(m_org, 2);
    grid.addLabel(tr("Договор"));
    grid.create(m_contract, 2);
    grid.addLabel(tr("Тип"));
    grid.create(m_type, 2);
    grid.addLabel(tr("Дни недели, (1-7)"));
    grid.create(m_weekDays, 2);
    grid.addLabel(tr("Время обслуживания, час"));
    grid.create(m_serviceFrom);
    grid.create(m_serviceTo);
    grid.addLabel(tr("Время реагирования, мин"));
    grid.create(m_reaction, 2);
    grid.addLabel(tr("Время выполнения, час"));
    grid.create(m_completion, 2);
    addButtonRow(form.outer);

    // The ranges come before the first fill: a spin box starts at 0 to 99, and setValue would cut
    // a stored 1440 minutes to 99.
    m_weekDays->setRange(0, MaxWeekDays);
    m_serviceFrom->setRange(0, MaxHour);
    m_serviceTo->setRange(0, MaxHour);
    m_reaction->setRange(0, MaxTime);
    m_completion->setRange(0, MaxTime);
    m_org->setEnabled(isAdding() && orgId <= 0);
    connect(m_org, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LiabilityEditWidget::widgetChanged);

    if (!isAdding())
        followRecord([this] { return DictionaryRows::copyById(liabilityTable(), m_liabilityId).has_value(); });
    followTables({"Liability", "Contract", "org", "LiabilityType"}, [this] { fillFromTables(); });
}

MoxTModelPtr<LiabilityTableModel> LiabilityEditWidget::liabilityTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel);
}

void LiabilityEditWidget::fillFromTables()
{
    // The term is taken once: what the user set since stays.
    if (!m_found && !isAdding()) {
        m_found = DictionaryRows::copyById(liabilityTable(), m_liabilityId);
        if (m_found) {
            m_weekDays->setValue(m_found->weekDays);
            // Both hours share one number: 918 gives 9 and 18.
            m_serviceFrom->setValue(m_found->serviceHours / 100);
            m_serviceTo->setValue(m_found->serviceHours % 100);
            m_reaction->setValue(m_found->reactionMinutes);
            m_completion->setValue(m_found->completionHours);
        }
    }
    // The caller's organisation wins; without one it is that of the term's contract, or 0 while
    // the contract is unknown.
    int storedOrg = m_orgId;
    if (storedOrg <= 0 && m_found) {
        const auto contract = DictionaryRows::copyById(
            DictionaryRows::tableModel(&StaticTableModel::contractTableModel), m_found->contractId);
        storedOrg = contract ? contract->orgId : 0;
    }
    fillNameChoices(m_org, DictionaryRows::tableModel(&StaticTableModel::orgTableModel), storedOrg, false);
    fillContracts(m_org->currentIndex() >= 0 ? m_org->currentData().toInt() : 0);

    fillNameChoices(m_type, DictionaryRows::tableModel(&StaticTableModel::liabilityTypeTableModel),
                    m_found ? m_found->typeId : -1, false);
}

void LiabilityEditWidget::fillContracts(int orgId)
{
    // A contract is chosen by its number.
    const auto items = rowChoices(
        DictionaryRows::tableModel(&StaticTableModel::contractTableModel),
        [](const ContractTableRow& contract) { return QString(contract.number); },
        [orgId](const ContractTableRow& contract) { return contract.orgId == orgId; });
    refillChoices(m_contract, items, m_found ? m_found->contractId : -1);
}

void LiabilityEditWidget::widgetChanged()
{
    // Any other sender, or a plain call with none, changes nothing.
    if (sender() != m_org)
        return;
    // Another organisation's contracts: none of them is chosen.
    forgetChoice(m_contract);
    fillContracts(m_org->currentIndex() >= 0 ? m_org->currentData().toInt() : 0);
    // fillContracts may have chosen the term's own contract again; clearing it makes the user
    // choose, as request stops without a contract. The blocker keeps this reset from sending
    // signals.
    const QSignalBlocker blocker(m_contract);
    m_contract->setCurrentIndex(-1);
}

void LiabilityEditWidget::request()
{
    // An edit never turns into an add: "&ОК" waits for the row.
    if (!isAdding() && !m_found)
        return;
    if (!m_found && !checkChosen(m_org))
        return;
    // Also when editing: a term whose contract has vanished would be sent
    // with contract 0 and belong to nobody.
    if (!checkChosen(m_contract) || !checkChosen(m_type))
        return;

    // An edit starts from the stored row, so its id and whatever the dialog does not show are
    // kept.
    LiabilityTableRow row = m_found ? *m_found : LiabilityTableRow();
    row.contractId = m_contract->currentData().toInt();
    row.typeId = m_type->currentData().toInt();
    row.weekDays = m_weekDays->value();
    // From 9 to 18 is sent as 918, from 0 to 8 as 8. Neither hour exceeds 24, so the two never run
    // into each other.
    row.serviceHours = m_serviceFrom->value() * 100 + m_serviceTo->value();
    row.reactionMinutes = m_reaction->value();
    row.completionHours = m_completion->value();

    // m_found is empty only when adding, since an edit without it has already returned.
    const bool sent = m_found ? LiabilityCvdh::sendReqEdit(row) : LiabilityCvdh::sendReqAdd(row);
    waitForReply(sent);
}
