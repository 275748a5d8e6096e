/*
 * Builds trees from wall and door polygons and checks the volumes hidden behind them for a given
 * eye. A fixture test adds its occluders, builds the tree once from all of them, then calls
 * Update, which makes the view and has the tree fill the list of volumes. Checks on the nodes
 * cover sharing, splitting and the choice of splitter; points tested against the volumes cover
 * what is hidden.
 */
#include "lighting/zones/OccluderBsp.h"

#include "tests/lighting/zones/ZoneTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

const Vector3 kAlongY(0, 1, 0);
constexpr uint32_t kAllPlanes = 0xffffffffu;

// Adds up the entries for one occluder in a node and everything below it; a null child counts 0.
// An occluder that spans a splitter is filed on both sides, so the sum over a whole tree can
// exceed 1.
int CountInSubtree(const OccluderBspNode* node, const Occluder* occluder)
{
    if (node == nullptr)
    {
        return 0;
    }
    int count = CountInSubtree(node->mFront, occluder) + CountInSubtree(node->mBack, occluder);
    for (const Occluder* held : node->mOccluders)
    {
        count += held == occluder ? 1 : 0;
    }
    return count;
}

class OccluderBsp : public testing::Test
{
protected:
    ~OccluderBsp() override
    {
        for (Occluder* occluder : mOccluders)
        {
            occluder->Release();
        }
    }

    Occluder* Add(const SimplePolygon& polygon)
    {
        Occluder* occluder = new Occluder();
        // The array holds plain pointers, so the fixture takes a reference of its own, which its
        // destructor gives back.
        occluder->AddRef();
        occluder->mPolygon = polygon;
        mOccluders.Add(occluder);
        return occluder;
    }

    void Update(const Vector3& eye, const Vector3& direction = kAlongY)
    {
        // The view has to be made first: both the threshold and the volumes are computed from it.
        mView = ViewVolume(eye, direction);
        mTree.UpdateVolumes(eye, direction, OccluderBspTree::ComputeViewThreshold(mView, direction), mView, mVolumes);
    }

    Array<Occluder*> mOccluders;
    OccluderBspTree mTree;
    ConvexVolume mView;
    Array<ConvexVolume> mVolumes;
};

} // namespace

TEST_F(OccluderBsp, ALevelWithoutOccludersHasNoTreeAndNoVolumes)
{
    mTree.Build(mOccluders);
    EXPECT_EQ(mTree.GetRoot(), nullptr);
    Update(Vector3(0, 0, 0));
    EXPECT_TRUE(mVolumes.IsEmpty());
}

TEST_F(OccluderBsp, CoplanarOccludersShareANodeAndTheHiddenOneGivesNoVolume)
{
    Occluder* big = Add(DoorAtY(10, -4, 4, -4, 4));
    Occluder* small = Add(DoorAtY(10, -1, 1, -1, 1));
    mTree.Build(mOccluders);
    const OccluderBspNode* root = mTree.GetRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->mOccluders.GetCount(), 2);
    EXPECT_EQ(root->mOccluders[0], big);
    EXPECT_EQ(root->mOccluders[1], small);
    EXPECT_EQ(root->mFront, nullptr);
    EXPECT_EQ(root->mBack, nullptr);
    Update(Vector3(0, 0, 0));
    // The small one lies in the plane of the big one, inside its volume.
    EXPECT_EQ(mVolumes.GetCount(), 1);
}

