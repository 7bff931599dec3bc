#include "ContractEditWidget.h"

#include "ContractCvdh.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "OrgTable.h"
#include "ReplyWaiter.h"
#include "RussianDates.h"
#include "ShownTextViews.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextEdit>

ContractEditWidget::ContractEditWidget(QWidget* parent, int contractId, int orgId)
    : DictionaryEditDialog(parent, QStringLiteral("ContractEditWidget"), KelcDev::Contract, NoReplyTip::ErrorCode)
{
    waiter()->setResend(ReplyWaiter::Resend::RestartDeadline);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    if (contractId > 0)
        m_found = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::contractTableModel),
                                           contractId);
    resize(Width, height());

    MoxWidgetCreator outer(this, 0, 1);
    auto* fields = outer.create<QWidget>();
    MoxWidgetCreator grid(fields, 0, 2);
    grid.addLabel(tr("Дата"));
    grid.create(m_date);
    grid.addLabel(tr("Организация"));
    grid.create(m_org, 2);
    grid.addLabel(tr("Номер"));
    grid.create(m_number);
    grid.addLabel(tr("Дата окончания договора"));
    grid.create(m_endDate);
    grid.addLabel(tr("Примечание"));
    grid.create(m_note);
    addButtonRow(outer);

    m_date->setCalendarPopup(true);
    useRussianDates(m_date);
    m_date->setDate(m_found ? m_found->date.date() : QDate::currentDate());

    const MoxTModelPtr<OrgTableModel> orgs = DictionaryRows::tableModel(&StaticTableModel::orgTableModel);
    if (const OrgTableModel* model = orgs.typed()) {
        for (const OrgTableRow* org : model->table()->rows())
            m_org->addItem(org->name, org->id);
    }
    const int chosenOrg = m_found ? m_found->orgId : orgId;
    ShownText::fitCombo(m_org);
    m_org->setCurrentIndex(chosenOrg > 0 ? m_org->findData(chosenOrg) : -1);
    m_org->setEnabled(!m_found && orgId <= 0);

    // Plain text both ways: a note is never taken for markup.
    m_note->setAcceptRichText(false);
    if (m_found) {
        m_number->setText(m_found->number);
        m_endDate->setText(m_found->endDate);
        m_note->setPlainText(m_found->note);
    }
}

void ContractEditWidget::request()
{
    if (!m_found && !checkChosen(m_org))
        return;
    // Blanks make a number; only nothing at all is refused.
    if (m_number->text().isEmpty()) {
        m_number->setFocus(Qt::OtherFocusReason);
        showRequiredFieldTip(m_number);
        return;
    }

    ContractTableRow row = m_found ? *m_found : ContractTableRow();
    // The chosen day at local midnight, whatever time the stored one had.
    row.date = QDateTime(m_date->date(), QTime(0, 0, 0, 0), Qt::LocalTime);
    // An edit keeps the stored organisation: the combo is locked then.
    if (!m_found)
        row.orgId = m_org->currentData().toInt();
    row.number = m_number->text();
    row.endDate = m_endDate->text();
    row.note = m_note->toPlainText();

    const bool sent = m_found ? ContractCvdh::sendReqEdit(row) : ContractCvdh::sendReqAdd(row);
    waitForReply(sent);
}
