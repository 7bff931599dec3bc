#ifndef LINKOPENERS_H
#define LINKOPENERS_H

#include <QString>

#include <functional>

class QWidget;

// Windows that an activated link of a text opens, by the exact link text.
// The program registers them at start, so the shared widgets that show
// links link none of the windows. A link nobody registered opens nothing.
class LinkOpeners
{
public:
    using Opener = std::function<void(QWidget* parent)>;

    static void setOpener(const QString& link, Opener opener);
    static Opener opener(const QString& link);
    // False when no window is registered for the link.
    static bool open(const QString& link, QWidget* parent);

    static void clear();
};

#endif // LINKOPENERS_H
