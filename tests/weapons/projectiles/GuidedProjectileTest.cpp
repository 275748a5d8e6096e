/*
 * Flies guided missiles one FlightStep at a time and checks how they choose a laser dot, turn
 * toward it, beep faster as it nears and drop their sounds on exploding. One resource feeds every
 * missile of a test, so its fields and sounds are set before Launch, which creates the instance,
 * launches it and then sends the init message. Dots stay in the database for the rest of the test,
 * so the looping tests hide each dot once its case is done. The distances, angles and step lengths
 * are round enough for the expected values to be worked out by hand.
 */
#include "weapons/projectiles/GuidedProjectile.h"

#include "core/object/MsgBase.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "tests/weapons/projectiles/SteeredProjectileWorld.h"
#include "weapons/devices/LaserDot.h"

#include <cmath>

namespace
{

using steered_test::SteeredProjectileWorld;

constexpr float kPi = 3.14159265358979323846f;

class GuidedProjectileTest : public SteeredProjectileWorld
{
protected:
    GuidedProjectileTest()
    {
        mResource.Reset(new GuidedProjectileResource());
        mResource->SetName(String("Missile"));
        // Without gravity a flight changes only through steering, and a fuse of 100 s outlasts the
        // longest loop here, 100 steps of 0.05 s.
        mResource->mGravity = 0.0f;
        mResource->mFuseTimer = 100.0f;
    }

    GuidedProjectileInstance* Launch(const Vector3& at, const Vector3& velocity)
    {
        auto* missile = Keep<GuidedProjectileInstance>(mResource->CreateInstance(mDatabase, true));
        missile->SetOwner(nullptr);
        // The aim point lies on the flight line, 1000 s of flight ahead, so it gives no sideways
        // pull that could be mistaken for steering toward a dot.
        missile->Launch(at, velocity, at + velocity * 1000.0f);
        MsgInit init(nullptr, mDatabase);
        missile->SendMessage(init);
        return missile;
    }
    LaserDot* AddDot(const Vector3& at, bool visible = true)
    {
        // The callback enters the new dot in the database, which is where FindTarget finds its
        // candidates; nothing else links a missile to a dot.
        AddToDatabaseInitCallback callback(mDatabase);
        auto* dot = RttiCast<LaserDot>(ClassRegistry::CreateObject(&LaserDot::StaticClassDescriptor, callback));
        EXPECT_NE(dot, nullptr);
        dot->SetPlacement(at, Quaternion::Identity);
        dot->SetVisible(visible);
        return dot;
    }
    // Beeping with a sound that has no voice of its own: every start is counted and finishes at once.
    SoundResource* UseBeep()
    {
        mBeep.Reset(new SoundResource());
        mBeep->SetName(String("Beep"));
        // The tests call this before Launch, so the sound is already set when the missile is
        // created and initialised.
        mResource->mBeepingSound.Reset(mBeep.Get());
        return mBeep.Get();
    }

