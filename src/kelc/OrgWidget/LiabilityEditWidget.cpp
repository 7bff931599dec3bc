#include "LiabilityEditWidget.h"

#include "ContractTable.h"
#include "DictionaryRows.h"
#include "LiabilityCvdh.h"
#include "MoxWidgetCreator.h"
#include "OrgTable.h"
#include "ReplyWaiter.h"
#include "ShownTextViews.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

LiabilityEditWidget::LiabilityEditWidget(QWidget* parent, int liabilityId, int orgId)
    : DictionaryEditDialog(parent, QStringLiteral("LiabilityEditWidget"), KelcDev::Liability, NoReplyTip::ErrorCode)
{
    waiter()->setResend(ReplyWaiter::Resend::RestartDeadline);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    if (liabilityId > 0)
        m_found = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel),
                                           liabilityId);
    resize(Width, height());

    MoxWidgetCreator outer(this, 0, 1);
    auto* fields = outer.create<QWidget>();
    MoxWidgetCreator grid(fields, 0, 3);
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
    addButtonRow(outer);

    const MoxTModelPtr<OrgTableModel> orgs = DictionaryRows::tableModel(&StaticTableModel::orgTableModel);
    if (const OrgTableModel* model = orgs.typed()) {
        for (const OrgTableRow* org : model->table()->rows())
            m_org->addItem(org->name, org->id);
    }
    int chosenOrg = orgId;
    if (chosenOrg <= 0 && m_found) {
        const auto contract = DictionaryRows::copyById(
            DictionaryRows::tableModel(&StaticTableModel::contractTableModel), m_found->contractId);
        chosenOrg = contract ? contract->orgId : 0;
    }
    ShownText::fitCombo(m_org);
    m_org->setCurrentIndex(chosenOrg > 0 ? m_org->findData(chosenOrg) : -1);
    m_org->setEnabled(!m_found && orgId <= 0);
    // Connected only now, so that the choice above keeps the term's contract.
    connect(m_org, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LiabilityEditWidget::widgetChanged);
    fillContracts(m_org->currentIndex() >= 0 ? m_org->currentData().toInt() : 0);

    const MoxTModelPtr<LiabilityTypeTableModel> types =
        DictionaryRows::tableModel(&StaticTableModel::liabilityTypeTableModel);
    if (const LiabilityTypeTableModel* model = types.typed()) {
        for (const LiabilityTypeTableRow* type : model->table()->rows())
            m_type->addItem(type->name, type->id);
    }
    ShownText::fitCombo(m_type);
    m_type->setCurrentIndex(m_found ? m_type->findData(m_found->typeId) : -1);

    m_weekDays->setRange(0, MaxWeekDays);
    m_serviceFrom->setRange(0, MaxHour);
    m_serviceTo->setRange(0, MaxHour);
    m_reaction->setRange(0, MaxTime);
    m_completion->setRange(0, MaxTime);
    if (m_found) {
        m_weekDays->setValue(m_found->weekDays);
        m_serviceFrom->setValue(m_found->serviceHours / 100);
        m_serviceTo->setValue(m_found->serviceHours % 100);
        m_reaction->setValue(m_found->reactionMinutes);
        m_completion->setValue(m_found->completionHours);
    }
}

void LiabilityEditWidget::fillContracts(int orgId)
{
    m_contract->clear();
    const MoxTModelPtr<ContractTableModel> contracts =
        DictionaryRows::tableModel(&StaticTableModel::contractTableModel);
    if (const ContractTableModel* model = contracts.typed()) {
        for (const ContractTableRow* contract : model->table()->rows()) {
            if (contract->orgId == orgId)
                m_contract->addItem(contract->number, contract->id);
        }
    }
    ShownText::fitCombo(m_contract);
    m_contract->setCurrentIndex(m_found ? m_contract->findData(m_found->contractId) : -1);
}

void LiabilityEditWidget::widgetChanged()
{
    if (sender() != m_org)
        return;
    const QSignalBlocker blocker(m_contract);
    fillContracts(m_org->currentIndex() >= 0 ? m_org->currentData().toInt() : 0);
    // Another organisation's contracts: none of them is the term's.
    m_contract->setCurrentIndex(-1);
}

void LiabilityEditWidget::request()
{
    if (!m_found && !checkChosen(m_org))
        return;
    // Also when editing: a term whose contract has vanished would be sent
    // with contract 0 and belong to nobody.
    if (!checkChosen(m_contract) || !checkChosen(m_type))
        return;

    LiabilityTableRow row = m_found ? *m_found : LiabilityTableRow();
    row.contractId = m_contract->currentData().toInt();
    row.typeId = m_type->currentData().toInt();
    row.weekDays = m_weekDays->value();
    row.serviceHours = m_serviceFrom->value() * 100 + m_serviceTo->value();
    row.reactionMinutes = m_reaction->value();
    row.completionHours = m_completion->value();

    const bool sent = m_found ? LiabilityCvdh::sendReqEdit(row) : LiabilityCvdh::sendReqAdd(row);
    waitForReply(sent);
}
