#include "iop/sound/SpuMemoryTable.h"

namespace
{
uint32_t RoundUp(uint32_t value, uint32_t granule)
{
    return (value + granule - 1) / granule * granule;
}
} // namespace

void SpuMemoryTable::Init(uint32_t reserve)
{
    for (SpuMemoryBlock& entry : mEntries)
    {
        entry = {};
    }
    mEntries[0] = {kFirstAddress, kManagedSize - reserve, 0, 0};
}

uint32_t SpuMemoryTable::Count() const
{
    uint32_t count = 0;
    while (count < kEntryCount && !IsEmpty(mEntries[count]))
    {
        ++count;
    }
    return count;
}

uint32_t SpuMemoryTable::Alloc(uint32_t size)
{
    // Nothing to place, or more than the memory (rounding would wrap): no block. A block of size 0 would share its
    // address with the next one, and freeing that address would find either.
    if (size == 0 || size > kManagedSize)
    {
        return 0;
    }
    uint32_t rounded = RoundUp(size, kGranule);
    uint32_t count = Count();
    SpuMemoryBlock* best = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        SpuMemoryBlock& entry = mEntries[i];
        if (entry.used == 0 && entry.size >= rounded && (!best || entry.size < best->size))
        {
            best = &entry;
        }
    }
    if (!best)
    {
        return 0;
    }
    best->used = 1;
    best->requested = size;
    if (count < kEntryCount && best->size > rounded)
    {
        mEntries[count] = {best->address + rounded, best->size - rounded, 0, 0};
        best->size = rounded;
    }
    return best->address;
}

bool SpuMemoryTable::Free(uint32_t address)
{
    uint32_t count = Count();
    uint32_t f = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (mEntries[i].used != 0 && mEntries[i].address == address)
        {
            f = i;
            break;
        }
    }
    if (f == count)
    {
        return false;
    }
    mEntries[f].used = 0;
    mEntries[f].requested = 0;

    // Takes entry i out of the table: the last entry moves into its place. Answers where an entry that sat at the end
    // went, so that the freed block can be followed.
    auto remove = [&](uint32_t i)
    {
        uint32_t last = count - 1;
        if (f == last)
        {
            f = i;
        }
        mEntries[i] = mEntries[last];
        mEntries[last] = {};
        --count;
    };

    for (uint32_t i = 0; i < count;)
    {
        if (i == f)
        {
            ++i;
            continue;
        }
        SpuMemoryBlock& other = mEntries[i];
        SpuMemoryBlock& freed = mEntries[f];
        if (other.used == 0 && other.address == freed.address + freed.size)
        {
            // The free block after f joins it; the entry moved into its place is looked at next.
            freed.size += other.size;
            remove(i);
            continue;
        }
        if (other.used == 0 && other.address + other.size == freed.address)
        {
            // f joins the free block before it, which becomes f; an entry moved into f's old place that the scan has
            // passed is looked at again.
            other.size += freed.size;
            uint32_t oldPlace = f;
            f = i;
            remove(oldPlace);
            if (oldPlace < i)
            {
                i = oldPlace;
            }
            continue;
        }
        if (other.used != 0 && other.address + other.size == freed.address && other.requested < other.size)
        {
            // The used block's spare tail goes to f: the used block keeps exactly its data, so a free block may start
            // on any byte.
            uint32_t spare = other.size - other.requested;
            freed.address -= spare;
            freed.size += spare;
            other.size = other.requested;
        }
        ++i;
    }
    return true;
}

uint32_t SpuMemoryTable::LargestFreeBlock() const
{
    uint32_t largest = 0;
    for (const SpuMemoryBlock& entry : mEntries)
    {
        if (entry.used == 0 && entry.size > largest)
        {
            largest = entry.size;
        }
    }
    return largest;
}

uint32_t SpuMemoryTable::TotalFree() const
{
    uint32_t total = 0;
    for (const SpuMemoryBlock& entry : mEntries)
    {
        if (entry.used == 0)
        {
            total += entry.size;
        }
    }
    return total;
}
