#include "ShownNames.h"

ShownNames::ShownNames(NameOf userName, NameOf stateName)
    : m_userName(std::move(userName))
    , m_stateName(std::move(stateName))
{
}

void ShownNames::clear()
{
    m_users.clear();
    m_states.clear();
    m_rendered.clear();
}

QStringList ShownNames::current() const
{
    // The sets do not change between rendered() and changed(): both walk
    // them in the same order.
    QStringList names;
    names.reserve(m_users.size() + m_states.size());
    for (int id : m_users)
        names.append(m_userName(id));
    for (int code : m_states)
        names.append(m_stateName(code));
    return names;
}
