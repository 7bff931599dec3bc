#include "TableCache.h"

#include "AbstractTable.h"
#include "StaticTableModel.h"

#include "MoxApplication.h"
#include "MoxStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

QByteArray Cache::fileContent(const AbstractTable& table)
{
    MoxFixedBuf buf;
    MoxOStream stream(&buf);
    stream.writeByteArray(tag());
    table.writeList(stream, 0, -1, -1);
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
    const QString dir = cacheDir();
    const QString path = dir + QLatin1Char('/') + name;

    const QFileInfo info(path);
    if (info.isFile() && info.size() == bytes.size()) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
            return true;
    }

    if (!QDir().mkpath(dir))
        return false;
    QSaveFile file(path);
    // Unbuffered: a buffered write reports success and the flush at commit
    // swallows a short write (disk full, file size limit), which would put
    // a truncated file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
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
    QFile file(cacheDir() + QLatin1Char('/') + name);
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
    return table.loadList(stream);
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

bool Cache::saveAll()
{
    StaticTableModel* set = tables();
    if (!set)
        return false;
    bool ok = true;
    for (TableModel* model : set->tableModels()) {
        AbstractTable* table = model->table();
        if (model == set->trmTableModel.get())
            table->sortByColumn(0, 0);
        if (!saveTable(*table))
            ok = false;
    }
    return ok;
}
