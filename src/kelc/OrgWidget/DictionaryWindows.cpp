/*
 * Opens windows of the dictionaries and registers openers for them, so that other windows can ask
 * for them by WindowKind. A registered function tells by its result whether something was opened,
 * turning a null dialog into false. The top-level windows are shown without waiting for the user
 * and delete themselves on close, so a returned pointer is good only until then.
 */
#include "DictionaryWindows.h"

#include "CityTableWidget.h"
#include "DictionaryRows.h"
#include "OrgWidget.h"
#include "TetmaskCheckWidget.h"
#include "TrmEventEditWidget.h"
#include "WindowOpeners.h"

#include <QLayout>

CityTableWidget* openCityTableWindow(QWidget* parent, Qt::WindowModality modality)
{
    auto* window = new CityTableWidget(parent, Qt::Window | Qt::Dialog);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(modality);
    window->show();
    return window;
}

void registerDictionaryWindows()
{
    // Takes only the parent and the modality from the request.
    WindowOpeners::setOpener(WindowKind::CityTableWindow,
                             [](QWidget* parent, int, int, Qt::WindowModality modality, const WindowContext&) {
                                 openCityTableWindow(parent, modality);
                                 return true;
                             });
    // Built into its place; the place's layout takes it.
    WindowOpeners::setOpener(WindowKind::OrgPage,
                             [](QWidget* parent, int, int, Qt::WindowModality, const WindowContext&) {
                                 // The page needs a place to live in: without a parent nothing is
                                 // built and the caller gets false.
                                 if (!parent)
                                     return false;
                                 auto* page = new OrgWidget(parent);
                                 page->setObjectName(QStringLiteral("orgTable"));
                                 // Without a layout the page is still a child of the parent, but
                                 // nothing arranges it there.
                                 if (parent->layout())
                                     parent->layout()->addWidget(page);
                                 return true;
                             });
    WindowOpeners::setOpener(WindowKind::TrmEventEditor,
                             [](QWidget* parent, int id, int, Qt::WindowModality modality, const WindowContext&) {
                                 return openTrmEventWindow(parent, id, modality) != nullptr;
                             });
    // Here the id is the terminal's, and the context must name users, otherwise the opener returns
    // false.
    WindowOpeners::setOpener(WindowKind::TetmaskCheck, [](QWidget* parent, int id, int mode,
                                                          Qt::WindowModality modality, const WindowContext& context) {
        return openTetmaskCheckWindow(parent, id, mode, modality, context) != nullptr;
    });
}

TrmEventEditWidget* openTrmEventWindow(QWidget* parent, int eventId, Qt::WindowModality modality)
{
    // A copy of the replicated row, empty when the id is not found.
    const auto event =
        DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::trmEventTableModel), eventId);
    if (!event)
        return nullptr;
    auto* dialog = new TrmEventEditWidget(parent, &*event, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(modality);
    dialog->show();
    return dialog;
}

TetmaskCheckWidget* openTetmaskCheckWindow(QWidget* parent, int trmId, int mode, Qt::WindowModality modality,
                                           const WindowContext& context)
{
    // The rules are set for the users the caller names: without any, "OK"
    // would send rules for nobody.
    if (trmId <= 0 || context.ids.isEmpty())
        return nullptr;
    auto* dialog = new TetmaskCheckWidget(parent, mode, trmId, context.ids, Tetmask(context.mask));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(modality);
    // Cancelling does not emit accepted, so the caller's function then stays uncalled. The dialog
    // is also the context object, which ends the connection with it.
    if (context.onAccepted)
        QObject::connect(dialog, &QDialog::accepted, dialog, context.onAccepted);
    dialog->show();
    return dialog;
}
