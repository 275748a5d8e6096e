#include "core/object/LiveObjectSet.h"

#include "base/containers/HashMap.h"
#include "base/system/Heap.h"

#include <cstdint>
#include <cstdlib>

namespace
{
using ObjectTable = HashMap<const CoreObject*, uint8_t>;

// Objects have a pointer's alignment at least; one bit stands for each such step of the arena.
constexpr uintptr_t kGranule = alignof(void*);
constexpr uintptr_t kBitsPerWord = 64;

// Made on first use and never destroyed: objects may be destroyed during static destruction, after any static table
// of this file would be gone.
ObjectTable* sObjects = nullptr;

ObjectTable& GetObjects()
{
    if (sObjects == nullptr)
    {
        sObjects = new ObjectTable(64, 80);
    }
    return *sObjects;
}

bool sBitmapOn = true;
// One bit per granule of the arena. It lies outside the arena: taken from the arena it would be guest memory that
// no guest uses. Untouched pages of it cost nothing.
uint64_t* sBitmap = nullptr;
uintptr_t sArenaStart = 0;
uintptr_t sArenaSize = 0;
int sBitmapCount = 0;
// Set once an object the bitmap could mark went to the table (with the bitmap off); until then no such object needs
// to be looked for there.
bool sMarkableInTable = false;

// The bit of an address that the bitmap can mark: aligned and inside the arena. Null otherwise.
uint64_t* FindBit(const CoreObject* object, uint64_t& mask)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(object);
    if (sBitmap == nullptr || address % kGranule != 0 || address - sArenaStart >= sArenaSize)
    {
        return nullptr;
    }
    uintptr_t granule = (address - sArenaStart) / kGranule;
    mask = uint64_t(1) << (granule % kBitsPerWord);
    return &sBitmap[granule / kBitsPerWord];
}

// Makes the bitmap when an object in the arena first needs it.
uint64_t* MakeBit(const CoreObject* object, uint64_t& mask)
{
    // Made once: without memory for it, every object goes to the table.
    static bool made = false;
    if (!made && Heap::Contains(object))
    {
        made = true;
        sArenaStart = reinterpret_cast<uintptr_t>(Heap::GetArenaStart());
        sArenaSize = Heap::GetArenaSize();
        size_t words = (sArenaSize / kGranule + kBitsPerWord - 1) / kBitsPerWord;
        sBitmap = static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t)));
    }
    return FindBit(object, mask);
}
} // namespace

void LiveObjectSet::Add(const CoreObject* object)
{
    uint64_t mask = 0;
    uint64_t* word = MakeBit(object, mask);
    // An object is in one place only: one marked stays marked, one entered into the table while the bitmap was off
    // stays there.
    if (word != nullptr && (*word & mask) != 0)
    {
        return;
    }
    bool inTable = word != nullptr && sMarkableInTable && sObjects->Contains(object);
    if (word == nullptr || !sBitmapOn || inTable)
    {
        GetObjects().FindOrInsert(object, 1);
        sMarkableInTable = sMarkableInTable || word != nullptr;
        return;
    }
    *word |= mask;
    ++sBitmapCount;
}

void LiveObjectSet::Remove(const CoreObject* object)
{
    uint64_t mask = 0;
    uint64_t* word = FindBit(object, mask);
    if (word != nullptr && (*word & mask) != 0)
    {
        *word &= ~mask;
        --sBitmapCount;
        return;
    }
    if (sObjects != nullptr)
    {
        sObjects->Remove(object);
    }
}

bool LiveObjectSet::Contains(const CoreObject* object)
{
    if (object == nullptr)
    {
        return false;
    }
    uint64_t mask = 0;
    uint64_t* word = FindBit(object, mask);
    if (word != nullptr && (*word & mask) != 0)
    {
        return true;
    }
    return sObjects != nullptr && sObjects->Contains(object);
}

int LiveObjectSet::GetCount()
{
    return sBitmapCount + (sObjects != nullptr ? sObjects->GetCount() : 0);
}

bool LiveObjectSet::SetArenaBitmap(bool on)
{
    bool previous = sBitmapOn;
    sBitmapOn = on;
    return previous;
}
