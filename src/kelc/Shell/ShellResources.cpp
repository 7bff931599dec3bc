/*
 * Makes the embedded resources available and installs Qt's Russian translations on the application
 * object.
 */
#include "ShellResources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerShellResources()
{
    Q_INIT_RESOURCE(kelc);
}

void initShellResources()
{
    // The initialiser of a function-local static runs once; the comma expression turns the void
    // call into a value for it.
    static const bool registered = (registerShellResources(), true);
    Q_UNUSED(registered)
}

int installQtTranslations(QCoreApplication* app)
{
    if (!app)
        return 0;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const char* catalog : {"qtbase_ru", "qt_ru"}) {
        // An installed translator belongs to app and lives as long as it does. Qt searches the one
        // installed last first, so qt_ru is asked before qtbase_ru.
        auto* translator = new QTranslator(app);
        if (translator->load(QLatin1String(catalog), folder) && app->installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    return installed;
}
