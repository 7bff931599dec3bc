/*
 * Turns a JSON document into the server's tables, accounts and id marks, and afterwards changes
 * single rows of those tables while it runs. A load encodes the JSON rows to binary, reads them
 * into a fresh table set, checks them and swaps the result in at the end, so a failed load leaves
 * the old data standing. Later row changes go through a small record (total, first, count, rows)
 * that the table reads as a list update. Beside the tables stand values that must follow them: the
 * id marks, the terminals by project and the reach cache, which is told when rows or accounts
 * change. Pointers to tables or accounts taken before a load do not outlive it.
 */
#include "StandinData.h"

#include "StandinBytes.h"
#include "StandinSchema.h"
#include "StandinTerminalGenerator.h"

#include "MoxModel.h"
#include "MoxStream.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtEndian>

// Stands outside the unnamed namespace on purpose: Q_INIT_RESOURCE declares an external function,
// which inside a namespace would not link.
static void initStandinResources()
{
    Q_INIT_RESOURCE(standin);
}

namespace {

// Three int32 values of 4 bytes each: total, first and count. removeRow() cuts this much off a
// written list to get at the bare row bytes.
constexpr int RecordHeaderSize = 12;
// A data file is read whole; anything larger is not one of ours.
constexpr qint64 MaxDataFileSize = 64 * 1024 * 1024;

// Returns false in each case, so that a caller can report and fail in one statement; error may be
// null.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Record (total, first, count) followed by the given row bytes.
QByteArray record(int total, int first, int count, const QByteArray& rows)
{
    // The total is the table's size after the record is applied, which is how one format serves
    // for replacing, appending and removing. The caller must see that rows holds exactly count
    // rows, since nothing is checked here.
    MoxOStream out;
    out.writeInt32(qint32(total));
    out.writeInt32(qint32(first));
    out.writeInt32(qint32(count));
    out.buffer()->append(rows.constData(), rows.size());
    return bytesOf(out);
}

// Feeds one record to the table as a list update. False does not mean that the table is unchanged:
// the rows are read first, and bytes left over are noticed after that.
bool applyRecord(AbstractTable* table, const QByteArray& bytes)
{
    MoxFixedBuf buf;
    buf.data = bytes;
    buf.len = bytes.size();
    MoxIStream in(&buf, 0);
    const bool ok = table->readList(in) && in.remaining() == 0;
    // The server's own hash must always stand for the whole table.
    table->invalidateHash();
    return ok;
}

// Rows of one table in binary form, checked against the schema.
bool encodeTable(const StandinSchema::Table& schema, const QJsonArray& rows, QByteArray* out, QSet<int>* ids,
                 QString* error)
{
    // Rows are collected without a header, because out is written only once the last row has
    // passed.
    MoxOStream body;
    for (int i = 0; i < rows.size(); ++i) {
        const QString where = QStringLiteral("%1[%2]").arg(QString::fromLatin1(schema.name)).arg(i);
        if (!rows.at(i).isObject())
            return setError(error, where + QStringLiteral(": a row must be an object"));
        const QJsonObject row = rows.at(i).toObject();
        QString why;
        if (!StandinSchema::encode(schema, row, body, &why))
            return setError(error, where + QStringLiteral(": ") + why);
        // A missing id, or one that is not an integer, reads as 0 and so fails the check below.
        const int id = row.value(QLatin1String("id")).toInt();
        if (id <= 0)
            return setError(error, where + QStringLiteral(": id must be a positive number"));
        // Rows are later found, replaced and removed by id alone, so two rows with one id could
        // not be told apart.
        if (ids->contains(id))
            return setError(error, where + QStringLiteral(": id %1 appears twice").arg(id));
        ids->insert(id);
    }
    *out = record(rows.size(), 0, rows.size(), bytesOf(body));
    return true;
}

} // namespace

StandinData::StandinData()
    : m_root(new MoxRootModel)
{
    // A plain pointer to a set made under m_root: the two belong together and are replaced
    // together at the end of loadJson().
    m_tables = new StaticTableModel(m_root.get(), QStringLiteral("staticTableModel"));
}

// Defined here because the header only declares MoxRootModel, and the unique_ptr needs the whole
// type to delete it.
StandinData::~StandinData() = default;

