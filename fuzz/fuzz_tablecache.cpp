// Loads the input as a cache file of one of the replicated tables (the first
// byte picks it), into an empty table and into one that holds rows. A file
// that is refused must leave the table as it was; one that is taken must
// save and load back to the same table.

#include "StaticTableModel.h"
#include "TableCache.h"

#include "MoxApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&)
{
}

bool setUp()
{
    qInstallMessageHandler(silent);
    // Inside the target's own home (see FuzzHome.cpp), which is in memory
    // when there is /dev/shm and goes with the process: saving a table
    // syncs its file, which on a busy disk costs tens of milliseconds a
    // run, and a crashed run leaves its cache where the run's home is.
    MoxApplication::setVariable("VAR_PATH", QDir::homePath() + QStringLiteral("/var"));
    return QDir().mkpath(Cache::cacheDir());
}

bool writeFile(const QString& name, const char* data, int size)
{
    QFile file(Cache::cacheDir() + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    if (!ready)
        std::abort();
    if (size < 1 || size > (1u << 20))
        return 0;
    const int kind = data[0] % StaticTableModel::TableCount;
    const char* file = reinterpret_cast<const char*>(data) + 1;
    const int fileSize = int(size - 1);

    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    AbstractTable* table = set.tableModelAt(kind)->table();
    const QString name = Cache::fileName(*table);
    Cache cache(&set);

    if (!writeFile(name, file, fileSize))
        return 0;
    const bool loaded = cache.loadTable(*table);
    if (!loaded && (table->size() != 0 || table->checksum() != 0))
        std::abort();
    if (loaded) {
        // Saved and loaded again over the rows it now holds: the same table.
        const int rows = table->size();
        const int hash = table->recomputeHash();
        if (!cache.saveTable(*table))
            std::abort();
        const bool again = cache.loadTable(*table);
        if (again != (rows > 0) || table->size() != rows || table->cachedHash() != hash)
            std::abort();
    }

    // Over a table holding rows, a refused file changes nothing.
    if (!writeFile(name, file, fileSize))
        return 0;
    const int rows = table->size();
    const int hash = table->checksum();
    if (!cache.loadTable(*table) && (table->size() != rows || table->checksum() != hash))
        std::abort();
    return 0;
}
