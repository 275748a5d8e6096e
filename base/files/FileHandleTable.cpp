/*
 * Keeps a device's open-file records in reusable slots and hands out numbers that stop matching
 * once a record is taken out. Insert fills a slot and MakeHandle packs its index, generation and
 * the table's tag into the handle. Lookup and Take both go through FindSlot, which compares those
 * fields with the slot's present state. Free slots form a list threaded through the slots
 * themselves, so Insert and Take must keep the list, the generation and the count in step.
 */
#include "base/files/FileHandleTable.h"

#include "base/system/Report.h"

#include <atomic>

namespace
{

constexpr uint64_t kIndexMask = (uint64_t(1) << FileHandleTableBase::kIndexBits) - 1;
constexpr uint32_t kMaxGeneration = (uint32_t(1) << FileHandleTableBase::kGenerationBits) - 1;
constexpr uint32_t kMaxTag = (uint32_t(1) << FileHandleTableBase::kTagBits) - 1;
constexpr int kGenerationShift = FileHandleTableBase::kIndexBits;
constexpr int kTagShift = FileHandleTableBase::kIndexBits + FileHandleTableBase::kGenerationBits;
static_assert(kTagShift + FileHandleTableBase::kTagBits < 64, "a handle must stay positive");

// Tags tell the tables apart, so that a handle given to the wrong device is caught; after kMaxTag tables they come
// round again. Generations and tags start at 1, so no handle is 0.
std::atomic<uint32_t> gLastTag{0};

uint32_t NextTag()
{
    // The remainder comes before the 1 is added, so tags run from 1 to 32767 and then start at 1
    // again, even though the counter itself keeps growing.
    return gLastTag.fetch_add(1, std::memory_order_relaxed) % kMaxTag + 1;
}

uint32_t NextGeneration(uint32_t generation)
{
    return generation == kMaxGeneration ? 1 : generation + 1;
}

uint32_t PreviousGeneration(uint32_t generation)
{
    return generation == 1 ? kMaxGeneration : generation - 1;
}

} // namespace

FileHandleTableBase::FileHandleTableBase(const char* category, DeleteFunction destroy)
    : mCategory(category), mDestroy(destroy), mTag(NextTag())
{
}

FileHandleTableBase::~FileHandleTableBase()
{
    // Slots whose record was taken out hold null and are passed over, so a record handed to a
    // caller is not deleted here as well.
    for (Slot& slot : mSlots)
    {
        if (slot.mRecord)
        {
            mDestroy(slot.mRecord);
        }
    }
}

int FileHandleTableBase::GetSlotIndex(FileHandle handle)
{
    return handle < 0 ? -1 : int(uint64_t(handle) & kIndexMask);
}

void FileHandleTableBase::GetHandles(Array<FileHandle>& handles) const
{
    handles.Clear(true);
    for (int i = 0; i < mSlots.GetCount(); ++i)
    {
        if (mSlots[i].mRecord)
        {
            handles.Add(MakeHandle(i));
        }
    }
}

FileHandle FileHandleTableBase::MakeHandle(int index) const
{
    // For example tag 1, generation 1 and slot 0 give 0x0001000001000000. The fields must not
    // overlap, which holds while the index stays below kMaxSlots.
    return FileHandle(uint64_t(mTag) << kTagShift | uint64_t(mSlots[index].mGeneration) << kGenerationShift |
                      uint64_t(index));
}

FileHandle FileHandleTableBase::Insert(void* record)
{
    int index = mFirstFree;
    if (index >= 0)
    {
        // The slot keeps the generation that Take gave it, so the new handle differs from the one
        // just closed.
        mFirstFree = mSlots[index].mNextFree;
    }
    else if (mSlots.GetCount() < kMaxSlots)
    {
        index = mSlots.GetCount();
        mSlots.Add(Slot());
    }
    else
    {
        ReportUnder(mCategory, "No file can be opened: all %d file slots are in use", kMaxSlots);
        // The caller has already given up ownership, so the record would leak if it were not
        // deleted on this path.
        mDestroy(record);
        return kNoFileHandle;
    }
    Slot& slot = mSlots[index];
    slot.mRecord = record;
    slot.mNextFree = -1;
    ++mCount;
    return MakeHandle(index);
}

int FileHandleTableBase::FindSlot(FileHandle handle) const
{
    if (handle == kNoFileHandle)
    {
        return -1;
    }
    uint64_t bits = uint64_t(handle);
    int index = int(bits & kIndexMask);
    uint32_t generation = uint32_t(bits >> kGenerationShift) & kMaxGeneration;
    const char* why = nullptr;
    // The shift keeps the sign bit, so a negative number other than kNoFileHandle cannot equal a
    // 15-bit tag and is reported here.
    if ((bits >> kTagShift) != mTag)
    {
        why = "is not a handle of this device";
    }
    else if (index >= mSlots.GetCount())
    {
        why = "names a file slot this device never had";
    }
    else
    {
        const Slot& slot = mSlots[index];
        if (slot.mRecord && slot.mGeneration == generation)
        {
            return index;
        }
        // A slot of generation 1 moves to 2 when its record is taken; the old handle then reads as
        // just closed while the slot is free, and as stale once the slot is filled again.
        if (slot.mRecord)
        {
            why = "is stale: its file was closed, and the slot holds another file now";
        }
        else if (generation == PreviousGeneration(slot.mGeneration))
        {
            why = "names a file that was closed";
        }
        else
        {
            why = "is stale: its file was closed long ago";
        }
    }
    ReportUnder(mCategory, "File handle 0x%016llx %s", (unsigned long long)bits, why);
    return -1;
}

void* FileHandleTableBase::Lookup(FileHandle handle) const
{
    int index = FindSlot(handle);
    return index >= 0 ? mSlots[index].mRecord : nullptr;
}

void* FileHandleTableBase::Take(FileHandle handle)
{
    int index = FindSlot(handle);
    if (index < 0)
    {
        return nullptr;
    }
    Slot& slot = mSlots[index];
    void* record = slot.mRecord;
    slot.mRecord = nullptr;
    // Moving the generation on now, not at the next Insert, lets FindSlot tell a handle just
    // closed from an older one.
    slot.mGeneration = NextGeneration(slot.mGeneration);
    slot.mNextFree = mFirstFree;
    mFirstFree = index;
    --mCount;
    return record;
}
