#include "effects/rain/Rain.h"

#include "base/containers/Counted.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"
#include "mesh/drawable/RenderView.h"
#include "tests/effects/SmallFrameTest.h"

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

namespace
{

// The distance before the eye of a view-space depth y as the host's perspective turns it into clip depth.
float ClipDepth(const Matrix4x4& projection, float y)
{
    const Vector4 clip = projection.Transform(Vector4(0.0f, y, 0.0f, 1.0f));
    return clip.y / clip.w;
}

} // namespace

TEST(Rain, TheDropBoxIsMeasuredWithANearPlaneOfAtLeastOneUnit)
{
    struct Case
    {
        float mNear;
        float mFar;
        float mBoxNear;
    };
    // A first-person camera (near 1 cm), one without a far plane, and one already further out than the floor.
    const Case cases[] = {{0.01f, 2000.0f, 1.0f}, {0.01f, FLT_MAX, 1.0f}, {2.0f, 500.0f, 2.0f}};
    for (const Case& c : cases)
    {
        Matrix4x4 projection;
        projection.SetPerspectiveFov(60.0f, 1.3333334f, c.mNear, c.mFar);
        const Matrix4x4 box = Rain::BoxProjection(projection);
        EXPECT_NEAR(ClipDepth(box, c.mBoxNear), -1.0f, 1e-4f) << c.mNear;
        if (c.mFar < FLT_MAX)
        {
            EXPECT_NEAR(ClipDepth(box, c.mFar), 1.0f, 1e-3f) << c.mNear;
        }
        // Same angles: a point on the edge of the view stays there.
        const Vector4 edge = box.Transform(Vector4(5.0f, 5.0f, 0.0f, 1.0f));
        const Vector4 before = projection.Transform(Vector4(5.0f, 5.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(edge.x / edge.w, before.x / before.w);
    }
    Matrix4x4 orthographic;
    orthographic.SetOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.01f, 100.0f);
    const Matrix4x4 same = Rain::BoxProjection(orthographic);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(same[i], orthographic[i]);
    }
}

TEST(Rain, AFirstPersonCameraGetsDropsBetweenOneAndThreeUnitsAhead)
{
    RegisterEffects();
    Rain::ResetGustMaximum();
    Counted<Rain> rain = MakeRain(125, 0);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(60.0f, 1.3333334f, 0.01f, 2000.0f);
    // The eye at the origin looking along +y: clip-space depth -0.3 .. 0.3 of the near plane 1.
    rain->Step(-0.1f, Rain::BoxProjection(projection));
    ASSERT_EQ(rain->GetLiveCount(0), 125);
    for (const Rain::Drop& drop : rain->GetDrops())
    {
        EXPECT_GE(drop.mPosition.y, 2.0f / 1.3f - 1e-3f);
        EXPECT_LE(drop.mPosition.y, 2.0f / 0.7f + 1e-3f);
    }
}

class RainDrawTest : public SmallFrameTest
{
};

TEST_F(RainDrawTest, TheUpdateKeepsDropsInTheViewThatDrewTheRainNotInALaterPass)
{
    StartRenderer();
    Rain::ResetGustMaximum();
    Counted<Rain> rain = MakeRain(60, 0);
    EXPECT_EQ(rain->GetRenderState()->GetSortOrder(), uint32_t(Rain::kSortOrder));
    EXPECT_GT(Rain::kSortOrder, int32_t(DrawableRenderState::kDefaultSortOrder)) << "after the world's meshes";

    HwRenderer* renderer = HwRenderer::Get();
    Matrix4x4 camera = Matrix4x4::Identity;
    camera.SetRow3(3, Vector3(-100.0f, 0.0f, 0.0f)); // the eye at x = 100
    Matrix4x4 projection;
    projection.SetPerspectiveFov(60.0f, 1.3333334f, 1.0f, 1000.0f);
    renderer->SetViewMatrix(camera);
    renderer->SetProjectionMatrix(projection);
    RenderView view;
    renderer->BeginFrame();
    rain->Draw(&view);
    // A later pass of the same frame (the hands, the screen) sets matrices of its own.
    Matrix4x4 hands;
    hands.SetPerspectiveFov(60.0f, 1.3333334f, 0.01f, 10.0f);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetProjectionMatrix(hands);
    renderer->EndFrame();
    Settle();

    MsgUpdate update;
    update.mTime = -0.1f;
    rain->OnUpdate(update);
    ASSERT_EQ(rain->GetLiveCount(0), 60);
    for (const Rain::Drop& drop : rain->GetDrops())
    {
        EXPECT_GT(drop.mPosition.x, 90.0f) << "around the eye that drew the rain";
        EXPECT_GE(drop.mPosition.y, 2.0f / 1.3f - 1e-3f);
    }
}
