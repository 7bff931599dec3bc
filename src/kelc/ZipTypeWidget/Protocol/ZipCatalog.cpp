/*
 * Turns the catalogue's records into messages and back, and holds the helpers its windows and
 * models share. Each sender opens a message for a device and command, appends the record and sends
 * it; replies are found with messageOf() in the session's single receive buffer and read field by
 * field. Nothing in the stream names a field, so each writer and its reader must keep the same
 * order.
 */
#include "ZipCatalog.h"

#include "CommClientModel.h"
#include "CurrentUser.h"
#include "RootModel.h"

void ZipListRequest::writeFields(MoxOStream& out) const
{
    out.writeInt32(tag);
    out.writeInt32(offset);
    out.writeInt32(count);
    out.writeInt16(sort);
}

bool ZipListRequest::readFields(MoxIStream& in)
{
    // Reading stops at the first field that is missing. The fields before it have been overwritten
    // by then, so a record that returned false is only partly filled.
    return in.readInt32(tag) && in.readInt32(offset) && in.readInt32(count) && in.readInt16(sort);
}

void ZipNamedRow::writeFields(MoxOStream& out) const
{
    out.writeInt32(id);
    out.writeString(name);
}

bool ZipNamedRow::readFields(MoxIStream& in)
{
    return in.readInt32(id) && in.readString(name);
}

void ZipTypeVD::ReqListHeader::writeDataTo(MoxOStream& out) const
{
    // The common 14 bytes come first, so the parent type starts at byte 14, the category at 18 and
    // the search text at 22 of the body.
    writeFields(out);
    out.writeInt32(zipTypeId);
    out.writeInt32(zipCategoryId);
    out.writeString(find);
}

bool ZipTypeVD::ReqListHeader::readDataFrom(MoxIStream& in)
{
    return readFields(in) && in.readInt32(zipTypeId) && in.readInt32(zipCategoryId) && in.readString(find);
}

void ZipTypeVD::ResListHeader::writeDataTo(MoxOStream& out) const
{
    out.writeInt32(error);
    out.writeInt32(total);
    request.writeDataTo(out);
}

bool ZipTypeVD::ResListHeader::readDataFrom(MoxIStream& in)
{
    return in.readInt32(error) && in.readInt32(total) && request.readDataFrom(in);
}

void ZipTypeVD::Row::writeDataTo(MoxOStream& out) const
{
    // The position of a field here is its sort key: vendorName is third and has key 3, article is
    // eighth and has key 8. Moving a field breaks both the wire format and that match.
    out.writeInt32(id);
    out.writeInt32(vendorId);
    out.writeString(vendorName);
    out.writeInt32(categoryId);
    out.writeString(categoryName);
    out.writeString(name);
    out.writeString(originalName);
    out.writeString(article);
}

bool ZipTypeVD::Row::readDataFrom(MoxIStream& in)
{
    return in.readInt32(id) && in.readInt32(vendorId) && in.readString(vendorName) && in.readInt32(categoryId)
           && in.readString(categoryName) && in.readString(name) && in.readString(originalName)
           && in.readString(article);
}

namespace ZipCatalog {

bool sendRecord(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const ZipTypeVD::ReqListHeader& record)
{
    // Null means that no request can be begun; the record is then not written and the caller gets
    // false.
    TxCommMsg* msg = beginCommRequest(devId, msgId);
    if (!msg)
        return false;
    record.writeDataTo(*msg);
    return sendCommRequest();
}

bool sendListRequest(CommMsgHeader::DevId devId, const ZipListRequest& request)
{
    TxCommMsg* msg = beginCommRequest(devId, ZipCmd::ReqList);
    if (!msg)
        return false;
    request.writeFields(*msg);
    return sendCommRequest();
}

bool sendRow(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const ZipTypeVD::Row& row)
{
    TxCommMsg* msg = beginCommRequest(devId, msgId);
    if (!msg)
        return false;
    row.writeDataTo(*msg);
    return sendCommRequest();
}

bool sendRow(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const ZipNamedRow& row)
{
    TxCommMsg* msg = beginCommRequest(devId, msgId);
    if (!msg)
        return false;
    row.writeFields(*msg);
    return sendCommRequest();
}

bool sendId(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, qint32 id)
{
    TxCommMsg* msg = beginCommRequest(devId, msgId);
    if (!msg)
        return false;
    msg->writeInt32(id);
    return sendCommRequest();
}

QVector<ZipNamedRow> readNamedRows(MoxIStream& in)
{
    QVector<ZipNamedRow> rows;
    while (in.remaining() > 0) {
        ZipNamedRow row;
        // Leaving the loop here also ends it on a tail too short for a row, which could otherwise
        // keep remaining() above zero for good.
        if (!row.readFields(in))
            break;
        rows.append(row);
    }
    return rows;
}

MoxTModelPtr<MoxFixedBufModel> sessionRxBuf()
{
    RootModel* root = rootModelPtr.typed();
    CommClientModel* comm = root ? root->commClientModel.typed() : nullptr;
    // Each step up the model tree may be missing, and the result is then a null pointer that
    // messageOf() accepts.
    return comm ? comm->rxBuf : MoxTModelPtr<MoxFixedBufModel>();
}

MoxFixedBuf* messageOf(const MoxTModelPtr<MoxFixedBufModel>& rxBuf, CommMsgHeader::DevId devId)
{
    MoxFixedBufModel* model = rxBuf.typed();
    if (!model)
        return nullptr;
    MoxFixedBuf* buf = &model->buffer();
    // The length is tested first, because the device byte can be read only when the whole header
    // is there.
    if (buf->len < CommMsgHeader::Size || quint8(buf->data.at(CommMsgHeader::DevIdOffset)) != devId)
        return nullptr;
    return buf;
}

bool mayEdit()
{
    // Rights of 3 (view and edit) leave 2 and allow changes; rights of 1 leave 0 and do not.
    return zipRights() & ZipEditRight;
}

QList<CommMsgHeader::MsgId> changeReplies()
{
    return {ZipCmd::ResAdd, ZipCmd::ResEdit};
}

} // namespace ZipCatalog
