/*
 * Turns a list of track names into compact (slot, track) byte lists that tell a sampler which pose
 * record each animation track writes. GetBoneMap looks a list up by skeleton and the two masks,
 * and on a miss has BuildList match the names and stores the result. Each cache entry owns a heap
 * block and one reference on its skeleton, and ClearCache, which the destructor also runs, gives
 * both back. A returned pointer therefore lasts only until the cache is cleared.
 */
#include "anim/skeletal/SkeletonAnimationBoneMap.h"

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "core/object/ListAttributes.h"

#include <cstring>
#include <new>

DROVMARK_DEFINE_CLASS(SkeletonAnimationBoneMap, BaseResource)
{
    DROVMARK_CLASS_FLAGS(SkeletonAnimationBoneMap::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Bone Map", DROVMARK_MEMBER(mNames));
}

namespace
{
constexpr const char* kReportCategory = "Animation";
constexpr uint32_t kAllChannels = 0xffffffffu;
} // namespace

SkeletonAnimationBoneMap::~SkeletonAnimationBoneMap()
{
    ClearCache();
}

void SkeletonAnimationBoneMap::ClearCache()
{
    for (auto& entry : mCache)
    {
        Heap::Free(entry.GetValue().mPairs);
        // Takes over the reference the key held without adding one, so it is given back at the end
        // of this pass. The key is plain bytes, so clearing the table alone would leak it.
        Counted<Skeleton> released = AdoptCounted(entry.GetKey().mSkeleton);
    }
    mCache.Clear();
    // Back to two empty slots: a new table rather than a shrink, which the table does not offer.
    mCache.~HashMap();
    // The member must be a live object again here, since the class destructor destroys it once
    // more after ClearCache.
    new (&mCache) HashMap<CacheKey, CachedList>(kEmptyCacheSlots, kCacheGrowPercent);
}

// With track 0 on a Rot bone in slot 2 and track 1 on an Axis bone in slot 0, the bytes are 0,1,
// 255,255, 2,0, 255,255, 255,255, 255,255.
SkeletonAnimationBoneMap::CachedList SkeletonAnimationBoneMap::BuildList(Skeleton* skeleton, uint32_t exclusionMask,
                                                                         uint32_t channelMask) const
{
    int trackCount = mNames.GetCount();
    if (trackCount > kMaxTracks)
    {
        ReportUnder(kReportCategory, "Bone map %s names %d tracks; only the first %d can be played",
                    GetName().GetText(), trackCount, kMaxTracks);
        trackCount = kMaxTracks;
    }
    // Every track at most once, and one end pair per section.
    Array<uint8_t> pairs;
    pairs.Reserve(2 * (trackCount + kBoneKindCount));
    const Array<uint32_t>& flags = skeleton->GetBoneSetFlags();
    // The bone of each track, looked up once for the four sections.
    Array<int> bones;
    bones.Resize(trackCount);
    for (int i = 0; i < trackCount; ++i)
    {
        bones[i] = skeleton->FindBone(mNames[i]);
    }
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        for (int i = 0; i < trackCount; ++i)
        {
            int bone = bones[i];
            // A refused skeleton can still find a bone by name while its tables are empty, so the
            // count test must come before any table is indexed.
            if (bone < 0 || bone >= skeleton->GetBoneCount() || skeleton->GetKind(bone) != kind)
            {
                continue;
            }
            uint32_t sets = flags[bone];
            // A bone in no set passes only when the channel mask has every bit set.
            if ((sets & exclusionMask) != 0 || (channelMask != kAllChannels && (sets & channelMask) == 0))
            {
                continue;
            }
            int slot = skeleton->GetSlot(bone);
            if (slot < skeleton->GetSection(kind).mCount)
            {
                pairs.Add(static_cast<uint8_t>(slot));
                pairs.Add(static_cast<uint8_t>(i));
            }
        }
        pairs.Add(kSectionEnd);
        pairs.Add(kSectionEnd);
    }
    CachedList list;
    list.mBytes = static_cast<uint32_t>(pairs.GetCount());
    list.mPairs = static_cast<uint8_t*>(Heap::Allocate(list.mBytes));
    std::memcpy(list.mPairs, pairs.GetData(), list.mBytes);
    return list;
}

const uint8_t* SkeletonAnimationBoneMap::GetBoneMap(Skeleton* skeleton, uint32_t exclusionMask, uint32_t channelMask)
{
    DROVMARK_ASSERT(skeleton != nullptr);
    CacheKey key{skeleton, exclusionMask, channelMask};
    if (const CachedList* cached = mCache.Find(key))
    {
        return cached->mPairs;
    }
    CachedList list = BuildList(skeleton, exclusionMask, channelMask);
    // The entry's key takes a reference of its own.
    key.mSkeleton = MakeCounted(skeleton).Detach();
    mCache.Insert(key, list);
    return list.mPairs;
}

uint32_t SkeletonAnimationBoneMap::GetMemorySize()
{
    uint32_t size = sizeof(SkeletonAnimationBoneMap) + static_cast<uint32_t>(mNames.GetCapacity()) * sizeof(String) +
                    static_cast<uint32_t>(mCache.GetCapacity()) * sizeof(HashMap<CacheKey, CachedList>::Entry);
    for (const auto& entry : mCache)
    {
        size += entry.GetValue().mBytes;
    }
    return size;
}
