/*
 * Checks how a fire mode turns trigger, clip, heat, lock and random draws into shots, and what
 * those shots then do. The first tests press the trigger or fire directly and read the bullet
 * list, the holder's statistics and the started sounds. A second group adds collision boxes and a
 * recording launch service, for shots that need a target or leave as projectiles. The last group
 * lets the bullets fly and delivers their hits to actors. The fixtures share one resource per
 * test, which is set up before a mode is made from it, and the bullet list, launch service and
 * collision world are global, so they are put back afterwards.
 */
#include "weapons/WeaponFunctionInstance.h"

#include "base/math/Random.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "render/texture/Texture.h"
#include "tests/support/Held.h"
#include "tests/weapons/FireModeTestSupport.h"
#include "tests/weapons/damage/TraceTestSupport.h"
#include "weapons/WeaponFunctionInstanceServices.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// The step times the game runs at: 50 Hz, 60 Hz, the NTSC field pair and 25 Hz.
const float kStepTimes[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

// The global generator's draws replayed from a seed: what the fire mode must have drawn, in order.
class DrawRecorder
{
public:
    explicit DrawRecorder(uint32_t seed) : mState(seed) {}
    // The value comes from the state before the step, and the state then moves on, wrapping at 32
    // bits. From seed 0 the first call returns UnitFloat(0) and leaves 1013904223, which the
    // second call converts. The multiplier and increment have to equal those of the global
    // generator, or every expected draw is wrong.
    float Next()
    {
        const uint32_t before = mState;
        mState = mState * 1664525u + 1013904223u;
        return UnitFloat(before);
    }
    void Skip(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            (void)Next();
        }
    }
    // The generator took exactly the draws replayed so far.
    bool MatchesGenerator() const
    {
        // RandomStep hands back the state it steps from, so reading it uses up one draw; seeding
        // with that same value puts the generator back where it was. The check can therefore be
        // made in mid-sequence. One draw too many or too few on either side makes the two states
        // differ.
        const uint32_t next = RandomStep();
        SetRandomSeed(next);
        return next == mState;
    }

private:
    uint32_t mState;
};

// Holds one resource and one computer-controlled holder for the fire modes of a test. Tests change
// the resource between cases, so a setting stays in force for later cases of the same test until
// it is overwritten.
class WeaponFunctionFiringTest : public FireModeWorld
{
protected:
    WeaponFunctionFiringTest()
    {
        mResource = MakeResource();
        mResource->mClipSize = 30;
        mResource->mMaxClips = 3;
        mHolder = MakeHolder(kEntityAI | kEntityUCF);
    }

    WeaponFunctionInstance* MakeReady(int32_t rounds)
    {
        // The rounds fill the clip first, up to its size of 30, and the rest is reserve: 40 rounds
        // make a clip of 30 with 10 to reload from, and 5 rounds make a clip of 5. The mode is
        // activated here so that the caller can fire at once.
        WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), mHolder, rounds);
        mode->Activate(true);
        return mode;
    }

    static const Bullet& BulletAt(int index) { return BulletTrails::GetList()->mBullets[index]; }

    // Holds the trigger for the time, one update per step; the steps (from 1) after which the bullet count grew.
    std::vector<int> HoldTrigger(WeaponFunctionInstance* mode, float dt, float seconds)
    {
        std::vector<int> shots;
        // The step count is rounded up so that the whole time is covered: 1 s at 0.0333668 s gives
        // 29.97, so 30 steps. The trigger is pressed before the update in each step and is still
        // held on return, so a caller that wants a new press has to let go first.
        const int steps = int(std::ceil(seconds / dt));
        for (int step = 1; step <= steps; ++step)
        {
            const int before = BulletCount();
            mode->SetTrigger(true, true);
            Step(mode, dt);
            if (BulletCount() > before)
            {
                shots.push_back(step);
            }
        }
        return shots;
    }

    Counted<WeaponFunctionResource> mResource;
    FireModeHolder* mHolder = nullptr;
};

TEST_F(WeaponFunctionFiringTest, AutomaticFireShootsOnceAFireIntervalFromTheFirstUpdate)
{
    for (float dt : kStepTimes)
    {
        SCOPED_TRACE(dt);
        WeaponFunctionInstance* mode = MakeReady(200);
        const std::vector<int> shots = HoldTrigger(mode, dt, 1.0f);
        ASSERT_FALSE(shots.empty());
        // A first shot in step 1 shows that a fresh mode does not wait out an interval before it
        // fires.
        EXPECT_EQ(shots.front(), 1);
        for (size_t i = 1; i < shots.size(); ++i)
        {
            // The next shot comes in the first update at which a whole interval has passed.
            const int gap = shots[i] - shots[i - 1];
            // The interval is 0.1 s and time left over is not carried to the next shot. At 0.04 s
            // two steps make 0.08 s, which is too short, so the gap is three steps or 0.12 s every
            // time. The margin of 1e-5 lets a gap that is exactly 0.1 s, such as five steps of
            // 0.02 s, fall on either side by rounding.
            EXPECT_GE(float(gap) * dt, 0.1f - 1e-5f) << i;
            EXPECT_LT(float(gap - 1) * dt, 0.1f + 1e-5f) << i;
        }
        EXPECT_EQ(mode->GetShotCount(), int(shots.size()));
        mode->SetTrigger(false, true);
        EXPECT_FALSE(mode->IsFiring());
        BulletTrails::GetList()->mBullets.Clear(true);
    }
}

