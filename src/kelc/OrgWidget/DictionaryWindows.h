#ifndef DICTIONARYWINDOWS_H
#define DICTIONARYWINDOWS_H

class CityTableWidget;
class QWidget;
class TetmaskCheckWidget;
class TrmEventEditWidget;
struct WindowContext;

#include <Qt>

// The city page as a window of its own: deleted when closed, shown at once.
CityTableWidget* openCityTableWindow(QWidget* parent, Qt::WindowModality modality = Qt::ApplicationModal);

// The dialog of a terminal event, locked (the terminal log's view), shown
// at once and deleted when closed; null when the event is not in the
// replicated table.
TrmEventEditWidget* openTrmEventWindow(QWidget* parent, int eventId, Qt::WindowModality modality);

// The SMS rules of the context's users (ids) on a terminal, starting from
// the context's mask; shown at once, deleted when closed, the context's
// onAccepted called once it is accepted. Null for no terminal or no users.
TetmaskCheckWidget* openTetmaskCheckWindow(QWidget* parent, int trmId, int mode, Qt::WindowModality modality,
                                           const WindowContext& context);

// Registers what other windows open of the dictionaries: the city window
// (the link "CityTableWidget"), the organisations page of the teams tab
// (WindowKind::OrgPage), the terminal event dialog
// (WindowKind::TrmEventEditor) and the SMS rules dialog
// (WindowKind::TetmaskCheck).
void registerDictionaryWindows();

#endif // DICTIONARYWINDOWS_H
