// Reads rows of one type back to back from the input; the first byte picks
// the row type. Every row read must write and read back to the same bytes.

#include "StaticTableModel.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Kinds 0 to 15 are named and every other value falls to the default, so the result is never null;
// for example, kind 16 gives a SettlementsTableRow.
std::unique_ptr<TableRow> makeRow(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<UserTableRow>();
    case 1: return std::make_unique<GroupTableRow>();
    case 2: return std::make_unique<TrmTableRow>();
    case 3: return std::make_unique<OrgTableRow>();
    case 4: return std::make_unique<BranchorgTableRow>();
    case 5: return std::make_unique<TrmTypeTableRow>();
    case 6: return std::make_unique<RegionTableRow>();
    case 7: return std::make_unique<CityTableRow>();
    case 8: return std::make_unique<TrmEventTableRow>();
    case 9: return std::make_unique<TaskTypeTableRow>();
    case 10: return std::make_unique<TaskStateTableRow>();
    case 11: return std::make_unique<JobTableRow>();
    case 12: return std::make_unique<IssueProjectTableRow>();
    case 13: return std::make_unique<ContractTableRow>();
    case 14: return std::make_unique<LiabilityTypeTableRow>();
    case 15: return std::make_unique<LiabilityTableRow>();
    default: return std::make_unique<SettlementsTableRow>();
    }
}

// The written length is kept in len, apart from the size of data, so the result is cut to len and
// holds only what writeDataTo put out.
QByteArray bytesOf(const TableRow& row)
{
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    row.writeDataTo(out);
    return buf.data.left(buf.len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression installs the handler and yields true; being a static's initialiser, it
    // runs on the first call only.
    static const bool quiet = (qInstallMessageHandler(silent), true);
    Q_UNUSED(quiet);
    // At least one byte is needed for data[0] below, and the upper bound keeps size - 1 well
    // within int.
    if (size < 1 || size > (1u << 20))
        return 0;
    const int kind = data[0] % StaticTableModel::TableCount;

    MoxFixedBuf buf;
    // Rows start at the second byte, since the first is spent on the kind: an input of 9 bytes
    // leaves 8 to read.
    buf.data = QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    buf.len = buf.data.size();
    MoxIStream in(&buf, 0);
    std::unique_ptr<TableRow> row = makeRow(kind);
    while (in.remaining() > 0) {
        const int before = in.pos();
        const bool ok = row->readDataFrom(in);
        // Checked before ok is looked at, so a failed read must also leave the position within the
        // buffer.
        if (in.pos() < before || in.pos() > buf.len)
            std::abort();
        // A refused row is an ordinary end of the input, not a failure.
        if (!ok)
            break;
        // A successful read that took nothing would leave remaining() unchanged and the loop would
        // never end.
        if (in.pos() == before)
            std::abort(); // a row always takes its id

        // The reference is the row's own output, not the input bytes it was read from, so a reader
        // may accept a form that the writer puts differently.
        const QByteArray first = bytesOf(*row);
        MoxFixedBuf again;
        again.data = first;
        again.len = first.size();
        MoxIStream back(&again, 0);
        std::unique_ptr<TableRow> copy = makeRow(kind);
        // The fresh copy must take exactly what was written; leftover bytes would shift the start
        // of a following row.
        if (!copy->readDataFrom(back) || back.pos() != first.size())
            std::abort();
        if (bytesOf(*copy) != first)
            std::abort();
    }
    return 0;
}