TEST_F(WeaponFunctionFiringTest, SingleShotBurstFiresItsRoundsOncePerPress)
{
    mResource->mSingleShot = true;
    mResource->mBurstLength = 3;
    mResource->mBurstDelay = 0.1f;
    for (float dt : kStepTimes)
    {
        SCOPED_TRACE(dt);
        WeaponFunctionInstance* mode = MakeReady(30);
        const std::vector<int> shots = HoldTrigger(mode, dt, 1.0f);
        // The trigger stays down for the whole second, far longer than the 0.2 s or so that the
        // burst needs, so a count of three proves that holding it does not start another burst.
        ASSERT_EQ(shots.size(), 3u);
        EXPECT_EQ(shots[0], 1);
        for (size_t i = 1; i < shots.size(); ++i)
        {
            const int gap = shots[i] - shots[i - 1];
            EXPECT_GE(float(gap) * dt, 0.1f - 1e-5f);
            EXPECT_LT(float(gap - 1) * dt, 0.1f + 1e-5f);
        }
        // Let go for one update, then a new press fires a new burst.
        mode->SetTrigger(false, true);
        Step(mode, dt);
        EXPECT_EQ(HoldTrigger(mode, dt, 1.0f).size(), 3u);
        // Two bursts of three rounds out of 30 leave 24.
        EXPECT_EQ(mode->GetClip(), 24);
        BulletTrails::GetList()->mBullets.Clear(true);
    }
}

TEST_F(WeaponFunctionFiringTest, MultiShotBulletsUseOneRoundAsOneOrOneEachOtherwise)
{
    struct Case
    {
        const char* name;
        bool asOne;
        int32_t clip;
        int bullets;
        int32_t clipAfter;
    };
    const Case cases[] = {
        {"as one, one round left", true, 1, 8, 0},
        {"as one, full clip", true, 30, 8, 29},
        {"one each, five rounds left", false, 5, 5, 0},
        {"one each, full clip", false, 30, 8, 22},
    };
    // Eight bullets are wanted per shot. Fired as one they cost a single round, so one round left
    // still gives all eight; otherwise each bullet costs a round and the clip cuts the shot short,
    // so five rounds give five bullets.
    mResource->mMultiShotBullets = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mResource->mMultiShotAsOne = c.asOne;
        WeaponFunctionInstance* mode = MakeReady(c.clip);
        ASSERT_EQ(mode->GetClip(), c.clip);
        const int before = BulletCount();
        EXPECT_TRUE(mode->Fire(0.02f));
        EXPECT_EQ(BulletCount() - before, c.bullets);
        EXPECT_EQ(mode->GetClip(), c.clipAfter);
    }
}

TEST_F(WeaponFunctionFiringTest, TracersRideTheFirstShotAndThenEveryNth)
{
    struct Case
    {
        int32_t frequency;
        const char* tracers; // one mark per shot
    };
    // A frequency of 3 marks shots 1, 4 and 7, a frequency of 1 marks all of them, and 0 turns
    // tracers off. The count starts anew with the mode made for each case.
    const Case cases[] = {{3, "x..x..x.."}, {1, "xxxxxxxxx"}, {0, "........."}};
    mResource->mTracerColour = Colour(0xFF2040C0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        mResource->mTracerFrequency = c.frequency;
        BulletTrails::GetList()->mBullets.Clear(true);
        WeaponFunctionInstance* mode = MakeReady(30);
        std::string marks;
        for (int shot = 0; shot < 9; ++shot)
        {
            // An attempt to fire clears the mode's readiness, so it is activated again before each
            // shot instead of letting the fire interval pass.
            mode->Activate(false);
            ASSERT_TRUE(mode->Fire(0.02f));
            const Bullet& bullet = BulletAt(BulletCount() - 1);
            marks += bullet.isTracer ? 'x' : '.';
            // The resource's colour goes on tracers only; an ordinary bullet carries plain white.
            EXPECT_EQ(bullet.tracerColour, bullet.isTracer ? Colour(0xFF2040C0u) : Colour(0xFFFFFFFFu));
        }
        EXPECT_EQ(marks, c.tracers);
    }
}

TEST_F(WeaponFunctionFiringTest, HeatOverheatsAtFullHeatAndRecoversBelowThreshold)
{
    Counted<SoundResource> overheat = MakeSound("OverheatSound");
    mResource->mOverheatSound = overheat;
    mResource->mHeatIncrease = 0.3f;
    WeaponFunctionInstance* mode = MakeReady(30);
    // Each shot adds 0.3 and the heat is capped at full: the fourth would reach 1.2 and stops at
    // 1.0. Only that shot sets the overheated flag and starts the sound, so three shots leave the
    // mode usable at 0.9.
    const float heats[] = {0.3f, 0.6f, 0.9f, 1.0f};
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round + 1);
        mode->Activate(false);
        ASSERT_TRUE(mode->Fire(0.02f));
        Step(mode, 0.02f);
        EXPECT_FLOAT_EQ(mode->GetHeat(), heats[round]);
        EXPECT_EQ(mode->IsOverheated(), round == 3);
        EXPECT_EQ(CountSoundStarts("OverheatSound"), round == 3 ? 1 : 0);
    }
    // Overheated: the trigger starts nothing, and a firing mode stops.
    mode->SetTrigger(true, true);
    EXPECT_FALSE(mode->IsFiring());

    // Cooling at 1 per second: it takes the trigger again once the heat is 0.3 or less.
    mResource->mHeatDecrease = 1.0f;
    const float dt = 0.04f;
    int updates = 0;
    // From 1.0 at 0.04 an update the heat is 0.28 after 18 updates; the 19th finds it there,
    // clears the flag and cools on to 0.24. The two checks after the loop bracket this: 0.24 plus
    // one step is 0.28, and plus two steps is 0.32. The limit of 100 ends the loop if the flag
    // never clears.
    while (mode->IsOverheated() && updates < 100)
    {
        mode->SetTrigger(false, true);
        Step(mode, dt);
        ++updates;
    }
    // The flag reads the heat before the update's cooling: it clears in the first update that starts at 0.3 or
    // less.
    EXPECT_LE(mode->GetHeat() + dt, 0.3f);
    EXPECT_GT(mode->GetHeat() + 2.0f * dt, 0.3f);
    mode->SetTrigger(true, true);
    EXPECT_TRUE(mode->IsFiring());
}

