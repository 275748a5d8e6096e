/*
 * Packs a health report into 16 bytes and unpacks it again, each field copied as it lies in memory
 * at offsets 0, 4, 8 and 12.
 */
#include "online/play/ActorHealthReport.h"

#include <cmath>
#include <cstring>

void ActorHealthReport::Write(uint8_t (&bytes)[kBytes]) const
{
    std::memcpy(bytes, &mActor, 4);
    std::memcpy(bytes + 4, &mDynamicHealth, 4);
    std::memcpy(bytes + 8, &mStaticHealth, 4);
    std::memcpy(bytes + 12, &mAttacker, 4);
}

bool ActorHealthReport::Read(const uint8_t* bytes, int32_t size)
{
    if (bytes == nullptr || size < kBytes)
    {
        return false;
    }
    // Filled apart from the target, so that a health refused below has not yet overwritten any
    // field.
    ActorHealthReport read;
    std::memcpy(&read.mActor, bytes, 4);
    std::memcpy(&read.mDynamicHealth, bytes + 4, 4);
    std::memcpy(&read.mStaticHealth, bytes + 8, 4);
    std::memcpy(&read.mAttacker, bytes + 12, 4);
    if (!std::isfinite(read.mDynamicHealth) || !std::isfinite(read.mStaticHealth))
    {
        return false;
    }
    *this = read;
    return true;
}
