/*
 * Registers an opener that builds the users page inside a host widget, and returns false without
 * building anything when the parent, the mode or the checks do not fit.
 */
#include "UserPageWindows.h"

#include "UserTableWidget.h"
#include "WindowOpeners.h"

#include <QLayout>
#include <QPointer>

namespace {

constexpr int EmbeddedMode = 0;
constexpr int CheckPickerMode = 1;

} // namespace

void registerUserPageWindow()
{
    WindowOpeners::setOpener(WindowKind::UserPage, [](QWidget* parent, int, int mode, Qt::WindowModality,
                                                      const WindowContext& context) {
        // A page lives inside its host; without one, or a picker without
        // its checks, there is nothing sensible to build.
        if (!parent || (mode != EmbeddedMode && mode != CheckPickerMode))
            return false;
        if (mode == CheckPickerMode && !context.checks)
            return false;
        auto* page = new UserTableWidget(parent);
        if (mode == CheckPickerMode) {
            page->setSharedChecks(context.checks);
            if (context.checksFilled) {
                // The host keeps this callback and may outlive the page. The QPointer turns null
                // when the page is destroyed, and the call then does nothing.
                QPointer<UserTableWidget> guarded(page);
                *context.checksFilled = [guarded] {
                    if (guarded)
                        guarded->setSharedChecks(guarded->sharedChecks());
                };
            }
        }
        // A host without a layout still owns the page as its child, but has to place it itself.
        if (QLayout* layout = parent->layout())
            layout->addWidget(page);
        page->show();
        return true;
    });
}
