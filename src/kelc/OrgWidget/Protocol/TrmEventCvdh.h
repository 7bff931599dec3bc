#ifndef TRMEVENTCVDH_H
#define TRMEVENTCVDH_H

#include "DictionaryCvdh.h"
#include "TrmEventTable.h"

// Device 18: adds, changes and deletes the terminal event types.
class TrmEventCvdh : public DictionaryCvdhOf<KelcDev::TrmEvent, TrmEventTableRow>
{
public:
    enum : CommMsgHeader::MsgId { ReqValue = 7 };

    // Command 7 with an int32 value. The device knows it, but no window
    // sends it and no reply to it is read.
    static bool sendReq7(int value) { return sendId(Device, ReqValue, value); }
};

#endif // TRMEVENTCVDH_H