TEST_F(WeaponFunctionFiringTest, ShotKindsReachTheStatisticsAndObjectsFireNothing)
{
    struct Case
    {
        int32_t ammoType;
        int32_t kind;
        bool fires;
    };
    // Types 0, 2 and 6 put a bullet in the list. Type 8 puts none there, yet still costs a round
    // and is reported to the statistics. Type 7 fires nothing: Fire returns false, the clip stays
    // at 10 and no message is sent, but the mode still loses its readiness.
    const Case cases[] = {{0, 0, true}, {2, 0, true}, {6, 3, true}, {8, 5, true}, {7, 4, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ammoType);
        mResource->mAmmoType = c.ammoType;
        // The same holder serves all the cases, so its messages are emptied to leave only those of
        // the shot under test.
        mStatistics.back()->mMessages.clear();
        WeaponFunctionInstance* mode = MakeReady(10);
        const int before = BulletCount();
        EXPECT_EQ(mode->Fire(0.02f), c.fires);
        EXPECT_FALSE(mode->IsReady()); // every attempt clears readiness
        EXPECT_EQ(mode->GetClip(), c.fires ? 9 : 10);
        const bool bullets = c.kind == 0 || c.kind == 3;
        EXPECT_EQ(BulletCount() - before, bullets ? 1 : 0);
        if (bullets)
        {
            EXPECT_EQ(BulletAt(BulletCount() - 1).ammoType, c.ammoType);
            EXPECT_EQ(BulletAt(BulletCount() - 1).shooter.Get(), mHolder);
        }
        const std::vector<std::string> expected =
            c.fires ? std::vector<std::string>{"MsgHasFiredWeapon " + std::to_string(c.kind)}
                    : std::vector<std::string>{};
        EXPECT_EQ(mStatistics.back()->mMessages, expected);
    }
}

TEST_F(WeaponFunctionFiringTest, BulletsCarryTheHoldersDamage)
{
    mResource->mDamage = 10.0f;
    mResource->mArmorPiercingDamage = 4.0f;
    mResource->GetBlock(WeaponFunctionResource::kBlockDraskari).mDamageMultiplier = 0.5f;
    mResource->mPassCounter = 2;
    // The multiplier is set in the Draskari block, so the test needs a Draskari holder in place of
    // the fixture's UCF one. It scales both kinds of damage: 10 becomes 5 and the armour-piercing
    // 4 becomes 2.
    FireModeHolder* soldier = MakeHolder(kEntityAI | kEntityDraskari, "Soldier");
    WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), soldier, 10);
    mode->Activate(true);
    ASSERT_TRUE(mode->Fire(0.02f));
    const Bullet& bullet = BulletAt(0);
    EXPECT_FLOAT_EQ(bullet.damage, 5.0f);
    EXPECT_FLOAT_EQ(bullet.armourDamage, 2.0f);
    EXPECT_EQ(bullet.weaponType, 4);
    EXPECT_EQ(bullet.entityMask, 0x7F0Fu);
    EXPECT_TRUE(bullet.worldTest);
    EXPECT_EQ(bullet.passCounter, 2);
}

TEST_F(WeaponFunctionFiringTest, SpreadAndImprecisionDrawFourNumbersInOrder)
{
    struct Case
    {
        const char* name;
        char pattern;
        int32_t stance;
        float speed;
    };
    const Case cases[] = {
        {"round, standing", 'O', WeaponFunctionInstance::kStanceStanding, 0.0f},
        {"sideways, crouched and moving", 'v', WeaponFunctionInstance::kStanceCrouched, 2.0f},
        {"none, prone", 'x', WeaponFunctionInstance::kStanceProne, 0.0f},
    };
    constexpr float kPi = 3.14159265358979323846f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mResource->mSpreadType = c.pattern;
        WeaponFunctionInstance* mode = MakeReady(30);
        ASSERT_TRUE(mode->Fire(0.02f)); // the spread grows by one increase
        mode->SetStance(c.stance);
        mode->SetHolderVelocity(Vector3(0.0f, c.speed, 0.0f));
        const Vector2 spread = mode->GetSpread();
        ASSERT_GT(spread.x, 0.0f);

        // Seeding comes after the shot that opened the spread, because that shot draws numbers
        // too. Generator and recorder then start level, and the only draws between them are those
        // of ComputeSpreadOffset.
        SetRandomSeed(0x13579BDFu);
        DrawRecorder draws(0x13579BDFu);
        const Vector2 offset = mode->ComputeSpreadOffset();
        Vector2 expected;
        // How many numbers the pattern takes depends on its shape. The round one takes two, a
        // radius up to spread.x and an angle. The sideways one takes one, which moves x between
        // -spread.x and +spread.x while y stays at spread.y. The last pattern takes none and adds
        // nothing.
        if (c.pattern == 'O')
        {
            const float r = draws.Next() * spread.x;
            const float a = draws.Next() * 2.0f * kPi;
            expected = Vector2(r * std::sin(a), r * std::cos(a));
        }
        else if (c.pattern == 'v')
        {
            expected = Vector2((2.0f * draws.Next() - 1.0f) * spread.x, spread.y);
        }
        const float standing = c.stance == WeaponFunctionInstance::kStanceStanding ? 4.0f : 0.0f;
        const float crouched = c.stance == WeaponFunctionInstance::kStanceCrouched ? 2.0f : 0.0f;
        // The imprecision is 0.3 degrees per unit of speed plus 4 for standing or 2 for crouching,
        // turned into radians. Crouched at speed 2 that is 0.6 + 2 = 2.6 degrees; prone and still
        // it is 0.
        const float angle = c.speed * 0.3f * kPi / 180.0f + (standing + crouched) * kPi / 180.0f;
        // Both numbers are drawn even when the angle is 0, so the stance never shifts the random
        // sequence. Separate variables fix which draw belongs to x and which to y.
        const float u3 = draws.Next();
        const float u4 = draws.Next();
        expected.x += (2.0f * u3 - 1.0f) * angle;
        expected.y += (2.0f * u4 - 1.0f) * angle;
        EXPECT_NEAR(offset.x, expected.x, 1e-6f);
        EXPECT_NEAR(offset.y, expected.y, 1e-6f);
        EXPECT_TRUE(draws.MatchesGenerator());
    }
}

