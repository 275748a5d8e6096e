/*
 * Collects resource and instance events in two fixed arrays until Fill writes them into a reply
 * and starts over. The public methods choose between two ways in: replacing an entry already
 * queued for the same handle, or appending a new one. Handle 0 counts as success without being
 * queued, so false means that a list was full.
 */
#include "iop/sound/SoundEventLists.h"

using namespace SoundProtocol;

void SoundEventLists::Clear()
{
    mResourceCount = 0;
    mInstanceCount = 0;
}

bool SoundEventLists::AppendResource(uint32_t resource, uint16_t type, uint32_t value)
{
    if (mResourceCount >= kResourceEventCapacity)
    {
        return false;
    }
    mResources[mResourceCount++] = {uint16_t(resource), type, value};
    return true;
}

bool SoundEventLists::AppendInstance(uint32_t instance, uint16_t type, uint32_t value)
{
    if (mInstanceCount >= kInstanceEventCapacity)
    {
        return false;
    }
    mInstances[mInstanceCount++] = {uint16_t(instance), type, value};
    return true;
}

bool SoundEventLists::ReplaceResource(uint32_t resource, uint16_t type, uint32_t value)
{
    if (resource == 0)
    {
        return true;
    }
    // Flags travel as 16 bits.
    value &= 0xffff;
    // The search ignores the type, so the first entry of the resource is overwritten whatever it
    // held. A memory event followed by flags leaves just the flags event; flags followed by a
    // memory event leaves both.
    for (uint32_t i = 0; i < mResourceCount; ++i)
    {
        if (mResources[i].handle == resource)
        {
            mResources[i].type = type;
            mResources[i].value = value;
            return true;
        }
    }
    return AppendResource(resource, type, value);
}

bool SoundEventLists::ResourceFlags(uint32_t resource, uint32_t flags)
{
    return ReplaceResource(resource, kResourceFlags, flags);
}

bool SoundEventLists::ResourceReleased(uint32_t resource)
{
    return ReplaceResource(resource, kResourceReleased, 0);
}

bool SoundEventLists::ResourceMemory(uint32_t resource, uint32_t bytes)
{
    return resource == 0 || AppendResource(resource, kResourceMemory, bytes);
}

bool SoundEventLists::InstanceStopped(uint32_t instance, uint32_t resource)
{
    return instance == 0 || AppendInstance(instance, kInstanceStopped, resource);
}

bool SoundEventLists::InstancePosition(uint32_t instance, uint32_t samples)
{
    if (instance == 0)
    {
        return true;
    }
    for (uint32_t i = 0; i < mInstanceCount; ++i)
    {
        // The type is compared as well, so a stopped or level event of the same instance is not
        // overwritten by a position.
        if (mInstances[i].handle == instance && mInstances[i].type == kInstancePosition)
        {
            mInstances[i].value = samples;
            return true;
        }
    }
    return AppendInstance(instance, kInstancePosition, samples);
}

bool SoundEventLists::InstanceLevel(uint32_t instance, uint32_t level)
{
    return instance == 0 || AppendInstance(instance, kInstanceLevel, level);
}

bool SoundEventLists::InstanceDetached(uint32_t instance, uint32_t resource)
{
    return instance == 0 || AppendInstance(instance, kInstanceDetached, resource);
}

void SoundEventLists::RemovePendingStops(uint32_t instance)
{
    for (uint32_t i = 0; i < mInstanceCount;)
    {
        const Event& event = mInstances[i];
        if (event.handle == instance && (event.type == kInstanceStopped || event.type == kInstanceDetached))
        {
            // The index stays put because the moved entry has not been looked at yet. With stop,
            // position, stop for one instance, the last stop moves to the front, is removed in its
            // turn, and the position remains. The order of the list may change.
            mInstances[i] = mInstances[--mInstanceCount];
            continue;
        }
        ++i;
    }
}

void SoundEventLists::Fill(uint8_t* reply)
{
    auto copy = [reply](uint32_t offset, const Event* events, uint32_t count, uint32_t capacity)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            events[i].Write(reply + offset + i * kEventBytes);
        }
        if (count < capacity)
        {
            // A default event marks the end. A full list gets none, so a reader must also stop at
            // the capacity.
            Event{}.Write(reply + offset + count * kEventBytes);
        }
    };
    copy(kReplyResourceEvents, mResources, mResourceCount, kResourceEventCapacity);
    copy(kReplyInstanceEvents, mInstances, mInstanceCount, kInstanceEventCapacity);
    Clear();
}
