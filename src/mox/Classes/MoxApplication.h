#ifndef MOXAPPLICATION_H
#define MOXAPPLICATION_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// Process-wide application object: names the application in Qt and keeps the
// registry of path variables. Exactly one may be alive at a time.
class MoxApplication
{
public:
    MoxApplication(const QString &appName, const QString &version, const QString &orgName,
                   const QByteArray &codecName, int timeStamp);
    virtual ~MoxApplication();

    MoxApplication(const MoxApplication &) = delete;
    MoxApplication &operator=(const MoxApplication &) = delete;

    static QString applicationName();
    static QString organizationName();

    static void setVariable(const char *name, const QString &value);
    static QVariant variable(const char *name);
    static QString variableString(const char *name);

    static int timeStamp();
    static QString logPath();

    // Outlives every instance; main() also stores raw entries here.
    static QMap<QByteArray, QVariant> variables;

private:
    static QString expand(QString text);

    static MoxApplication *s_instance;
    static int s_timeStamp;
};

#endif // MOXAPPLICATION_H
