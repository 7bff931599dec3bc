/*
 * Connects two window kinds to dialogs that run modally: the opener looks the branch up by id,
 * builds the dialog on the stack and blocks in exec() until it closes.
 */
#include "BranchorgBindWindows.h"

#include "BranchorgTrmWidget.h"
#include "BranchorgUserWidget.h"
#include "DictionaryRows.h"
#include "WindowOpeners.h"

namespace {

template<class Dialog>
WindowOpeners::Opener modalOpener()
{
    return [](QWidget* parent, int branchId, int, Qt::WindowModality, const WindowContext&) {
        // The dialog keeps its own copy: the table may change while it runs.
        const auto branch =
            DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::branchorgTableModel), branchId);
        if (!branch)
            return false;
        Dialog dialog(parent, *branch);
        dialog.exec();
        // True means the dialog was shown, whether or not the user accepted it.
        return true;
    };
}

} // namespace

void registerBranchorgBindWindows()
{
    WindowOpeners::setOpener(WindowKind::BranchTerminals, modalOpener<BranchorgTrmWidget>());
    WindowOpeners::setOpener(WindowKind::BranchUsers, modalOpener<BranchorgUserWidget>());
}
