#ifndef SHOWNNAMES_H
#define SHOWNNAMES_H

#include <QSet>
#include <QStringList>

#include <functional>

// A text rendered once from the names of the replicated tables (a log, the
// headers of comments) follows them: it notes the users and states it
// names, and after a change of the tables it is rendered again only when
// one of those names reads otherwise. A check costs one look-up per
// distinct name, however many entries name it.
class ShownNames
{
public:
    using NameOf = std::function<QString(int)>;

    ShownNames(NameOf userName, NameOf stateName);

    // A new text: nothing named.
    void clear();
    void addUser(int id) { m_users.insert(id); }
    void addState(int code) { m_states.insert(code); }
    // The names as they read now are the rendered ones.
    void rendered() { m_rendered = current(); }
    // A noted name reads otherwise than when the text was rendered.
    bool changed() const { return current() != m_rendered; }

private:
    QStringList current() const;

    NameOf m_userName;
    NameOf m_stateName;
    QSet<int> m_users;
    QSet<int> m_states;
    QStringList m_rendered;
};

#endif // SHOWNNAMES_H
