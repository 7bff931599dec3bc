#include "ShownOnce.h"

#include "MoxSettings.h"

#include <QEvent>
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
    return widget && (widget->property(ShownProperty).toBool() || widget->isVisible());
}

void saveIfShown(MoxSettings& settings, const QString& key, const QWidget* widget, const QByteArray& state)
{
    if (wasShown(widget))
        settings.setValue(key, state);
}

} // namespace ShownOnce