TEST_F(WeaponFunctionFiringTest, EachBulletOfAMultiShotDrawsItsConeAfterTheSpread)
{
    struct Case
    {
        int32_t bullets;
        int draws;
    };
    // Four for the spread and imprecision, then two per bullet when there are two or more.
    const Case cases[] = {{1, 4}, {2, 8}, {8, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bullets);
        mResource->mMultiShotBullets = c.bullets;
        WeaponFunctionInstance* mode = MakeReady(30);
        SetRandomSeed(0xCAFEF00Du);
        DrawRecorder draws(0xCAFEF00Du);
        ASSERT_TRUE(mode->Fire(0.02f));
        draws.Skip(c.draws);
        EXPECT_TRUE(draws.MatchesGenerator());
        // Every bullet leaves inside the half cone around the frame's forward axis.
        for (int i = BulletCount() - c.bullets; i < BulletCount(); ++i)
        {
            const Vector3 direction = BulletAt(i).pathVector;
            EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
            // The bound is the half cone of 22.5 degrees plus 5 degrees of room for spread and
            // imprecision. The forward axis is +y, so the y part of a unit direction is the cosine
            // of its angle to that axis, and it has to stay above cos(27.5 degrees), about 0.887.
            EXPECT_GT(direction.y, std::cos((22.5f + 5.0f) * 3.14159265f / 180.0f));
        }
    }
}

TEST_F(WeaponFunctionFiringTest, QueuedShotsFireAtTheNextUpdateAndMayReloadFirst)
{
    mResource->mRateOfFire = 0.0f;
    WeaponFunctionInstance* mode = MakeReady(40);
    mode->QueueShot(0);
    mode->QueueShot(0);
    Step(mode, 0.02f);
    // A rate of 0 is always ready, but one update's queue fires once it was used by the first shot.
    EXPECT_EQ(mode->GetShotCount(), 1);
    // Of the 40 rounds 10 are still in reserve. The queued shot with argument 1 reloads those 10
    // into the emptied clip and fires one, which leaves 9, all within a single update, so no
    // reload is still running afterwards.
    mode->SetClipCount(0);
    mode->QueueShot(1);
    Step(mode, 0.02f);
    EXPECT_EQ(mode->GetShotCount(), 2);
    EXPECT_EQ(mode->GetClip(), 9);
    EXPECT_FALSE(mode->IsReloading());
}

TEST_F(WeaponFunctionFiringTest, AnEmptyClipClicksOnANewPressOnly)
{
    Counted<SoundResource> empty = MakeSound("EmptySound");
    mResource->mEmptySound = empty;
    WeaponFunctionInstance* mode = MakeReady(0);
    mode->SetTrigger(true, true);
    // The second press comes without a release in between and so counts as the same press, which
    // is why one sound is expected. Letting go makes the next press new, and it clicks again.
    mode->SetTrigger(true, true);
    EXPECT_EQ(CountSoundStarts("EmptySound"), 1);
    EXPECT_FALSE(mode->IsFiring());
    mode->SetTrigger(false, true);
    mode->SetTrigger(true, true);
    EXPECT_EQ(CountSoundStarts("EmptySound"), 2);
}

TEST_F(WeaponFunctionFiringTest, CasesLeaveOncePerUpdateAndOnlyFromAValidBone)
{
    Counted<ParticleSystemResource> cases(new ParticleSystemResource());
    Counted<SoundResource> caseSound = MakeSound("CaseEjectSound");
    mResource->mCaseEject = cases;
    mResource->mCaseEjectSound = caseSound;
    WeaponFunctionInstance* mode = MakeReady(30);
    ASSERT_NE(mode->GetCaseEjectInstance(), nullptr);
    for (int shot = 0; shot < 3; ++shot)
    {
        mode->Activate(false);
        ASSERT_TRUE(mode->Fire(0.02f));
    }
    // Without a case-eject bone nothing leaves, and the rounds wait.
    Step(mode, 0.02f);
    EXPECT_EQ(CountSoundStarts("CaseEjectSound"), 0);
    EXPECT_EQ(mode->GetShotsSeen(), 0);
    // The three rounds fired earlier are still unseen when ejection is enabled. The first update
    // takes all three at once with a single sound, and the second finds nothing new and stays
    // silent.
    mode->SetCaseEjectEnabled(true);
    Step(mode, 0.02f);
    Step(mode, 0.02f);
    EXPECT_EQ(CountSoundStarts("CaseEjectSound"), 1);
    EXPECT_EQ(mode->GetShotsSeen(), 3);
}

// Records what fire modes launch beyond bullets.
class RecordingLauncher : public FireModeLaunchService
{
public:
    // Install returns the service it replaces, which the destructor puts back, so recorders have
    // to end in the reverse order of their making. The pointer is declared after the recorded
    // data, so the data is already constructed when this object becomes the active service.
    RecordingLauncher() : mPrevious(Install(this)) {}
    ~RecordingLauncher() override { Install(mPrevious); }
    // A copy would hold the same previous service and install it a second time when it is
    // destroyed.
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    bool LaunchProjectile(const ProjectileLaunch& launch) override
    {
        // The launch is copied, because tests look at it after Fire has returned. Returning true
        // reports the launch as done.
        mLaunches.push_back(launch);
        return true;
    }
    void FireDesignator(WeaponFunctionInstance*, Entity*, Resource*, const Vector3&, const Vector3&, float) override
    {
        ++mDesignatorShots;
    }
    void UpdateDesignator(WeaponFunctionInstance*, Entity*, const Vector3&, const Vector3&, const Vector3&,
                          float) override
    {
    }
    void StopDesignator(WeaponFunctionInstance*) override {}
    float GetDesignationTimeLeft(WeaponFunctionInstance*) override { return 0.0f; }
    void ForgetFireMode(WeaponFunctionInstance*) override {}

    std::vector<ProjectileLaunch> mLaunches;
    int mDesignatorShots = 0;

private:
    FireModeLaunchService* mPrevious;
};

