#include "OrgEditWidget.h"

#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "OrgTableCvdh.h"
#include "ReplyWaiter.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// The templates are plain text both ways: what the server holds is shown as
// typed, never taken for markup.
QTextEdit* plainTextEditor(QWidget* parent, const QString& text)
{
    auto* editor = new QTextEdit(parent);
    editor->setAcceptRichText(false);
    editor->setPlainText(text);
    return editor;
}

} // namespace

OrgEditWidget::OrgEditWidget(QWidget* parent, int orgId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("OrgEditWidget"), KelcDev::OrgTable, NoReplyTip::ErrorCode)
    , m_mode(mode)
{
    waiter()->setResend(ReplyWaiter::Resend::RestartDeadline);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    if (orgId > 0)
        m_found = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), orgId);
    if (!m_found)
        m_mode = AddMode;
    resize(Width, Height);

    MoxWidgetCreator outer(this, 0, 1);
    outer.create(m_tabs);

    auto* general = new QWidget(m_tabs);
    MoxWidgetCreator grid(general, 0, 2);
    const OrgTableRow shown = m_found ? *m_found : OrgTableRow();
    auto addField = [&grid](const QString& label, QLineEdit*& field, const QString& text) {
        grid.addLabel(label);
        grid.create(field);
        field->setMaxLength(FieldMaxLength);
        field->setText(text);
    };
    addField(tr("Название"), m_name, shown.name);
    addField(tr("Телефон"), m_phone, shown.phone);
    addField(tr("e-Mail"), m_email, shown.email);
    addField(tr("www"), m_site, shown.site);
    grid.addSpacerRow();
    m_tabs->addTab(general, tr("Общее"));

    addTemplateTab(tr("Новая Заявка eMail"), m_newTaskSubject, m_newTaskText, shown.newTaskEmail);
    addTemplateTab(tr("Статус Заявки eMail"), m_taskStateSubject, m_taskStateText, shown.taskStateEmail);
    m_newTaskSms = addSmsTab(tr("Новая Заявка SMS"), shown.newTaskSms);
    m_taskStateSms = addSmsTab(tr("Статус Заявки SMS"), shown.taskStateSms);
    m_tabs->setCurrentIndex(0);

    addButtonRow(outer);
}

QWidget* OrgEditWidget::addTemplateTab(const QString& title, QLineEdit*& subject, QTextEdit*& text,
                                       const QString& stored)
{
    auto* page = new QWidget(m_tabs);
    MoxWidgetCreator grid(page, 0, 1);
    const QPair<QString, QString> parts = splitTemplate(stored);
    grid.addLabel(tr("Тема"));
    grid.create(subject);
    subject->setText(parts.first);
    grid.addLabel(tr("Текст"));
    text = plainTextEditor(page, parts.second);
    grid.addWidget(text);
    m_tabs->addTab(page, title);
    return page;
}

QTextEdit* OrgEditWidget::addSmsTab(const QString& title, const QString& stored)
{
    QTextEdit* editor = plainTextEditor(m_tabs, stored);
    m_tabs->addTab(editor, title);
    return editor;
}

QPair<QString, QString> OrgEditWidget::splitTemplate(const QString& stored)
{
    const int lineFeed = stored.indexOf(QLatin1Char('\n'));
    if (lineFeed < 0)
        return qMakePair(QString(), stored);
    QString subject = stored.left(lineFeed);
    subject.remove(QLatin1Char('\r'));
    return qMakePair(subject, stored.mid(lineFeed + 1));
}

QString OrgEditWidget::joinTemplate(const QString& subject, const QString& text)
{
    return subject + QLatin1Char('\n') + text;
}

void OrgEditWidget::request()
{
    if (m_name->text().trimmed().isEmpty()) {
        // The name may sit on a tab behind the one in front.
        m_tabs->setCurrentIndex(0);
        checkFilled(m_name);
        return;
    }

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

    bool sent = false;
    if (m_mode == EditMode && m_found) {
        row.id = m_found->id;
        sent = OrgTableCvdh::sendReqEdit(row);
    } else {
        sent = OrgTableCvdh::sendReqAdd(row);
    }
    waitForReply(sent);
}
