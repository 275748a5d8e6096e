/*
 * Checks how a rocket coasts until its motor lights, gains speed within limits, steers for a
 * target point and lets a player owner hear its motor. Each test sets the shared resource first,
 * because the ignition timer already holds the resource's value when Launch returns. From then on
 * FlightStep alone moves the rocket on, and the tests read its velocity, position and orientation
 * between steps. Speed and direction are mostly tested apart: a zero acceleration isolates the
 * steering, and a target straight ahead isolates the motor.
 */
#include "weapons/projectiles/PoweredProjectile.h"

#include "core/object/MsgBase.h"
#include "entity/core/EntityFlags.h"
#include "sound/SoundResource.h"
#include "tests/weapons/projectiles/SteeredProjectileWorld.h"

#include <cmath>
#include <string>

namespace
{

using steered_test::SteeredProjectileWorld;

class PoweredProjectileTest : public SteeredProjectileWorld
{
protected:
    PoweredProjectileTest()
    {
        mResource.Reset(new PoweredProjectileResource());
        mResource->SetName(String("Rocket"));
        // Without gravity a change of speed comes from the motor and a change of direction from
        // the steering.
        mResource->mGravity = 0.0f;
        mResource->mFuseTimer = 100.0f;
    }

    // A rocket launched and initialised as a fire mode does it.
    PoweredProjectileInstance* Launch(const Vector3& at, const Vector3& velocity, const Vector3& target,
                                      Entity* owner = nullptr)
    {
        auto* rocket = Keep<PoweredProjectileInstance>(mResource->CreateInstance(mDatabase, true));
        rocket->SetOwner(owner);
        // The target point stays with the rocket: it steers for this point, keeps its nose on it
        // and returns it as the predicted impact point.
        rocket->Launch(at, velocity, target);
        MsgInit init(nullptr, mDatabase);
        rocket->SendMessage(init);
        return rocket;
    }