    Counted<GuidedProjectileResource> mResource;
    Counted<SoundResource> mBeep;
};

TEST_F(GuidedProjectileTest, TheMissileSeesOnlyVisibleDotsAtLeastOneUnitAwayInsideHalfItsViewCone)
{
    struct Case
    {
        const char* mName;
        Vector3 mAt;
        bool mVisible;
        bool mSeen;
    };
    const float c29 = std::cos(29.0f * kPi / 180.0f);
    const float s29 = std::sin(29.0f * kPi / 180.0f);
    const float c31 = std::cos(31.0f * kPi / 180.0f);
    const float s31 = std::sin(31.0f * kPi / 180.0f);
    // The rows straddle each limit: 0.9 and 1.0 units for the distance, with 1.0 still seen, and
    // 29 and 31 degrees for a half cone of 30.
    const Case cases[] = {
        {"ahead", Vector3(0.0f, 20.0f, 0.0f), true, true},
        {"hidden", Vector3(0.0f, 20.0f, 0.0f), false, false},
        {"closer than one unit", Vector3(0.0f, 0.9f, 0.0f), true, false},
        {"just one unit", Vector3(0.0f, 1.0f, 0.0f), true, true},
        {"29 degrees off", Vector3(10.0f * s29, 10.0f * c29, 0.0f), true, true},
        {"31 degrees off", Vector3(10.0f * s31, 10.0f * c31, 0.0f), true, false},
        {"behind", Vector3(0.0f, -20.0f, 0.0f), true, false},
    };
    // FindTarget takes the cosine of the half angle, not an angle: a 60 degree cone gives cos 30 =
    // 0.866, which the dot at 29 degrees (0.875) passes and the one at 31 degrees (0.857) does
    // not.
    const float cone = std::cos(60.0f * kPi / 180.0f * 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        GuidedProjectileInstance* missile = Launch(Vector3(), Vector3(0.0f, 30.0f, 0.0f));
        LaserDot* dot = AddDot(c.mAt, c.mVisible);
        WorldNode* target = missile->FindTarget(Vector3(0.0f, 1.0f, 0.0f), cone);
        EXPECT_EQ(target, c.mSeen ? dot : nullptr);
        // A dot left visible would answer for later cases: the first one, 20 units ahead, would be
        // found in the "hidden" case, where nothing may be.
        dot->SetVisible(false);
    }
}

TEST_F(GuidedProjectileTest, TheNearestDotIsTheTargetAndOfEquallyNearOnesTheFirstInTheDatabase)
{
    GuidedProjectileInstance* missile = Launch(Vector3(), Vector3(0.0f, 30.0f, 0.0f));
    // Added first on purpose: if database order alone decided, this dot would win. The other two
    // are equally far, sqrt(1 + 400) = 20.02 units, and only between them does the order count.
    LaserDot* far = AddDot(Vector3(0.0f, 30.0f, 0.0f));
    LaserDot* first = AddDot(Vector3(1.0f, 20.0f, 0.0f));
    LaserDot* second = AddDot(Vector3(-1.0f, 20.0f, 0.0f));
    const float cone = std::cos(30.0f * kPi / 180.0f);
    EXPECT_EQ(missile->FindTarget(Vector3(0.0f, 1.0f, 0.0f), cone), first);
    // Hiding the winner each time brings out the next in rank, so the three checks together prove
    // the whole order.
    first->SetVisible(false);
    EXPECT_EQ(missile->FindTarget(Vector3(0.0f, 1.0f, 0.0f), cone), second);
    second->SetVisible(false);
    EXPECT_EQ(missile->FindTarget(Vector3(0.0f, 1.0f, 0.0f), cone), far);
}

TEST_F(GuidedProjectileTest, AStepTurnsTheFlightByTheFractionDtOfTheAngleToTheDotAtTheLaunchSpeed)
{
    mResource->mGravity = -10.0f;
    // Half of 120 is 60 degrees, so the dot, 45 degrees off the line of flight, is inside the
    // cone.
    mResource->mViewConeAngle = 120.0f;
    // A turn rate that never limits these turns.
    mResource->mMaxTurnSpeed = 360.0f;
    for (float dt : steered_test::kSteps)
    {
        SCOPED_TRACE(dt);
        GuidedProjectileInstance* missile = Launch(Vector3(0.0f, 0.0f, 50.0f), Vector3(0.0f, 30.0f, 0.0f));
        LaserDot* dot = AddDot(Vector3(40.0f, 40.0f, 50.0f));
        EXPECT_EQ(missile->GetSpeed(), 30.0f);
        missile->FlightStep(dt);
        // Gravity comes after the steering: without it the velocity has the launch speed, turned by dt x 45 degrees.
        Vector3 steered = *missile->GetVelocity();
        steered.z -= -10.0f * dt;
        EXPECT_NEAR(steered.Length(), 30.0f, 1e-4f);
        // The tolerance also pins the order within a step: the angle is measured before the
        // missile moves. With a step of 0.02 s the missile gets 0.6 units further, where the dot
        // is about 45.4 degrees off, and the turn would differ by some 1.5e-4 radians.
        EXPECT_NEAR(AngleBetween(Vector3(0.0f, 1.0f, 0.0f), steered), dt * kPi * 0.25f, 1e-5f);
        // Length and angle are the same for a turn to either side; only the sign of x shows that
        // it went toward the dot.
        EXPECT_GT(steered.x, 0.0f);
        dot->SetVisible(false);
    }
}

// "MaxTurnSpeed" (degrees per second) caps the turn of a step: 45 degrees off with 30 turns 30 x dt, with 90 the
// fraction dt of the 45, and with 0 not at all.
TEST_F(GuidedProjectileTest, AStepNeverTurnsFasterThanTheMaxTurnSpeed)
{
    mResource->mViewConeAngle = 120.0f;
    const struct
    {
        float mMaxTurnSpeed;
        float mDegreesPerSecond;
    } cases[] = {{30.0f, 30.0f}, {90.0f, 45.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mMaxTurnSpeed);
        mResource->mMaxTurnSpeed = c.mMaxTurnSpeed;
        GuidedProjectileInstance* missile = Launch(Vector3(0.0f, 0.0f, 50.0f), Vector3(0.0f, 30.0f, 0.0f));
        LaserDot* dot = AddDot(Vector3(40.0f, 40.0f, 50.0f));
        const float dt = 1.0f / 60.0f;
        missile->FlightStep(dt);
        // At 30 degrees per second the step turns 0.5 degrees, while uncapped steering would turn
        // 45 / 60 = 0.75, so the tolerance of 1e-5 radians tells the two apart clearly.
        EXPECT_NEAR(AngleBetween(Vector3(0.0f, 1.0f, 0.0f), *missile->GetVelocity()),
                    c.mDegreesPerSecond * kPi / 180.0f * dt, 1e-5f);
        EXPECT_NEAR(missile->GetVelocity()->Length(), 30.0f, 1e-4f);
        dot->SetVisible(false);
    }
}

TEST_F(GuidedProjectileTest, WithoutADotTheMissileFliesOnAsAPlainProjectileWithTheBeepMuted)
{
    UseBeep();
    mResource->mGravity = -10.0f;
    GuidedProjectileInstance* missile = Launch(Vector3(0.0f, 0.0f, 50.0f), Vector3(0.0f, 30.0f, 0.0f));
    ASSERT_NE(missile->GetBeeping(), nullptr);
    // Behind it: not in the cone.
    AddDot(Vector3(0.0f, -20.0f, 50.0f));
    missile->FlightStep(0.1f);
    // Only gravity acts, -10 x 0.1 = -1 on z; the dot behind leaves x and y exactly as launched.
    EXPECT_EQ(*missile->GetVelocity(), Vector3(0.0f, 30.0f, -1.0f));
    // The beep is muted rather than dropped: the instance stays with the missile and can sound
    // again once a dot comes into view.
    EXPECT_EQ(missile->GetBeeping()->GetVolumeFactor(), 0.0f);
    EXPECT_EQ(missile->GetBeepTimer(), 0.1f);
    EXPECT_EQ(mBeep->mPlayCount, 0u);
}

TEST_F(GuidedProjectileTest, TheBeepRepeatsAtAnIntervalThatShrinksFromOneSecondAtThirtyUnitsToATenthAtTwelve)
{
    struct Case
    {
        float mDistance;
        float mInterval;
    };
    // Between 12 and 30 units the values follow (distance - 10) / 20, so 20 gives 0.5 and 14 gives
    // 0.2. Outside that range the interval is held at 1 or 0.1, which the rows for 45 and 3 check.
    const Case cases[] = {{45.0f, 1.0f}, {30.0f, 1.0f}, {20.0f, 0.5f}, {14.0f, 0.2f}, {12.0f, 0.1f}, {3.0f, 0.1f}};
    UseBeep();
    mServices.mGameSystem.mEffectsVolume = 0.75f;
    const float dt = 0.05f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDistance);
        EXPECT_NEAR(GuidedProjectileInstance::BeepInterval(c.mDistance), c.mInterval, 1e-6f);
        // A missile that barely moves, so that the distance stays.
        GuidedProjectileInstance* missile = Launch(Vector3(), Vector3(0.0f, 1e-4f, 0.0f));
        // In the 5 s of the loop the missile covers only 0.0005 units, so the distance and the
        // interval hold still while the beeps are timed.
        LaserDot* dot = AddDot(Vector3(0.0f, c.mDistance, 0.0f));
        mBeep->mPlayCount = 0;
        std::vector<int> beeps;
        for (int step = 1; step <= 100; ++step)
        {
            const uint32_t before = mBeep->mPlayCount;
            missile->FlightStep(dt);
            if (mBeep->mPlayCount != before)
            {
                beeps.push_back(step);
                EXPECT_NEAR(missile->GetBeepTimer(), c.mInterval, 1e-6f);
            }
        }
        EXPECT_EQ(missile->GetBeeping()->GetVolumeFactor(), 0.75f);
        // The first beep comes at once; then one each time the interval has run out.
        ASSERT_GE(beeps.size(), 2u);
        EXPECT_EQ(beeps[0], 1);
        for (size_t i = 1; i < beeps.size(); ++i)
        {
            const float interval = float(beeps[i] - beeps[i - 1]) * dt;
            // Beeps can start only on whole steps, so a gap may exceed the interval by up to one
            // dt: 0.1 s may show as two steps or three. The extra 1e-4 absorbs float rounding.
            EXPECT_GT(interval, c.mInterval - 1e-4f);
            EXPECT_LE(interval, c.mInterval + dt + 1e-4f);
        }
        dot->SetVisible(false);
    }
}

