#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>
#include <optional>

// The object database's manager of the skeletal animation resources, and the one store of key-track records that all
// of them share: a loader that is asked to share looks each record up by content (FindSharedTrack) and reuses an equal
// one, or stores a copy in memory from AllocateTrackMemory and enters it (AddSharedTrack), so that animations exported
// with the same tracks hold them once. Records live in 8 KB pages (larger ones in blocks of their own) owned by the
// manager and are freed together by RemoveAllObjects, never one by one. Records handed to it must have passed
// KeyTrack::Measure. Main thread only.
class SkeletonAnimationManager : public ResourceManager
{
    DROVMARK_DECLARE_CLASS(SkeletonAnimationManager)

public:
    static constexpr uint32_t kPageSize = 8192;

    SkeletonAnimationManager();
    ~SkeletonAnimationManager() override;

    // The stored record equal to this one, or null.
    const uint8_t* FindSharedTrack(const uint8_t* record) const;
    // Memory for a record of size bytes; null when the heap cannot give it.
    uint8_t* AllocateTrackMemory(uint32_t size);
    // Enters a stored record unless an equal one is there already.
    void AddSharedTrack(const uint8_t* record);
    // The managed objects go, then every stored record with its pages and blocks.
    void RemoveAllObjects() override;

    int GetSharedTrackCount() const { return mShared->GetCount(); }
    int GetSlotCapacity() const { return mShared->GetCapacity(); }
    int GetPageCount() const { return mPages.GetCount(); }
    int GetPageRecordCount(int page) const { return mPages[page].mRecords; }
    int GetLargeBlockCount() const { return mLargeBlocks.GetCount(); }

private:
    // A stored record, hashed and compared by its bytes.
    struct TrackKey
    {
        const uint8_t* mRecord;
    };
    struct TrackKeyPolicy
    {
        static uint32_t Hash(const TrackKey& key);
        static bool Equal(const TrackKey& a, const TrackKey& b);
    };
    using TrackSet = HashMap<TrackKey, const uint8_t*, TrackKeyPolicy>;

    struct Page
    {
        uint8_t* mStart;
        uint8_t* mNextFree;
        int32_t mRecords;
        int32_t mBytesLeft;
    };

    // An empty set of two slots, growing at 80 percent.
    void ResetSharedSet();
    void FreeStorage();

    std::optional<TrackSet> mShared;
    Array<Page> mPages;
    Array<uint8_t*> mLargeBlocks;
};
