#ifndef LINKHANDLER_H
#define LINKHANDLER_H

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Turns a link of a text into its action: a comment hyperlink opens the
// server file (for editing or read-only) or the web page; "userId=N" opens
// the user's card, "orgId=N" the organisation's card, and a window's object
// name (such as "CityTableWidget") the window registered for it.
class LinkHandler : public QObject
{
    Q_OBJECT
public:
    // Opens the card of the object with this id over parent.
    using CardOpener = std::function<void(QWidget* parent, int id)>;

    static LinkHandler* instance();

    // True when the link was acted on.
    static bool decodeLink(QWidget* parent, const QString& link);
    static void connectLinks(QObject* sender, const char* signal);
    // The text from pos to its end as a decimal integer; 0 when it is not one.
    static int numberAt(const QString& text, int pos);

    // The user and organisation cards register themselves here; until they
    // do, their links open nothing.
    static void setUserCardOpener(CardOpener opener);
    static void setOrgCardOpener(CardOpener opener);

public slots:
    void linkActivated(const QString& link);

private:
    LinkHandler() = default;
};

#endif // LINKHANDLER_H
