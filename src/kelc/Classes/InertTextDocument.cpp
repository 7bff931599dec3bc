#include "InertTextDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTextEdit>
#include <QThread>
#include <QUrl>

namespace {

// Pictures on the GUI thread, images elsewhere, as Qt's own loader does.
QVariant picture(const QImage& image)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return QPixmap::fromImage(image);
    return image;
}

} // namespace

InertTextDocument::InertTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

bool InertTextDocument::isEmbedded(const QUrl& name)
{
    // ":/x" parses as a relative URL with the path ":/x".
    return name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0
           || (name.scheme().isEmpty() && name.path().startsWith(QLatin1String(":/")));
}

QVariant InertTextDocument::resourceFor(int type, const QUrl& name)
{
    if (isEmbedded(name)) {
        // "qrc:/x" and ":/x" both name the resource ":/x".
        const QString path = name.path();
        QFile file(path.startsWith(QLatin1Char(':')) ? path : QLatin1Char(':') + path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (type == ImageResource) {
                QImage image;
                if (image.loadFromData(bytes))
                    return picture(image);
            } else if (type == HtmlResource || type == StyleSheetResource) {
                return QString::fromUtf8(bytes);
            } else {
                return bytes;
            }
        }
    }
    switch (type) {
    case ImageResource: {
        // A null picture sends Qt's image handler to the file of that name.
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return picture(blank);
    }
    case HtmlResource:
    case StyleSheetResource:
        return QStringLiteral("");
    default:
        return QByteArray("");
    }
}

QVariant InertTextDocument::loadResource(int type, const QUrl& name)
{
    // Never the base class: it asks the parent, then reads the file itself.
    // Kept, so that painting does not build the answer again.
    const QVariant resource = resourceFor(type, name);
    addResource(type, name, resource);
    return resource;
}

InertTextDocument* installInertDocument(QTextEdit* edit)
{
    auto* document = new InertTextDocument(edit);
    document->setDefaultFont(edit->document()->defaultFont());
    edit->setDocument(document);
    return document;
}
