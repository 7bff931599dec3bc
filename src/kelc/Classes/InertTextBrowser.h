#ifndef INERTTEXTBROWSER_H
#define INERTTEXTBROWSER_H

#include <QTextBrowser>

// A text browser for text that came from the server: it loads nothing but
// the program's embedded resources (no file, device or URL; any other image
// or style sheet is empty) and follows no link by itself, so its anchors
// act only through whoever listens to anchorClicked.
class InertTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit InertTextBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    // Counts what the document asked for, so tests see it was refused.
    int resourceRequests() const { return m_resourceRequests; }

private:
    int m_resourceRequests = 0;
};

#endif // INERTTEXTBROWSER_H
