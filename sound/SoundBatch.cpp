/*
 * Packs sound commands into the current half; Append fills it, Close pads it for sending, and Swap
 * moves on to the other.
 */
#include "sound/SoundBatch.h"

#include <cstring>

using namespace SoundProtocol;

bool SoundBatch::Append(SoundCommand command, const uint8_t* payload)
{
    int size = PayloadSize(uint32_t(command));
    if (size < 0 || !Fits(uint32_t(size)))
    {
        return false;
    }
    uint8_t* at = Current() + mUsed * 4;
    Put32(at, 0, uint32_t(command));
    memcpy(at + 4, payload, size_t(size));
    // Every payload is a whole number of words.
    mUsed += 1 + uint32_t(size) / 4;
    return true;
}

const uint8_t* SoundBatch::Close(uint32_t& size)
{
    if (mUsed * 4 < kBatchMaxBytes)
    {
        Put32(Current(), mUsed * 4, uint32_t(SoundCommand::End));
        ++mUsed;
    }
    constexpr uint32_t unitWords = kBatchUnitBytes / 4;
    // Rounds up to whole units: 5 used words become 8, so 32 bytes are sent.
    size = (mUsed + unitWords - 1) / unitWords * unitWords * 4;
    return Current();
}

void SoundBatch::Swap()
{
    mUsed = 0;
    mFirst = mFirst == 0 ? kHalfWords : 0;
}
