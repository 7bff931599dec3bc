/*
 * Fills a form from one row of the project table and sends the form back as an add or an edit
 * request. The constructor settles the mode by the user's right, builds the fields and sets up the
 * following of the table; takeProject() then copies the row into m_found and the fields. request()
 * reads the fields and takes the id from m_found, so an edit goes out only after a row was taken.
 */
#include "IssueProjectEditWidget.h"

#include "DictionaryRows.h"
#include "IssueProjectTableCvdh.h"
#include "MoxWidgetCreator.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

IssueProjectEditWidget::IssueProjectEditWidget(QWidget* parent, int projectId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("IssueProjectEditWidget"), KelcDev::IssueProjectTable,
                           NoReplyTip::ErrorCode)
    , m_projectId(projectId)
    , m_mode(mayEditConfig() ? mode : ViewMode)
{
    resize(Width, height());

    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
    grid.addLabel(tr("Приватный"))->setWordWrap(true);
    grid.create(m_privateBox);
    m_privateBox->setText(tr("Пользователи которые не учасники проекта не могут добавлять задачи"));
    grid.newRow();
    grid.addLabel(tr("Неактивный"));
    grid.create(m_inactiveBox);
    grid.newRow();
    grid.addLabel(tr("Название"));
    grid.create(m_nameField);
    grid.newRow();
    grid.addLabel(tr("Описание"));
    grid.create(m_descriptionField);
    addButtonRow(form.outer);

    m_nameField->setMaxLength(NameMaxLength);
    // Read from m_mode, since the mode argument may ask for an edit the user has no right to.
    const bool viewOnly = m_mode == ViewMode;
    m_privateBox->setEnabled(!viewOnly);
    m_inactiveBox->setEnabled(!viewOnly);
    m_nameField->setReadOnly(viewOnly);
    m_descriptionField->setReadOnly(viewOnly);
    okButton()->setHidden(viewOnly);
    // The check asks the table afresh rather than m_found, whose copy outlives a deleted row. In
    // AddMode there is no row to follow.
    if (looksUpProject() && m_mode != AddMode)
        followRecord([this] { return DictionaryRows::copyById(projectTable(), m_projectId).has_value(); });
    followTables({"IssueProject"}, [this] { takeProject(); });

    keepGeometry();
}

MoxTModelPtr<IssueProjectTableModel> IssueProjectEditWidget::projectTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::issueProjectTableModel);
}

void IssueProjectEditWidget::takeProject()
{
    // Taken once: what the user typed since stays.
    if (m_found || !looksUpProject())
        return;
    // Stays empty while the table lacks the id, so a later call tries again.
    m_found = DictionaryRows::copyById(projectTable(), m_projectId);
    if (!m_found)
        return;
    m_privateBox->setChecked(m_found->isPrivate);
    m_inactiveBox->setChecked(m_found->inactive);
    m_nameField->setText(m_found->name);
    m_descriptionField->setPlainText(m_found->description);
}

void IssueProjectEditWidget::request()
{
    // The button is hidden in ViewMode, but this slot is public and can be called without it.
    if (m_mode != AddMode && m_mode != EditMode)
        return;
    if (!checkFilled(m_nameField))
        return;
    IssueProjectTableRow row;
    row.inactive = m_inactiveBox->isChecked() ? 1 : 0;
    row.isPrivate = m_privateBox->isChecked() ? 1 : 0;
    row.name = m_nameField->text();
    row.description = m_descriptionField->toPlainText();
    if (m_mode == AddMode) {
        waitForReply(IssueProjectTableCvdh::sendReqAdd(row));
        return;
    }
    // No project to change (a system project, or one deleted meanwhile):
    // nothing goes out, and the dialog says at once that nothing came back.
    if (!m_found) {
        waitForReply(false);
        return;
    }
    row.id = m_found->id;
    waitForReply(IssueProjectTableCvdh::sendReqEdit(row));
}
