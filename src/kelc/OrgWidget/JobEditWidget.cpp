/*
 * Shows one job title's name and sends it to be added or changed. The constructor settles the mode
 * first, because the read-only field, the hidden OK button and the record lookup all follow from
 * it; takeJob then fills the field from the job table, and request sends the row and waits for the
 * reply.
 */
#include "JobEditWidget.h"

#include "DictionaryRows.h"
#include "JobTableCvdh.h"
#include "MoxWidgetCreator.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

MoxTModelPtr<JobTableModel> jobTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::jobTableModel);
}

} // namespace

JobEditWidget::JobEditWidget(QWidget* parent, int jobId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("JobEditWidget"), KelcDev::JobTable, NoReplyTip::ErrorCode)
    , m_jobId(jobId)
    , m_mode(mayEditConfig() ? mode : ViewMode)
{
    resize(Width, height());

    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
    grid.addLabel(tr("Название"));
    grid.create(m_nameField);
    addButtonRow(form.outer);

    m_nameField->setMaxLength(NameMaxLength);
    m_nameField->setReadOnly(m_mode == ViewMode);
    okButton()->setHidden(m_mode == ViewMode);
    if (looksUpJob() && m_mode != AddMode)
        followRecord([this] { return DictionaryRows::copyById(jobTable(), m_jobId).has_value(); });
    followTables({"Job"}, [this] { takeJob(); });

    keepGeometry();
}

void JobEditWidget::takeJob()
{
    // Taken once: what the user typed since stays.
    if (m_found || !looksUpJob())
        return;
    // Stays empty while the row has not arrived, so a later call tries again.
    m_found = DictionaryRows::copyById(jobTable(), m_jobId);
    if (m_found)
        m_nameField->setText(m_found->name);
}

void JobEditWidget::request()
{
    if (!checkFilled(m_nameField))
        return;

    // An added row keeps the default id; an edited one gets the id of the row taken earlier.
    JobTableRow row;
    row.name = m_nameField->text();
    bool sent = false;
    if (m_mode == EditMode) {
        // A title deleted while the dialog was open is a title not found.
        if (!m_found || !DictionaryRows::copyById(jobTable(), m_jobId))
            return;
        row.id = m_found->id;
        sent = JobTableCvdh::sendReqEdit(row);
    } else if (m_mode == AddMode) {
        sent = JobTableCvdh::sendReqAdd(row);
    } else {
        return;
    }
    waitForReply(sent);
}