// Firing in a level with collision boxes: a floor, and what a test adds.
class WeaponFunctionTracedFiringTest : public WeaponFunctionFiringTest
{
protected:
    // The members are built before this body runs, so the world exists when it becomes the global
    // one.
    WeaponFunctionTracedFiringTest() { gGlobalContext.mCollisionInterface = mWorld.Get(); }
    ~WeaponFunctionTracedFiringTest() override
    {
        // The instances leave the world while they, their shapes and the world are all still
        // alive; the members are destroyed only after this body. The global pointer is put back
        // here too, so it does not outlast the world it points to.
        for (CollisionInstance* instance : mAdded)
        {
            mWorld->Remove(instance);
        }
        gGlobalContext.mCollisionInterface = mSaved.mCollisionInterface;
    }

    void AddBox(const Box& box)
    {
        mShapes.emplace_back(new CollisionResourceBox());
        // The bounds are local to the shape, but the instance gets an identity transform, so the
        // box is given directly in level coordinates. Shape, transform and changed mark are set
        // before the instance enters the world.
        mShapes.back()->SetLocalBounds(box);
        mInstances.emplace_back(new CollisionInstance());
        CollisionInstance* instance = mInstances.back().Get();
        instance->SetResource(mShapes.back().Get(), kAttributeReasonDefault);
        instance->SetLocalTransform(Matrix4x4::Identity);
        instance->SetChanged();
        mWorld->Add(instance);
        mAdded.push_back(instance);
    }
    void AddFloor() { AddBox(Box(Vector3(-100.0f, -100.0f, -1.0f), Vector3(100.0f, 100.0f, 0.0f))); }

    // A frame at the position whose forward axis is the unit direction (up rebuilt from it).
    static Matrix4x4 FrameAt(const Vector3& position, Vector3 forward)
    {
        forward.Normalise();
        // The forward axis must not point straight up or down, since its cross product with the z
        // axis would be zero and could not be normalised. For (0, 1, -1) the right axis is (1, 0,
        // 0) and the rebuilt up axis is (0, 0.707, 0.707).
        Vector3 right = Vector3::Cross(forward, Vector3(0.0f, 0.0f, 1.0f));
        right.Normalise();
        Matrix4x4 frame = Matrix4x4::Identity;
        frame.SetRow3(0, right);
        frame.SetRow3(1, forward);
        frame.SetRow3(2, Vector3::Cross(right, forward));
        frame.SetRow3(3, position);
        return frame;
    }

    // An artillery fire mode aiming from 2 m up at the floor 2 m ahead.
    WeaponFunctionInstance* MakeArtillery()
    {
        mResource->mAmmoType = 9;
        mResource->mMultiShotBullets = 3;
        mResource->mSpeed = 40.0f;
        mResource->mProjectile = mShell;
        mResource->mNoTargetSound = mNoTarget;
        mResource->mNoLineOfFireSound = mNoLineOfFire;
        // The mode is made after the resource is filled in. No level geometry is added here: the
        // caller places the floor or roof, and may replace the frame to aim elsewhere.
        WeaponFunctionInstance* mode = MakeReady(10);
        mode->SetBulletOriginFrame(FrameAt(Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, -1.0f)));
        return mode;
    }

    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<Held<CollisionResourceBox>> mShapes;
    std::vector<Held<CollisionInstance>> mInstances;
    std::vector<CollisionInstance*> mAdded;
    RecordingLauncher mLauncher;
    Counted<SoundResource> mShell = MakeSound("Shell");
    Counted<SoundResource> mNoTarget = MakeSound("NoTargetSound");
    Counted<SoundResource> mNoLineOfFire = MakeSound("NoLineOfFireSound");
};

TEST_F(WeaponFunctionTracedFiringTest, ArtilleryAtTheSkyHasNoTargetAndFiresNothing)
{
    WeaponFunctionInstance* mode = MakeArtillery();
    // Turned 45 degrees upwards, the ray leaves the floor behind, so there is nothing to hit. A
    // refused shot costs no round and sends no message to the statistics.
    mode->SetBulletOriginFrame(FrameAt(Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, 1.0f)));
    AddFloor();
    EXPECT_FALSE(mode->Fire(0.02f));
    EXPECT_EQ(CountSoundStarts("NoTargetSound"), 1);
    EXPECT_TRUE(mLauncher.mLaunches.empty());
    EXPECT_EQ(mode->GetClip(), 10);
    EXPECT_TRUE(mStatistics.back()->mMessages.empty());
}

TEST_F(WeaponFunctionTracedFiringTest, ArtilleryUnderARoofHasNoLineOfFire)
{
    WeaponFunctionInstance* mode = MakeArtillery();
    AddFloor();
    // The roof hangs above the muzzle, so the downward aim still finds its target on the floor at
    // y = 2. It covers that point, though, and blocks the way down for shells that would start 100
    // or more above it, which gives the other sound.
    AddBox(Box(Vector3(-5.0f, -5.0f, 10.0f), Vector3(5.0f, 5.0f, 11.0f)));
    EXPECT_FALSE(mode->Fire(0.02f));
    EXPECT_EQ(CountSoundStarts("NoLineOfFireSound"), 1);
    EXPECT_EQ(CountSoundStarts("NoTargetSound"), 0);
    EXPECT_TRUE(mLauncher.mLaunches.empty());
    EXPECT_EQ(mode->GetClip(), 10);
}

