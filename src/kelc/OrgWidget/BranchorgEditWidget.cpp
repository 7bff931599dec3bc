#include "BranchorgEditWidget.h"

#include "BranchorgTableCvdh.h"
#include "CurrentUser.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "ShownTextViews.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

BranchorgEditWidget::BranchorgEditWidget(QWidget* parent, int branchId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("BranchorgEditWidget"), KelcDev::BranchorgTable,
                           NoReplyTip::ErrorCode)
    , m_mode(mode)
{
    if (branchId != 0)
        m_found = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::branchorgTableModel), branchId);
    if (!m_found)
        m_mode = AddMode;
    // Each "&ОК" waits the connection's time-out anew.
    waiter()->setResend(ReplyWaiter::Resend::RestartDeadline);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    resize(Width, height());

    MoxWidgetCreator outer(this, 0, 1);
    auto* fields = outer.create<QWidget>();
    MoxWidgetCreator grid(fields, 0, 2);
    grid.addLabel(tr("Название"));
    grid.create(m_nameField);
    grid.addLabel(tr("Организация"));
    grid.create(m_orgField);
    addButtonRow(outer);

    m_nameField->setMaxLength(NameMaxLength);
    if (m_found)
        m_nameField->setText(m_found->name);
    fillOrganisations();

    okButton()->setHidden(!canEditCfgOrTrm());
}

void BranchorgEditWidget::fillOrganisations()
{
    const QSignalBlocker blocker(m_orgField);
    const MoxTModelPtr<OrgTableModel> orgs = DictionaryRows::tableModel(&StaticTableModel::orgTableModel);
    if (const OrgTableModel* model = orgs.typed()) {
        for (const OrgTableRow* org : model->table()->rows())
            m_orgField->addItem(org->name, org->id);
    }
    ShownText::fitCombo(m_orgField);
    int current = -1;
    if (m_found) {
        for (int i = m_orgField->count() - 1; i >= 0 && current < 0; --i) {
            if (m_orgField->itemData(i).toInt() == m_found->orgId)
                current = i;
        }
    }
    m_orgField->setCurrentIndex(current);
}

void BranchorgEditWidget::request()
{
    if (!canEditCfgOrTrm())
        return;
    if (!checkFilled(m_nameField) || !checkChosen(m_orgField))
        return;

    BranchorgTableRow row;
    row.name = m_nameField->text();
    row.orgId = m_orgField->currentData().toInt();
    bool sent = false;
    if (m_mode == EditMode && m_found) {
        row.id = m_found->id;
        sent = BranchorgTableCvdh::sendReqEdit(row);
    } else {
        sent = BranchorgTableCvdh::sendReqAdd(row);
    }
    waitForReply(sent);
}