QString StandinData::demoPath()
{
    initStandinResources();
    return QStringLiteral(":/standin/demo.json");
}

bool StandinData::loadFile(const QString& path, QString* error)
{
    // A path that begins with a colon names a Qt resource, which has to be registered before it
    // can be opened.
    if (path.startsWith(QLatin1Char(':')))
        initStandinResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    // Checked before reading, so that an oversized file does not fill the memory first. A file of
    // exactly the limit still passes.
    if (file.size() > MaxDataFileSize)
        return setError(error, QStringLiteral("%1: larger than %2 bytes").arg(path).arg(MaxDataFileSize));
    // Collected apart from error, so that the path can be put before the message.
    QString why;
    if (!loadJson(file.readAll(), &why))
        return setError(error, QStringLiteral("%1: %2").arg(path, why));
    return true;
}

bool StandinData::loadJson(const QByteArray& json, QString* error)
{
    // Told up front, so a load that fails resets the cache too.
    StandinReachCache::inputsChanged();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Broken JSON gives a null document and a top-level array gives one that is no object; both
    // end here, and parseError tells which it was.
    if (!doc.isObject())
        return setError(error, parseError.error != QJsonParseError::NoError
                                   ? QStringLiteral("JSON error at offset %1: %2")
                                         .arg(parseError.offset)
                                         .arg(parseError.errorString())
                                   : QStringLiteral("the top level must be an object"));
    const QJsonObject top = doc.object();
    QJsonObject tables = top.value(QLatin1String("tables")).toObject();
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        // A misspelt table name is refused, as it would otherwise just leave the real table empty.
        if (!StandinSchema::find(it.key().toLatin1()))
            return setError(error, QStringLiteral("unknown table \"%1\"").arg(it.key()));
        if (!it.value().isArray())
            return setError(error, QStringLiteral("table \"%1\" must be an array of rows").arg(it.key()));
    }

    // The user row's int32 after the stamp carries the user's group.
    QJsonArray userRows = tables.value(QLatin1String("User")).toArray();
    for (int i = 0; i < userRows.size(); ++i) {
        QJsonObject user = userRows.at(i).toObject();
        if (user.contains(QLatin1String("group"))) {
            // Replaces an extraInt the row may already have: with "group": 3 the row is encoded
            // with extraInt 3. The object is a copy, so it has to be put back into the array.
            user.insert(QLatin1String("extraInt"), user.value(QLatin1String("group")));
            userRows.replace(i, user);
        }
    }
    if (!userRows.isEmpty())
        tables.insert(QLatin1String("User"), userRows);

    const QJsonObject generate = top.value(QLatin1String("generate")).toObject();
    for (auto it = generate.begin(); it != generate.end(); ++it) {
        if (it.key() != QLatin1String("Trm"))
            return setError(error, QStringLiteral("cannot generate table \"%1\"").arg(it.key()));
        // The generator starts from the terminals listed in the file, if there are some, and gets
        // the tables with the user groups already filled in.
        QJsonArray rows = tables.value(it.key()).toArray();
        QString why;
        QJsonObject config = it.value().toObject();
        // 0 is a real count here; a negative value leaves the file's count in place.
        if (m_generatedTerminalCount >= 0)
            config.insert(QLatin1String("count"), m_generatedTerminalCount);
        if (!StandinTerminalGenerator::generate(config, tables, &rows, &why))
            return setError(error, why);
        tables.insert(it.key(), rows);
    }

    // Everything is built aside and swapped in only when all of it is good.
    StandinIdAllocator marks = m_ids;
    QString marksError;
    // Raises a copy of the marks; m_ids itself changes only in the swap at the end.
    if (!marks.raiseFrom(top.value(QLatin1String("issuedIds")).toObject(), &marksError))
        return setError(error, marksError);

    // Owned locally until the swap, so each early return below drops the half-built set.
    std::unique_ptr<MoxRootModel> root(new MoxRootModel);
    auto* set = new StaticTableModel(root.get(), QStringLiteral("staticTableModel"));
    QHash<int, bool> groupIds;
    for (const QByteArray& name : StaticTableModel::tableNames()) {
        const StandinSchema::Table* schema = StandinSchema::find(name);
        AbstractTable* table = set->findTable(name);
        if (!schema || !table)
            return setError(error, QStringLiteral("no table \"%1\"").arg(QString::fromLatin1(name)));
        // A table the file does not mention gives an empty array and stays empty.
        const QJsonArray rows = tables.value(QString::fromLatin1(name)).toArray();
        QByteArray bytes;
        QSet<int> ids;
        if (!encodeTable(*schema, rows, &bytes, &ids, error))
            return false;
        // Kept for the accounts, whose groups are checked after this loop, so it does not matter
        // whether Group comes before User.
        if (name == "Group") {
            for (int id : ids)
                groupIds.insert(id, true);
        }
        for (int id : ids)
            marks.see(QString::fromLatin1(name), id);
        if (rows.isEmpty())
            continue;
        MoxFixedBuf buf;
        buf.data = bytes;
        buf.len = bytes.size();
        // Reads the record just encoded through the table's own reader, and a byte left over means
        // that schema and table class disagree about the row.
        MoxIStream in(&buf, 0);
        const QString tableName = QString::fromLatin1(name);
        if (!table->loadList(in) || in.remaining() != 0)
            return setError(error, QStringLiteral("table \"%1\": rows do not read back").arg(tableName));
        // The table must write exactly what it read, or the hashes of the
        // two sides would differ.
        MoxOStream check;
        table->writeList(check, 0, -1, -1);
        if (bytesOf(check) != bytes)
            return setError(error, QStringLiteral("table \"%1\": rows do not write back the same").arg(tableName));
    }

    QHash<QString, Account> accounts;
    const QJsonArray users = tables.value(QLatin1String("User")).toArray();
    for (int i = 0; i < users.size(); ++i) {
        const QJsonObject user = users.at(i).toObject();
        const QString where = QStringLiteral("User[%1]").arg(i);
        // Such a user is still a row of the table but gets no account.
        if (!user.contains(QLatin1String("password")))
            continue;
        Account account;
        account.userId = user.value(QLatin1String("id")).toInt();
        account.login = user.value(QLatin1String("login")).toString();
        account.groupId = user.value(QLatin1String("group")).toInt();
        QString why;
        if (!StandinPassword::fromJson(user.value(QLatin1String("password")), &account.password, &why))
            return setError(error, where + QStringLiteral(": ") + why);
        if (account.login.isEmpty())
            return setError(error, where + QStringLiteral(": a user with a password needs a login"));
        // Ids below 10 are the system's own accounts (executor 1 of a new
        // request and its kin): nobody logs in as them.
        if (account.userId < FirstPersonId)
            return setError(error, where + QStringLiteral(": user %1 is a system account and takes no password")
                                               .arg(account.userId));
        // A missing group reads as 0, which is refused here as well, since group ids are positive.
        if (!groupIds.contains(account.groupId))
            return setError(error, where + QStringLiteral(": group %1 does not exist").arg(account.groupId));
        // The login is the key of the hash, so a second user with it would silently replace the
        // first.
        if (accounts.contains(account.login))
            return setError(error, where + QStringLiteral(": login \"%1\" appears twice").arg(account.login));
        accounts.insert(account.login, account);
    }

    // Who created each organisation: the server's own knowledge, beside the
    // replicated row.
    QHash<int, int> orgCreators;
    const QJsonArray orgs = tables.value(QLatin1String("org")).toArray();
    for (const QJsonValue& org : orgs) {
        const QJsonObject object = org.toObject();
        const int owner = object.value(QLatin1String("owner_id")).toInt();
        // A missing owner reads as 0 and is left out; orgCreator() then answers 0 for that
        // organisation.
        if (owner > 0)
            orgCreators.insert(object.value(QLatin1String("id")).toInt(), owner);
    }

    QVector<DealtPerson> persons;
    if (set->userTableModel) {
        // Taken from the rows as the table holds them, where extraInt is the group.
        for (const UserTableRow* user : set->userTableModel->table()->rows()) {
            if (user->id >= FirstPersonId)
                persons.append({user->id, user->extraInt, user->orgId, user->city_id});
        }
    }
    QHash<int, DealtTerminal> terminals;
    if (set->trmTableModel) {
        const auto rows = set->trmTableModel->table()->rows();
        terminals.reserve(rows.size());
        for (const TrmTableRow* trm : rows)
            terminals.insert(trm->id, {trm->orgId, trm->cityId});
    }

    // Nothing from here on can return false. The old tables go with the old root, so m_tables must
    // follow at once.
    m_root = std::move(root);
    m_tables = set;
    m_accounts = accounts;
    m_orgCreators = orgCreators;
    m_ids = marks;
    m_dealtPersons = persons;
    m_dealtTerminals = terminals;
    // Emptied first, so that no project keeps terminals of the previous data.
    m_projectTerminals = StandinProjectTerminals();
    if (set->trmTableModel)
        m_projectTerminals.rebuild(*set->trmTableModel->table());
    return true;
}

