#pragma once

#include "sound/SoundProtocol.h"

#include <cstdint>

// The module's answer to a batch as the main program reads it: the status header and the two event lists. A list
// ends at its first record with handle 0, or at its full count (a full list carries no terminator). Applying a reply
// visits the instance events first, then the resource events, and then clears the first handle of each list, so
// that the same reply is never applied twice.
class SoundReply
{
public:
    explicit SoundReply(uint8_t* bytes) : mBytes(bytes) {}

    uint16_t GetFreeVoicesCore0() const { return SoundProtocol::Get16(mBytes, SoundProtocol::kReplyFreeVoicesCore0); }
    uint16_t GetFreeVoicesCore1() const { return SoundProtocol::Get16(mBytes, SoundProtocol::kReplyFreeVoicesCore1); }
    uint32_t GetLargestFreeSound() const { return SoundProtocol::Get32(mBytes, SoundProtocol::kReplyLargestFreeSound); }
    uint32_t GetTotalFreeSound() const { return SoundProtocol::Get32(mBytes, SoundProtocol::kReplyTotalFreeSound); }
    uint32_t GetLargestFreeIop() const { return SoundProtocol::Get32(mBytes, SoundProtocol::kReplyLargestFreeIop); }
    uint32_t GetTotalFreeIop() const { return SoundProtocol::Get32(mBytes, SoundProtocol::kReplyTotalFreeIop); }

    // The number of events in a list, up to its terminator or its capacity.
    uint32_t CountResourceEvents() const;
    uint32_t CountInstanceEvents() const;
    SoundProtocol::Event GetResourceEvent(uint32_t index) const;
    SoundProtocol::Event GetInstanceEvent(uint32_t index) const;

    // Calls onInstance for each instance event, then onResource for each resource event, then marks both lists
    // applied.
    template <typename InstanceVisitor, typename ResourceVisitor>
    void Apply(InstanceVisitor&& onInstance, ResourceVisitor&& onResource)
    {
        uint32_t instances = CountInstanceEvents();
        for (uint32_t i = 0; i < instances; ++i)
        {
            onInstance(GetInstanceEvent(i));
        }
        uint32_t resources = CountResourceEvents();
        for (uint32_t i = 0; i < resources; ++i)
        {
            onResource(GetResourceEvent(i));
        }
        MarkApplied();
    }

    void MarkApplied();

private:
    uint8_t* mBytes;
};
