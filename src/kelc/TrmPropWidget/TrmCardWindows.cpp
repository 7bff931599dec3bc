#include "TrmCardWindows.h"

#include "TrmPropWidget.h"
#include "WindowOpeners.h"

void registerTrmCardWindows()
{
    WindowOpeners::setOpener(WindowKind::TrmCard, [](QWidget* parent, int id, int mode, Qt::WindowModality modality,
                                                     const WindowContext& context) {
        Q_UNUSED(mode)
        if (id <= 0)
            return false;
        auto* card = new TrmPropWidget(context.projects, parent, id);
        card->setAttribute(Qt::WA_DeleteOnClose);
        card->setWindowModality(modality);
        card->show();
        return true;
    });
}
