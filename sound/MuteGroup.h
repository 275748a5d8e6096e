#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class SoundInstance;

// A group that sound resources name in their MuteGroup attribute: a number of slots and a list of the sound instances
// in it (not counted). An instance whose resource names the group is taken out of the list when it is destroyed.
class MuteGroup : public Resource
{
    DROVMARK_DECLARE_CLASS(MuteGroup)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    MuteGroup() = default;
    ~MuteGroup() override = default;

    uint32_t GetMemorySize() override { return sizeof(*this); }
    // Removes every entry naming the instance; the last entry takes each freed place, so the order is not kept.
    void RemoveInstance(SoundInstance* instance);

    int32_t mSlots = 4;
    Array<SoundInstance*> mMembers;
};
