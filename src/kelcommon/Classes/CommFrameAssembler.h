#ifndef COMMFRAMEASSEMBLER_H
#define COMMFRAMEASSEMBLER_H

#include "CommMsg.h"

#include <QByteArray>

// Cuts a byte stream into messages, byte-exact across arbitrary reads. It
// knows no socket, so tests and the fuzzer drive it with plain bytes.
//
// Everything the peer declares is checked before it is trusted: the start
// byte, the length (8 .. MaxMsgSize) and, in unpack(), the compressed body.
// The buffer grows only with bytes that really arrived.
class CommFrameAssembler
{
public:
    enum Result {
        NeedMore,   // all given bytes consumed, the message is not complete
        Complete,   // one message stands in the buffer
        Failed      // protocol error; see error()
    };

    enum Error {
        NoError,
        BadStartByte,
        LengthTooSmall,
        LengthTooLarge,
        BadCompressedBody
    };

    explicit CommFrameAssembler(MoxFixedBuf* buf);

    MoxFixedBuf* buffer() const { return m_buf; }

    // Consumes bytes from data/size until one message is complete, the bytes
    // run out or the stream turns out broken. data and size are advanced
    // past what was consumed. After Complete the buffer holds the message
    // as it came off the wire (length = wireLength()); after Failed the
    // assembler is reset and the rest of the stream is worthless.
    Result feed(const char*& data, qint64& size);

    // Turns the message of the last Complete into its plain form: a
    // compressed body is uncompressed in place; a header-only message never
    // is, whatever its flag says.
    bool unpack();

    // Forgets a partly received message (the connection went away).
    void reset();

    // Room a reused buffer keeps between messages. A larger message's room
    // is given back once the message has been handled, so that one large
    // message (a few kilobytes on the wire can claim 16 MB uncompressed)
    // does not hold its size for the life of the connection.
    static constexpr int UsualCapacity = 64 * 1024;
    // Between messages: gives back what the frame buffer and the inflate
    // scratch hold beyond UsualCapacity; the last message is gone from the
    // buffer. Does nothing while a message is being assembled.
    void settle();
    // The same for any other buffer reused from message to message.
    static void settle(QByteArray& bytes);
    static void settle(MoxFixedBuf& buf);
    // What the frame buffer and the inflate scratch hold, in bytes.
    qint64 heldBytes() const { return qint64(m_buf->data.capacity()) + m_scratch.capacity(); }

    // The longest message taken, on the wire and uncompressed (at most
    // MaxMsgSize, the default): a longer one fails with LengthTooLarge, a
    // compressed body that claims more with BadCompressedBody (in unpack(),
    // before anything is allocated for it). A peer that has not shown who
    // it is gets little room.
    void setMaxLength(quint32 bytes)
    {
        m_maxLength = qBound(quint32(CommMsgHeader::Size), bytes, CommMsgHeader::MaxMsgSize);
    }
    quint32 maxLength() const { return m_maxLength; }

    // Bytes of the message being assembled that have arrived; 0 between messages.
    int position() const { return m_pos; }
    Error error() const { return m_error; }
    quint32 wireLength() const { return m_length; }

private:
    Result fail(Error error);
    void put(const char* src, int n);

    MoxFixedBuf* m_buf;
    QByteArray m_scratch;
    int m_pos = 0;
    quint32 m_length = 0;
    quint32 m_maxLength = CommMsgHeader::MaxMsgSize;
    Error m_error = NoError;
};

#endif // COMMFRAMEASSEMBLER_H
