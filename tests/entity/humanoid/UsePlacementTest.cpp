#include "entity/humanoid/UsePlacement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(UsePlacementTest, PresetIsNoPromptAnyStandingUserAndAnEmptyBoxAtTheOrigin)
{
    const UsePlacement placement;
    EXPECT_EQ(placement.mPrompt, 7);
    EXPECT_EQ(placement.mRequiredHeading, 0.0f);
    EXPECT_EQ(placement.mHeadingTolerance, 0.0f);
    EXPECT_EQ(placement.mUseCode, 4);
    EXPECT_EQ(placement.GetPosition().x, 0.0f);
    EXPECT_EQ(placement.mUseBox.mHalfExtents.z, 0.0f);
    // Nothing stands inside a box without extents.
    EXPECT_FALSE(OrientedBox::Contains(placement.mUseBox, Vector3::Zero));
}

// The scripted use moves its user to the box's centre turned as its axes are: the place goes in and comes back out.
TEST(UsePlacementTest, PlaceTurnsTheBoxAxesAndComesBackAsTheSameRotation)
{
    const float headings[] = {0.0f, 0.5f, 1.5707964f, 3.1415927f, 4.0f, 6.0f};
    for (float heading : headings)
    {
        SCOPED_TRACE(heading);
        const Quaternion turn(0.0f, 0.0f, std::sin(heading * 0.5f), std::cos(heading * 0.5f));
        UsePlacement placement;
        placement.SetPlace(Vector3(1.0f, 2.0f, 3.0f), turn, Vector3(0.5f, 1.0f, 2.0f));
        EXPECT_EQ(placement.GetPosition().y, 2.0f);
        // +Y turned counterclockwise by the heading: (-sin h, cos h, 0).
        EXPECT_NEAR(placement.mUseBox.mAxes[1].x, -std::sin(heading), 1e-5f);
        EXPECT_NEAR(placement.mUseBox.mAxes[1].y, std::cos(heading), 1e-5f);
        EXPECT_NEAR(placement.mUseBox.mAxes[2].z, 1.0f, 1e-6f);
        const Quaternion back = placement.GetRotation();
        EXPECT_NEAR(std::fabs(Quaternion::Dot(back, turn)), 1.0f, 1e-5f);
        // Half a unit forward is inside, just past the face is outside.
        const Vector3 forward = placement.mUseBox.mAxes[1];
        EXPECT_TRUE(OrientedBox::Contains(placement.mUseBox, Vector3(1.0f, 2.0f, 3.0f) + forward * 0.5f));
        EXPECT_FALSE(OrientedBox::Contains(placement.mUseBox, Vector3(1.0f, 2.0f, 3.0f) + forward * 1.01f));
    }
}

} // namespace