TEST_F(WeaponFunctionTracedFiringTest, ArtilleryWithAClearSkyDropsShellsOnTheTarget)
{
    WeaponFunctionInstance* mode = MakeArtillery();
    AddFloor();
    SetRandomSeed(0x0BADF00Du);
    DrawRecorder draws(0x0BADF00Du);
    ASSERT_TRUE(mode->Fire(0.02f));
    EXPECT_EQ(mode->GetClip(), 9); // as one
    ASSERT_EQ(mLauncher.mLaunches.size(), 3u);
    constexpr float kPi = 3.14159265358979323846f;
    for (const ProjectileLaunch& launch : mLauncher.mLaunches)
    {
        EXPECT_EQ(launch.mProjectile, mShell.Get());
        EXPECT_EQ(launch.mOwner, mHolder);
        EXPECT_EQ(launch.mWeaponType, ProjectileLaunch::kNoWeaponType);
        EXPECT_NEAR(launch.mTarget.x, 0.0f, 1e-3f);
        EXPECT_NEAR(launch.mTarget.y, 2.0f, 1e-3f);
        EXPECT_NEAR(launch.mTarget.z, 0.0f, 1e-3f);
        EXPECT_EQ(launch.mVelocity, Vector3(0.0f, 0.0f, -40.0f));
        // Radius, angle, height: three draws per shell, after the shot's none.
        const float r = draws.Next() * 15.0f;
        const float a = draws.Next() * 2.0f * kPi;
        const float h = draws.Next() * 100.0f;
        EXPECT_NEAR(launch.mPosition.x, launch.mTarget.x + r * std::sin(a), 1e-3f);
        EXPECT_NEAR(launch.mPosition.y, launch.mTarget.y + r * std::cos(a), 1e-3f);
        EXPECT_NEAR(launch.mPosition.z, 100.0f + h, 1e-3f);
    }
    EXPECT_TRUE(draws.MatchesGenerator());
    EXPECT_EQ(mStatistics.back()->mMessages, std::vector<std::string>{"MsgHasFiredWeapon 2"});
}

TEST_F(WeaponFunctionTracedFiringTest, APlayersMuzzleInsideAWallFiresFromTheEye)
{
    mResource->mFireFromCamera = false;
    mResource->mCheckPenetration = true;
    FireModeHolder* player = MakeHolder(kEntityPlayer | kEntityUCF, "Player");
    // The eye is at the holder's place looking along +y; the muzzle is 1.5 m ahead.
    const Vector3 eye = player->GetEyeInfo().mPosition;
    const Vector3 aim = player->GetEyeInfo().mDirection;
    const Vector3 muzzle = eye + aim * 1.5f;
    struct Case
    {
        const char* name;
        bool wall;
    };
    // The clear case has to come first, because a wall once added stays in the world until the
    // fixture ends.
    for (const Case c : {Case{"clear", false}, Case{"wall between eye and muzzle", true}})
    {
        SCOPED_TRACE(c.name);
        if (c.wall)
        {
            // The wall fills 1.0 to 1.2 m along the aim, so it stands between the eye and the
            // muzzle at 1.5 m. Subtracting and adding the 5 m sideways gives proper corners only
            // because the aim runs along +y.
            AddBox(Box(eye + aim * 1.0f - Vector3(5.0f, 0.0f, 5.0f), eye + aim * 1.2f + Vector3(5.0f, 0.0f, 5.0f)));
        }
        WeaponFunctionInstance* mode = MakeFireMode(mResource.Get(), player, 30);
        mode->Activate(true);
        // The muzzle frame is turned away from the aim on purpose: a shot frame that merely copied
        // its direction would fail the checks in both cases.
        mode->SetBulletOriginFrame(FrameAt(muzzle, Vector3(0.3f, 1.0f, 0.0f)));
        const Matrix4x4 frame = mode->ComputeShotFrame();
        if (c.wall)
        {
            EXPECT_EQ(frame.GetTranslation(), eye);
            EXPECT_NEAR(frame.GetRow3(1).x, aim.x, 1e-5f);
            EXPECT_NEAR(frame.GetRow3(1).y, aim.y, 1e-5f);
            EXPECT_NEAR(frame.GetRow3(1).z, aim.z, 1e-5f);
        }
        else
        {
            // A player aims from the muzzle at what the eye sees: here the end of the range along the aim.
            EXPECT_EQ(frame.GetTranslation(), muzzle);
            Vector3 expected = eye + aim * mResource->mRange - muzzle;
            expected.Normalise();
            EXPECT_NEAR(frame.GetRow3(1).x, expected.x, 1e-5f);
            EXPECT_NEAR(frame.GetRow3(1).y, expected.y, 1e-5f);
        }
        // The axes stay a right-handed unit frame.
        EXPECT_NEAR(frame.GetRow3(0).Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Dot(frame.GetRow3(0), frame.GetRow3(1)), 0.0f, 1e-5f);
    }
}

TEST_F(WeaponFunctionTracedFiringTest, ProjectilesFlyStraightFirstAndCarryTheWeaponTypeAndFuse)
{
    mResource->mAmmoType = 3;
    mResource->mMultiShotBullets = 3;
    mResource->mMultiShotAsOne = false;
    mResource->mSpeed = 20.0f;
    mResource->mWeaponType = 13;
    mResource->mProjectile = mShell;
    WeaponFunctionInstance* mode = MakeReady(10);
    mode->SetFuseOverride(1.5f);
    ASSERT_TRUE(mode->Fire(0.02f));
    // Each projectile costs a round here, so three leave 7 of 10, yet the whole shot is reported
    // to the statistics once.
    EXPECT_EQ(mode->GetClip(), 7);
    ASSERT_EQ(mLauncher.mLaunches.size(), 3u);
    const ProjectileLaunch& first = mLauncher.mLaunches[0];
    EXPECT_EQ(first.mWeaponType, 13);
    EXPECT_EQ(first.mFuseOverride, 1.5f);
    EXPECT_NEAR(first.mVelocity.Length(), 20.0f, 1e-4f);
    // The later ones turn off the first one's line.
    for (size_t i = 1; i < mLauncher.mLaunches.size(); ++i)
    {
        EXPECT_GT((mLauncher.mLaunches[i].mVelocity - first.mVelocity).Length(), 1e-4f);
    }
    EXPECT_EQ(mStatistics.back()->mMessages, std::vector<std::string>{"MsgHasFiredWeapon 1"});
}

