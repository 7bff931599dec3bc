#ifndef MOXHELPERS_H
#define MOXHELPERS_H

#include <QtGlobal>
#include <QString>

// Span texts of the service-request table, e.g. "1д.1ч.1м." or "250мс.".
QString formatDuration(qint64 ms);
// Same as formatDuration with hours as the largest unit ("25ч.1м.").
QString formatDurationHours(qint64 ms);

// 28-bit hash the server uses to stamp table contents and files; must stay
// bit-identical with its side.
quint32 tableContentHash(const void *data, int len);

// MSB-first CRC over polynomial 0x1021; init 0 gives XMODEM, 0xFFFF CCITT-FALSE.
quint16 crc16Ccitt(const void *data, quint32 len, quint16 init, quint16 finalXor);

// Reversible encoding of a name into letters and digits only, so that it can
// travel inside a hyperlink target.
QString encodeLinkName(const QString &name);
QString decodeLinkName(const QString &encoded);

// Lower-case hex MD5 of a local file; a null string when it cannot be read.
QString fileMd5Hex(const QString &path);
// Whether two hex MD5 texts name the same sum. Servers write hex in either
// case, so the comparison ignores it; an empty text matches nothing.
bool sameMd5Hex(const QString &a, const QString &b);
// First 10 digits of fileMd5Hex.
QString fileMd5Prefix(const QString &path);

// Messages shared by the edit dialogs. They are not translated.
QString requiredFieldText();
QString serverNoAnswerText();
QString pleaseWaitText();

#endif // MOXHELPERS_H
