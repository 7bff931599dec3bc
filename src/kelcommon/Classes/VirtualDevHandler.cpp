/*
 * Stores the device number given at construction; handlers start without a parent.
 */
#include "VirtualDevHandler.h"

VirtualDevHandler::VirtualDevHandler(CommMsgHeader::DevId devId)
    : QObject(nullptr)
    , m_devId(devId)
{
}

VirtualDevHandler::~VirtualDevHandler() = default;
