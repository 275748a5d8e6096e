#pragma once

// The two event lists the sound module sends back with every batch reply, and their merge rules: at most one flags
// event per resource (it replaces any earlier event of the resource) and one position event per instance in a reply;
// memory, stopped, level and detached events are appended. A full list drops the event (the caller is told, so that
// it can say so where the protocol asks for a message).
//
// Plain data, no locking: the module holds its event semaphore around every call.

#include "sound/SoundProtocol.h"

#include <stdint.h>

class SoundEventLists
{
public:
    void Clear();

    // Each answers false when the list was full and the event was dropped. Handle 0 is never queued (true).
    bool ResourceFlags(uint32_t resource, uint32_t flags);
    bool ResourceReleased(uint32_t resource);
    bool ResourceMemory(uint32_t resource, uint32_t bytes);
    bool InstanceStopped(uint32_t instance, uint32_t resource);
    bool InstancePosition(uint32_t instance, uint32_t samples);
    bool InstanceLevel(uint32_t instance, uint32_t level);
    bool InstanceDetached(uint32_t instance, uint32_t resource);
    // Removes every stopped and detached event of the instance: the last record takes the freed place and is looked
    // at in its turn.
    void RemovePendingStops(uint32_t instance);

    // Copies both lists into the reply (a terminator after each one that has room) and empties them.
    void Fill(uint8_t* reply);

    uint32_t GetResourceCount() const { return mResourceCount; }
    uint32_t GetInstanceCount() const { return mInstanceCount; }
    const SoundProtocol::Event& GetResourceEvent(uint32_t index) const { return mResources[index]; }
    const SoundProtocol::Event& GetInstanceEvent(uint32_t index) const { return mInstances[index]; }

private:
    bool ReplaceResource(uint32_t resource, uint16_t type, uint32_t value);
    bool AppendResource(uint32_t resource, uint16_t type, uint32_t value);
    bool AppendInstance(uint32_t instance, uint16_t type, uint32_t value);

    SoundProtocol::Event mResources[SoundProtocol::kResourceEventCapacity] = {};
    SoundProtocol::Event mInstances[SoundProtocol::kInstanceEventCapacity] = {};
    uint32_t mResourceCount = 0;
    uint32_t mInstanceCount = 0;
};
