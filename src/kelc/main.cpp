#include "MoxApplication.h"
#include "MoxLogFile.h"
#include "MoxLogWidget.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

namespace {

void setPathVariables()
{
    MoxApplication::setVariable("WORK_PATH", QStringLiteral("$APP_PATH$/.."));
    MoxApplication::setVariable("VAR_PATH", QDir::homePath() + QLatin1Char('/') + MoxApplication::organizationName()
                                                + QLatin1Char('/') + MoxApplication::applicationName()
                                                + QStringLiteral("/var"));
    MoxApplication::setVariable("CONF_PATH", QStringLiteral("$WORK_PATH$/etc/$APP_NAME$"));
    MoxApplication::setVariable("LOG_PATH", QStringLiteral("$VAR_PATH$/log/$APP_NAME$"));
    MoxApplication::setVariable("SHARE_PATH", QStringLiteral("$WORK_PATH$/usr/share/$APP_NAME$"));
    MoxApplication::setVariable("ICONS_PATH", QStringLiteral("$SHARE_PATH$/icons"));
    MoxApplication::setVariable("IMAGES_PATH", QStringLiteral("$SHARE_PATH$/images"));
    MoxApplication::setVariable("SOUNDS_PATH", QStringLiteral("$SHARE_PATH$/sounds"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MoxApplication moxApp(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    setPathVariables();

    QMainWindow window;
    window.setWindowTitle(MoxApplication::applicationName());
    MoxLogDockWidget::createInstance(&window, Qt::BottomDockWidgetArea, 500);
    window.resize(800, 500);
    window.show();

    if (logLevelMask() & MOX_LOG_NOTICE)
        MoxLogFile(QString()).write(MOX_LOG_NOTICE, QStringLiteral("App start."));

    const int rc = app.exec();
    MoxLogDockWidget::deleteInstance();
    return rc;
}
