#ifndef LINKHANDLER_H
#define LINKHANDLER_H

#include <QObject>
#include <QString>

class QWidget;

// Turns a link of a text into its action: a comment hyperlink opens the
// server file (for editing or read-only) or the web page; "userId=N" opens
// the user's card, "orgId=N" the organisation's card, and a window's object
// name (such as "CityTableWidget") that window. The cards and windows are
// kinds of WindowOpeners; a kind nobody registered opens nothing.
class LinkHandler : public QObject
{
    Q_OBJECT
public:
    static LinkHandler* instance();

    // True when the link was acted on.
    static bool decodeLink(QWidget* parent, const QString& link);
    static void connectLinks(QObject* sender, const char* signal);
    // The text from pos to its end as a decimal integer; 0 when it is not one.
    static int numberAt(const QString& text, int pos);

public slots:
    void linkActivated(const QString& link);

private:
    LinkHandler() = default;
};

#endif // LINKHANDLER_H
