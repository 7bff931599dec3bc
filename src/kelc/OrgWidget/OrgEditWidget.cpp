/*
 * Edits or adds one organisation: the constructor builds the tabs, takeOrganisation fills them
 * once from the replicated row, and request gathers them into a new row and sends it. The copy in
 * m_found ties these steps together, since filling happens only while it is empty and an edit is
 * sent only once it is there. An e-mail template is one string in the row but two fields in the
 * dialog, split on the way in and joined on the way out.
 */
#include "OrgEditWidget.h"

#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "OrgTableCvdh.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// The templates are plain text both ways: what the server holds is shown as
// typed, never taken for markup.
QTextEdit* plainTextEditor(QWidget* parent)
{
    // The flag makes pasted and dropped text plain; the callers keep to setPlainText and
    // toPlainText for the rest.
    auto* editor = new QTextEdit(parent);
    editor->setAcceptRichText(false);
    return editor;
}

} // namespace

// Without an organisation id the mode is forced to AddMode, so EditMode implies an id above 0. An
// id given with AddMode is kept: the fields are then filled from that organisation, but request
// sends them as a new one.
OrgEditWidget::OrgEditWidget(QWidget* parent, int orgId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("OrgEditWidget"), KelcDev::OrgTable, NoReplyTip::ErrorCode)
    , m_orgId(orgId)
    , m_mode(orgId > 0 ? mode : AddMode)
{
    waitAnewOnEachSend();
    resize(Width, Height);

    MoxWidgetCreator outer(this, 0, 1);
    outer.create(m_tabs);

    auto* general = new QWidget(m_tabs);
    MoxWidgetCreator grid(general, 0, 2);
    // The field is taken by reference because grid.create sets the member pointer, which is null
    // until then.
    auto addField = [&grid](const QString& label, QLineEdit*& field) {
        grid.addLabel(label);
        grid.create(field);
        field->setMaxLength(FieldMaxLength);
    };
    addField(tr("Название"), m_name);
    addField(tr("Телефон"), m_phone);
    addField(tr("e-Mail"), m_email);
    addField(tr("www"), m_site);
    grid.addSpacerRow();
    m_tabs->addTab(general, tr("Общее"));

    addTemplateTab(tr("Новая Заявка eMail"), m_newTaskSubject, m_newTaskText);
    addTemplateTab(tr("Статус Заявки eMail"), m_taskStateSubject, m_taskStateText);
    m_newTaskSms = addSmsTab(tr("Новая Заявка SMS"));
    m_taskStateSms = addSmsTab(tr("Статус Заявки SMS"));
    m_tabs->setCurrentIndex(0);

    addButtonRow(outer);
    // Only an edit depends on a row that exists; the check tells whether the organisation is still
    // in the table.
    if (m_mode == EditMode)
        followRecord([this] { return DictionaryRows::copyById(orgTable(), m_orgId).has_value(); });
    // Comes after all the tabs are built, because takeOrganisation writes to every field and would
    // meet null pointers before that.
    followTables({"org"}, [this] { takeOrganisation(); });
}

MoxTModelPtr<OrgTableModel> OrgEditWidget::orgTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::orgTableModel);
}

void OrgEditWidget::takeOrganisation()
{
    // Taken once: what the user typed since stays.
    if (m_found || m_orgId <= 0)
        return;
    // If the row has not arrived yet, m_found stays empty and the next change of the table tries
    // again.
    m_found = DictionaryRows::copyById(orgTable(), m_orgId);
    if (!m_found)
        return;
    m_name->setText(m_found->name);
    m_phone->setText(m_found->phone);
    m_email->setText(m_found->email);
    m_site->setText(m_found->site);
    showTemplate(m_found->newTaskEmail, m_newTaskSubject, m_newTaskText);
    showTemplate(m_found->taskStateEmail, m_taskStateSubject, m_taskStateText);
    m_newTaskSms->setPlainText(m_found->newTaskSms);
    m_taskStateSms->setPlainText(m_found->taskStateSms);
}

void OrgEditWidget::showTemplate(const QString& stored, QLineEdit* subject, QTextEdit* text)
{
    const QPair<QString, QString> parts = splitTemplate(stored);
    subject->setText(parts.first);
    text->setPlainText(parts.second);
}

QWidget* OrgEditWidget::addTemplateTab(const QString& title, QLineEdit*& subject, QTextEdit*& text)
{
    auto* page = new QWidget(m_tabs);
    MoxWidgetCreator grid(page, 0, 1);
    grid.addLabel(tr("Тема"));
    grid.create(subject);
    grid.addLabel(tr("Текст"));
    text = plainTextEditor(page);
    grid.addWidget(text);
    m_tabs->addTab(page, title);
    return page;
}

QTextEdit* OrgEditWidget::addSmsTab(const QString& title)
{
    QTextEdit* editor = plainTextEditor(m_tabs);
    m_tabs->addTab(editor, title);
    return editor;
}

// For "Hello\r\nText" the line feed is at 6: the left part "Hello\r" loses its carriage return and
// becomes "Hello", and the text starts at 7. Later line feeds stay in the text.
QPair<QString, QString> OrgEditWidget::splitTemplate(const QString& stored)
{
    const int lineFeed = stored.indexOf(QLatin1Char('\n'));
    if (lineFeed < 0)
        return qMakePair(QString(), stored);
    QString subject = stored.left(lineFeed);
    subject.remove(QLatin1Char('\r'));
    return qMakePair(subject, stored.mid(lineFeed + 1));
}

// A stored "abc" without a line feed splits into an empty subject and "abc", and joins to "\nabc".
// The stored string thus changes on saving, but splits into the same pair again. Without the
// leading line feed, the first line of a longer text would be read back as the subject.
QString OrgEditWidget::joinTemplate(const QString& subject, const QString& text)
{
    return subject + QLatin1Char('\n') + text;
}

void OrgEditWidget::request()
{
    // Trimming serves the test only: a name of nothing but blanks is refused, while " A " is sent
    // with its blanks.
    if (m_name->text().trimmed().isEmpty()) {
        // The name may sit on a tab behind the one in front.
        m_tabs->setCurrentIndex(0);
        checkFilled(m_name);
        return;
    }

    // Only the eight texts below are filled in, and the id for an edit; the creator and rights
    // members are not set from the dialog.
    OrgTableRow row;
    // Sent as typed: blanks around the texts are the user's.
    row.name = m_name->text();
    row.phone = m_phone->text();
    row.email = m_email->text();
    row.site = m_site->text();
    row.newTaskEmail = joinTemplate(m_newTaskSubject->text(), m_newTaskText->toPlainText());
    row.taskStateEmail = joinTemplate(m_taskStateSubject->text(), m_taskStateText->toPlainText());
    row.newTaskSms = m_newTaskSms->toPlainText();
    row.taskStateSms = m_taskStateSms->toPlainText();

    // Stays false unless a send function reports success, and waitForReply is told which it was.
    bool sent = false;
    if (m_mode == EditMode) {
        // An edit never turns into an add: "&ОК" waits for the row.
        if (!m_found)
            return;
        row.id = m_found->id;
        sent = OrgTableCvdh::sendReqEdit(row);
    } else {
        sent = OrgTableCvdh::sendReqAdd(row);
    }
    waitForReply(sent);
}
