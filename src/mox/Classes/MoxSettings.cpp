/*
 * Shares one open QSettings per store among all handles on it. Each handle's constructor raises
 * the store's count and its destructor lowers it; the first opens the store and the last deletes
 * it. The base class holds the address of the global pointer, not the pointer, so that every
 * access goes to the store open at that moment. The counts have no lock, so handles must be made
 * and destroyed in one thread at a time.
 */
#include "MoxSettings.h"

#include "MoxApplication.h"
#include "MoxModel.h"
#include "MoxPrivateFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

QSettings* g_userSettings = nullptr;
int g_userSettingsCount = 0;
QSettings* g_systemSettings = nullptr;
int g_systemSettingsCount = 0;

template<typename T, typename Conv>
bool readNumber(MoxSettings& s, const QString& key, T& v, const QVariant& def, Conv conv)
{
    bool ok = false;
    // The callers pass v's old value as the default, so a missing key leaves v as it was and still
    // returns true. A stored text that is no number sets v to 0 and returns false.
    v = T(conv(s.value(key, def), &ok));
    return ok;
}

// The user's store keeps the last login and the server's address: its
// folder is private before anything is written, and the file is there,
// private, before QSettings first writes it. QSettings writes a new file
// beside the old one and renames it over, keeping the old one's mode, so
// the mode holds through every later write.
void makeStorePrivate(const QSettings& settings)
{
#ifdef Q_OS_WIN
    Q_UNUSED(settings) // the native store is the registry there
#else
    const QFileInfo file(settings.fileName());
    if (!file.isAbsolute())
        return;
    const QString folder = file.absolutePath();
    // makeFolder leaves an existing folder's mode alone, so restrictFolder has to follow. The file
    // is made only once the folder is private.
    if (MoxPrivateFiles::makeFolder(folder) && MoxPrivateFiles::restrictFolder(folder))
        MoxPrivateFiles::makeFile(file.filePath());
#endif
}

void openUserSettings()
{
    // The count goes up on each call, even when the store is already open, to match the one
    // closeUserSettings per handle.
    if (++g_userSettingsCount == 1 || !g_userSettings) {
        delete g_userSettings;
        g_userSettings = new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                       MoxApplication::organizationName(),
                                       MoxApplication::applicationName());
        // Must come before any handle can write through the new store.
        makeStorePrivate(*g_userSettings);
    }
}

void closeUserSettings()
{
    if (--g_userSettingsCount <= 0) {
        g_userSettingsCount = 0;
        // Deleting a QSettings also writes out its pending changes, so they reach the disk when
        // the last handle goes.
        delete g_userSettings;
        g_userSettings = nullptr;
    }
}

void openSystemSettings()
{
    if (++g_systemSettingsCount == 1 || !g_systemSettings) {
        delete g_systemSettings;
        // CONF_PATH wins over the program's own folder. With /opt/x there and an application named
        // y, the store is /opt/x/y.conf.
        QString dir = MoxApplication::variableString("CONF_PATH");
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath();
        g_systemSettings = new QSettings(dir + QLatin1Char('/') + QCoreApplication::applicationName()
                                             + QLatin1String(".conf"),
                                         QSettings::IniFormat);
    }
}

void closeSystemSettings()
{
    if (--g_systemSettingsCount <= 0) {
        g_systemSettingsCount = 0;
        delete g_systemSettings;
        g_systemSettings = nullptr;
    }
}

} // namespace

MoxSettings::~MoxSettings() = default;

bool MoxSettings::contains(const QString& key) const
{
    // Needs an open store, which holds as long as the handle lives.
    return settings()->contains(key);
}

void MoxSettings::setValue(const QString& key, const QVariant& value)
{
    settings()->setValue(key, value);
}

QVariant MoxSettings::value(const QString& key, const QVariant& defaultValue) const
{
    return settings()->value(key, defaultValue);
}

bool MoxSettings::read(const QString& key, char& v)
{
    // The default goes in as an int, so that it converts like a stored number.
    return readNumber(*this, key, v, int(v), [](const QVariant& x, bool* ok) { return x.toInt(ok); });
}

bool MoxSettings::read(const QString& key, unsigned char& v)
{
    return readNumber(*this, key, v, int(v), [](const QVariant& x, bool* ok) { return x.toUInt(ok); });
}

bool MoxSettings::read(const QString& key, short& v)
{
    return readNumber(*this, key, v, int(v), [](const QVariant& x, bool* ok) { return x.toInt(ok); });
}

bool MoxSettings::read(const QString& key, unsigned short& v)
{
    return readNumber(*this, key, v, int(v), [](const QVariant& x, bool* ok) { return x.toUInt(ok); });
}

bool MoxSettings::read(const QString& key, int& v)
{
    return readNumber(*this, key, v, v, [](const QVariant& x, bool* ok) { return x.toInt(ok); });
}

bool MoxSettings::read(const QString& key, unsigned int& v)
{
    return readNumber(*this, key, v, v, [](const QVariant& x, bool* ok) { return x.toUInt(ok); });
}

bool MoxSettings::read(const QString& key, QString& v)
{
    // The old text is the default, so a missing key keeps it; the result is true either way.
    v = value(key, v).toString();
    return true;
}

bool MoxSettings::read(const QString& key, QByteArray& v)
{
    v = value(key, v).toByteArray();
    return true;
}

bool MoxSettings::writeModel(const MoxModelPtr& model)
{
    MoxModel* m = model.get();
    // The model's path is its key. A null model writes nothing and still counts as success.
    if (m)
        setValue(m->path(), m->toVariant());
    return true;
}

bool MoxSettings::readModel(const MoxModelPtr& model)
{
    MoxModel* m = model.get();
    // The model's current value is the default, so a model without a stored entry gets its own
    // value back.
    if (m)
        m->fromVariant(value(m->path(), m->toVariant()), this);
    return true;
}

MoxUserSettings::MoxUserSettings()
    : MoxSettings(&g_userSettings)
{
    // The base took only the slot's address, so the pointer behind it can be filled now.
    openUserSettings();
}

MoxUserSettings::MoxUserSettings(const MoxUserSettings&)
    : MoxSettings(&g_userSettings)
{
    // A copy must count as well: its destructor closes once, and without this the store would be
    // deleted under the remaining handles.
    openUserSettings();
}

MoxUserSettings::~MoxUserSettings()
{
    closeUserSettings();
}

MoxSystemSettings::MoxSystemSettings()
    : MoxSettings(&g_systemSettings)
{
    openSystemSettings();
}

MoxSystemSettings::MoxSystemSettings(const MoxSystemSettings&)
    : MoxSettings(&g_systemSettings)
{
    // Counted for the same reason as a copied user handle.
    openSystemSettings();
}

MoxSystemSettings::~MoxSystemSettings()
{
    closeSystemSettings();
}
