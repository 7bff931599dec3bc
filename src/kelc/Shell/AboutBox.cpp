/*
 * Puts the application's name, version and time stamp into one text and shows it in a message box
 * titled with the name.
 */
#include "AboutBox.h"

#include "MoxApplication.h"

#include <QCoreApplication>
#include <QMessageBox>

QString aboutBoxText()
{
    // Free functions have no tr(), so the context is named here.
    return QCoreApplication::translate("AboutBox", "Name: ") + MoxApplication::applicationName() + QLatin1Char('\n')
           + QCoreApplication::translate("AboutBox", "Version: ") + QCoreApplication::applicationVersion()
           + QLatin1Char('\n') + QCoreApplication::translate("AboutBox", "TimeStamp: ")
           + QString::number(MoxApplication::timeStamp());
}

void showAboutBox(QWidget* parent)
{
    QMessageBox::information(parent, MoxApplication::applicationName(), aboutBoxText(), QMessageBox::Ok);
}
