#include "level/use/TimedBlend.h"

#include "level/use/Heading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float kStepTable[] = {1.0f / 60.0f, 0.02f, 0.0333667f};

TEST(TimedBlendTest, AFreshBlendIsInactiveAndComplete)
{
    FloatBlend blend;
    EXPECT_FALSE(blend.mActive);
    EXPECT_EQ(blend.mDuration, 1.0f);
    EXPECT_EQ(blend.mElapsed, 1.0f);
    EXPECT_EQ(blend.Step(0.1f), 0.0f);
    EXPECT_FALSE(blend.mActive);
}

// The value and the active flag are those of the elapsed time before the step's seconds are added: the first update
// reports `from`, and t = 1 arrives in the update after elapsed reached the duration, never earlier.
TEST(TimedBlendTest, ValueLagsTheClockByOneUpdate)
{
    for (float dt : kStepTable)
    {
        SCOPED_TRACE(dt);
        FloatBlend blend;
        blend.Start(2.0f, 3.0f, 0.5f);
        EXPECT_EQ(blend.Step(dt), 2.0f);
        EXPECT_TRUE(blend.mActive);
        float previous = 2.0f;
        int updates = 1;
        bool clockFull = blend.mElapsed == blend.mDuration;
        while (!clockFull)
        {
            const float value = blend.Step(dt);
            ++updates;
            EXPECT_GT(value, previous);
            EXPECT_LT(value, 3.0f);
            EXPECT_TRUE(blend.mActive);
            previous = value;
            clockFull = blend.mElapsed == blend.mDuration;
        }
        EXPECT_EQ(blend.Step(dt), 3.0f);
        EXPECT_FALSE(blend.mActive);
        ++updates;
        const int full = static_cast<int>(std::ceil(0.5f / dt));
        EXPECT_GE(updates, full + 1);
        EXPECT_LE(updates, full + 2);
    }
}

TEST(TimedBlendTest, AngleBlendTurnsTheShortWayThroughZero)
{
    AngleBlend blend;
    blend.Start(0.1f, 6.2f, 1.0f);
    blend.Step(0.5f);
    const float halfway = blend.Step(0.5f);
    const float turn = 0.1f + (kFullTurn - 6.2f);
    EXPECT_NEAR(HeadingGap(halfway, 0.1f), 0.5f * turn, 1e-5f);
    EXPECT_NEAR(halfway, 0.1f - 0.5f * turn, 1e-5f);
    const float last = blend.Step(0.5f);
    EXPECT_NEAR(last, 6.2f, 1e-5f);
    EXPECT_NEAR(turn, 0.183f, 1e-3f);

    // The other way round passes through 2pi and wraps below it.
    blend.Start(6.2f, 0.1f, 1.0f);
    blend.Step(0.5f);
    const float wrapped = blend.Step(0.5f);
    EXPECT_GE(wrapped, 0.0f);
    EXPECT_LE(wrapped, kFullTurn);
    EXPECT_NEAR(HeadingGap(wrapped, 6.2f), 0.5f * turn, 1e-5f);
}

// A vault moves the actor by the blend's increments (to -= value each update); they must sum to the target.
TEST(TimedBlendTest, IncrementalMoveSumsToItsTarget)
{
    for (float dt : kStepTable)
    {
        SCOPED_TRACE(dt);
        const Vector3 target(0.75f, -2.5f, 0.05f);
        Vector3Blend move;
        move.Start(Vector3::Zero, target, 0.5f);
        Vector3 moved = Vector3::Zero;
        for (int update = 0; update < 200; ++update)
        {
            const Vector3 step = move.Step(dt);
            moved += step;
            move.mTo -= step;
        }
        EXPECT_NEAR(moved.x, target.x, 1e-5f);
        EXPECT_NEAR(moved.y, target.y, 1e-5f);
        EXPECT_NEAR(moved.z, target.z, 1e-5f);
    }
}

TEST(TimedBlendTest, TransformBlendReportsTheValueAfterTheStep)
{
    Matrix4x4 from = Matrix4x4::Identity;
    Matrix4x4 to = Matrix4x4::Identity;
    to.SetRow3(3, Vector3(4.0f, 0.0f, 0.0f));
    TransformBlend blend;
    blend.Start(from, to, 0.5f);
    EXPECT_NEAR(blend.Step(0.25f).GetTranslation().x, 2.0f, 1e-5f);
    EXPECT_TRUE(blend.mActive);
    EXPECT_NEAR(blend.Step(0.25f).GetTranslation().x, 4.0f, 1e-5f);
    EXPECT_TRUE(blend.mActive);
    blend.Step(0.25f);
    EXPECT_FALSE(blend.mActive);
}

// An animation of length 0 gives a blend of duration 0: it is instant, and nothing becomes NaN.
TEST(TimedBlendTest, ZeroDurationIsInstant)
{
    FloatBlend value;
    value.Start(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(value.Step(1.0f / 60.0f), 1.0f);
    EXPECT_FALSE(value.mActive);

    AngleBlend turn;
    turn.Start(1.0f, 2.0f, 0.0f);
    EXPECT_EQ(turn.Step(0.02f), 2.0f);

    Vector3Blend move;
    move.Start(Vector3::Zero, Vector3(1.0f, 2.0f, 3.0f), 0.0f);
    EXPECT_EQ(move.Step(0.02f), Vector3(1.0f, 2.0f, 3.0f));

    Matrix4x4 to = Matrix4x4::Identity;
    to.SetRow3(3, Vector3(1.0f, 0.0f, 0.0f));
    TransformBlend glide;
    glide.Start(Matrix4x4::Identity, to, 0.0f);
    EXPECT_FALSE(std::isnan(glide.Step(0.02f).GetTranslation().x));
    EXPECT_EQ(glide.mValue.GetTranslation().x, 1.0f);
}
} // namespace
