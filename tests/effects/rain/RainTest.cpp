#include "effects/rain/Rain.h"

#include "base/containers/Counted.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A view box of clip space a little larger than world space around the origin.
Matrix4x4 ViewBox()
{
    Matrix4x4 m = Matrix4x4::Identity;
    for (int row = 0; row < 3; ++row)
    {
        Vector3 axis(0, 0, 0);
        (&axis.x)[row] = 0.1f;
        m.SetRow3(row, axis);
    }
    return m;
}

Counted<Rain> MakeRain(int32_t base, int32_t gusts)
{
    Counted<Rain> rain(new Rain());
    rain->mBaseParticles = base;
    rain->mWindgushParticles = gusts;
    MsgInit init;
    rain->OnInit(init);
    return rain;
}

} // namespace

TEST(Rain, FirstUpdateSpawnsTheWholeSteadyPoolInsideTheViewBox)
{
    RegisterEffects();
    Rain::ResetGustMaximum();
    Counted<Rain> rain = MakeRain(125, 75);
    ASSERT_EQ(rain->GetDrops().GetCount(), 200);
    // t = -0.1 puts the gust wave at 0: no gusts yet.
    rain->Step(-0.1f, ViewBox());
    EXPECT_EQ(rain->GetLiveCount(0), 125);
    EXPECT_EQ(rain->GetLiveCount(1), 0);
    for (const Rain::Drop& drop : rain->GetDrops())
    {
        if (drop.mKind < 0)
        {
            continue;
        }
        // Inside the box: |x|, |z| up to 10 in world units, |y| up to 3.
        EXPECT_LE(std::fabs(drop.mPosition.x), 10.0f + 1e-4f);
        EXPECT_LE(std::fabs(drop.mPosition.y), 3.0f + 1e-4f);
        EXPECT_GE(drop.mStreakTime, 0.015f);
        EXPECT_LE(drop.mStreakTime, 0.045f);
    }
}

TEST(Rain, GustsFollowTheWaveAgainstItsHighestValue)
{
    Rain::ResetGustMaximum();
    // Before the wave was ever above 0 there are no gusts (the ratio used to be 0/0 turned into an int).
    EXPECT_EQ(Rain::ComputeGustLimit(0.0f, 75), 0);
    EXPECT_EQ(Rain::ComputeGustLimit(-1.0f, 75), 0);
    // The highest value so far allows all of them, half of it half, and a value at or below 0 none.
    EXPECT_EQ(Rain::ComputeGustLimit(2.0f, 75), 75);
    EXPECT_EQ(Rain::ComputeGustLimit(1.0f, 75), 37);
    EXPECT_EQ(Rain::ComputeGustLimit(-0.5f, 75), 0);
    EXPECT_EQ(Rain::ComputeGustLimit(2.0f, -10), 0);

    // Base 0: only gust drops, and only while the wave is above 0.
    RegisterEffects();
    Rain::ResetGustMaximum();
    Counted<Rain> rain = MakeRain(0, 20);
    rain->Step(-0.1f, ViewBox());
    EXPECT_EQ(rain->GetLiveCount(0) + rain->GetLiveCount(1), 0);
    rain->Step(0.5f, ViewBox());
    EXPECT_EQ(rain->GetLiveCount(0), 0);
    EXPECT_EQ(rain->GetLiveCount(1), 20);
}

TEST(Rain, NegativeCountsGiveAnEmptyPoolAndACameraCutRespawnsInsideTheNewBox)
{
    RegisterEffects();
    Rain::ResetGustMaximum();
    // Negative counts used to size the drop buffer from a negative number.
    Counted<Rain> empty = MakeRain(-5, -1000000);
    EXPECT_EQ(empty->GetDrops().GetCount(), 0);
    empty->Step(0.5f, ViewBox());
    EXPECT_EQ(empty->GetLiveCount(0), 0);

    Counted<Rain> rain = MakeRain(50, 0);
    rain->Step(-0.1f, ViewBox());
    Matrix4x4 moved = ViewBox();
    // The view box now centred on x = 100 in world space.
    moved.SetRow3(3, Vector3(-10.0f, 0.0f, 0.0f));
    rain->Step(0.0f, moved);
    EXPECT_EQ(rain->GetLiveCount(0), 50);
    for (const Rain::Drop& drop : rain->GetDrops())
    {
        EXPECT_NEAR(drop.mPosition.x, 100.0f, 10.0f + 1e-3f);
    }
}
