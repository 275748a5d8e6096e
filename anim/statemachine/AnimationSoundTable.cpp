#include "anim/statemachine/AnimationSoundTable.h"

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/streaming/Resource.h"

#include <utility>

namespace
{
// mSound holds the slot's reference on its sound, taken from a handle and given back through one (DropSound). It is
// a bare pointer so that the table, which lives as long as the program, never releases a sound during the static
// destruction at exit.
struct SoundSlot
{
    Resource* mSound;
    int32_t mUses;
};

constinit Array<SoundSlot> gSlots;

void DropSound(SoundSlot& slot)
{
    AdoptCounted(std::exchange(slot.mSound, nullptr));
}
} // namespace

int32_t AnimationSoundTable::Acquire(Resource* sound)
{
    int32_t slot = 0;
    while (slot < gSlots.GetCount() && gSlots[slot].mUses != 0)
    {
        ++slot;
    }
    if (slot == gSlots.GetCount())
    {
        gSlots.Add(SoundSlot{nullptr, 0});
    }
    // A free slot holds no sound.
    gSlots[slot].mSound = Counted<Resource>(sound).Detach();
    ++gSlots[slot].mUses;
    return slot;
}

bool AnimationSoundTable::IsValidSlot(int32_t slot)
{
    return slot >= 0 && slot < gSlots.GetCount();
}

bool AnimationSoundTable::IsSlotUsed(int32_t slot)
{
    return IsValidSlot(slot) && gSlots[slot].mUses > 0;
}

void AnimationSoundTable::AddUse(int32_t slot)
{
    if (IsValidSlot(slot))
    {
        ++gSlots[slot].mUses;
    }
}

bool AnimationSoundTable::Release(int32_t slot)
{
    // A free slot has no use to give back: its count never goes below 0.
    if (!IsSlotUsed(slot))
    {
        return false;
    }
    if (--gSlots[slot].mUses > 0)
    {
        return false;
    }
    DropSound(gSlots[slot]);
    int count = gSlots.GetCount();
    while (count > 0 && gSlots[count - 1].mUses == 0)
    {
        --count;
    }
    if (count == 0)
    {
        gSlots.Clear(false);
    }
    else
    {
        gSlots.SetCount(count);
    }
    return true;
}

Resource* AnimationSoundTable::Get(int32_t slot)
{
    return IsValidSlot(slot) ? gSlots[slot].mSound : nullptr;
}

int AnimationSoundTable::GetSlotCount()
{
    return gSlots.GetCount();
}

int AnimationSoundTable::GetCapacity()
{
    return gSlots.GetCapacity();
}

void AnimationSoundTable::Reset()
{
    for (SoundSlot& slot : gSlots)
    {
        DropSound(slot);
    }
    gSlots.Clear(false);
}
