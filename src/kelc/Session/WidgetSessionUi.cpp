/*
 * Shows server errors one at a time and handles the update question and links. Error texts pass
 * through a queue, and the end of one box brings up the next. The update question, in contrast,
 * blocks in exec() until it is answered.
 */
#include "WidgetSessionUi.h"

#include "ShownText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>

WidgetSessionUi::~WidgetSessionUi()
{
    // The box has no parent, so it is deleted here. The pointer is null if it has already gone.
    delete m_errorBox.data();
}

void WidgetSessionUi::showServerError(const QString& text)
{
    if (m_pendingErrors.size() >= MaxPendingErrors)
        m_pendingErrors.dequeue();
    m_pendingErrors.enqueue(text);
    if (!m_errorBox)
        showNextError();
}

void WidgetSessionUi::showNextError()
{
    if (m_pendingErrors.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Critical, QCoreApplication::translate("SessionUi", "Ошибка"),
                                ShownText::wrappable(m_pendingErrors.dequeue()), QMessageBox::Ok);
    // Server text is shown as it is: no markup, no links.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QDialog::finished, this, [this] {
        // finished comes before the box is deleted. Were the pointer still set, an error arriving
        // in between would be queued with no box left to bring it up.
        m_errorBox.clear();
        showNextError();
    });
    m_errorBox = box;
    box->show();
}

bool WidgetSessionUi::askForUpdate()
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("SessionUi", "Обновление"),
                    QCoreApplication::translate("SessionUi", "Доступны обновления \n Загрузить?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void WidgetSessionUi::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
