#include "ContractEditWidget.h"

#include "ContractCvdh.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "OrgTable.h"
#include "RussianDates.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextEdit>

ContractEditWidget::ContractEditWidget(QWidget* parent, int contractId, int orgId)
    : DictionaryEditDialog(parent, QStringLiteral("ContractEditWidget"), KelcDev::Contract, NoReplyTip::ErrorCode)
    , m_contractId(qMax(contractId, 0))
    , m_orgId(orgId)
{
    waitAnewOnEachSend();
    resize(Width, height());

    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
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
    addButtonRow(form.outer);

    m_date->setCalendarPopup(true);
    useRussianDates(m_date);
    m_date->setDate(QDate::currentDate());
    m_org->setEnabled(isAdding() && orgId <= 0);
    // Plain text both ways: a note is never taken for markup.
    m_note->setAcceptRichText(false);

    if (!isAdding())
        followRecord([this] { return DictionaryRows::copyById(contractTable(), m_contractId).has_value(); });
    followTables({"Contract", "org"}, [this] { fillFromTables(); });
}

MoxTModelPtr<ContractTableModel> ContractEditWidget::contractTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::contractTableModel);
}

void ContractEditWidget::fillFromTables()
{
    // The contract is taken once: what the user typed since stays.
    if (!m_found && !isAdding()) {
        m_found = DictionaryRows::copyById(contractTable(), m_contractId);
        if (m_found) {
            m_date->setDate(m_found->date.date());
            m_number->setText(m_found->number);
            m_endDate->setText(m_found->endDate);
            m_note->setPlainText(m_found->note);
        }
    }
    fillNameChoices(m_org, DictionaryRows::tableModel(&StaticTableModel::orgTableModel),
                    m_found ? m_found->orgId : m_orgId, false);
}

void ContractEditWidget::request()
{
    // An edit never turns into an add: "&ОК" waits for the row.
    if (!isAdding() && !m_found)
        return;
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
