/*
 * Keeps one unowned global pointer, which a destroyed object clears only if still installed.
 */
#include "SessionUi.h"

namespace {
SessionUi* g_sessionUi = nullptr;
}

SessionUi::~SessionUi()
{
    if (g_sessionUi == this)
        g_sessionUi = nullptr;
}

SessionUi* SessionUi::instance()
{
    return g_sessionUi;
}

void SessionUi::setInstance(SessionUi* ui)
{
    g_sessionUi = ui;
}
