// The JSON envelope reader on arbitrary message bodies. The first input byte
// picks the shape: the bytes as the raw body, or wrapped in a correct block
// count so that the JSON parser itself is reached. The body is also read as
// a text of its own: what the check for repeated names lets through must
// come out of Qt's parser with every name it writes.

#include "CommMsg.h"
#include "JsonHandler.h"
#include "JsonNameCount.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool wrap = data[0] & 1;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const int bodySize = int(size - 1);

    const QByteArray text = QByteArray::fromRawData(body, bodySize);
    const QJsonDocument document = JsonHandler::documentOf(text);
    if (!document.isNull() && JsonNameCount::kept(document) < JsonNameCount::written(text)) {
        std::fprintf(stderr, "a text that passed the check lost names in Qt's parser\n");
        std::abort();
    }

    MoxFixedBuf buf;
    const char header[CommMsgHeader::Size] = {char(0xfe), 0, 0, 0, 0, 0, 30, 2};
    buf.append(header, CommMsgHeader::Size);
    if (wrap) {
        const qint32 count = bodySize;
        buf.append(&count, 4);
    }
    buf.append(body, bodySize);

    JsonHandler handler;
    QJsonValue value;
    handler.parseReply(RxCommMsg(&buf), value);

    // Consecutive blocks, as a reader of several documents would take them.
    RxCommMsg rx(&buf);
    QString error;
    for (int i = 0; i < 4 && rx.remaining() > 0; ++i) {
        if (JsonHandler::parseReply(error, rx, value) == JsonHandler::StatusUnreadable)
            break;
    }
    return 0;
}