void StandinData::handOverOrgs(int fromUserId, int toUserId)
{
    // The iterator is moved inside each branch, because erase() already returns the next entry. If
    // user 12 created organisations 3 and 5, handing over to 0 erases both, and handing over to 15
    // makes both 15's.
    for (auto it = m_orgCreators.begin(); it != m_orgCreators.end();) {
        if (it.value() != fromUserId) {
            ++it;
        } else if (toUserId == 0) {
            it = m_orgCreators.erase(it);
        } else {
            it.value() = toUserId;
            ++it;
        }
    }
}

int StandinData::takeRowId(const QByteArray& table, int floor)
{
    return m_ids.take(QString::fromLatin1(table), floor);
}

bool StandinData::dealtTerminal(int trmId, DealtTerminal* terminal) const
{
    const auto it = m_dealtTerminals.constFind(trmId);
    // On false, terminal is left as the caller passed it.
    if (it == m_dealtTerminals.constEnd())
        return false;
    *terminal = it.value();
    return true;
}

TableModel* StandinData::tableModel(const QByteArray& name) const
{
    return m_tables->findTableModel(name).typed();
}

AbstractTable* StandinData::table(const QByteArray& name) const
{
    return m_tables->findTable(name);
}

void StandinData::renameAccount(const QString& from, const QString& to)
{
    auto it = m_accounts.find(from);
    // An unknown login, an unchanged or empty name and a name in use are ignored without a word; a
    // rename onto a name in use would overwrite that other account.
    if (it == m_accounts.end() || from == to || to.isEmpty() || m_accounts.contains(to))
        return;
    StandinReachCache::inputsChanged();
    // Copied before erase(), which makes the iterator invalid.
    Account account = it.value();
    m_accounts.erase(it);
    account.login = to;
    m_accounts.insert(to, account);
}

