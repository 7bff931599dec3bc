#ifndef INERTTEXTDOCUMENT_H
#define INERTTEXTDOCUMENT_H

#include <QTextDocument>

class QTextEdit;

// A text document for HTML that came from the server or a user. Qt's own
// document opens whatever a <link>, <img> or style names when its owner
// does not load it: a local file, a device, a FIFO. This one loads the
// program's embedded resources (qrc) and answers everything else with an
// empty resource that is not null, so Qt falls back to nothing and the
// image handler does not read the file by its name either.
class InertTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit InertTextDocument(QObject* parent = nullptr);

    // The policy itself, for text browsers that answer for their document:
    // the embedded resource, or the empty one of its type.
    static QVariant resourceFor(int type, const QUrl& name);
    static bool isEmbedded(const QUrl& name);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Gives a text edit or browser an inert document (owned by it) before it
// is shown any text. Its own loadResource must still refuse through
// InertTextDocument::resourceFor for the browser's source navigation.
InertTextDocument* installInertDocument(QTextEdit* edit);

#endif // INERTTEXTDOCUMENT_H
