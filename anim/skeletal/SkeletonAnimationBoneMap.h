#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class Skeleton;

// Names the tracks of skeletal animations (one bone or channel name per track, in track order) and turns them, for
// one skeleton and a pair of bone-set masks, into the list of (slot, track) byte pairs that the animation instances
// walk: the pairs of the `Axis` bones, an end pair (255, 255), then those of the `Rot`, `RotTrans` and `Full` bones,
// each section ended alike. Within a section the pairs follow the track order. A track is left out when its name
// matches no bone (case ignored), when its bone's bone sets meet the exclusion mask, or, unless the channel mask has
// every bit set, when they miss the channel mask.
//
// The lists are cached per (skeleton, exclusion, channel) and owned by the map, so many animations sharing one map
// match names once. A cache entry holds a reference on its skeleton: a skeleton freed and another made at the same
// address cannot be served the old one's list. Slots and track indices are bytes, so tracks past the 256th never
// reach a list (reported once per list). Main thread only.
class SkeletonAnimationBoneMap : public BaseResource
{
    DROVMARK_DECLARE_CLASS(SkeletonAnimationBoneMap)

public:
    static constexpr uint32_t kClassFlags = 0x1002;
    static constexpr uint8_t kSectionEnd = 255;
    static constexpr int kMaxTracks = 256;
    static constexpr int kEmptyCacheSlots = 2;
    static constexpr uint16_t kCacheGrowPercent = 80;

    SkeletonAnimationBoneMap() = default;
    // Frees every cached list.
    ~SkeletonAnimationBoneMap() override;

    // The cached list for the skeleton and masks, built on first use. Never null.
    const uint8_t* GetBoneMap(Skeleton* skeleton, uint32_t exclusionMask, uint32_t channelMask);
    // Frees every cached list and cuts the cache back to its starting size.
    void ClearCache();
    uint32_t GetMemorySize() override;

    const Array<String>& GetNames() const { return mNames; }
    Array<String>& GetNames() { return mNames; }
    int GetCachedListCount() const { return mCache.GetCount(); }
    int GetCacheCapacity() const { return mCache.GetCapacity(); }

private:
    struct CacheKey
    {
        // A bare pointer that holds the entry's counted reference: the key stays plain bytes for hashing, and the
        // entry's size is what the map reports as its memory.
        Skeleton* mSkeleton;
        uint32_t mExclusionMask;
        uint32_t mChannelMask;
    };
    struct CachedList
    {
        uint8_t* mPairs = nullptr;
        uint32_t mBytes = 0;
    };

    CachedList BuildList(Skeleton* skeleton, uint32_t exclusionMask, uint32_t channelMask) const;

    Array<String> mNames;
    HashMap<CacheKey, CachedList> mCache{kEmptyCacheSlots, kCacheGrowPercent};
};
