#ifndef STANDINDATA_H
#define STANDINDATA_H

#include "StandinIdAllocator.h"
#include "StandinPassword.h"
#include "StandinProjectTerminals.h"
#include "StandinReachCache.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>

class AbstractTable;
class MoxRootModel;
class StaticTableModel;
class TableModel;

// The server's data: the seventeen replicated tables, in the client's own
// table classes so that both sides compute the same hashes, and the users'
// accounts. Loaded from a JSON file whose rows name their fields; the
// terminals may be generated from a seed instead of being listed.
class StandinData
{
public:
    struct Account
    {
        int userId = 0;
        int groupId = 0;
        QString login;
        StandinPassword password;
    };

    // User ids below this one are system accounts: no password, no login.
    static constexpr int FirstPersonId = 10;

    StandinData();
    ~StandinData();

    StandinData(const StandinData&) = delete;
    StandinData& operator=(const StandinData&) = delete;

    // The demo data built into the program.
    static QString demoPath();

    // Generates this many terminals instead of the file's count (up to the
    // generator's limit) at the next load; -1 keeps the file's count.
    void setGeneratedTerminalCount(int count) { m_generatedTerminalCount = count; }

    // Replaces everything with the file's content; on failure nothing
    // changes and error says what is wrong (table, row, field).
    bool loadFile(const QString& path, QString* error = nullptr);
    bool loadJson(const QByteArray& json, QString* error = nullptr);

    StaticTableModel* tableSet() const { return m_tables; }
    TableModel* tableModel(const QByteArray& name) const;
    AbstractTable* table(const QByteArray& name) const;

    const Account* account(const QString& login) const;
    QList<Account> accounts() const { return m_accounts.values(); }
    // Adds the account or replaces the one with its login. Every change of
    // the accounts or rows may change what users reach (StandinReachCache).
    void putAccount(const Account& account)
    {
        m_accounts.insert(account.login, account);
        StandinReachCache::inputsChanged();
    }
    void renameAccount(const QString& from, const QString& to);
    void removeAccount(const QString& login)
    {
        m_accounts.remove(login);
        StandinReachCache::inputsChanged();
    }

    // The user who created an organisation; 0 when nobody is known.
    int orgCreator(int orgId) const { return m_orgCreators.value(orgId); }
    void setOrgCreator(int orgId, int userId) { m_orgCreators.insert(orgId, userId); }
    // The organisations one user created become another's (0: nobody's).
    void handOverOrgs(int fromUserId, int toUserId);

    // The ids of every kind of object: never one given twice. A load only
    // raises its marks, to the ids of the loaded rows and to the file's
    // "issuedIds".
    StandinIdAllocator& ids() { return m_ids; }
    const StandinIdAllocator& ids() const { return m_ids; }
    // A new row's id for a table: above every id the table ever had.
    int takeRowId(const QByteArray& table, int floor = 1);

    // The people and terminals as loaded, which the first bindings of
    // terminals to users are dealt from (device 20): bindings are data, so a
    // user moved to another organisation or group, or removed, later deals
    // nobody else's anew.
    struct DealtPerson
    {
        int id = 0;
        int groupId = 0;
        int orgId = 0;
        int cityId = 0;
    };
    struct DealtTerminal
    {
        int orgId = 0;
        int cityId = 0;
    };
    const QVector<DealtPerson>& dealtPersons() const { return m_dealtPersons; }
    // False for a terminal that was not loaded (added later).
    bool dealtTerminal(int trmId, DealtTerminal* terminal) const;

    // Row operations that need no row type: every row starts with its id.
    // -1 when no row has the id.
    int indexOfId(const QByteArray& table, int id) const;
    // Replaces the row with the same id or appends it; index gets its place.
    // False when the bytes are not exactly one row of the table.
    bool putRow(const QByteArray& table, const QByteArray& rowBytes, int* index = nullptr);
    // The same for many rows, the table searched once for all of them:
    // indexes get their places. False, with the rows before it put, at the
    // first that is not exactly one row of the table.
    bool putRows(const QByteArray& table, const QByteArrayList& rows, QVector<int>* indexes);
    // The rows after it move up; index gets the place it had.
    bool removeRow(const QByteArray& table, int id, int* index = nullptr);

    // The terminals of each project by the rows as they are now, kept with
    // every put and removal of a terminal's row.
    const StandinProjectTerminals& projectTerminals() const { return m_projectTerminals; }

    // One row from its JSON form, in the table's binary form.
    bool encodeRow(const QByteArray& table, const QJsonObject& row, QByteArray* out, QString* error = nullptr) const;

private:
    struct Loaded;

    // The terminal's row at the index of a table, when it is the terminals'
    // table, goes into projectTerminals().
    void noteTerminalAt(const QByteArray& table, int index);

    std::unique_ptr<MoxRootModel> m_root;
    StaticTableModel* m_tables = nullptr;
    QHash<QString, Account> m_accounts;
    QHash<int, int> m_orgCreators;
    StandinIdAllocator m_ids;
    QVector<DealtPerson> m_dealtPersons;
    QHash<int, DealtTerminal> m_dealtTerminals;
    int m_generatedTerminalCount = -1;
    StandinProjectTerminals m_projectTerminals;
};

#endif // STANDINDATA_H
