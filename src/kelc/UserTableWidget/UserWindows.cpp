#include "UserWindows.h"

#include "CurrentUser.h"
#include "MainWindow.h"
#include "ShellRegistry.h"
#include "UserEditWidget.h"
#include "UserSelfEditWidget.h"
#include "UserPageWindows.h"
#include "WindowOpeners.h"

#include <QPointer>

namespace {

bool isUserDialogMode(int mode)
{
    return mode >= UserEditWidget::AddMode && mode <= UserEditWidget::ViewMode;
}

// The own profile in a mode, over the main window.
void openOwnProfile(MainWindow* window, int mode)
{
    // On the heap and watched, as the user card: a lost session may take
    // the main window while the dialog runs.
    QPointer<UserSelfEditWidget> dialog = new UserSelfEditWidget(window, currentUserId(), mode);
    dialog->exec();
    delete dialog.data();
}

} // namespace

void registerUserWindows()
{
    WindowOpeners::setOpener(WindowKind::UserCard, [](QWidget* parent, int id, int mode, Qt::WindowModality,
                                                      const WindowContext& context) {
        if (!isUserDialogMode(mode))
            return false;
        // On the heap and watched: a parent that goes while the dialog runs
        // (a lost session closes the windows) takes the dialog with it.
        QPointer<UserEditWidget> dialog = new UserEditWidget(parent, mode == UserEditWidget::AddMode ? 0 : id, mode);
        const int result = dialog->exec();
        const bool accepted = dialog && result == QDialog::Accepted;
        delete dialog.data();
        if (accepted && context.onAccepted)
            context.onAccepted();
        return true;
    });

    ShellRegistry::setToolOpener(ShellTool::UserProfile, [](MainWindow* window) {
        openOwnProfile(window, UserSelfEditWidget::ViewMode);
    });
    ShellRegistry::setToolOpener(ShellTool::UserChangePassword, [](MainWindow* window) {
        openOwnProfile(window, UserSelfEditWidget::PasswordMode);
    });
    registerUserPageWindow();
}
