#include "online/play/RemoteActorMotion.h"

#include "online/play/NetworkActorTable.h"
#include "online/play/RemoteHumanoidActorMover.h"
#include "tests/online/play/PlayWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

float YawOf(const Quaternion& rotation)
{
    // A rotation about the vertical axis only: w = cos(yaw / 2), z = sin(yaw / 2).
    float yaw = 2.0f * std::atan2(rotation.z, rotation.w);
    return yaw < 0.0f ? yaw + 6.2831853f : yaw;
}

Quaternion Heading(float yaw)
{
    Quaternion rotation;
    rotation.FromEuler(0.0f, 0.0f, yaw);
    return rotation;
}

} // namespace

// Without a sample (or without an entry) the actor stays where and as it is: never pulled towards a fixed point.
TEST(RemoteActorMotionTest, WithoutSamplesTheActorHoldsItsPlaceAndHeading)
{
    const RemoteActorSamples none;
    const Vector3 here(7.0f, -3.0f, 2.0f);
    const Vector3 at = RemoteActorMotion::InterpolatePosition(none, 5.0f, here);
    EXPECT_EQ(at.x, here.x);
    EXPECT_EQ(at.y, here.y);
    EXPECT_EQ(at.z, here.z);
    EXPECT_NEAR(YawOf(RemoteActorMotion::InterpolateYaw(none, 5.0f, Heading(1.5f))), 1.5f, 1e-5f);
    for (const RemoteActorSamples* samples : {&none, static_cast<const RemoteActorSamples*>(nullptr)})
    {
        Vector3 translation(9, 9, 9);
        Quaternion turn;
        RemoteActorMotion::ComputeWantedMotion(samples, 5.0f, here, Heading(1.5f), translation, turn);
        EXPECT_NEAR(translation.LengthSquared(), 0.0f, 1e-10f);
        EXPECT_NEAR(std::fabs(turn.w), 1.0f, 1e-5f);
    }
}

TEST(RemoteActorMotionTest, OneSampleHoldsTheActorThere)
{
    RemoteActorSamples samples;
    samples.AddPosition(1.0f, Vector3(4, 5, 6));
    samples.AddYaw(1.0f, 0.75f);
    for (float t : {0.0f, 1.0f, 9.0f})
    {
        SCOPED_TRACE(t);
        const Vector3 at = RemoteActorMotion::InterpolatePosition(samples, t, Vector3(100, 0, 0));
        EXPECT_EQ(at.x, 4.0f);
        EXPECT_EQ(at.z, 6.0f);
        EXPECT_NEAR(YawOf(RemoteActorMotion::InterpolateYaw(samples, t, Quaternion(0, 0, 0, 1))), 0.75f, 1e-5f);
    }
}

TEST(RemoteActorMotionTest, AHeadingAcrossTheFullTurnTakesTheShortArc)
{
    RemoteActorSamples samples;
    samples.AddYaw(1.0f, 6.2f);
    samples.AddYaw(2.0f, 0.1f);
    // Halfway along the 0.183 rad arc through 0, not back through pi.
    const float yaw = YawOf(RemoteActorMotion::InterpolateYaw(samples, 1.5f, Quaternion(0, 0, 0, 1)));
    const float expected = std::fmod(6.2f + 0.5f * (0.1f + 6.2831853f - 6.2f), 6.2831853f);
    EXPECT_NEAR(yaw, expected, 1e-4f);
}

// Past the newest sample: at most 0.05 s of motion beyond it, and a jump of more than 2 units snaps to it.
TEST(RemoteActorMotionTest, ExtrapolationStopsAfterAFiftiethAndATeleportSnaps)
{
    struct Case
    {
        const char* mWhat;
        Vector3 mPrevious;
        Vector3 mNewest;
        Vector3 mCurrent;
        float mT;
        float mX;
    };
    const Case cases[] = {
        {"beyond the limit", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0), 3.0f, 1.05f},
        {"within it", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0), 2.02f, 1.02f},
        {"teleport", Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 0, 0), 2.04f, 10.0f},
        {"older than every sample", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0), -5.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        RemoteActorSamples samples;
        samples.AddPosition(1.0f, c.mPrevious);
        samples.AddPosition(2.0f, c.mNewest);
        EXPECT_NEAR(RemoteActorMotion::InterpolatePosition(samples, c.mT, c.mCurrent).x, c.mX, 1e-4f);
    }
}

// One sample a frame from an owner moving steadily: the shown position trails the owner by the delay and 0.1 s,
// also once the ring has wrapped several times.
TEST(RemoteActorMotionTest, ASteadyDelayShowsTheOwnerTrailingByTheDelayAndATenth)
{
    RemoteActorSamples samples;
    samples.mDelay = 0.05f;
    const float speed = 2.0f;
    Vector3 shown;
    float now = 0.0f;
    for (int frame = 0; frame < 100; ++frame)
    {
        now = frame * (1.0f / 60.0f);
        samples.AddPosition(now, Vector3(speed * now, 0, 0));
        shown = RemoteActorMotion::InterpolatePosition(samples, RemoteActorMotion::RenderTime(samples, now), shown);
    }
    EXPECT_GE(samples.mPositionCount, RemoteActorSamples::kRing);
    EXPECT_LT(samples.mPositionCount, 2 * RemoteActorSamples::kRing);
    EXPECT_NEAR(shown.x, speed * (now - 0.05f - 0.1f), 1e-3f);
}

// The online library registers the mover under its name, and it moves a known actor towards its samples and an
// unknown one nowhere.
TEST_F(PlayWorld, TheRemoteMoverIsRegisteredAndMovesOnlyTowardsTheSamples)
{
    ClassDescriptor* found = ClassRegistry::FindClass(String("RemoteHumanoidActorMover"));
    ASSERT_EQ(found, &RemoteHumanoidActorMover::StaticClassDescriptor);
    auto* mover = RttiCast<RemoteHumanoidActorMover>(Make<RemoteHumanoidActorMover>());
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->mMoveMode, ActorMover::kFreeOnGround);
    Actor* actor = Make<Actor>();
    Place(*actor, Vector3(1, 1, 0));
    mover->AttachTo(actor);
    NetworkActorTable table(mManager);
    SetNetworkActorTable(&table);
    mSession.mClockMs = 10000;
    struct Case
    {
        bool mKnown;
        float mX;
    };
    for (const Case& c : {Case{true, 2.0f}, Case{false, 0.0f}})
    {
        SCOPED_TRACE(c.mX);
        table.Reset();
        if (c.mKnown)
        {
            ASSERT_TRUE(table.AddRemoteActor(actor, nullptr, 5));
            RemoteActorSamples& samples = table.FindRemoteEntryByHandle(5)->mSamples;
            samples = RemoteActorSamples{};
            samples.AddPosition(9.0f, Vector3(3, 1, 0));
        }
        Vector3 translation(9, 9, 9);
        Quaternion turn;
        mover->TakeMotion(translation, turn);
        EXPECT_NEAR(translation.x, c.mX, 1e-5f);
        EXPECT_NEAR(translation.y, 0.0f, 1e-5f);
    }
    table.Reset();
    SetNetworkActorTable(nullptr);
    mover->AttachTo(nullptr);
}
