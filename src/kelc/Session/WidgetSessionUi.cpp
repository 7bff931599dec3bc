#include "WidgetSessionUi.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>

void WidgetSessionUi::showServerError(const QString& text)
{
    // Server text is shown as it is: no markup, no links.
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("SessionUi", "Ошибка"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
