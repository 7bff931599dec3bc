#ifndef TRMCARDOPENER_H
#define TRMCARDOPENER_H

#include <functional>

class QWidget;

// How the terminal windows reach the terminal card without linking it: the
// card's library registers a factory that builds the card for a terminal
// (with an empty project list). Without one, nothing opens a card.
namespace TrmCardOpener {

using Factory = std::function<QWidget*(QWidget* parent, int trmId)>;

void setFactory(Factory factory);
Factory factory();

// Builds the card, makes it application-modal and deleted on close, and
// shows it; null when no factory is registered or it built nothing.
QWidget* openModal(QWidget* parent, int trmId);

} // namespace TrmCardOpener

#endif // TRMCARDOPENER_H
