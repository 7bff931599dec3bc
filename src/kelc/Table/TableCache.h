#ifndef TABLECACHE_H
#define TABLECACHE_H

#include "MoxModel.h"
#include "MoxModelPtr.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class AbstractTable;
class CachePreload;
class MoxRootModel;
class StaticTableModel;
struct MoxFixedBuf;

// The replicated tables on disk, one file per table in VAR_PATH/cache:
// int32 5, "TF001", then the whole-table list record. Loaded after a login
// from the login loop, saved when the main event loop returns.
class Cache : public MoxHandler
{
public:
    // root: the model tree's root, whose dataModel holds staticTableModel,
    // or the StaticTableModel itself.
    explicit Cache(MoxModel* root);
    ~Cache() override;

    static const QByteArray& tag();
    static QString cacheDir();
    // "City" -> "City.dat".
    static QString fileName(const AbstractTable& table);
    // What saveTable writes: the tag and the table's whole-table record.
    static QByteArray fileContent(const AbstractTable& table);

    // Replaces the file atomically, unless it already holds exactly these
    // bytes: then it is left alone, modification time included.
    bool writeFile(const QByteArray& bytes, const QString& name) const;
    // Appends the whole file to the buffer; false when it cannot be read.
    bool readFile(MoxFixedBuf& buffer, const QString& name) const;

    bool saveTable(const AbstractTable& table) const;
    // A missing, short, damaged or foreign file is ignored: false, and the
    // table stays exactly as it was.
    bool loadTable(AbstractTable& table) const;

    // Every table of the set in its order; true when all succeeded. The
    // terminal table is sorted by id before it is written (and stays so).
    bool loadAll();
    // owner: the user whose session the tables come from. The tables whose
    // rows the server gives each user by what that user may see
    // (StaticTableModel::userTableNames) are given back to that user alone.
    bool saveAll(int owner);
    // loadAll with the files a preload has read already: waits for it,
    // then hands its rows to the tables, those of the user's own rows only
    // to the user who saved them. Same result, same tables.
    bool loadAll(CachePreload& preload, int userId);

    // "owner.dat": the tag and the int32 id of the user who saved the set.
    static QString ownerFileName();
    bool saveOwner(int owner) const;
    // 0 when no owner is recorded or the file is not ours.
    int readOwner() const;

    // Larger files are not ours; they are ignored rather than read.
    static constexpr qint64 MaxFileSize = 512 * 1024 * 1024;

private:
    friend class CachePreload;
    StaticTableModel* tables() const;
    QString directory() const { return m_dir.isEmpty() ? cacheDir() : m_dir; }

    MoxModelPtr m_root;
    // Set for a reader on another thread, which must not look the path
    // variables up while the GUI thread may change them.
    QString m_dir;
};

// Reads the cache files on a thread of its own into tables of its own, so
// that the login loop can start on them while the user logs in and the
// main window does not wait for them after the login.
class CachePreload
{
public:
    CachePreload();
    // Stops after the table being read and waits for the thread.
    ~CachePreload();

    CachePreload(const CachePreload&) = delete;
    CachePreload& operator=(const CachePreload&) = delete;

    // Waits for the threads, then hands every table that was read to its
    // table in the set; a table that could not be read stays as it was.
    // A table of the user's own rows (StaticTableModel::userTableNames) is
    // handed only when the cache was saved by this user: another user's
    // reach is never shown, not even until the server's rows come. The AND
    // of the loads, as Cache::loadAll. Only the first call moves rows;
    // later ones give the same result and change nothing.
    bool finish(StaticTableModel* set, int userId);

private:
    void join();

    std::unique_ptr<Cache> m_reader;
    std::unique_ptr<MoxRootModel> m_root;
    StaticTableModel* m_tables = nullptr;
    QVector<AbstractTable*> m_staged;
    // Written by the threads, one element each: no shared container.
    std::vector<char> m_loaded;
    // Table indexes, largest file first; the threads take them in turn.
    QVector<int> m_order;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
    bool m_finished = false;
    bool m_result = false;
};

#endif // TABLECACHE_H
