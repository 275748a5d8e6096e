/*
 * Keeps one copy of each distinct key-track record: a hash set keyed by record content points into
 * pages and blocks that the manager owns. A caller looks up first; on a miss it allocates memory,
 * fills it and only then enters it, because insertion hashes the bytes. Set and storage are
 * emptied together.
 */
#include "anim/skeletal/SkeletonAnimationManager.h"

#include "anim/skeletal/KeyTrack.h"
#include "base/containers/HashBytes.h"
#include "base/system/Heap.h"

namespace
{
constexpr int kInitialSlots = 2;
constexpr uint16_t kGrowPercent = 80;
} // namespace

DROVMARK_DEFINE_CLASS(SkeletonAnimationManager, ResourceManager) {}

uint32_t SkeletonAnimationManager::TrackKeyPolicy::Hash(const TrackKey& key)
{
    // The length comes from the record itself, with no limit passed in, so an unmeasured record
    // could send the read past its end.
    return HashBytes(key.mRecord, static_cast<int>(KeyTrack::GetSize(key.mRecord)), 0);
}

bool SkeletonAnimationManager::TrackKeyPolicy::Equal(const TrackKey& a, const TrackKey& b)
{
    return KeyTrack::Equals(a.mRecord, b.mRecord);
}

SkeletonAnimationManager::SkeletonAnimationManager()
{
    ResetSharedSet();
}

SkeletonAnimationManager::~SkeletonAnimationManager()
{
    FreeStorage();
}

void SkeletonAnimationManager::ResetSharedSet()
{
    mShared.reset();
    mShared.emplace(kInitialSlots, kGrowPercent);
}

const uint8_t* SkeletonAnimationManager::FindSharedTrack(const uint8_t* record) const
{
    const uint8_t* const* stored = mShared->Find(TrackKey{record});
    return stored != nullptr ? *stored : nullptr;
}

uint8_t* SkeletonAnimationManager::AllocateTrackMemory(uint32_t size)
{
    // A request of exactly 8192 bytes also takes this path, so below it a fresh page always has
    // room.
    if (size >= kPageSize)
    {
        // Sizes come from data: a failure is the load's to report, not the end of the program.
        auto* block = static_cast<uint8_t*>(Heap::TryAllocate(size));
        if (block != nullptr)
        {
            mLargeBlocks.Add(block);
        }
        return block;
    }
    for (Page& page : mPages)
    {
        // First fit: with 100 bytes left, a page turns down a 200-byte record but still takes a
        // later one of 60.
        if (static_cast<uint32_t>(page.mStart + kPageSize - page.mNextFree) >= size)
        {
            uint8_t* memory = page.mNextFree;
            page.mNextFree += size;
            page.mRecords += 1;
            page.mBytesLeft -= static_cast<int32_t>(size);
            return memory;
        }
    }
    auto* block = static_cast<uint8_t*>(Heap::TryAllocate(kPageSize));
    if (block == nullptr)
    {
        return nullptr;
    }
    mPages.Add(Page{block, block + size, 1, static_cast<int32_t>(kPageSize - size)});
    return block;
}

void SkeletonAnimationManager::AddSharedTrack(const uint8_t* record)
{
    mShared->Insert(TrackKey{record}, record);
}

void SkeletonAnimationManager::RemoveAllObjects()
{
    // Animations point into the pages and the set's keys do too, so the storage goes last.
    ResourceManager::RemoveAllObjects();
    ResetSharedSet();
    FreeStorage();
}

void SkeletonAnimationManager::FreeStorage()
{
    for (uint8_t* block : mLargeBlocks)
    {
        Heap::Free(block);
    }
    for (const Page& page : mPages)
    {
        Heap::Free(page.mStart);
    }
    mLargeBlocks.Clear(false);
    mPages.Clear(false);
}
