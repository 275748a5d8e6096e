// A soldier on the kinematic body walks the L-shaped corridor from its south end to its east end, crouching for the
// last metre: every think's position, heading, steering, speed cap and result, pinned in
// tests/data/ai/kinematic_walk.trace (AI_UPDATE_GOLDEN=1 writes it anew; read the diff before keeping it).

#include "ai/agents/actions/moves/AIActionMoveToPosition.h"
#include "ai/bodies/AIPosture.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/agents/actions/moves/MoveTestWorld.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The attribute makes the compiler check the arguments against the format string, as it does for
// printf. It sits on a declaration of its own because GCC does not take it after the declarator of
// a definition.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Line(const char* format, ...)
{
    // vsnprintf cuts a longer text at 255 characters and still ends it with a zero, so an overlong
    // line loses its tail in the trace but does not overrun the buffer.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Each call builds its own world and action, so nothing of one walk's clock, body or path is
// carried into the next.
std::vector<std::string> WalkTheCorridor()
{
    move_test::World world;
    world.step = 0.2f;
    world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
    world.Target(Vector3(10.3f, 8.2f, 0.0f), 10.0f, 8.0f, AIPosture::Get(AIPosture::kCrouched));
    std::vector<std::string> trace;
    AIActionMoveToPosition action;
    const int32_t init = action.Init(*world.individual, 0.0f);
    trace.push_back(Line("init %d waypoints %d corridor %d", init, action.GetWaypoints().GetCount(),
                         world.Move().mPath.GetCount()));
    for (int32_t i = 0; i < world.Move().mPath.GetCount(); ++i)
    {
        const AIPathPoint& point = world.Move().mPath.GetPoint(i);
        trace.push_back(
            Line("point %d (%.3f, %.3f) half %.3f", i, point.mPosition.x, point.mPosition.y, point.mHalfWidth));
    }
    int32_t result = 0;
    // Zero means still walking. A walk that never arrives ends after 100 ticks of 0.2 s, which is
    // 20 s on the clock.
    for (int32_t tick = 0; tick < 100 && result == 0; ++tick)
    {
        // Step moves the clock on, so the time is read first: a line carries the time of its think
        // and the body's state after the update that followed.
        const float time = world.time;
        result = world.Step(action);
        const AIBodyGoalMove& move = world.Move();
        trace.push_back(Line("t %.1f result %d at (%.3f, %.3f) heading %.3f steer (%.3f, %.3f) cap %.1f posture %d",
                             time, result, world.body->mPosition.x, world.body->mPosition.y, world.body->mHeading,
                             move.mMoveVector.x, move.mMoveVector.y, move.mSpeedCap, world.body->GetPosture().mId));
    }
    action.OnFinish(*world.individual, world.time);
    return trace;
}

TEST(KinematicWalkGolden, TheLCorridorWalkRepeatsAndMatchesItsGolden)
{
    const std::vector<std::string> first = WalkTheCorridor();
    const std::vector<std::string> second = WalkTheCorridor();
    EXPECT_EQ(first, second) << "a second run walks the same way";
    ASSERT_FALSE(first.empty());
    // A walk stopped by the tick limit ends with "result 0" and fails here, with its last line in
    // the message.
    EXPECT_NE(first.back().find("result 1"), std::string::npos) << "arrives: " << first.back();
    ExpectGoldenTrace("kinematic_walk", first);
}

} // namespace
