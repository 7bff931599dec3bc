#include "TableCache.h"

#include "AbstractTable.h"
#include "StaticTableModel.h"

#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "MoxPrivateFiles.h"
#include "MoxStream.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>

#include <cstring>
#include <memory>

Cache::Cache(MoxModel* root)
    : m_root(root)
{
}

Cache::~Cache() = default;

const QByteArray& Cache::tag()
{
    static const QByteArray value = QByteArrayLiteral("TF001");
    return value;
}

QString Cache::cacheDir()
{
    return MoxApplication::variableString("VAR_PATH") + QLatin1String("/cache");
}

QString Cache::fileName(const AbstractTable& table)
{
    QByteArray name = table.name() + ".dat";
    const int zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    return QString::fromLatin1(name);
}

namespace {

// After the list record the file may carry its hash, so that loading need
// not walk every byte again: int32 byte count of the record, int32 hash,
// then these four bytes. Readers that know nothing of it never read past
// the record.
const char hashMark[4] = {'T', 'F', 'H', '1'};
constexpr int hashTrailerSize = 12;

qint32 readLe32(const char* p)
{
    qint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

// The hash the file gives for the record from start to end, 0 when it
// gives none that fits exactly.
int storedHash(const MoxFixedBuf& buf, int start, int end)
{
    if (buf.len - end != hashTrailerSize)
        return 0;
    const char* trailer = buf.constData() + end;
    if (std::memcmp(trailer + 8, hashMark, 4) != 0 || readLe32(trailer) != end - start)
        return 0;
    const qint32 hash = readLe32(trailer + 4);
    return hash > 0 && hash <= 0x0FFFFFFF ? hash : 0;
}

std::shared_future<int> readyHash(int hash)
{
    std::promise<int> promise;
    promise.set_value(hash);
    return promise.get_future().share();
}

// The worker keeps its own reference to the file's bytes.
std::shared_future<int> hashElsewhere(const QByteArray& bytes, int start, int end)
{
    auto promise = std::make_shared<std::promise<int>>();
    std::shared_future<int> result = promise->get_future().share();
    QThreadPool::globalInstance()->start([promise, bytes, start, end] {
        promise->set_value(int(tableContentHash(bytes.constData() + start, end - start)));
    });
    return result;
}

} // namespace

QByteArray Cache::fileContent(const AbstractTable& table)
{
    MoxFixedBuf buf;
    MoxOStream stream(&buf);
    stream.writeByteArray(tag());
    const int start = buf.len;
    const int known = table.recordHash();
    if (!table.writeList(stream, 0, -1, -1))
        return buf.data.left(buf.len);
    const int end = buf.len;
    const int hash = known ? known : int(tableContentHash(buf.constData() + start, end - start));
    if (hash != 0) {
        stream.writeInt32(qint32(end - start));
        stream.writeInt32(qint32(hash));
        buf.append(hashMark, 4);
    }
    return buf.data.left(buf.len);
}

namespace {

// The name comes from a table; it must stay a plain file name in the
// cache directory.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

bool Cache::writeFile(const QByteArray& bytes, const QString& name) const
{
    if (!plainName(name))
        return false;
    const QString dir = directory();
    const QString path = dir + QLatin1Char('/') + name;

    const QFileInfo info(path);
    if (info.isFile() && info.size() == bytes.size()) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
            return true;
    }

