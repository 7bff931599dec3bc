/*
 * Turns off the browser's own link opening, gives it an inert document, and counts and answers
 * resource requests through InertTextDocument's policy.
 */
#include "InertTextBrowser.h"

#include "InertTextDocument.h"

InertTextBrowser::InertTextBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenExternalLinks(false);
    setOpenLinks(false);
    installInertDocument(this);
}

QVariant InertTextBrowser::loadResource(int type, const QUrl& name)
{
    ++m_resourceRequests;
    return InertTextDocument::resourceFor(type, name);
}
