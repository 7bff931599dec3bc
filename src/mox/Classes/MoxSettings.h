#ifndef MOXSETTINGS_H
#define MOXSETTINGS_H

#include "MoxModelPtr.h"
#include "MoxWindowFit.h"

#include <QRect>
#include <QString>
#include <QVariant>

class QHeaderView;
class QSettings;

// Typed access to one shared QSettings store; the concrete class decides
// which store.
class MoxSettings
{
public:
    virtual ~MoxSettings();

    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;

    bool read(const QString& key, char& v);
    bool read(const QString& key, unsigned char& v);
    bool read(const QString& key, short& v);
    bool read(const QString& key, unsigned short& v);
    bool read(const QString& key, int& v);
    bool read(const QString& key, unsigned int& v);
    bool read(const QString& key, QString& v);
    bool read(const QString& key, QByteArray& v);

    bool writeModel(const MoxModelPtr& model);
    bool readModel(const MoxModelPtr& model);
    MoxSettings& operator<<(const MoxModelPtr& model) { writeModel(model); return *this; }
    MoxSettings& operator>>(const MoxModelPtr& model) { readModel(model); return *this; }

    QSettings* settings() const { return *m_slot; }

protected:
    explicit MoxSettings(QSettings** slot) : m_slot(slot) {}

private:
    QSettings** m_slot;
};

// Handle on the per-user store of the platform; the store stays open while
// any handle lives.
class MoxUserSettings : public MoxSettings
{
public:
    MoxUserSettings();
    MoxUserSettings(const MoxUserSettings& other);
    ~MoxUserSettings() override;
    MoxUserSettings& operator=(const MoxUserSettings&) = delete;

    template<class T> void saveWidgetGeometry(T* widget)
    {
        const QString name = widget->objectName();
        if (!name.isEmpty())
            setValue(name + QLatin1String("/WidgetGeometry"), QRect(widget->geometry()));
    }

    // A window's geometry, saved or set before, is fitted to its screen and
    // layout (MoxWindowFit): it was saved on another screen or by another
    // user, or computed before the layout was known. Call it once the
    // layout is built.
    template<class T> void restoreWidgetGeometry(T* widget)
    {
        const QString name = widget->objectName();
        const QString key = name + QLatin1String("/WidgetGeometry");
        if (name.isEmpty())
            return;
        if (contains(key))
            MoxWindowFit::setGeometry(widget, value(key, QRect(widget->geometry())).toRect());
        else if (widget->testAttribute(Qt::WA_Resized) || widget->testAttribute(Qt::WA_Moved))
            MoxWindowFit::fit(widget);
    }

    template<class T> void restoreWidgetGeometry(T* widget, const QRect& defaultRect)
    {
        const QString name = widget->objectName();
        if (name.isEmpty())
            return;
        MoxWindowFit::setGeometry(widget, value(name + QLatin1String("/WidgetGeometry"), defaultRect).toRect());
    }

    template<class T> void saveWidgetState(T* window)
    {
        const QString name = window->objectName();
        if (!name.isEmpty())
            setValue(name + QLatin1String("/WidgetState"), window->saveState(0));
    }

    template<class T> void restoreWidgetState(T* window)
    {
        const QString name = window->objectName();
        if (name.isEmpty())
            return;
        window->restoreState(value(name + QLatin1String("/WidgetState"), window->saveState(0)).toByteArray(), 0);
    }

    // Header blob, tag 26: sort order, sort section, then every section size.
    void saveHeaderState(const QString& key, QHeaderView* header);
    // False, and the header as it was, when nothing usable is stored.
    bool restoreHeaderState(const QString& key, QHeaderView* header);

    static constexpr qint32 HeaderStateTag = 26;
    static constexpr int MaxRestoredSectionSize = 1024;
};

// The same interface over an ini file next to the configuration.
class MoxSystemSettings : public MoxSettings
{
public:
    MoxSystemSettings();
    MoxSystemSettings(const MoxSystemSettings& other);
    ~MoxSystemSettings() override;
    MoxSystemSettings& operator=(const MoxSystemSettings&) = delete;
};

#endif // MOXSETTINGS_H
