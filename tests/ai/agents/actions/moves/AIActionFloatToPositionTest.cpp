// The float move on the kinematic body along the L-shaped corridor: the straight two-point path, the float steering
// as the move direction and the step's ends.

#include "ai/agents/actions/moves/AIActionFloatToPosition.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIPath.h"
#include "tests/ai/agents/actions/moves/MoveTestWorld.h"

#include <gtest/gtest.h>

namespace
{

using move_test::World;

// The target lies 6 m due north of the start, with x and z equal, so the float's direction runs
// along y alone.
const Vector3 kStart(2.0f, 2.0f, 0.0f);
const Vector3 kTarget(2.0f, 8.0f, 0.0f);

TEST(AIActionFloatToPosition, InitReplacesThePathWithAStraightLineToTheTarget)
{
    World world;
    world.body->mPosition = kStart;
    world.Target(kTarget, 2.0f, 8.0f, AIPosture::Any());
    // A leftover point off the line, with a half width of 3 instead of 1, shows whether Init
    // empties the path first: had it only added its own two points, the count below would be 3.
    world.Move().mPath.AddPoint(Vector3(9.0f, 9.0f, 0.0f), 3.0f);
    AIActionFloatToPosition action;
    ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
    const AIPath& path = world.Move().mPath;
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_EQ(path.GetFirstPoint().mPosition, kStart);
    EXPECT_EQ(path.GetLastPoint().mPosition, kTarget);
    EXPECT_FLOAT_EQ(path.GetFirstPoint().mHalfWidth, 1.0f);
    EXPECT_FLOAT_EQ(path.GetLastPoint().mHalfWidth, 1.0f);
    EXPECT_EQ(world.Slot(3), &world.Move());
    // The line is made without a waypoint search, so the waypoint list stays empty although the
    // path has two points.
    EXPECT_TRUE(action.GetWaypoints().IsEmpty());
}

TEST(AIActionFloatToPosition, UpdateResults)
{
    struct Case
    {
        const char* name;
        Vector3 position;
        Vector3 velocity;
        bool postMove;
        int32_t expected;
    };
    // Being there is not enough: 0.01 m/s of drift at the target keeps the step running. The last
    // row ends 6 m short of the target because its move goal has left the slot.
    const Case cases[] = {
        {"on the way", kStart, Vector3(), true, 0},
        {"there and still", kTarget, Vector3(), true, 1},
        {"there but still drifting", kTarget, Vector3(0.0f, 0.01f, 0.0f), true, 0},
        {"move goal no longer posted", kStart, Vector3(), false, 1},
    };
    for (const Case& c : cases)
    {
        World world;
        world.body->mPosition = kStart;
        world.Target(kTarget, 2.0f, 8.0f, AIPosture::Any());
        AIActionFloatToPosition action;
        ASSERT_EQ(action.Init(*world.individual, 0.0f), 0) << c.name;
        // Place and speed are forced after Init, so each row plans the same line from the start.
        // Update is then called directly, since World's Step would also move the body away from
        // the state set here.
        world.body->mPosition = c.position;
        world.body->mVelocity = c.velocity;
        if (!c.postMove)
        {
            world.individual->GetBody().ClearGoal(3);
        }
        AITimeSlice slice;
        slice.mPeriod = 0.1f;
        EXPECT_EQ(action.Update(*world.individual, slice), c.expected) << c.name;
    }
}

TEST(AIActionFloatToPosition, TheFloatSteeringDrivesTheBodyAndNotTheCorridor)
{
    World world;
    world.body->mPosition = kStart;
    world.Target(kTarget, 2.0f, 8.0f, AIPosture::Any());
    AIActionFloatToPosition action;
    ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
    // At rest 6 m away: twice the desired velocity, the body's speed eased to 60 per cent.
    ASSERT_EQ(world.Step(action), 0);
    // The move vector is twice the difference between wanted and actual velocity. At rest nothing
    // is subtracted, which leaves 2 x 0.6 = 1.2 times kSpeed.
    const Vector3 expected(0.0f, 2.0f * AIKinematicBody::kSpeed * 0.6f, 0.0f);
    EXPECT_NEAR(world.Move().mMoveVector.x, expected.x, 1e-5f);
    EXPECT_NEAR(world.Move().mMoveVector.y, expected.y, 1e-5f);
    EXPECT_GT(world.body->mPosition.y, kStart.y);
    // Moving now, with no collision world the probe meets nothing: the steering brakes towards the eased speed.
    const Vector3 velocity = world.body->GetVelocity();
    // The velocity is read before this step because the step moves the body again, while the
    // expected vector rests on the speed the step started with.
    ASSERT_EQ(world.Step(action), 0);
    EXPECT_NEAR(world.Move().mMoveVector.y, 2.0f * (AIKinematicBody::kSpeed * 0.6f * 0.98f - velocity.y), 0.05f);
}

TEST(AIActionFloatToPosition, AbortClearsTheBodySlots)
{
    World world;
    world.body->mPosition = kStart;
    world.Target(kTarget, 2.0f, 8.0f, AIPosture::Get(AIPosture::kCrouched));
    AIActionFloatToPosition action;
    ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
    ASSERT_EQ(world.Step(action), 0);
    action.OnAbort(*world.individual, world.time);
    for (int32_t slot = 3; slot <= 6; ++slot)
    {
        EXPECT_EQ(world.Slot(slot), nullptr) << slot;
    }
}

} // namespace