    if (!MoxPrivateFiles::makeFolder(dir))
        return false;
    QSaveFile file(path);
    // Unbuffered: a buffered write reports success and the flush at commit
    // swallows a short write (disk full, file size limit), which would put
    // a truncated file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The users' table holds every user's name, e-mail and phone.
    file.setPermissions(MoxPrivateFiles::FilePermissions);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool Cache::readFile(MoxFixedBuf& buffer, const QString& name) const
{
    if (!plainName(name))
        return false;
    QFile file(directory() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > MaxFileSize || qint64(buffer.len) + size > MaxFileSize)
        return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError || qint64(buffer.len) + content.size() > MaxFileSize)
        return false;
    if (buffer.len == 0 && buffer.data.isEmpty()) {
        buffer.data = content;
        buffer.len = content.size();
    } else {
        buffer.append(content.constData(), content.size());
    }
    return true;
}

bool Cache::saveTable(const AbstractTable& table) const
{
    return writeFile(fileContent(table), fileName(table));
}

bool Cache::loadTable(AbstractTable& table) const
{
    MoxFixedBuf buf;
    if (!readFile(buf, fileName(table)))
        return false;
    MoxIStream stream(&buf, 0);
    QByteArray fileTag;
    if (stream.readDataSize() != tag().size() || !stream.readByteArray(fileTag) || fileTag != tag())
        return false;
    const int start = stream.pos();
    if (!table.loadListUnhashed(stream))
        return false;
    // The hash list of the server is compared with the hashes only after
    // the main window is up; until then the hash of an old file (or of one
    // whose trailer does not fit) is worked out on another thread.
    const int end = stream.pos();
    const int stored = storedHash(buf, start, end);
    table.setPendingHash(stored ? readyHash(stored) : hashElsewhere(buf.data, start, end));
    return true;
}

StaticTableModel* Cache::tables() const
{
    MoxModel* root = m_root.get();
    if (!root)
        return nullptr;
    if (StaticTableModel* own = dynamic_cast<StaticTableModel*>(root))
        return own;
    if (StaticTableModel* found = dynamic_cast<StaticTableModel*>(root->findModel("dataModel/staticTableModel")))
        return found;
    return dynamic_cast<StaticTableModel*>(root->findModel("staticTableModel"));
}

bool Cache::loadAll()
{
    StaticTableModel* set = tables();
    if (!set)
        return false;
    bool ok = true;
    for (TableModel* model : set->tableModels()) {
        if (!loadTable(*model->table()))
            ok = false;
    }
    return ok;
}

bool Cache::loadAll(CachePreload& preload, int userId)
{
    return preload.finish(tables(), userId);
}

QString Cache::ownerFileName()
{
    return QStringLiteral("owner.dat");
}

bool Cache::saveOwner(int owner) const
{
    QByteArray bytes = tag();
    char id[4];
    qToLittleEndian<qint32>(owner, id);
    bytes.append(id, 4);
    return writeFile(bytes, ownerFileName());
}

int Cache::readOwner() const
{
    QFile file(directory() + QLatin1Char('/') + ownerFileName());
    if (!file.open(QIODevice::ReadOnly) || file.size() != tag().size() + 4)
        return 0;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != tag().size() + 4 || !bytes.startsWith(tag()))
        return 0;
    return qFromLittleEndian<qint32>(bytes.constData() + tag().size());
}

CachePreload::CachePreload()
    : m_reader(new Cache(nullptr))
    , m_root(new MoxRootModel)
    , m_tables(new StaticTableModel(m_root.get(), QStringLiteral("staticTableModel")))
{
    // The threads see plain tables and a fixed directory only, never the
    // model tree or the path variables.
    m_reader->m_dir = Cache::cacheDir();
    for (int k = 0; k < StaticTableModel::TableCount; ++k)
        m_staged.append(m_tables->tableModelAt(k)->table());
    m_loaded.assign(size_t(m_staged.size()), 0);

    // The terminal table alone is about half of the bytes: it gets a thread
    // of its own while the others share one or two more.
    QVector<qint64> sizes;
    for (AbstractTable* table : qAsConst(m_staged)) {
        m_order.append(m_order.size());
        sizes.append(QFileInfo(m_reader->m_dir + QLatin1Char('/') + Cache::fileName(*table)).size());
    }
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return sizes.at(a) > sizes.at(b); });
    const int threads = qBound(1, QThread::idealThreadCount() - 1, 3);
    for (int t = 0; t < threads; ++t) {
        m_threads.emplace_back([this] {
            for (;;) {
                const int k = m_next.fetch_add(1);
                if (k >= m_order.size() || m_stop.load(std::memory_order_relaxed))
                    return;
                const int table = m_order.at(k);
                m_loaded[size_t(table)] = m_reader->loadTable(*m_staged.at(table));
            }
        });
    }
}

CachePreload::~CachePreload()
{
    m_stop.store(true, std::memory_order_relaxed);
    join();
}

void CachePreload::join()
{
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

bool CachePreload::finish(StaticTableModel* set, int userId)
{
    if (m_finished || !set)
        return m_result;
    join();
    m_finished = true;
    m_result = true;
    const bool ownRows = userId != 0 && m_reader->readOwner() == userId;
    for (int k = 0; k < m_staged.size(); ++k) {
        TableModel* model = set->tableModelAt(k);
        if (!model)
            continue;
        if (!ownRows && StaticTableModel::userTableNames().contains(m_staged.at(k)->name()))
            continue;
        if (!m_loaded.at(size_t(k)) || !model->table()->takeRows(*m_staged.at(k)))
            m_result = false;
    }
    return m_result;
}

bool Cache::saveAll(int owner)
{
    StaticTableModel* set = tables();
    if (!set)
        return false;
    bool ok = saveOwner(owner);
    for (TableModel* model : set->tableModels()) {
        AbstractTable* table = model->table();
        if (model == set->trmTableModel.get())
            table->sortByColumn(0, 0);
        if (!saveTable(*table))
            ok = false;
    }
    return ok;
}
