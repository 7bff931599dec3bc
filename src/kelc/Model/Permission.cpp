/*
 * Tests and edits the low 32 bits of a rights word, one bit for each right. has() counts what
 * ownership brings, while isSet(), and with it rights(), sees just the stored bits: for the value
 * 32, has(Write) is true and isSet(Write) false.
 */
#include "Permission.h"

#include <QCoreApplication>

bool Permission::has(int right) const
{
    quint32 effective = quint32(m_value);
    if (effective & Owner)
        effective |= Read | Notify | Create | Write;
    // Given several bits at once, one match is enough; None never matches.
    return (effective & quint32(right)) != 0;
}

bool Permission::set(int right)
{
    // Setting Write in 0x100000002 gives 0x100000012, with the upper half kept.
    m_value = (m_value & Q_UINT64_C(0xFFFFFFFF00000000)) | (quint32(m_value) | quint32(right));
    return true;
}

bool Permission::clear(int right)
{
    m_value = (m_value & Q_UINT64_C(0xFFFFFFFF00000000)) | (quint32(m_value) & ~quint32(right));
    return true;
}

QList<quint64> Permission::rights() const
{
    QList<quint64> result;
    for (quint64 right : allRights()) {
        if (right != None && isSet(int(right)))
            result.append(right);
    }
    return result;
}

QString Permission::rightName(int right)
{
    switch (right) {
    case Lock: return QCoreApplication::translate("QObject", "Блокировка");
    case Read: return QCoreApplication::translate("QObject", "Чтение");
    case Notify: return QCoreApplication::translate("QObject", "Уведомление");
    case Create: return QCoreApplication::translate("QObject", "Создание");
    case Write: return QCoreApplication::translate("QObject", "Запись");
    case Owner: return QCoreApplication::translate("QObject", "Владелец");
    default: return QCoreApplication::translate("QObject", "Неизвестный");
    }
}

QList<quint64> Permission::editableRights()
{
    return {Read, Notify, Create, Write};
}

QList<quint64> Permission::allRights()
{
    return {None, Lock, Read, Notify, Create, Write, Owner};
}
