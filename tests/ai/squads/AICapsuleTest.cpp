#include "ai/squads/AICapsule.h"

#include "ai/squads/AIAimingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void ExpectNear(const Vector3& a, const Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

} // namespace

TEST(AICapsule, ContainsPointsInsideAndOnTheSurface)
{
    // Along x from 0 to 10, radius 1 at the start and 3 at the end; a cone with a cap, and a plain capsule.
    const AICapsule tapered(Vector3(0, 0, 0), Vector3(10, 0, 0), 1.0f, 3.0f);
    const AICapsule cone(Vector3(0, 0, 0), Vector3(10, 0, 0), 0.0f, 2.0f);
    const AICapsule plain(Vector3(0, 0, 0), Vector3(0, 10, 0), 1.0f, 1.0f);
    struct Case
    {
        const AICapsule* capsule;
        Vector3 point;
        bool inside;
    };
    const Case cases[] = {
        {&tapered, Vector3(5, 2, 0), true},       // the radius is 2 halfway: on the surface
        {&tapered, Vector3(5, 2.01f, 0), false},  //
        {&tapered, Vector3(-1, 0, 0), true},      // on the start cap
        {&tapered, Vector3(-1.01f, 0, 0), false}, //
        {&tapered, Vector3(13, 0, 0), true},      // on the end cap
        {&tapered, Vector3(10, 0, 3.01f), false}, //
        {&cone, Vector3(0, 0, 0), true},          // the tip itself
        {&cone, Vector3(0.5f, 0.2f, 0), false},   // the cone is 0.1 wide there
        {&cone, Vector3(5, 0, 0.9f), true},       //
        {&plain, Vector3(0.99f, 5, 0), true},     //
        {&plain, Vector3(0, 11, 0), true},        //
        {&plain, Vector3(0.8f, 10.8f, 0), false}, //
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_EQ(c.capsule->Contains(c.point), c.inside);
    }
    EXPECT_FALSE(AICapsule().Contains(Vector3(0.1f, 0, 0)));
    EXPECT_TRUE(AICapsule().Contains(Vector3(0, 0, 0)));
}

TEST(AICapsule, ExitDirections)
{
    const AICapsule capsule(Vector3(0, 0, 0), Vector3(10, 0, 0), 1.0f, 1.0f);
    // Straight ahead on the axis: back along it.
    ExpectNear(capsule.GetExitDirection(Vector3(4, 0, 0)), Vector3(-1, 0, 0));
    // Beside the axis ahead of the start: away from the axis.
    ExpectNear(capsule.GetExitDirection(Vector3(4, 0.5f, 0)), Vector3(0, 1, 0));
    ExpectNear(capsule.GetExitDirection(Vector3(4, 0, -0.2f)), Vector3(0, 0, -1));
    // Behind the start: away from it.
    ExpectNear(capsule.GetExitDirection(Vector3(-0.6f, 0.8f, 0)), Vector3(-0.6f, 0.8f, 0));
}

TEST(AIAimingGeometry, PointSpread)
{
    Vector3 direction;
    float distance = -1.0f;
    float halfAngle = -1.0f;
    Array<Vector3> none;
    ComputePointSpread(Vector3(), none, direction, distance, halfAngle);
    ExpectNear(direction, Vector3(0, 1, 0));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(halfAngle, 0.0f);

    // One point: towards it, tilted by its height over its distance.
    Array<Vector3> one;
    one.Add(Vector3(3, 4, 5));
    ComputePointSpread(Vector3(0, 0, 0), one, direction, distance, halfAngle);
    EXPECT_TRUE(one.IsEmpty());
    EXPECT_EQ(one.GetCapacity(), 0);
    EXPECT_NEAR(distance, std::sqrt(50.0f), 1e-5f);
    EXPECT_NEAR(halfAngle, 0.0f, 1e-6f);
    // The bisector counts half against the slope.
    const Vector3 expected = Vector3(0.3f, 0.4f, 5.0f / std::sqrt(50.0f)) * (1.0f / std::sqrt(0.75f));
    ExpectNear(direction, expected);

    // Two points 90 degrees apart, either side of +y, seen from (1, 1): the bisector is +y, the half angle 45
    // degrees; the height is the halving mean (2 + 2) / 2, then (2 + 0) / 2.
    Array<Vector3> two;
    two.Add(Vector3(11, 11, 2));
    two.Add(Vector3(-9, 11, 0));
    ComputePointSpread(Vector3(1, 1, 0), two, direction, distance, halfAngle);
    EXPECT_NEAR(halfAngle, 0.78539816f, 1e-5f);
    EXPECT_NEAR(distance, std::sqrt(204.0f), 1e-4f);
    const float tilt = 1.0f / std::sqrt(204.0f);
    const float half = 0.5f * std::sqrt(0.5f);
    ExpectNear(direction, Vector3(0, half, tilt) * (1.0f / std::sqrt(half * half + tilt * tilt)));
}

TEST(AIAimingGeometry, LaunchAngles)
{
    // Level with the thrower, 10 away, at speed 15 under gravity -10: sin 2a = 100 / 225.
    float flat = 0.0f;
    float lobbed = 0.0f;
    ASSERT_TRUE(SolveLaunchAngles(Vector3(0, 0, 0), Vector3(10, 0, 0), lobbed, flat, 15.0f, -10.0f));
    const float a = 0.5f * std::asin(100.0f / 225.0f);
    EXPECT_NEAR(flat, a, 1e-5f);
    EXPECT_NEAR(lobbed, 1.57079633f - a, 1e-5f);
    // Out of reach: speed 5 reaches 2.5 at most.
    EXPECT_FALSE(SolveLaunchAngles(Vector3(0, 0, 0), Vector3(10, 0, 0), flat, lobbed, 5.0f, -10.0f));
    EXPECT_FALSE(SolveLaunchAngles(Vector3(0, 0, 0), Vector3(10, 0, 0), flat, lobbed, 0.0f, -10.0f));
    // Without gravity the path is straight: one angle, up the slope.
    ASSERT_TRUE(SolveLaunchAngles(Vector3(0, 0, 0), Vector3(10, 0, 10), flat, lobbed, 20.0f, 0.0f));
    EXPECT_NEAR(flat, 0.78539816f, 1e-5f);
    EXPECT_EQ(flat, lobbed);
    // Straight up without gravity has no angle.
    EXPECT_FALSE(SolveLaunchAngles(Vector3(0, 0, 0), Vector3(0, 0, 10), flat, lobbed, 20.0f, 0.0f));
}
