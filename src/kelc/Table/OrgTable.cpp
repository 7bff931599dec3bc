/*
 * Streams organisation rows and serves their ids sorted by name. The sorted list is stamped with
 * the table revision it was built from, so a call at the same revision costs no sort.
 */
#include "OrgTable.h"

#include "TableSort.h"

void OrgTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(name);
    stream.writeString(phone);
    stream.writeString(email);
    stream.writeString(site);
    stream.writeString(newTaskEmail);
    stream.writeString(taskStateEmail);
    stream.writeString(newTaskSms);
    stream.writeString(taskStateSms);
}

bool OrgTableRow::readDataFrom(MoxIStream& stream)
{
    // The owner and permission fields are not read here. Table fills a fresh row and assigns it
    // whole, so a binary list resets them in rows it replaces.
    return stream.readInt32(id)
        && stream.readString(name)
        && stream.readString(phone)
        && stream.readString(email)
        && stream.readString(site)
        && stream.readString(newTaskEmail)
        && stream.readString(taskStateEmail)
        && stream.readString(newTaskSms)
        && stream.readString(taskStateSms);
}

const QVector<int>* OrgTable::orderByName() const
{
    auto byName = [](const OrgTableRow& a, const OrgTableRow& b) {
        return MoxText::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    };
    // An untouched table has revision 0, the same as the initial m_orderRevision, so the null
    // pointer marks an order not built yet.
    if (!m_orderByName) {
        m_orderByName.reset(new QVector<int>(TableSort::idOrder(*this, byName)));
        m_orderRevision = revision();
    } else if (m_orderRevision != revision()) {
        // Refilled in place: a pointer handed out before still points at a
        // live vector.
        *m_orderByName = TableSort::idOrder(*this, byName);
        m_orderRevision = revision();
    }
    return m_orderByName.get();
}