TEST_F(OccluderBsp, TheSplitterWithTheBestScoreIsChosenAndASpanningOccluderLiesOnBothSides)
{
    // Scores: the wall at x = 0 spans the three doors (6); the door at y = 10 has one door on each side and spans
    // the wall (2); the doors at y = 0 and y = 20 have everything on one side (3 each).
    Occluder* wall = Add(DoorAtX(0, 5, 15, 0, 3));
    Occluder* middle = Add(DoorAtY(10, -5, 5, 0, 3));
    Add(DoorAtY(20, -5, 5, 0, 3));
    Add(DoorAtY(0, -5, 5, 0, 3));
    mTree.Build(mOccluders);
    const OccluderBspNode* root = mTree.GetRoot();
    ASSERT_NE(root, nullptr);
    // The scores add 2 for each spanned occluder to the difference between the two sides, and the
    // lowest wins: 0 + 2 for the middle door against 3 + 0 for the outer ones and 6 for the wall.
    EXPECT_EQ(root->mOccluders[0], middle);
    EXPECT_EQ(root->mSplitterIndex, 1);
    EXPECT_EQ(CountInSubtree(root->mFront, wall), 1);
    EXPECT_EQ(CountInSubtree(root->mBack, wall), 1);

    // Looking along +x at the wall: its volume is built once, from the whole polygon.
    Update(Vector3(-5, 9, 1.5f), Vector3(1, 0, 0));
    int wallVolumes = 0;
    for (const ConvexVolume& volume : mVolumes)
    {
        // Seen from (-5, 9), the two points lie behind the wall at y = 7.5 and 11.5, on either
        // side of the splitter at y = 10. A volume made from only one half of the wall could not
        // hold both.
        const bool holdsBothEnds = volume.ContainsPoint(Vector3(5, 6, 1.5f), kAllPlanes) &&
                                   volume.ContainsPoint(Vector3(5, 14, 1.5f), kAllPlanes);
        wallVolumes += holdsBothEnds ? 1 : 0;
    }
    EXPECT_EQ(wallVolumes, 1);
}

TEST_F(OccluderBsp, TheVolumeHidesWhatLiesBehindTheOccluderFromEitherSide)
{
    Add(DoorAtY(10, -2, 2, -2, 2));
    mTree.Build(mOccluders);
    struct Case
    {
        const char* mName;
        Vector3 mEye;
        Vector3 mDirection;
        Vector3 mHidden;
        Vector3 mShown;
    };
    const Case cases[] = {
        {"from the front", Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 20, 0), Vector3(0, 5, 0)},
        {"from behind", Vector3(0, 20, 0), Vector3(0, -1, 0), Vector3(0, 0, 0), Vector3(0, 15, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Update(c.mEye, c.mDirection);
        // Still 1 in the second case, so an update replaces the volumes of the one before.
        ASSERT_EQ(mVolumes.GetCount(), 1);
        EXPECT_TRUE(mVolumes[0].ContainsPoint(c.mHidden, kAllPlanes));
        EXPECT_FALSE(mVolumes[0].ContainsPoint(c.mShown, kAllPlanes));
        // At twice the door's distance its half width of 2 hides 4 to each side, so x = 10 is in
        // the open.
        EXPECT_FALSE(mVolumes[0].ContainsPoint(Vector3(10, c.mHidden.y, 0), kAllPlanes));
    }
}

TEST_F(OccluderBsp, OccludersOutsideTheViewGiveNoVolume)
{
    // The first occluder is behind the eye; the second stands 50 to the side and at most 1 ahead,
    // nearly at right angles to the view.
    Add(DoorAtY(-10, -2, 2, -2, 2));
    Add(DoorAtX(50, 0, 1, 0, 1));
    mTree.Build(mOccluders);
    Update(Vector3(0, 0, 0));
    EXPECT_TRUE(mVolumes.IsEmpty());
}

TEST(OccluderBspThreshold, TheViewConeThresholdIsTheSineOfItsHalfAngle)
{
    // 90 degrees high at aspect 4/3: the corner ray is atan(sqrt(1 + 16/9)) = 59.04 degrees off the axis.
    ConvexVolume view = ViewVolume(Vector3(0, 0, 0), kAlongY);
    EXPECT_NEAR(OccluderBspTree::ComputeViewThreshold(view, kAlongY), std::sin(59.036f * 3.14159265f / 180.0f), 1e-3f);
    ConvexVolume none;
    // An empty volume gives 1, the sine of 90 degrees.
    EXPECT_EQ(OccluderBspTree::ComputeViewThreshold(none, kAlongY), 1.0f);
}
