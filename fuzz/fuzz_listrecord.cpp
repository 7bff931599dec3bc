// Reads the input as a list record into one of the replicated tables (the
// first byte picks it), twice (fresh rows, then in place), and checks that
// the table's hash and its whole-table record agree with a copy loaded from
// that record. A whole-record load that is refused must change nothing.

#include "StaticTableModel.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&)
{
}

void checkConsistent(AbstractTable& table, AbstractTable& copy)
{
    // The hash of the rows as this side encodes them; a record read may have
    // spelled them otherwise (a bool byte of 2), so it is recomputed.
    const int hash = table.recomputeHash();
    if (hash != table.checksum() || (table.size() == 0 && hash != 0))
        std::abort();
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    const bool written = table.writeList(out, 0, -1, -1);
    if (written != (table.size() > 0))
        std::abort();
    if (!written)
        return;
    MoxIStream in(&buf, 0);
    copy.invalidateHash();
    if (!copy.loadList(in) || copy.size() != table.size() || copy.cachedHash() != hash)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(silent), true);
    Q_UNUSED(quiet);
    if (size < 2 || size > (1u << 20))
        return 0;
    const int kind = data[0] % StaticTableModel::TableCount;
    const int sortColumn = data[1] % 20;

    MoxRootModel root;
    StaticTableModel set(&root, QStringLiteral("staticTableModel"));
    StaticTableModel copies(&root, QStringLiteral("copies"));
    AbstractTable* table = set.tableModelAt(kind)->table();
    AbstractTable* copy = copies.tableModelAt(kind)->table();

    MoxFixedBuf buf;
    buf.data = QByteArray(reinterpret_cast<const char*>(data) + 2, int(size - 2));
    buf.len = buf.data.size();

    for (int round = 0; round < 2; ++round) {
        MoxIStream in(&buf, 0);
        bool complete = false;
        int next = -1;
        const bool ok = table->readList(in, &complete, &next);
        if (in.pos() < 0 || in.pos() > buf.len)
            std::abort();
        if (ok && next < 0)
            std::abort();
        checkConsistent(*table, *copy);
    }

    MoxIStream whole(&buf, 0);
    const int sizeBefore = table->size();
    const int hashBefore = table->checksum();
    if (!table->loadList(whole) && (table->size() != sizeBefore || table->checksum() != hashBefore))
        std::abort();
    checkConsistent(*table, *copy);

    table->sortByColumn(sortColumn, data[1] >> 7);
    checkConsistent(*table, *copy);
    return 0;
}
