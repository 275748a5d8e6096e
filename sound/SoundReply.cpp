/*
 * Reads events straight out of the caller's reply buffer; once MarkApplied has zeroed the first
 * handle of both lists, their counts come out as 0.
 */
#include "sound/SoundReply.h"

using namespace SoundProtocol;

namespace
{
uint32_t CountEvents(const uint8_t* list, uint32_t capacity)
{
    uint32_t count = 0;
    // The capacity test comes first, so a full list is not read past its last record.
    while (count < capacity && Get16(list, count * kEventBytes) != 0)
    {
        ++count;
    }
    return count;
}
} // namespace

uint32_t SoundReply::CountResourceEvents() const
{
    return CountEvents(mBytes + kReplyResourceEvents, kResourceEventCapacity);
}

uint32_t SoundReply::CountInstanceEvents() const
{
    return CountEvents(mBytes + kReplyInstanceEvents, kInstanceEventCapacity);
}

Event SoundReply::GetResourceEvent(uint32_t index) const
{
    return Event::Read(mBytes + kReplyResourceEvents + index * kEventBytes);
}

Event SoundReply::GetInstanceEvent(uint32_t index) const
{
    return Event::Read(mBytes + kReplyInstanceEvents + index * kEventBytes);
}

void SoundReply::MarkApplied()
{
    Put16(mBytes, kReplyResourceEvents, 0);
    Put16(mBytes, kReplyInstanceEvents, 0);
}
