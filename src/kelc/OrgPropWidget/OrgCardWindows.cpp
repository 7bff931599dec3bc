#include "OrgCardWindows.h"

#include "OrgPropWidget.h"
#include "WindowOpeners.h"

void registerOrgCardWindows()
{
    // The card is shown and returns at once; it deletes itself when closed.
    WindowOpeners::setOpener(WindowKind::OrgCard, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                     const WindowContext& context) {
        Q_UNUSED(mode)
        Q_UNUSED(context)
        if (id <= 0)
            return false;
        auto* card = new OrgPropWidget(parent, id);
        card->setAttribute(Qt::WA_DeleteOnClose);
        card->setWindowModality(modality);
        card->show();
        return true;
    });
}
