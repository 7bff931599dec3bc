#ifndef PERMISSION_H
#define PERMISSION_H

#include <QList>
#include <QString>

// Rights word of one object for one subject. Only the low 32 bits are ever
// changed; the upper half travels back to the server untouched.
class Permission
{
public:
    enum Right : int {
        None = 0,
        Lock = 1,
        Read = 2,
        Notify = 4,
        Create = 8,
        Write = 16,
        Owner = 32
    };

    Permission(quint64 value = 0) : m_value(value) {}

    quint64 value() const { return m_value; }

    // Owner implies read, notify, create and write, never lock.
    bool has(int right) const;
    bool isSet(int right) const { return (quint32(m_value) & quint32(right)) != 0; }
    bool hasAnyRight() const { return (quint32(m_value) & (Read | Notify | Create | Write | Owner)) != 0; }
    bool set(int right);
    bool clear(int right);
    QList<quint64> rights() const;

    static QString rightName(int right);
    static QList<quint64> editableRights();
    static QList<quint64> allRights();

private:
    quint64 m_value;
};

// Result code of a reply to a change request; 0 is success.
class ErrorCode
{
public:
    void setValue(const int& code) { m_value = code; }
    int value() const { return m_value; }
    bool isOk() const { return m_value == 0; }

private:
    int m_value = 0;
};

#endif // PERMISSION_H