TEST_F(WeaponFunctionTracedFiringTest, AnAutomaticLockingModeFiresOnceItHasHeldItsLockForTheLockTime)
{
    mResource->mLockTime = 0.3f;
    AddFloor();
    for (float dt : kStepTimes)
    {
        SCOPED_TRACE(dt);
        WeaponFunctionInstance* mode = MakeReady(200);
        // Aimed at the floor 2 m ahead, with open sky above it: a target to hold.
        mode->SetBulletOriginFrame(FrameAt(Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, -1.0f)));
        // The lock time of 0.3 s outlasts the fire interval and so sets the pace. At 0.04 s seven
        // steps make only 0.28 s, so the first shot comes in step 8, and at least two shots fit
        // into the second.
        const std::vector<int> shots = HoldTrigger(mode, dt, 1.0f);
        ASSERT_GE(shots.size(), 2u);
        // Every round of a one-round burst waits out the lock from the update that armed it.
        EXPECT_GE(float(shots.front()) * dt, 0.3f - 1e-5f);
        EXPECT_LT(float(shots.front() - 1) * dt, 0.3f + 1e-5f);
        for (size_t i = 1; i < shots.size(); ++i)
        {
            EXPECT_GE(float(shots[i] - shots[i - 1]) * dt, 0.3f - 1e-5f) << i;
        }
        EXPECT_TRUE(mode->IsFiring());
        mode->SetTrigger(false, true);
        BulletTrails::GetList()->mBullets.Clear(true);
    }
}

TEST_F(WeaponFunctionTracedFiringTest, AnAutomaticLockingModeWithoutATargetLetsGoOfTheTrigger)
{
    mResource->mLockTime = 0.3f;
    AddFloor();
    WeaponFunctionInstance* mode = MakeReady(200);
    // Aimed up at the open sky.
    mode->SetBulletOriginFrame(FrameAt(Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.0f, 1.0f)));
    const int32_t clip = mode->GetClip();
    // The trigger is pressed again before each of the 50 updates. The last update still comes
    // after the last press, so IsFiring shows that the mode itself let go.
    EXPECT_TRUE(HoldTrigger(mode, 0.02f, 1.0f).empty());
    EXPECT_FALSE(mode->IsFiring());
    EXPECT_EQ(mode->GetClip(), clip);
}

TEST_F(WeaponFunctionTracedFiringTest, TheLockBeamShinesFromTheMuzzleToTheLockedTargetWhileTheLockHolds)
{
    Counted<Texture> texture(new Texture());
    mResource->mLockTime = 0.3f;
    mResource->mLockBeamTexture = texture;
    AddFloor();
    WeaponFunctionInstance* mode = MakeReady(200);
    SimpleLaserBeam* beam = mode->GetLockBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_FALSE(beam->IsBeamVisible());
    // The rows run on one mode in this order: the beam is first shown, then has to vanish when the
    // aim leaves the floor, and a target without the trigger must not bring it back.
    const struct
    {
        const char* mAim;
        Vector3 mForward;
        bool mTrigger;
        bool mShown;
    } kRows[] = {
        {"the floor ahead", Vector3(0.0f, 1.0f, -1.0f), true, true},
        {"the open sky", Vector3(0.0f, 1.0f, 1.0f), true, false},
        {"the floor, trigger let go", Vector3(0.0f, 1.0f, -1.0f), false, false},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.mAim);
        mode->SetBulletOriginFrame(FrameAt(Vector3(0.0f, 0.0f, 2.0f), row.mForward));
        mode->SetTrigger(row.mTrigger, true);
        Step(mode, 0.02f);
        EXPECT_EQ(beam->IsBeamVisible(), row.mShown);
        if (row.mShown)
        {
            EXPECT_EQ(beam->GetTexture(), texture.Get());
            EXPECT_FLOAT_EQ(beam->GetRadius(), 0.01f);
            EXPECT_FLOAT_EQ(beam->GetFade(), 0.0f);
            EXPECT_FLOAT_EQ(beam->GetStart().x, mode->GetMuzzlePoint().x);
            EXPECT_FLOAT_EQ(beam->GetStart().y, mode->GetMuzzlePoint().y);
            EXPECT_FLOAT_EQ(beam->GetStart().z, mode->GetMuzzlePoint().z);
            // On the floor, about where the shot frame meets it.
            EXPECT_NEAR(beam->GetEnd().z, 0.0f, 0.05f);
            // The aim meets the floor at y = 2, so the bound of 1 only makes sure that the beam
            // reaches well forward of the muzzle.
            EXPECT_GT(beam->GetEnd().y, 1.0f);
        }
        else
        {
            EXPECT_EQ(beam->GetTexture(), nullptr);
        }
    }
    // The beam goes with its fire mode.
    Counted<SimpleLaserBeam> held(beam);
    ASSERT_TRUE(gGlobalContext.mDatabase->Contains(held.Get()));
    gGlobalContext.mDatabase->RemoveObject(mode);
    EXPECT_FALSE(gGlobalContext.mDatabase->Contains(held.Get()));
}

// Ends a bullet at its first impact and leaves its direction alone, so that one shot can give no
// more than one hit.
void IgnoreImpact(const ImpactInfo&, uint16_t, bool& passes, float& deflection)
{
    passes = false;
    deflection = 0.0f;
}

// Fire modes shooting into a level of actors: the bullets fly, hit and are delivered through the damage rules.
class FiringIntoALevelTest : public trace_test::TraceWorld
{
protected:
    // The statistics class is registered before a test creates an object of it, and the impact
    // function is in place before the bullet list that will call it.
    FiringIntoALevelTest()
    {
        ClassRegistry::RegisterClass(&RecordingActorStatistics::StaticClassDescriptor);
        BulletTrails::SetImpactFunction(&IgnoreImpact);
        BulletTrails::CreateForLevel();
    }
    ~FiringIntoALevelTest() override
    {
        BulletTrails::Destroy();
        BulletTrails::SetImpactFunction(nullptr);
    }
};

