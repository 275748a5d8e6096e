#include "mesh/static/LodSelection.h"

#include "core/streaming/StreamingRequest.h"

#include <gtest/gtest.h>

namespace
{
Array<float> MakeInfo(std::initializer_list<float> values)
{
    Array<float> info;
    for (float value : values)
    {
        info.Add(value);
    }
    return info;
}

// A point-sized box on the x axis, `distance` away from the origin viewer.
Box BoxAt(float distance)
{
    return Box(Vector3(distance, 0.0f, 0.0f), Vector3(distance, 0.0f, 0.0f));
}

TEST(LodSelectionTest, SwitchDistancesChooseTheLevelAndATieKeepsTheFinerOne)
{
    const Array<float> info = MakeInfo({0.0f, 10.0f, 30.0f});
    const Vector3 viewer(0.0f, 0.0f, 0.0f);
    struct Case
    {
        float distance;
        float scale;
        int32_t level;
    };
    const Case cases[] = {
        {5.0f, 1.0f, 0}, {10.0f, 1.0f, 0}, {10.5f, 1.0f, 1}, {30.0f, 1.0f, 1}, {31.0f, 1.0f, 2}, {50.0f, 2.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " scale " << c.scale);
        EXPECT_EQ(SelectLodLevel(info, &viewer, BoxAt(c.distance), c.scale), c.level);
    }
}

TEST(LodSelectionTest, NoViewpointOrOneEntryGivesTheFinestLevel)
{
    const Vector3 viewer(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(SelectLodLevel(MakeInfo({0.0f, 10.0f, 30.0f}), nullptr, BoxAt(100.0f), 1.0f), 0);
    EXPECT_EQ(SelectLodLevel(MakeInfo({50.0f}), &viewer, BoxAt(100.0f), 1.0f), 0);
    EXPECT_EQ(SelectLodLevel(MakeInfo({}), &viewer, BoxAt(100.0f), 1.0f), 0);
}

TEST(LodSelectionTest, AnInvalidBoxIsInfinitelyFarAndGetsTheCoarsestLevel)
{
    const Vector3 viewer(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(SelectLodLevel(MakeInfo({0.0f, 10.0f, 30.0f}), &viewer, Box::Empty, 1.0f), 2);
}

class LodPrioritiesTest : public ::testing::Test
{
protected:
    LodPrioritiesTest()
    {
        mRequest.mViewer = &mViewer;
        mRequest.mViewerRadius = 5.0f;
        mRequest.mZoom = 1.0f;
        mRequest.mFactor = 100.0f;
    }

    Vector3 mViewer = Vector3(0.0f, 0.0f, 0.0f);
    StreamingRequest mRequest;
    Array<float> mInfo = MakeInfo({0.0f, 10.0f, 30.0f});
    uint16_t mPriorities[3] = {7, 7, 7};
};

TEST_F(LodPrioritiesTest, WantedLevelCountsTheDistanceBeyondTheRadiusAndOthersTheirSwitchDistances)
{
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(20.0f), mPriorities), 1);
    EXPECT_EQ(mPriorities[0], 1000);
    EXPECT_EQ(mPriorities[1], 1500);
    EXPECT_EQ(mPriorities[2], 1000);
}

TEST_F(LodPrioritiesTest, PrioritiesClampAt60000)
{
    mRequest.mFactor = 10000.0f;
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(20.0f), mPriorities), 1);
    EXPECT_EQ(mPriorities[2], 60000);
}

TEST_F(LodPrioritiesTest, InsideTheRadiusTheWantedLevelIsDueNow)
{
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(3.0f), mPriorities), 0);
    EXPECT_EQ(mPriorities[0], 0);
    EXPECT_EQ(mPriorities[1], 700);
    EXPECT_EQ(mPriorities[2], 2700);
}

TEST_F(LodPrioritiesTest, TheLodDistanceScaleMovesTheWantedLevelButNotTheRadiusTerm)
{
    mRequest.mZoom = 2.0f;
    // 20 away reads as 40: level 2 is wanted, with the plain distance beyond the radius.
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(20.0f), mPriorities), 2);
    EXPECT_EQ(mPriorities[2], 1500);
    EXPECT_EQ(mPriorities[1], 1000);
    EXPECT_EQ(mPriorities[0], 3000);
}

TEST_F(LodPrioritiesTest, NoViewerGivesZerosAndTheFinestLevel)
{
    mRequest.mViewer = nullptr;
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(20.0f), mPriorities), 0);
    EXPECT_EQ(mPriorities[0], 0);
    EXPECT_EQ(mPriorities[1], 0);
    EXPECT_EQ(mPriorities[2], 0);
}

TEST_F(LodPrioritiesTest, AViewerNearerThanEveryEntryWantsNoLevel)
{
    mInfo = MakeInfo({10.0f, 20.0f});
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(4.0f), mPriorities), -1);
    EXPECT_EQ(mPriorities[0], 600);
    EXPECT_EQ(mPriorities[1], 1600);
}

TEST_F(LodPrioritiesTest, DistancesOutOfOrderGiveZeroNotAWrappedPriority)
{
    // Level 1's entry lies beyond level 2's: the finer level's difference is negative.
    mInfo = MakeInfo({0.0f, 30.0f, 10.0f});
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(20.0f), mPriorities), 2);
    EXPECT_EQ(mPriorities[1], 1000);
    EXPECT_EQ(mPriorities[0], 0);
}
} // namespace
