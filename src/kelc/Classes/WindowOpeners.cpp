/*
 * Keeps one callable per window kind in a table that setOpener() fills and open() calls. slot()
 * maps a kind to its entry and gives null out of range, so such a kind counts as not registered.
 */
#include "WindowOpeners.h"

#include <array>

namespace {

std::array<WindowOpeners::Opener, WindowKindCount>& openers()
{
    // Built on first use, so the table is ready however early a registration comes.
    static std::array<WindowOpeners::Opener, WindowKindCount> registered;
    return registered;
}

WindowOpeners::Opener* slot(WindowKind kind)
{
    const int index = static_cast<int>(kind);
    // WindowKindCount must grow with the enum: a kind at or beyond it gets no entry, and
    // setOpener() ignores it.
    if (index < 0 || index >= WindowKindCount)
        return nullptr;
    return &openers()[static_cast<size_t>(index)];
}

} // namespace

void WindowOpeners::setOpener(WindowKind kind, Opener opener)
{
    if (Opener* target = slot(kind))
        *target = std::move(opener);
}

bool WindowOpeners::isRegistered(WindowKind kind)
{
    const Opener* target = slot(kind);
    return target && *target;
}

bool WindowOpeners::open(WindowKind kind, QWidget* parent, int id, int mode, Qt::WindowModality modality,
                         const WindowContext& context)
{
    const Opener* target = slot(kind);
    if (!target || !*target)
        return false;
    // A copy: the opener may run a modal window during which another
    // registration replaces this one.
    const Opener opener = *target;
    return opener(parent, id, mode, modality, context);
}

void WindowOpeners::clear()
{
    for (Opener& opener : openers())
        opener = nullptr;
}
