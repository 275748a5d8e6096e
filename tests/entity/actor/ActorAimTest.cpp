#include "entity/actor/Actor.h"

#include "base/containers/Counted.h"
#include "entity/control/ControlState.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using actor_test::FireModeSpec;

namespace
{

constexpr float kDegrees = Actor::kDegreesToRadians;
constexpr float kTwoPi = 6.2831855f;

// An actor whose height a test sets, for the middle of its body.
class TallActor : public Actor
{
public:
    // Placing an entity measures its height from its bounds, so the height is set after.
    void SetHeightNow(float height) { mHeight = height; }
};

class ActorAim : public ActorWorld
{
protected:
    ActorAim() { mActor = MakeActor("Aimer"); }

    // The actor armed with a weapon whose limits replace the actor's while it is current.
    actor_test::ActorWeaponInstance* Arm(float pitchMinimumDegrees, float pitchMaximumDegrees)
    {
        MakeWeaponResource("Rifle", {FireModeSpec{}});
        EXPECT_TRUE(mActor->AddWeapon(String("Rifle"), 0, 0));
        actor_test::ActorWeaponInstance* rifle = Weapon(*mActor, 0);
        WeaponAimLimits& limits = rifle->GetAimLimits();
        limits.mMaxHeadingSpeed = 90.0f * kDegrees;
        limits.mMaxPitchSpeed = 45.0f * kDegrees;
        limits.mHeadingRange[0] = -30.0f * kDegrees;
        limits.mHeadingRange[1] = 30.0f * kDegrees;
        limits.mPitchRange[0] = pitchMinimumDegrees * kDegrees;
        limits.mPitchRange[1] = pitchMaximumDegrees * kDegrees;
        return rifle;
    }

    Actor* mActor = nullptr;
};

TEST_F(ActorAim, AHeadingIsClampedToANarrowRangeAndWrappedOverAFullTurn)
{
    const struct
    {
        float mRange[2]; // degrees
        float mRequest;  // radians
        float mExpected; // radians
    } cases[] = {
        // The attribute default, -90 .. 90.
        {{-90.0f, 90.0f}, 120.0f * kDegrees, 90.0f * kDegrees},
        {{-90.0f, 90.0f}, -100.0f * kDegrees, -90.0f * kDegrees},
        {{-90.0f, 90.0f}, 45.0f * kDegrees, 45.0f * kDegrees},
        // A full turn wraps.
        {{-180.0f, 180.0f}, 190.0f * kDegrees, -170.0f * kDegrees},
        {{-180.0f, 180.0f}, -200.0f * kDegrees, 160.0f * kDegrees},
        // Before the attribute defaults apply the range is empty: every heading wraps into [-pi, pi].
        {{0.0f, 0.0f}, 7.0f, 7.0f - kTwoPi},
        {{0.0f, 0.0f}, -4.0f, -4.0f + kTwoPi},
        {{0.0f, 0.0f}, 3.0f, 3.0f},
        // Wider than a turn on one side only still clamps.
        {{-180.0f, 90.0f}, 120.0f * kDegrees, 90.0f * kDegrees},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mRange[0] << " .. " << c.mRange[1] << " asked " << c.mRequest);
        mActor->SetAimHeadingRangeDegrees(FloatRange(c.mRange[0], c.mRange[1]));
        mActor->SetAimHeading(c.mRequest);
        EXPECT_NEAR(mActor->GetAimHeading(), c.mExpected, 1e-5f);
    }
}

TEST_F(ActorAim, TheDefaultRangeClampsAHundredAndTwentyDegreesToNinety)
{
    mActor->SetAimHeading(120.0f * kDegrees);
    EXPECT_FLOAT_EQ(mActor->GetAimHeading(), 90.0f * kDegrees);
    mActor->SetAimPitch(-85.0f * kDegrees);
    EXPECT_FLOAT_EQ(mActor->GetAimPitch(), -80.0f * kDegrees);
}

TEST_F(ActorAim, ACurrentWeaponsPitchLimitsApplyOnlyWhileItIsCurrent)
{
    Arm(-10.0f, 10.0f);
    ASSERT_EQ(mActor->GetCurrentWeaponIndex(), 0);
    mActor->SetAimPitch(30.0f * kDegrees);
    EXPECT_FLOAT_EQ(mActor->GetAimPitch(), 10.0f * kDegrees);
    mActor->SetAimHeading(60.0f * kDegrees);
    EXPECT_FLOAT_EQ(mActor->GetAimHeading(), 30.0f * kDegrees);

    mActor->DropAllWeapons();
    ASSERT_EQ(mActor->GetCurrentWeapon(), nullptr);
    mActor->SetAimPitch(30.0f * kDegrees);
    EXPECT_FLOAT_EQ(mActor->GetAimPitch(), 30.0f * kDegrees);
}

