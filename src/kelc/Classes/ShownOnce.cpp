/*
 * Remembers in a dynamic property whether a widget has ever been on screen, and saves its state
 * only if so. The property is absent before watch(), false while a ShowWatcher waits, and true
 * from the first show on; the save functions read it.
 */
#include "ShownOnce.h"

#include "ColumnFit.h"
#include "MoxSettings.h"

#include <QEvent>
#include <QString>
#include <QWidget>

namespace {

const char* const ShownProperty = "kelcShownOnce";

// Marks its widget at the first show and goes.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->setProperty(ShownProperty, true);
            watched->removeEventFilter(this);
            // Deferred, because the watcher is still inside its own event filter here.
            deleteLater();
        }
        return false;
    }
};

} // namespace

namespace ShownOnce {

void watch(QWidget* widget)
{
    // The property is there, false, while a watcher waits.
    if (!widget || widget->property(ShownProperty).isValid())
        return;
    widget->setProperty(ShownProperty, widget->isVisible());
    if (!widget->isVisible())
        new ShowWatcher(widget);
}

bool wasShown(const QWidget* widget)
{
    // Visibility counts by itself, so a widget that was never watched still passes while it is on
    // screen.
    return widget && (widget->property(ShownProperty).toBool() || widget->isVisible());
}

bool keepsWhatItShows(const QWidget* widget)
{
    if (!wasShown(widget))
        return false;
    // A view's ColumnFit is its child.
    const auto* fit = widget->findChild<const ColumnFit*>(QString(), Qt::FindDirectChildrenOnly);
    return !fit || fit->widthsSettled();
}

void saveIfShown(MoxSettings& settings, const QString& key, const QWidget* widget, const QByteArray& state)
{
    // Otherwise the value stored earlier stays untouched.
    if (keepsWhatItShows(widget))
        settings.setValue(key, state);
}

} // namespace ShownOnce