TEST_F(GuidedProjectileTest, ABeepWaitsUntilThePreviousOneHasFinished)
{
    UseBeep();
    GuidedProjectileInstance* missile = Launch(Vector3(), Vector3(0.0f, 1e-4f, 0.0f));
    AddDot(Vector3(0.0f, 12.0f, 0.0f));
    missile->FlightStep(0.05f);
    ASSERT_EQ(mBeep->mPlayCount, 1u);
    // Still asked to start: it counts as playing.
    missile->GetBeeping()->mVoice.mState = HwSoundInstance::StartRequested;
    // At 12 units the interval is 0.1 s, so these 0.5 s would bring several more beeps if the
    // pending one did not hold them back.
    for (int step = 0; step < 10; ++step)
    {
        missile->FlightStep(0.05f);
    }
    EXPECT_EQ(mBeep->mPlayCount, 1u);
    // The timer runs on below zero instead of being set again, so the overdue beep starts on the
    // first step that finds the sound free.
    EXPECT_LT(missile->GetBeepTimer(), 0.0f);
    missile->GetBeeping()->mVoice.mState = HwSoundInstance::Running;
    missile->FlightStep(0.05f);
    EXPECT_EQ(mBeep->mPlayCount, 2u);
}

TEST_F(GuidedProjectileTest, TheFlightSoundPlaysFromTheLaunchAndBothSoundsLeaveWithTheExplosion)
{
    UseBeep();
    Counted<SoundResource> flying(new SoundResource());
    flying->SetName(String("Flying"));
    mResource->mFlying.Reset(flying.Get());
    mServices.mGameSystem.mEffectsVolume = 0.5f;
    GuidedProjectileInstance* missile = Launch(Vector3(), Vector3(0.0f, 30.0f, 0.0f));
    // These references keep both sound instances alive after the missile lets go of them, so the
    // database can still be asked about them below.
    Counted<SoundInstance> flight(missile->GetFlying());
    Counted<SoundInstance> beep(missile->GetBeeping());
    ASSERT_NE(flight.Get(), nullptr);
    ASSERT_NE(beep.Get(), nullptr);
    EXPECT_EQ(flying->mPlayCount, 1u);
    EXPECT_EQ(flight->GetMode(), SoundInstance::k3DPositional);
    EXPECT_EQ(flight->GetVolumeFactor(), 0.5f);
    EXPECT_EQ(flight->GetResourceAttribute(), flying.Get());
    EXPECT_EQ(beep->GetResourceAttribute(), mBeep.Get());
    // Unlike the flight sound, the beep is created with the missile but not started; it waits for
    // a step that finds a dot.
    EXPECT_EQ(mBeep->mPlayCount, 0u);
    EXPECT_TRUE(mDatabase->Contains(flight.Get()));
    EXPECT_TRUE(mDatabase->Contains(beep.Get()));
    missile->Explode(-1);
    EXPECT_EQ(missile->GetFlying(), nullptr);
    EXPECT_EQ(missile->GetBeeping(), nullptr);
    EXPECT_FALSE(mDatabase->Contains(flight.Get()));
    EXPECT_FALSE(mDatabase->Contains(beep.Get()));
    EXPECT_EQ(mBlasts.mBlasts.size(), 1u);
}

} // namespace