TEST_F(ActorAim, TheUpdateAimsByRatesAtTheLimitsSpeedsOrToAbsoluteAngles)
{
    PutTestController(*mActor);
    ControlState& control = ActorControllerImp::GetSharedControlState();
    control.Reset();
    // Rates: half the heading speed (180 degrees per second) for a tenth of a second is 9 degrees.
    control.mYawInput = 0.5f;
    control.mPitchInput = -1.0f;
    mActor->Update(0.1f);
    EXPECT_NEAR(mActor->GetAimHeading(), 9.0f * kDegrees, 1e-5f);
    EXPECT_NEAR(mActor->GetAimPitch(), -18.0f * kDegrees, 1e-5f);
    // The current weapon's speeds replace the actor's.
    Arm(-10.0f, 10.0f);
    mActor->SetAim(0.0f, 0.0f);
    mActor->Update(0.1f);
    EXPECT_NEAR(mActor->GetAimHeading(), 4.5f * kDegrees, 1e-5f);
    EXPECT_NEAR(mActor->GetAimPitch(), -4.5f * kDegrees, 1e-5f);
    // Absolute angles, still within the limits.
    control.mAbsoluteAim = 1;
    control.mYawInput = 0.3f;
    control.mPitchInput = 0.5f;
    mActor->Update(0.1f);
    EXPECT_NEAR(mActor->GetAimHeading(), 0.3f, 1e-6f);
    EXPECT_NEAR(mActor->GetAimPitch(), 10.0f * kDegrees, 1e-6f);
    control.Reset();
}

TEST_F(ActorAim, TheEyeLooksAlongTheHeadingPlusTheAimAndUpByThePitch)
{
    const struct
    {
        float mYaw;
        float mHeading;
        float mPitch;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, -0.3f}, {3.0f, 1.2f, 0.7f}};
    mActor->SetAimHeadingRangeDegrees(FloatRange(-180.0f, 180.0f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mYaw << " " << c.mHeading << " " << c.mPitch);
        Quaternion turn;
        turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), c.mYaw);
        mActor->SetPlacement(Vector3(1.0f, 2.0f, 3.0f), turn);
        mActor->SetAim(c.mHeading, c.mPitch);
        mActor->ComputeEyeInfo();
        const Vector3& direction = mActor->GetEyeInfo().mDirection;
        const float heading = c.mYaw + c.mHeading;
        EXPECT_NEAR(direction.x, -std::sin(heading) * std::cos(c.mPitch), 1e-5f);
        EXPECT_NEAR(direction.y, std::cos(heading) * std::cos(c.mPitch), 1e-5f);
        EXPECT_NEAR(direction.z, std::sin(c.mPitch), 1e-5f);
        EXPECT_NEAR(direction.Length(), 1.0f, 1e-6f);
    }
    mActor->SetPlacement(Vector3::Zero, Quaternion::Identity);
    mActor->SetAim(0.0f, 0.0f);
    mActor->ComputeEyeInfo();
    EXPECT_EQ(mActor->GetEyeInfo().mDirection, Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(ActorAim, AnActorWithoutTargetPointsIsSeenAtTheMiddleOfItsBody)
{
    Counted<TallActor> actor(new TallActor());
    actor->SetPlacement(Vector3(4.0f, 5.0f, 1.0f), Quaternion::Identity);
    actor->SetHeightNow(1.8f);
    EXPECT_EQ(actor->GetTargetPointCount(), 0);
    EXPECT_EQ(actor->GetBodyPointCount(), 1);
    ASSERT_EQ(actor->GetAimPointCount(), 1);
    EXPECT_EQ(actor->GetAimPointPosition(0), Vector3(4.0f, 5.0f, 1.9f));
    // Out of range: a target point is the position, a body point the middle.
    EXPECT_EQ(actor->GetTargetPointPosition(-1), Vector3(4.0f, 5.0f, 1.0f));
    EXPECT_EQ(actor->GetTargetPointPosition(0), Vector3(4.0f, 5.0f, 1.0f));
    EXPECT_EQ(actor->GetBodyPointPosition(3), Vector3(4.0f, 5.0f, 1.9f));
}

class HumanoidAim : public HumanoidWorld
{
};

TEST_F(HumanoidAim, AHumanoidIsSeenAtItsBodyPointThenItsTargetPoint)
{
    humanoid_test::TestHumanoid* humanoid = MakeHumanoid("Trooper");
    ASSERT_NE(humanoid->GetBinding(), nullptr);
    // A humanoid fills its lists whenever its model set changes.
    humanoid->OnModelSetChanged(humanoid->GetBinding());
    EXPECT_EQ(humanoid->GetBodyPointCount(), 1);
    EXPECT_EQ(humanoid->GetTargetPointCount(), 1);
    ASSERT_EQ(humanoid->GetAimPointCount(), 2);
    EXPECT_EQ(humanoid->GetAimPointPosition(0), humanoid->GetBodyPointPosition(0));
    EXPECT_EQ(humanoid->GetAimPointPosition(1), humanoid->GetTargetPointPosition(0));
    // The points are bones of the model carried into the world: they move with the humanoid.
    const Vector3 before = humanoid->GetTargetPointPosition(0);
    humanoid->SetPlacement(humanoid->GetPosition() + Vector3(3.0f, 0.0f, 0.0f), Quaternion::Identity);
    const Vector3 after = humanoid->GetTargetPointPosition(0);
    EXPECT_NEAR(after.x - before.x, 3.0f, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
}

} // namespace
