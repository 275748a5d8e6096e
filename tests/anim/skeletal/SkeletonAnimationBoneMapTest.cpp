#include "anim/skeletal/SkeletonAnimationBoneMap.h"

#include "tests/anim/skeletal/SkeletalAnimationTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kAll = 0xffffffffu;

// The pairs of a list up to its fourth end pair.
std::vector<int> Pairs(const uint8_t* list)
{
    std::vector<int> out;
    int ends = 0;
    for (const uint8_t* p = list; ends < 4; p += 2)
    {
        out.push_back(p[0]);
        out.push_back(p[1]);
        ends += p[0] == SkeletonAnimationBoneMap::kSectionEnd ? 1 : 0;
    }
    return out;
}

const std::vector<int> kFourEnds = {255, 255, 255, 255, 255, 255, 255, 255};

// Hips (Full, slot 0), two Rot bones, Spine (Rot, slot 2); the upper body and the legs as bone sets.
Skeleton* HipsAndSpine()
{
    return MakeSkeleton({{"Hips", "", kBoneFull},
                         {"LThigh", "Hips", kBoneRot},
                         {"RThigh", "Hips", kBoneRot},
                         {"Spine", "Hips", kBoneRot}},
                        {"Upper=Spine", "Legs=LThigh RThigh", "Root=Hips"});
}

} // namespace

TEST(SkeletonAnimationBoneMap, SectionsListTheirTracksInBoneMapOrder)
{
    AnimObjectStateGuard guard;
    Held<Skeleton> skeleton(HipsAndSpine());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Hips", "Spine", "Gun"}));
    // Axis: none; Rot: Spine (slot 2) is track 1; RotTrans: none; Full: Hips (slot 0) is track 0; Gun matches nothing.
    EXPECT_EQ(Pairs(map->GetBoneMap(skeleton.Get(), 0, kAll)),
              (std::vector<int>{255, 255, 2, 1, 255, 255, 255, 255, 0, 0, 255, 255}));

    // Within a section the pairs follow the map, not the slots; names are matched without regard to case.
    Held<SkeletonAnimationBoneMap> reversed(MakeNamedMap({"rthigh", "SPINE", "lthigh"}));
    EXPECT_EQ(Pairs(reversed->GetBoneMap(skeleton.Get(), 0, kAll)),
              (std::vector<int>{255, 255, 1, 0, 2, 1, 0, 2, 255, 255, 255, 255, 255, 255}));
}

TEST(SkeletonAnimationBoneMap, MasksChooseTheBones)
{
    AnimObjectStateGuard guard;
    Held<Skeleton> skeleton(HipsAndSpine());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Hips", "Spine", "LThigh"}));
    struct Case
    {
        const char* mName;
        uint32_t mExclusion;
        uint32_t mChannel;
        std::vector<int> mPairs;
    };
    std::vector<Case> cases = {
        {"legs excluded", 0x2, kAll, {255, 255, 2, 1, 255, 255, 255, 255, 0, 0, 255, 255}},
        {"only the legs", 0, 0x2, {255, 255, 0, 2, 255, 255, 255, 255, 255, 255}},
        {"every set excluded", 0x7, kAll, kFourEnds},
        {"no channel", 0, 0, kFourEnds},
        // Every bit but the legs': the channel test is made, and only the legs miss it.
        {"all but the legs", 0, ~0x2u, {255, 255, 2, 1, 255, 255, 255, 255, 0, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Pairs(map->GetBoneMap(skeleton.Get(), c.mExclusion, c.mChannel)), c.mPairs);
    }
}

TEST(SkeletonAnimationBoneMap, EachSkeletonAndMaskPairIsBuiltOnce)
{
    AnimObjectStateGuard guard;
    Held<Skeleton> skeleton(HipsAndSpine());
    Held<Skeleton> other(HipsAndSpine());
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Hips", "Spine"}));
    const uint8_t* first = map->GetBoneMap(skeleton.Get(), 0, kAll);
    EXPECT_EQ(map->GetBoneMap(skeleton.Get(), 0, kAll), first);
    EXPECT_EQ(map->GetCachedListCount(), 1);
    // Two entries in two slots reach 100 percent: the cache doubles.
    const uint8_t* excluded = map->GetBoneMap(skeleton.Get(), 0x2, kAll);
    EXPECT_NE(excluded, first);
    EXPECT_EQ(map->GetCachedListCount(), 2);
    EXPECT_EQ(map->GetCacheCapacity(), 4);
    EXPECT_NE(map->GetBoneMap(other.Get(), 0, kAll), first);
    EXPECT_EQ(map->GetBoneMap(skeleton.Get(), 0x2, kAll), excluded);
    EXPECT_EQ(map->GetCachedListCount(), 3);

    map->ClearCache();
    EXPECT_EQ(map->GetCachedListCount(), 0);
    EXPECT_EQ(map->GetCacheCapacity(), SkeletonAnimationBoneMap::kEmptyCacheSlots);
}

TEST(SkeletonAnimationBoneMap, ACachedListKeepsItsSkeletonAlive)
{
    AnimObjectStateGuard guard;
    Held<SkeletonAnimationBoneMap> map(MakeNamedMap({"Hips", "Spine"}));
    Skeleton* cached = nullptr;
    {
        Held<Skeleton> skeleton(HipsAndSpine());
        cached = skeleton.Get();
        map->GetBoneMap(cached, 0, kAll);
        // Were the cache keyed by the address alone, a skeleton made later at this address would be served this
        // list: the entry holds the skeleton instead.
        EXPECT_EQ(cached->GetReferenceCount(), 2);
    }
    EXPECT_EQ(cached->GetReferenceCount(), 1);
    map->ClearCache();
}

TEST(SkeletonAnimationBoneMap, TracksPastTheByteRangeAreLeftOut)
{
    AnimObjectStateGuard guard;
    SystemReportCapture reports;
    Held<Skeleton> skeleton(MakeSkeleton({{"T0", "", kBoneRot}, {"T300", "T0", kBoneRot}}));
    Held<SkeletonAnimationBoneMap> map(new SkeletonAnimationBoneMap());
    for (int i = 0; i <= 300; ++i)
    {
        map->GetNames().Add(String(("T" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(Pairs(map->GetBoneMap(skeleton.Get(), 0, kAll)),
              (std::vector<int>{255, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    EXPECT_TRUE(SystemReportCapture::Contains("301 tracks")) << testing::PrintToString(SystemReportCapture::Reports());
}
