/*
 * Keeps the installed object in a plain global pointer; replacing it deletes nothing.
 */
#include "FileManagerUi.h"

namespace {
FileManagerUi* g_ui = nullptr;
}

FileManagerUi::~FileManagerUi() = default;

FileManagerUi* FileManagerUi::instance()
{
    return g_ui;
}

void FileManagerUi::setInstance(FileManagerUi* ui)
{
    g_ui = ui;
}
