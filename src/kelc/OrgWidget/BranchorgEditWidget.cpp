/*
 * Builds the dialog for one branch and sends its name and organisation as an add or an edit
 * request. The constructor lays out the fields and subscribes to the branch and organisation
 * tables; fillFromTables() then takes the branch row into m_found once and offers the
 * organisations. request() needs that row for an edit, because the id it sends comes from it.
 */
#include "BranchorgEditWidget.h"

#include "BranchorgTableCvdh.h"
#include "CurrentUser.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

// Id 0 forces AddMode whatever mode is passed: (0, EditMode) becomes an add, while (7, EditMode)
// stays an edit of branch 7.
BranchorgEditWidget::BranchorgEditWidget(QWidget* parent, int branchId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("BranchorgEditWidget"), KelcDev::BranchorgTable,
                           NoReplyTip::ErrorCode)
    , m_branchId(branchId)
    , m_mode(branchId != 0 ? mode : AddMode)
{
    waitAnewOnEachSend();
    resize(Width, height());

    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
    grid.addLabel(tr("Название"));
    grid.create(m_nameField);
    grid.addLabel(tr("Организация"));
    grid.create(m_orgField);
    addButtonRow(form.outer);

    m_nameField->setMaxLength(NameMaxLength);
    okButton()->setHidden(!canEditCfgOrTrm());
    if (m_mode == EditMode)
        followRecord([this] { return DictionaryRows::copyById(branchTable(), m_branchId).has_value(); });
    // Comes after the fields are created, since fillFromTables() writes into both.
    followTables({"branchorg", "org"}, [this] { fillFromTables(); });
}

MoxTModelPtr<BranchorgTableModel> BranchorgEditWidget::branchTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::branchorgTableModel);
}

void BranchorgEditWidget::fillFromTables()
{
    // The branch is taken once: what the user typed since stays.
    if (!m_found && m_branchId != 0) {
        // The lookup repeats on each fill until it succeeds, so a row that arrives late still
        // reaches the name field.
        m_found = DictionaryRows::copyById(branchTable(), m_branchId);
        if (m_found)
            m_nameField->setText(m_found->name);
    }
    fillOrganisations();
}

void BranchorgEditWidget::fillOrganisations()
{
    // With no row found there is no organisation to point at, and -1 is passed instead of an id.
    fillNameChoices(m_orgField, DictionaryRows::tableModel(&StaticTableModel::orgTableModel),
                    m_found ? m_found->orgId : -1, false);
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
    if (m_mode == EditMode) {
        // An edit never turns into an add: "&ОК" waits for the row.
        if (!m_found)
            return;
        row.id = m_found->id;
        sent = BranchorgTableCvdh::sendReqEdit(row);
    } else {
        // Reached for any mode but EditMode; the row carries no id of its own here.
        sent = BranchorgTableCvdh::sendReqAdd(row);
    }
    waitForReply(sent);
}