const StandinData::Account* StandinData::account(const QString& login) const
{
    auto it = m_accounts.constFind(login);
    // Points into the hash, so it holds only until accounts are next added, renamed, removed or
    // loaded.
    return it == m_accounts.constEnd() ? nullptr : &it.value();
}

// A linear search; putRows() builds a hash instead, to avoid one search for each row.
int StandinData::indexOfId(const QByteArray& name, int id) const
{
    const AbstractTable* t = table(name);
    if (!t)
        return -1;
    // The last of several, as the id index finds it.
    for (int i = t->size() - 1; i >= 0; --i) {
        if (t->idAt(i) == id)
            return i;
    }
    return -1;
}

bool StandinData::putRow(const QByteArray& name, const QByteArray& rowBytes, int* index)
{
    AbstractTable* t = table(name);
    const StandinSchema::Table* schema = StandinSchema::find(name);
    // The id is read straight from the first four bytes, so shorter input is refused before that.
    if (!t || !schema || rowBytes.size() < 4)
        return false;
    MoxFixedBuf buf;
    buf.data = rowBytes;
    buf.len = rowBytes.size();
    MoxIStream in(&buf, 0);
    // The whole input must be one row: a row cut short fails in skipRow(), and a second row behind
    // it leaves bytes over.
    if (!StandinSchema::skipRow(*schema, in) || in.remaining() != 0)
        return false;
    const int id = qFromLittleEndian<qint32>(rowBytes.constData());
    // A row put with an id of its own still keeps that id from new rows.
    m_ids.see(QString::fromLatin1(name), id);
    int at = indexOfId(name, id);
    const int size = t->size();
    if (at < 0)
        at = size;
    StandinReachCache::inputsChanged();
    // With 5 rows, an id found at index 2 gives the record (5, 2, 1), which overwrites that row; a
    // new id gets at = 5 and the record (6, 5, 1), which appends it.
    if (!applyRecord(t, record(at == size ? size + 1 : size, at, 1, rowBytes)))
        return false;
    // Must follow the record, since it reads the new row back from the table.
    noteTerminalAt(name, at);
    if (index)
        *index = at;
    return true;
}

