#pragma once

#include <cstdint>

class Resource;

// The one table of sounds that the loaded animation state managers took out of their animations' sound events:
// each slot holds a counted reference to a sound and the number of uses managers hold on it, so that a sound stays
// loaded exactly as long as some manager needs it. A slot is free while its use count is 0. Slots out of range are
// ignored by every operation. Empty at program start; Reset empties it at the end. Main thread only.
class AnimationSoundTable
{
public:
    // The lowest free slot (or a new one at the end), holding the sound with one use.
    static int32_t Acquire(Resource* sound);
    static bool IsValidSlot(int32_t slot);
    static bool IsSlotUsed(int32_t slot);
    // One more use of a valid slot.
    static void AddUse(int32_t slot);
    // One use less; true when that freed the slot, whose sound is then given back. Free slots at the end of the table
    // are cut off, and the table's buffer is freed once no slot is used.
    static bool Release(int32_t slot);
    // The sound of a valid slot, else null.
    static Resource* Get(int32_t slot);

    static int GetSlotCount();
    static int GetCapacity();
    // Gives back every slot's sound and frees the buffer: the state at program start.
    static void Reset();
};
