/*
 * Shows the file manager's messages, its replace question and the properties as modal dialogs that
 * hold the caller until they are closed. The messages and the question share runBox(), which
 * returns the button pressed.
 */
#include "WidgetFileManagerUi.h"

#include "FileInfoWidget.h"
#include "ShownText.h"

#include <QMessageBox>

namespace {

int runBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
           QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, ShownText::wrappable(text), buttons, parent);
    // File names and server texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

void WidgetFileManagerUi::showError(QWidget* parent, const QString& text)
{
    runBox(QMessageBox::Warning, parent, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
}

void WidgetFileManagerUi::showInfo(QWidget* parent, const QString& text)
{
    runBox(QMessageBox::Information, parent, QStringLiteral("Инфо"), text, QMessageBox::Ok);
}

bool WidgetFileManagerUi::askReplace(QWidget* parent, const QString& path)
{
    // Only an explicit Yes allows the replacement; closing the box counts as No.
    return runBox(QMessageBox::Question, parent, QStringLiteral("Сохранить как"),
                  QStringLiteral("Файл %1 уже существует. Заменить его?").arg(path),
                  QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void WidgetFileManagerUi::showProperties(QWidget* parent, const TrasportFileInfo& info)
{
    // Can live on the stack because exec() returns only once the dialog is finished.
    FileInfoWidget dialog(info, parent);
    dialog.exec();
}
