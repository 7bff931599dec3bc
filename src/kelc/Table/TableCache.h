#ifndef TABLECACHE_H
#define TABLECACHE_H

#include "MoxModel.h"
#include "MoxModelPtr.h"

#include <QByteArray>
#include <QString>

class AbstractTable;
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
    bool saveAll();

    // Larger files are not ours; they are ignored rather than read.
    static constexpr qint64 MaxFileSize = 512 * 1024 * 1024;

private:
    StaticTableModel* tables() const;

    MoxModelPtr m_root;
};

#endif // TABLECACHE_H
