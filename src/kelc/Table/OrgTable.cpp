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
    if (!m_orderByName) {
        m_orderByName.reset(new QVector<int>(TableSort::idOrder(*this, [](const OrgTableRow& a, const OrgTableRow& b) {
            return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
        })));
    }
    return m_orderByName.get();
}
