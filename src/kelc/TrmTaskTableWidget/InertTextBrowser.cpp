#include "InertTextBrowser.h"

#include <QByteArray>

InertTextBrowser::InertTextBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenExternalLinks(false);
    setOpenLinks(false);
}

QVariant InertTextBrowser::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(type)
    Q_UNUSED(name)
    ++m_resourceRequests;
    // A null variant would make the document open the name itself.
    return QVariant(QByteArray());
}
