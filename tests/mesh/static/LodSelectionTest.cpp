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

// The wanted level's priority is the distance beyond the viewer's radius; a coarser level's how far the viewer still
// is from its switch distance, a finer one's how far past the switch distance of the level above it.
TEST_F(LodPrioritiesTest, PrioritiesFollowTheDistanceTheRadiusAndTheScales)
{
    struct Case
    {
        const char* name;
        std::initializer_list<float> info;
        float distance;
        float lodScale;
        float factor;
        int32_t wanted;
        uint16_t priorities[3];
    };
    const Case cases[] = {
        {"between the switches", {0.0f, 10.0f, 30.0f}, 20.0f, 1.0f, 100.0f, 1, {1000, 1500, 1000}},
        {"clamped", {0.0f, 10.0f, 30.0f}, 20.0f, 1.0f, 10000.0f, 1, {60000, 60000, 60000}},
        {"inside the radius", {0.0f, 10.0f, 30.0f}, 3.0f, 1.0f, 100.0f, 0, {0, 700, 2700}},
        // 20 away reads as 40 for the levels, but the radius term keeps the plain distance.
        {"scaled distance", {0.0f, 10.0f, 30.0f}, 20.0f, 2.0f, 100.0f, 2, {3000, 1000, 1500}},
        {"nearer than every entry", {10.0f, 20.0f, 100.0f}, 4.0f, 1.0f, 100.0f, -1, {600, 1600, 9600}},
        // Level 1's entry lies beyond level 2's: level 0's difference is negative and gives 0, not a wrapped value.
        {"out of order", {0.0f, 30.0f, 10.0f}, 20.0f, 1.0f, 100.0f, 2, {0, 1000, 1500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mInfo = MakeInfo(c.info);
        mRequest.mZoom = c.lodScale;
        mRequest.mFactor = c.factor;
        EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(c.distance), mPriorities), c.wanted);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(mPriorities[i], c.priorities[i]) << "level " << i;
        }
    }
}

TEST_F(LodPrioritiesTest, NoViewerGivesZerosAndTheFinestLevel)
{
    mRequest.mViewer = nullptr;
    EXPECT_EQ(ComputeLodPriorities(mRequest, mInfo, BoxAt(20.0f), mPriorities), 0);
    EXPECT_EQ(mPriorities[0], 0);
    EXPECT_EQ(mPriorities[1], 0);
    EXPECT_EQ(mPriorities[2], 0);
}

} // namespace
