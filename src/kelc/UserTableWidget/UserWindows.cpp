#include "UserWindows.h"

#include "UserEditWidget.h"
#include "UserPageWindows.h"
#include "WindowOpeners.h"

#include <QPointer>

namespace {

bool isUserDialogMode(int mode)
{
    return mode >= UserEditWidget::AddMode && mode <= UserEditWidget::ViewMode;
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
    registerUserPageWindow();
}