bool StandinData::putRows(const QByteArray& name, const QByteArrayList& rows, QVector<int>* indexes)
{
    AbstractTable* t = table(name);
    const StandinSchema::Table* schema = StandinSchema::find(name);
    if (!t || !schema)
        return false;
    // Every row's place by its id, the last of several as indexOfId.
    QHash<int, int> indexOf;
    indexOf.reserve(t->size());
    // Going upwards, a later row with the same id overwrites the earlier entry.
    for (int i = 0; i < t->size(); ++i)
        indexOf.insert(t->idAt(i), i);
    StandinReachCache::inputsChanged();
    for (const QByteArray& rowBytes : rows) {
        MoxFixedBuf buf;
        buf.data = rowBytes;
        buf.len = rowBytes.size();
        MoxIStream in(&buf, 0);
        if (rowBytes.size() < 4 || !StandinSchema::skipRow(*schema, in) || in.remaining() != 0)
            return false;
        const int id = qFromLittleEndian<qint32>(rowBytes.constData());
        m_ids.see(QString::fromLatin1(name), id);
        // Read anew for each row, because the appends before it have made the table longer.
        const int size = t->size();
        const int at = indexOf.value(id, size);
        if (!applyRecord(t, record(at == size ? size + 1 : size, at, 1, rowBytes)))
            return false;
        noteTerminalAt(name, at);
        // Lets a later row of the same call find this one. With 5 rows and a new id 40 given
        // twice, the first is appended at 5, the second replaces it there, and indexes gets 5 both
        // times.
        indexOf.insert(id, at);
        // Must not be null, and places are added behind what it already holds.
        indexes->append(at);
    }
    return true;
}

bool StandinData::removeRow(const QByteArray& name, int id, int* index)
{
    AbstractTable* t = table(name);
    const int at = indexOfId(name, id);
    if (!t || at < 0)
        return false;
    // The rows after it, moved up by one: a record from its place to the end.
    const int size = t->size();
    QByteArray tail;
    // When the last row goes, nothing follows it, so tail stays empty and the record carries no
    // rows.
    if (at + 1 < size) {
        MoxOStream out;
        t->writeList(out, at + 1, -1, -1);
        tail = bytesOf(out).mid(RecordHeaderSize);
    }
    StandinReachCache::inputsChanged();
    // Removing index 1 of 5 rows writes rows 2 to 4, drops their 12-byte header and applies the
    // record (4, 1, 3): they land on 1 to 3 and the total of 4 cuts off the old end.
    if (!applyRecord(t, record(size - 1, at, size - 1 - at, tail)))
        return false;
    // Goes by id, since the row has left the table by now. The id marks are not lowered, so the id
    // stays used.
    if (name == "Trm")
        m_projectTerminals.remove(id);
    if (index)
        *index = at;
    return true;
}

void StandinData::noteTerminalAt(const QByteArray& name, int index)
{
    if (name != "Trm" || !m_tables->trmTableModel)
        return;
    // value() gives null for an index out of range, and nothing is noted then.
    if (const TrmTableRow* row = m_tables->trmTableModel->table()->rows().value(index))
        m_projectTerminals.put(row->id, row->project_id);
}

// Encodes only and stores nothing; the bytes are in the form putRow() takes. Steps that loadJson()
// adds are not done here: group is not copied to extraInt, and the id is not checked for being
// positive. On failure out stays as it was.
bool StandinData::encodeRow(const QByteArray& name, const QJsonObject& row, QByteArray* out, QString* error) const
{
    const StandinSchema::Table* schema = StandinSchema::find(name);
    if (!schema)
        return setError(error, QStringLiteral("unknown table \"%1\"").arg(QString::fromLatin1(name)));
    MoxOStream body;
    if (!StandinSchema::encode(*schema, row, body, error))
        return false;
    *out = bytesOf(body);
    return true;
}
