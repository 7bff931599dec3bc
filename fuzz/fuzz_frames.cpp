// Message reassembly fed arbitrary bytes. The stream is cut once as a whole
// and once at pseudo-random points taken from the input; both cuts must
// yield the same messages and the same verdict, and nothing may crash or
// allocate beyond the message limit. The sliced run gives back its buffers
// after every message, as the stand-in does: the messages stay the same,
// and what the buffers hold goes back to the usual room.

#include "CommFrameAssembler.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

struct Outcome
{
    QList<QByteArray> messages;
    int error = CommFrameAssembler::NoError;

    bool operator==(const Outcome& other) const
    {
        return messages == other.messages && error == other.error;
    }
};

template<typename NextChunk>
Outcome assemble(const char* data, qint64 size, NextChunk nextChunk, bool settle)
{
    Outcome out;
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    while (size > 0) {
        qint64 chunk = qMin<qint64>(nextChunk(), size);
        const char* at = data;
        qint64 left = chunk;
        data += chunk;
        size -= chunk;
        while (left > 0) {
            const CommFrameAssembler::Result result = assembler.feed(at, left);
            if (result == CommFrameAssembler::NeedMore)
                break;
            if (result == CommFrameAssembler::Failed || !assembler.unpack()) {
                out.error = assembler.error();
                return out;
            }
            if (buf.len < CommMsgHeader::Size || buf.len > int(CommMsgHeader::MaxMsgSize))
                abort();
            out.messages.append(QByteArray(buf.data.constData(), buf.len));
            if (settle) {
                assembler.settle();
                if (assembler.heldBytes() > 2 * CommFrameAssembler::UsualCapacity)
                    abort();
            }
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    quint32 state = quint32(data[0]) << 8 | data[1];
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const qint64 length = qint64(size - 2);

    const Outcome whole = assemble(stream, length, [length] { return length; }, false);
    const Outcome sliced = assemble(
        stream, length,
        [&state] {
            state = state * 1103515245u + 12345u;
            return qint64((state >> 16) % 23 + 1);
        },
        true);
    if (!(whole == sliced))
        abort();
    return 0;
}
