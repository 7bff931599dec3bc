/*
 * Keeps one map for the whole process from link text to callback, created on first use; open looks
 * the link up and calls what it finds.
 */
#include "LinkOpeners.h"

#include <QHash>

namespace {

QHash<QString, LinkOpeners::Opener>& openers()
{
    static QHash<QString, LinkOpeners::Opener> map;
    return map;
}

} // namespace

void LinkOpeners::setOpener(const QString& link, Opener opener)
{
    // A later opener for the same link replaces the earlier one, and an empty function removes the
    // entry.
    if (opener)
        openers().insert(link, std::move(opener));
    else
        openers().remove(link);
}

LinkOpeners::Opener LinkOpeners::opener(const QString& link)
{
    return openers().value(link);
}

bool LinkOpeners::open(const QString& link, QWidget* parent)
{
    // A copy is called, so an opener may change the map while it runs.
    const Opener open = opener(link);
    if (!open)
        return false;
    open(parent);
    return true;
}

void LinkOpeners::clear()
{
    openers().clear();
}
