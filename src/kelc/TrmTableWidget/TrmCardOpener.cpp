/*
 * Keeps one process-wide factory for terminal cards and opens the card it builds as an
 * application-modal window that deletes itself when closed.
 */
#include "TrmCardOpener.h"

#include <QWidget>

namespace TrmCardOpener {

namespace {

Factory& registered()
{
    static Factory factory;
    return factory;
}

} // namespace

void setFactory(Factory factory)
{
    registered() = std::move(factory);
}

Factory factory()
{
    return registered();
}

QWidget* openModal(QWidget* parent, int trmId)
{
    const Factory& make = registered();
    // An empty std::function throws when called, hence the test.
    QWidget* card = make ? make(parent, trmId) : nullptr;
    if (!card)
        return nullptr;
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->setWindowModality(Qt::ApplicationModal);
    card->show();
    return card;
}

} // namespace TrmCardOpener
