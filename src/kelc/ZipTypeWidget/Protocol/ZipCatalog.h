#ifndef ZIPCATALOG_H
#define ZIPCATALOG_H

#include "MoxValueModels.h"
#include "TableVirtualDev.h"

#include <QString>
#include <QVector>

// The spare-part catalogue: part types (21), vendors (22), categories (23).
namespace ZipCmd {
enum : CommMsgHeader::MsgId {
    ReqList = 1,    // a list request record
    ResList = 2,    // types: the reply head and its rows; vendors, categories: rows to the end
    ReqGet = 3,     // int32 id
    ResGet = 4,     // one row
    ReqAdd = 5,     // the row with id 0
    ResAdd = 6,     // int32 result code
    ReqEdit = 7,    // the row
    ResEdit = 8,    // int32 result code
    ReqRemove = 9,  // int32 id (categories only)
    ResRemove = 10  // read by nobody
};
}

// The head of a vendor or category list request (14 bytes).
struct ZipListRequest
{
    qint32 tag = 0;     // echoed by the server; tells the asking objects apart
    qint32 offset = 0;  // first row wanted
    qint32 count = 0;   // rows wanted
    qint16 sort = 0;    // low byte the key (0x40 up, 0x80 down), high byte the previous key

    void writeFields(MoxOStream& out) const;
    bool readFields(MoxIStream& in);
};

// An id and a name: the rows of vendors and categories.
struct ZipNamedRow
{
    qint32 id = 0;
    QString name;

    void writeFields(MoxOStream& out) const;
    bool readFields(MoxIStream& in);
};

template<CommMsgHeader::DevId N>
struct ZipNamedDev : public TableVirtualDev<N>
{
    struct ReqListHeader : public TableVirtualDev<N>::ReqListHeaderMsgData, public ZipListRequest
    {
        void writeDataTo(MoxOStream& out) const override { writeFields(out); }
        bool readDataFrom(MoxIStream& in) override { return readFields(in); }
    };

    struct Row : public TableVirtualDev<N>::RowMsgData, public ZipNamedRow
    {
        void writeDataTo(MoxOStream& out) const override { writeFields(out); }
        bool readDataFrom(MoxIStream& in) override { return readFields(in); }
    };
};

using ZipVendorVD = ZipNamedDev<22>;
using ZipCategoryVD = ZipNamedDev<23>;

struct ZipTypeVD : public TableVirtualDev<21>
{
    struct ReqListHeader : public ReqListHeaderMsgData, public ZipListRequest
    {
        qint32 zipTypeId = 0;      // parent type; 0 = top level or the whole list
        qint32 zipCategoryId = 0;  // 0 = every category
        QString find;              // empty = no search

        void writeDataTo(MoxOStream& out) const override;
        bool readDataFrom(MoxIStream& in) override;
    };

    struct ResListHeader : public ResListHeaderMsgData
    {
        qint32 error = 0;       // 0: count rows follow
        qint32 total = 0;       // rows of the whole list
        ReqListHeader request;  // echoed, with count = the rows that follow

        void writeDataTo(MoxOStream& out) const override;
        bool readDataFrom(MoxIStream& in) override;
    };

    // The field numbers are the sort keys of the list.
    struct Row : public RowMsgData
    {
        enum Key { IdKey = 1, VendorKey = 3, CategoryKey = 5, NameKey = 6, OriginalNameKey = 7, ArticleKey = 8 };

        qint32 id = 0;
        qint32 vendorId = 0;
        QString vendorName;    // filled by the server
        qint32 categoryId = 0;
        QString categoryName;  // filled by the server
        QString name;
        QString originalName;
        QString article;

        void writeDataTo(MoxOStream& out) const override;
        bool readDataFrom(MoxIStream& in) override;
    };
};

namespace ZipCatalog {

// Senders over the session's socket; false when there is none or it
// refused the message.
bool sendRecord(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const ZipTypeVD::ReqListHeader& record);
bool sendListRequest(CommMsgHeader::DevId devId, const ZipListRequest& request);
bool sendRow(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const ZipTypeVD::Row& row);
bool sendRow(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const ZipNamedRow& row);
bool sendId(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, qint32 id);

// A vendor or category list: rows up to the end of the message, ending at
// the first one that does not read whole (the rows before it stay). Every
// row takes at least eight bytes, so the list is bounded by the message.
QVector<ZipNamedRow> readNamedRows(MoxIStream& in);

// The session's receive buffer; null without a model tree.
MoxTModelPtr<MoxFixedBufModel> sessionRxBuf();

// The message in the buffer when it is a whole header of this device; the
// reader then stands at its body. Null otherwise.
MoxFixedBuf* messageOf(const MoxTModelPtr<MoxFixedBufModel>& rxBuf, CommMsgHeader::DevId devId);

// Spare-part rights of the current user: zipView (bit 0) shows the
// catalogue, zipEdit (bit 1) lets the user change it.
constexpr quint64 ZipViewRight = 0x1;
constexpr quint64 ZipEditRight = 0x2;
bool mayEdit();

// The replies a waiting add or edit dialog takes, either one whatever it sent.
QList<CommMsgHeader::MsgId> changeReplies();

} // namespace ZipCatalog

#endif // ZIPCATALOG_H
