/*
 * Generates a repeatable set of static tables, saves it through the program's Cache and keeps each
 * file's bytes in two forms, with and without the stored hashes. Row numbers are the only source
 * of variety: they are turned into texts and times, the texts and times into rows, and the rows
 * are appended to the tables. Once the files are saved the tables are dropped and only bytes and
 * paths stay, so either form can be put back on disk without building rows again. All of this
 * happens in the first call of cacheFiles(), which therefore belongs before a timed loop.
 */
#ifndef CACHEFIXTURE_H
#define CACHEFIXTURE_H

// The seventeen cache files of the table benchmarks: 200,000 rows in all,
// written once into a directory of their own.

#include "StaticTableModel.h"
#include "TableCache.h"

#include "MoxApplication.h"

#include <QFile>
#include <QTemporaryDir>

namespace CacheFixture {

// The same seed gives the same text in every run, and a longer text starts with the shorter one of
// that seed. The string starts uninitialized, so the loop has to set every character.
inline QString text(int seed, int length)
{
    static const QString alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщыэюяABCDEFGHKLMNOPRST0123456789 ,.-");
    QString s(length, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps at 32 bits by design. The index comes from the upper half
        // because the low bits of such a generator repeat after short periods. For seed 0, x goes
        // from 1 to 1103527590; shifted that is 16838, and modulo the 62 characters it is 36, the
        // letter F.
        x = x * 1103515245u + 12345u;
        s[i] = alphabet.at(int((x >> 16) % quint32(alphabet.size())));
    }
    return s;
}

inline QDateTime stamp(int seed)
{
    // One minute per seed. The product is taken in 64 bits because 60,000 rows times 60,000 ms is
    // 3.6 billion, beyond a 32-bit int.
    return QDateTime::fromMSecsSinceEpoch(1400000000000LL + qint64(seed) * 60000);
}

// The moduli set how often a value repeats: 60,000 terminals share 300 values of orgId, 2000 of
// cityId and 50 of owner_id.
inline TrmTableRow terminal(int i)
{
    TrmTableRow r;
    r.id = i + 1;
    r.cts = stamp(i);
    r.blocked = i % 17 == 0;
    r.crtUserId = i % 50;
    r.wdha = i % 3 ? i : 0;
    r.orgId = i % 300;
    r.trmTypeId = i % 40;
    r.trmSoftId = 2;
    r.descrip = text(i, 20);
    r.cityId = i % 2000;
    r.cityAddr = text(i + 1, 30);
    r.lat = 55.0f + float(i % 1000) / 1000;
    r.lon = 37.0f + float(i % 700) / 700;
    r.intnum = text(i + 2, 6);
    r.srnum = text(i + 3, 10);
    r.pcnum = text(i + 4, 8);
    r.assignts = stamp(i + 7);
    r.liabilityId = i % 500;
    r.permission = 0x3f;
    r.owner_id = i % 50;
    // Seeded with the owner's number, not the row's, so that rows with the same owner_id carry the
    // same name.
    r.owner_name = text(i % 50, 15);
    r.project_id = i % 20;
    r.kmxParams = QStringLiteral(",DC1_HI=%1,DC1_LO=%2,T=%3").arg(i % 90).arg(i % 40).arg(i % 7);
    return r;
}

// Rows per table for the cache: 200,000 in all.
const int cacheRows[StaticTableModel::TableCount] = {
    20000, 500, 60000, 5000, 10000, 500, 100, 20000, 2000,
    50, 50, 200, 1000, 10000, 100, 20000, 50500,
};

// Appends n rows with the ids 1 to n. The kind must be the table's index in StaticTableModel: it
// alone chooses the static_cast, and nothing checks it against the table's real type.
inline void fillTable(AbstractTable* table, int kind, int n)
{
    for (int i = 0; i < n; ++i) {
        const int id = i + 1;
        switch (kind) {
        case 0: {
            UserTableRow r;
            r.id = id; r.stamp = stamp(i); r.name = text(i, 24); r.login = text(i + 5, 8);
            r.phone = text(i + 6, 11); r.email = text(i + 7, 16); r.job_id = i % 30; r.city_id = i % 2000;
            r.lat = 55.5f; r.lon = 37.5f; r.orgId = i % 300; r.emailMask = 0xff; r.ratePerHour = 500;
            static_cast<UserTable*>(table)->append(r);
            break;
        }
        case 1: {
            GroupTableRow r;
            r.id = id; r.name = text(i, 16); r.masks[0] = 3; r.masks[2] = 0x3f; r.masks[3] = 0xffff;
            static_cast<GroupTable*>(table)->append(r);
            break;
        }
        case 2: static_cast<TrmTable*>(table)->append(terminal(i)); break;
        case 3: {
            OrgTableRow r;
            r.id = id; r.name = text(i, 28); r.phone = text(i + 1, 11); r.email = text(i + 2, 16);
            r.site = text(i + 3, 14); r.newTaskSms = text(i + 4, 40);
            static_cast<OrgTable*>(table)->append(r);
            break;
        }
        case 4: {
            BranchorgTableRow r;
            r.id = id; r.name = text(i, 20); r.orgId = i % 300;
            static_cast<BranchorgTable*>(table)->append(r);
            break;
        }
        case 5: { TrmTypeTableRow r; r.id = id; r.name = text(i, 18); static_cast<TrmTypeTable*>(table)->append(r); break; }
        case 6: { RegionTableRow r; r.id = id; r.name = text(i, 22); static_cast<RegionTable*>(table)->append(r); break; }
        case 7: {
            CityTableRow r;
            r.id = id; r.region = i % 100; r.name = text(i, 14);
            static_cast<CityTable*>(table)->append(r);
            break;
        }
        case 8: {
            TrmEventTableRow r;
            r.id = id; r.code = text(i, 6); r.stateMask = quint64(i); r.subject = text(i + 1, 24);
            // One bit per event, moving from bit 0 to bit 19 and starting over at row 20.
            r.descrip = text(i + 2, 60); r.descripEn = text(i + 3, 50); r.type = 1ull << (i % 20);
            r.autotask = 1; r.sendsms = -1;
            static_cast<TrmEventTable*>(table)->append(r);
            break;
        }
        case 9: { TaskTypeTableRow r; r.id = id; r.name = text(i, 16); static_cast<TaskTypeTable*>(table)->append(r); break; }
        case 10: {
            TaskStateTableRow r;
            r.id = id; r.name = text(i, 16); r.auxText = text(i + 1, 8); r.auxValue = 3;
            static_cast<TaskStateTable*>(table)->append(r);
            break;
        }
        case 11: { JobTableRow r; r.id = id; r.name = text(i, 18); static_cast<JobTable*>(table)->append(r); break; }
        case 12: {
            IssueProjectTableRow r;
            r.id = id; r.name = text(i, 20); r.description = text(i + 1, 60);
            static_cast<IssueProjectTable*>(table)->append(r);
            break;
        }
        case 13: {
            ContractTableRow r;
            r.id = id; r.date = stamp(i); r.orgId = i % 300; r.number = text(i, 10);
            r.endDate = text(i + 1, 10); r.note = text(i + 2, 30);
            static_cast<ContractTable*>(table)->append(r);
            break;
        }
        case 14: {
            LiabilityTypeTableRow r;
            r.id = id; r.name = text(i, 16); r.secondText = text(i + 1, 10);
            static_cast<LiabilityTypeTable*>(table)->append(r);
            break;
        }
        case 15: {
            LiabilityTableRow r;
            r.id = id; r.stamp = stamp(i); r.contractId = i % 10000; r.typeId = i % 100;
            r.weekDays = 5; r.serviceHours = 918; r.reactionMinutes = 120; r.completionHours = 24;
            static_cast<LiabilityTable*>(table)->append(r);
            break;
        }
        default: {
            SettlementsTableRow r;
            // Seeded with i % 20000, the name is the one the user table gets in that row, as both
            // use length 24.
            r.id = id; r.userId = i % 20000; r.userName = text(i % 20000, 24); r.taskId = i;
            // The amount is hours times rate: row 4 has 4 hours at 500 and so 2000 paid.
            r.hours = i % 9; r.ratePerHour = 500; r.paidAmount = float(500 * (i % 9)); r.createDate = stamp(i);
            r.paidUp = i % 2;
            static_cast<SettlementsTable*>(table)->append(r);
            break;
        }
        }
    }
}

// Writes the seventeen files once into a directory of their own.
class CacheFiles
{
public:
    CacheFiles()
    {
        // Set before anything is saved or cacheDir() is asked, so that the files land in the
        // scratch directory.
        MoxApplication::setVariable("VAR_PATH", m_dir.path());
        MoxRootModel root;
        StaticTableModel set(&root, QStringLiteral("staticTableModel"));
        for (int kind = 0; kind < StaticTableModel::TableCount; ++kind)
            fillTable(set.tableModelAt(kind)->table(), kind, cacheRows[kind]);
        Cache cache(&set);
        // Saved as the demo user (10), who logs in next.
        m_ok = cache.saveAll(10);
        // Both lists of contents are filled in the order of the table models; write() later pairs
        // them with m_paths by index, so tableNames() has to follow the same order.
        for (TableModel* model : set.tableModels()) {
            const AbstractTable& table = *model->table();
            m_withHashes.append(Cache::fileContent(table));
            // What a client before the stored hashes wrote: tag and record.
            MoxFixedBuf buf;
            MoxOStream out(&buf);
            out.writeByteArray(Cache::tag());
            table.writeList(out, 0, -1, -1);
            // Only the first len bytes are content; the buffer's array may be longer.
            m_withoutHashes.append(buf.data.left(buf.len));
        }
        for (const QByteArray& name : StaticTableModel::tableNames())
            m_paths.append(Cache::cacheDir() + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1String(".dat"));
    }

    // Tells whether the save in the constructor succeeded; later rewrites do not change it.
    bool ok() const { return m_ok; }
    const QStringList& paths() const { return m_paths; }
    // The VAR_PATH the files are under.
    QString dir() const { return m_dir.path(); }

    bool writeWithoutHashes() { return write(m_withoutHashes); }
    bool writeWithHashes() { return write(m_withHashes); }

private:
    // Replaces the files one by one and stops at the first that cannot be opened or takes fewer
    // bytes than given, so after false some files may already hold the new form.
    bool write(const QList<QByteArray>& contents)
    {
        for (int k = 0; k < m_paths.size() && k < contents.size(); ++k) {
            QFile file(m_paths.at(k));
            if (!file.open(QIODevice::WriteOnly) || file.write(contents.at(k)) != contents.at(k).size())
                return false;
        }
        return true;
    }

    // Removed with its contents when the object goes.
    QTemporaryDir m_dir;
    QStringList m_paths;
    QList<QByteArray> m_withHashes;
    QList<QByteArray> m_withoutHashes;
    bool m_ok = false;
};

inline CacheFiles& cacheFiles()
{
    static CacheFiles files;
    return files;
}

} // namespace CacheFixture

#endif // CACHEFIXTURE_H