TEST_F(FiringIntoALevelTest, TenShotsAtADraskariSoldierGiveTenHitsOfThePlayersFactor)
{
    trace_test::TraceActor* player = MakeActor(Vector3());
    player->SetFlags(kEntityActor | kEntityPlayer | kEntityUCF);
    Counted<RecordingActorStatistics> statistics(new RecordingActorStatistics());
    player->SetStatistics(statistics.Get());
    trace_test::TraceActor* soldier = MakeActor(Vector3(0.0f, 10.0f, 0.0f));
    // With the dynamic part at zero the health is the static part alone, which makes the expected
    // loss a plain subtraction.
    soldier->SetDynamicHealthAttribute(0.0f);
    soldier->SetStaticHealthAttribute(100000.0f);
    soldier->SetStaticHealth(100000.0f);

    Counted<WeaponFunctionResource> rifle(new WeaponFunctionResource());
    rifle->mDamage = 1.0f;
    // No spread and no imprecision: every bullet flies straight along the bullet-origin frame's forward axis (+y).
    rifle->mIncreaseHorizontal = 0.0f;
    rifle->mIncreaseVertical = 0.0f;
    rifle->mWhileStanding = 0.0f;
    Counted<WeaponFunctionInstance> mode(WeaponFunctionInstance::Create(rifle.Get(), player, 30));
    ASSERT_TRUE(mode);
    for (int shot = 0; shot < 10; ++shot)
    {
        mode->Activate(false);
        ASSERT_TRUE(mode->Fire(0.02f));
    }
    // The ten shots are fired without any update between them, so all the bullets are in flight
    // together. Ten updates of 0.02 s then carry them the 10 units to the soldier; the list
    // empties and ten hits wait in the queue, and the soldier loses nothing before they are
    // delivered.
    EXPECT_EQ(BulletTrails::GetList()->mBullets.GetCount(), 10);
    for (int update = 0; update < 10; ++update)
    {
        BulletTrails::UpdateAll(0.02f);
    }
    EXPECT_EQ(BulletTrails::GetList()->mBullets.GetCount(), 0);
    ASSERT_EQ(HitQueue::Instance().GetCount(), 10);
    HitQueue::Instance().DeliverQueuedHits();

    int fired = 0;
    int hits = 0;
    for (const std::string& line : statistics->mMessages)
    {
        fired += line == "MsgHasFiredWeapon 0" ? 1 : 0;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and accepts whatever details follow the message name. The fired message is
        // compared whole, including its kind.
        hits += line.rfind("MsgHasHitEntity", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(hits, 10);
    // A hit costs 1.0 * 1000 times the soldier's multiplier; with a multiplier of 1 the ten hits
    // would bring 100000 down to 90000.
    EXPECT_FLOAT_EQ(soldier->GetHealth(), 100000.0f - 10.0f * 1000.0f * soldier->GetDamageMultiplier(2));
    EXPECT_EQ(mode->GetClip(), 20);
    mDatabase->RemoveObject(mode.Get());
}

} // namespace

namespace
{

// The same ten shots at a soldier the tenth can kill: an authoritative game credits one kill to the shooter; with the
// authority elsewhere the hits are delivered but only forced hits would damage, so the soldier keeps its health.
TEST_F(FiringIntoALevelTest, TenShotsKillOnceWhereTheGameIsAuthoritativeAndHurtNobodyElsewhere)
{
    for (bool authoritative : {true, false})
    {
        SCOPED_TRACE(authoritative);
        mServices.mGameSystem.mAuthoritative = authoritative;
        trace_test::TraceActor* player = MakeActor(Vector3());
        player->SetFlags(kEntityActor | kEntityPlayer | kEntityUCF);
        Counted<RecordingActorStatistics> statistics(new RecordingActorStatistics());
        player->SetStatistics(statistics.Get());
        trace_test::TraceActor* soldier = MakeActor(Vector3(0.0f, 10.0f, 0.0f));
        const float perHit = 1000.0f * soldier->GetDamageMultiplier(2);
        soldier->SetDynamicHealthAttribute(0.0f);
        // Nine and a half hits' worth of health leaves half a hit after the ninth shot, so the
        // tenth kills with a clear margin and rounding cannot move the death to another shot.
        soldier->SetStaticHealthAttribute(9.5f * perHit);
        soldier->SetStaticHealth(9.5f * perHit);

        Counted<WeaponFunctionResource> rifle(new WeaponFunctionResource());
        rifle->mDamage = 1.0f;
        rifle->mIncreaseHorizontal = 0.0f;
        rifle->mIncreaseVertical = 0.0f;
        rifle->mWhileStanding = 0.0f;
        Counted<WeaponFunctionInstance> mode(WeaponFunctionInstance::Create(rifle.Get(), player, 30));
        ASSERT_TRUE(mode);
        for (int shot = 0; shot < 10; ++shot)
        {
            mode->Activate(false);
            ASSERT_TRUE(mode->Fire(0.02f));
            // One shot delivered per step, as the frame delivers the hits queued during it.
            for (int update = 0; update < 10; ++update)
            {
                BulletTrails::UpdateAll(0.02f);
            }
            HitQueue::Instance().DeliverQueuedHits();
        }

        int fired = 0;
        int kills = 0;
        for (const std::string& line : statistics->mMessages)
        {
            fired += line == "MsgHasFiredWeapon 0" ? 1 : 0;
            kills += line.rfind("MsgHasKilledEntity", 0) == 0 ? 1 : 0;
        }
        // Shots are counted the same with or without authority; only the damage and the kill
        // credit depend on it.
        EXPECT_EQ(fired, 10);
        EXPECT_EQ(kills, authoritative ? 1 : 0);
        EXPECT_EQ(soldier->IsAlive(), !authoritative);
        if (!authoritative)
        {
            EXPECT_FLOAT_EQ(soldier->GetHealth(), 9.5f * perHit);
        }
        // The next pass puts a new player and soldier at the same places, so the old ones have to
        // go, or the new bullets could meet the soldier of the pass before.
        mDatabase->RemoveObject(mode.Get());
        mDatabase->RemoveObject(soldier);
        mDatabase->RemoveObject(player);
    }
}

} // namespace