    Counted<PoweredProjectileResource> mResource;
};

TEST_F(PoweredProjectileTest, TheRocketCoastsForItsIgnitionTimeAndThenGainsSpeedUnderPower)
{
    mResource->mIgnitionTime = 0.1f;
    // One step of 0.025 s under power adds 10 x 0.025 = 0.25, which makes the 20.25 expected at
    // the end.
    mResource->mAcceleration = 10.0f;
    PoweredProjectileInstance* rocket = Launch(Vector3(), Vector3(0.0f, 20.0f, 0.0f), Vector3(0.0f, 1000.0f, 0.0f));
    EXPECT_EQ(rocket->GetPowered(), PoweredProjectileInstance::kCoasting);
    EXPECT_EQ(rocket->GetIgnitionTimer(), 0.1f);
    // Four steps of 0.025 s coast (0.1 - 4 x 0.025 is not quite 0 in float: the fifth lights the motor).
    int step = 0;
    // The limit of 10 steps ends the loop if the motor never lights; the check on the step count
    // then fails instead of the test hanging.
    while (rocket->GetPowered() == PoweredProjectileInstance::kCoasting && step < 10)
    {
        rocket->FlightStep(0.025f);
        ++step;
        // Asked again after the step, because the step that lights the motor already changes the
        // speed and must not be held to 20.
        if (rocket->GetPowered() == PoweredProjectileInstance::kCoasting)
        {
            EXPECT_EQ(rocket->GetVelocity()->Length(), 20.0f);
        }
    }
    EXPECT_GE(step, 4);
    EXPECT_LE(step, 5);
    // The step that lights the motor already accelerates.
    EXPECT_NEAR(rocket->GetVelocity()->Length(), 20.25f, 1e-4f);
}

TEST_F(PoweredProjectileTest, UnderPowerTheSpeedStaysBetweenZeroAndTheGreatestSpeed)
{
    struct Case
    {
        float mLaunchSpeed;
        float mAcceleration;
        float mExpected[4];
    };
    // Each step of 0.1 s adds a tenth of the acceleration. From 55 the third step would reach 61
    // and is held at 60; from 1.5 the second would reach -0.5 and is held at 0, so braking never
    // sends the rocket backwards.
    const Case cases[] = {{55.0f, 20.0f, {57.0f, 59.0f, 60.0f, 60.0f}}, {1.5f, -10.0f, {0.5f, 0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAcceleration);
        // With no ignition time the motor lights in the first step, so the first expected speed
        // already includes a full gain.
        mResource->mIgnitionTime = 0.0f;
        mResource->mMaxSpeed = 60.0f;
        mResource->mAcceleration = c.mAcceleration;
        PoweredProjectileInstance* rocket =
            Launch(Vector3(), Vector3(0.0f, c.mLaunchSpeed, 0.0f), Vector3(0.0f, 1000.0f, 0.0f));
        for (float expected : c.mExpected)
        {
            rocket->FlightStep(0.1f);
            EXPECT_NEAR(rocket->GetVelocity()->Length(), expected, 1e-4f);
            // A rocket braked to 0 has no direction of flight to normalise; a NaN from that would
            // spread into its position.
            EXPECT_TRUE(std::isfinite(rocket->GetPosition().y));
        }
    }
}

TEST_F(PoweredProjectileTest, SteeringClosesOnTheLineToTheTargetWithoutSwingingPastItAtEveryGameStep)
{
    mResource->mIgnitionTime = 0.0f;
    mResource->mAcceleration = 0.0f;
    for (float dt : steered_test::kSteps)
    {
        SCOPED_TRACE(dt);
        // The target starts 45 degrees to the right of the flight.
        const Vector3 target(1000.0f, 1000.0f, 0.0f);
        PoweredProjectileInstance* rocket = Launch(Vector3(), Vector3(0.0f, 20.0f, 0.0f), target);
        float previous = AngleBetween(*rocket->GetVelocity(), target - rocket->GetPosition());
        for (int step = 0; step < 60; ++step)
        {
            rocket->FlightStep(dt);
            Vector3 velocity = *rocket->GetVelocity();
            Vector3 toTarget = target - rocket->GetPosition();
            const float angle = AngleBetween(velocity, toTarget);
            // With both vectors at unit length, the z of their cross product is the sine of the
            // angle between them. It starts near -0.71 with the target on the right, rises toward
            // 0 and would turn positive once the rocket swung past the line.
            velocity.Normalise();
            toTarget.Normalise();
            // Still on the side it started from (the target to its right): it never crosses to the mirror side, where
            // a turn of more than the whole angle left would take it.
            // (On the line the angle is float noise of a few 1e-4 radians.)
            EXPECT_LE(Vector3::Cross(velocity, toTarget).z, 1e-3f) << "step " << step;
            EXPECT_LE(angle, previous + 1e-3f) << "step " << step;
            previous = angle;
        }
        EXPECT_LT(previous, 2e-3f);
        EXPECT_NEAR(rocket->GetVelocity()->Length(), 20.0f, 1e-3f);
    }
}

TEST_F(PoweredProjectileTest, AtSixtyHertzOneStepTurnsFiveSixthsOfTheAngleLeft)
{
    mResource->mIgnitionTime = 0.0f;
    mResource->mAcceleration = 0.0f;
    // A target far enough away that the step's own movement hardly changes the line to it.
    const Vector3 target(1.0e5f, 1.0e5f, 0.0f);
    // At speed 1 the step covers less than 0.02 units against a distance of some 141000, so the
    // angle to the target stays 45 degrees well within the tolerance.
    PoweredProjectileInstance* rocket = Launch(Vector3(), Vector3(0.0f, 1.0f, 0.0f), target);
    rocket->FlightStep(1.0f / 60.0f);
    const float turned = AngleBetween(Vector3(0.0f, 1.0f, 0.0f), *rocket->GetVelocity());
    // Five sixths of 45 degrees is 37.5 degrees, about 0.654 radians.
    EXPECT_NEAR(turned, 0.25f * 3.14159265f * 5.0f / 6.0f, 1e-4f);
}

TEST_F(PoweredProjectileTest, TheRocketAlwaysPointsAtItsTargetPoint)
{
    // The motor stays off for all three steps, so the velocity keeps to +y and the orientation has
    // to follow the target independently of it.
    mResource->mIgnitionTime = 5.0f;
    PoweredProjectileInstance* rocket = Launch(Vector3(), Vector3(0.0f, 20.0f, 0.0f), Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(rocket->PredictImpactPoint(), Vector3(100.0f, 0.0f, 0.0f));
    for (int step = 0; step < 3; ++step)
    {
        SCOPED_TRACE(step);
        Vector3 toTarget = Vector3(100.0f, 0.0f, 0.0f) - rocket->GetPosition();
        toTarget.Normalise();
        // Row 1 of the transform is the rocket's long axis. The check comes before the step, so
        // the first pass tests the orientation left by the launch itself.
        EXPECT_NEAR((rocket->GetWorldTransform().GetRow3(1) - toTarget).Length(), 0.0f, 1e-5f);
        // Coasting along +y while pointing at the target.
        rocket->FlightStep(0.02f);
    }
}

TEST_F(PoweredProjectileTest, ARocketLaunchedAtRestSetsOffTowardItsTarget)
{
    mResource->mIgnitionTime = 0.0f;
    mResource->mAcceleration = 10.0f;
    PoweredProjectileInstance* rocket = Launch(Vector3(), Vector3(), Vector3(0.0f, 0.0f, 50.0f));
    rocket->FlightStep(0.1f);
    const Vector3 velocity = *rocket->GetVelocity();
    ASSERT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z));
    // At rest there is no direction to accelerate along, so the line to the target supplies it: 10
    // x 0.1 = 1 unit per second, straight up.
    EXPECT_NEAR((velocity - Vector3(0.0f, 0.0f, 1.0f)).Length(), 0.0f, 1e-5f);
    // This step begins with a speed, so by its end the rocket must have left the launch point.
    rocket->FlightStep(0.1f);
    EXPECT_GT(rocket->GetPosition().z, 0.0f);
}

TEST_F(PoweredProjectileTest, OnlyAPlayerOwnerHearsTheMotorAndItStopsWhenTheRocketExplodes)
{
    Counted<SoundResource> motor(new SoundResource());
    motor->SetName(String("Motor"));
    mResource->mIgnition.Reset(motor.Get());
    mResource->mIgnitionTime = 0.0f;
    for (const bool player : {true, false})
    {
        SCOPED_TRACE(player);
        // The transcript gathers lines over the whole test; clearing it limits the count below to
        // this pass's rocket.
        mServices.mTranscript.Clear();
        Entity* owner = MakeActor(Vector3(0.0f, -50.0f, 0.0f), Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)),
                                  player ? kEntityPlayer : 0u);
        PoweredProjectileInstance* rocket =
            Launch(Vector3(), Vector3(0.0f, 20.0f, 0.0f), Vector3(0.0f, 1000.0f, 0.0f), owner);
        // The ignition time is 0, so this single step lights the motor and would start its sound.
        rocket->FlightStep(0.02f);
        const std::vector<std::string> started =
            mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance");
        if (player)
        {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_NE(started[0].find("Motor group 4"), std::string::npos) << started[0];
            EXPECT_EQ(owner->GetSoundHandles().GetCount(), 1);
        }
        else
        {
            EXPECT_TRUE(started.empty());
        }
        rocket->Explode(-1);
        // The handle sits in the owner's list, so the explosion has to take it out there too. For
        // the other owner the list was empty all along.
        EXPECT_EQ(owner->GetSoundHandles().GetCount(), 0);
    }
}

} // namespace
