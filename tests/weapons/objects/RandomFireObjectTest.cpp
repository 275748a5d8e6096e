/*
 * Checks scenery guns that alternate between a random wait and a cluster of random bursts while
 * their aim sweeps across a range. The tests seed the global generator and repeat its draws in a
 * generator of their own, so both the values and the number and order of draws are pinned down.
 * Most begin by updating a gun until a cluster starts, then look at its timers, its barrels'
 * triggers and frames, or the bullets. The rest cover disabling, bad resource values, missing
 * resources and script control.
 */
#include "weapons/objects/RandomFireObject.h"

#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/FireModeTestSupport.h"
#include "weapons/WeaponFunctionInstance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace
{

// Thirty updates make a second, so the frame limits below, such as 30 * 40, read as seconds times
// thirty.
constexpr float kFrame = 1.0f / 30.0f;

// The global generator's step, kept by the test: what the object must draw, in order.
class ExpectedDraws
{
public:
    explicit ExpectedDraws(uint32_t seed) : mState(seed) {}
    // Returns the state from before the step, so the first draw is the seed itself. The unsigned
    // arithmetic wraps at 32 bits. Seed 1 returns 1 and leaves 1664525 + 1013904223 = 1015568748.
    uint32_t Step()
    {
        const uint32_t before = mState;
        mState = mState * 1664525u + 1013904223u;
        return before;
    }
    float Float() { return UnitFloat(Step()); }
    // The low eight bits are dropped because they repeat with short periods in a generator of this
    // kind. A step of 1000 with m = 4 gives 1000 >> 8 = 3, then 3 % 4 = 3. m must be positive:
    // zero would divide by zero, and a negative m would turn into a huge divisor.
    int32_t Modulo(int32_t m) { return static_cast<int32_t>((Step() >> 8) % static_cast<uint32_t>(m)); }
    uint32_t State() const { return mState; }

private:
    uint32_t mState;
};

// The global generator's state, read by drawing from it and putting it back.
uint32_t GlobalState()
{
    // A draw returns the state it started from, so seeding with that value undoes it. Checks can
    // therefore look at the state at any point without shifting the draws that follow.
    const uint32_t state = RandomStep();
    SetRandomSeed(state);
    return state;
}

class RandomFireObjectTest : public FireModeWorld
{
protected:
    RandomFireObjectTest()
    {
        mFireMode = MakeResource();
        mFireMode->mUnlimited = true;
        mFiringSound = MakeSound("GunFiring");
        mFireMode->mFiringSound = mFiringSound;
        mResource.Reset(new RandomFireObjectResource());
        mResource->SetName(String("SceneryGun"));
        mResource->mFireMode = mFireMode;
    }
    ~RandomFireObjectTest() override
    {
        for (Counted<RandomFireObjectInstance>& gun : mGuns)
        {
            mDatabase->RemoveObject(gun.Get());
        }
    }

    // A gun of the resource in the level, initialised at the place.
    RandomFireObjectInstance* MakeGun(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f))
    {
        Counted<RandomFireObjectInstance> gun(
            RttiCast<RandomFireObjectInstance>(mResource->CreateInstance(mDatabase, true)));
        EXPECT_NE(gun, nullptr);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        // The gun is placed before its init message, so it is initialised where it will fire from.
        gun->SetLocalTransform(placement);
        gun->SetChanged();
        MsgInit init(gun.Get(), mDatabase);
        gun->SendMessage(init);
        // The list's reference keeps the gun alive after the local one ends, so the raw pointer
        // returned is good until the fixture is destroyed.
        mGuns.push_back(gun);
        return gun.Get();
    }

    // Updates the gun until its next cluster starts; false when none started within the time.
    static bool RunToCluster(RandomFireObjectInstance& gun, float seconds = 100.0f)
    {
        for (float t = 0.0f; t < seconds; t += kFrame)
        {
            // The state is looked at after the update, so on return the update that started the
            // cluster has run and the first burst is under way. Call it with a waiting gun: one
            // already in a cluster returns true after a single update.
            gun.Update(kFrame);
            if (gun.GetState() == RandomFireState::Cluster)
            {
                return true;
            }
        }
        return false;
    }

    Counted<WeaponFunctionResource> mFireMode;
    Counted<SoundResource> mFiringSound;
    Counted<RandomFireObjectResource> mResource;
    std::vector<Counted<RandomFireObjectInstance>> mGuns;
};

} // namespace

TEST_F(RandomFireObjectTest, AClusterOfTheDefaultsHasFourToSevenBurstsAndItsFirstBurstStartsAtOnce)
{
    RandomFireObjectInstance* gun = MakeGun();
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 64; ++seed)
    {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed * 7919u);
        // Entering the wait again abandons the cluster left from the previous seed and draws a new
        // wait, so every pass starts alike.
        gun->SetState(RandomFireState::Waiting);
        ASSERT_TRUE(RunToCluster(*gun, 60.0f));
        const int32_t bursts = gun->GetBurstsInCluster();
        EXPECT_GE(bursts, 4);
        EXPECT_LE(bursts, 7);
        seen.insert(bursts);
        // The frame the cluster started also started its first burst: every barrel's trigger is down.
        EXPECT_EQ(gun->GetBurstsLeft(), bursts - 1);
        EXPECT_LT(gun->GetBurstPauseTimer(), 0.0f);
        ASSERT_EQ(gun->GetBarrelCount(), 4);
        for (int i = 0; i < gun->GetBarrelCount(); ++i)
        {
            EXPECT_TRUE(gun->GetBarrel(i)->IsTriggerPressed());
        }
    }
    // The count is 4 plus a draw of 0 to 3. Comparing the whole set shows that all four values
    // occur over the 64 seeds, which the bounds above do not.
    EXPECT_EQ(seen, (std::set<int32_t>{4, 5, 6, 7}));
}

TEST_F(RandomFireObjectTest, AWaitAndAClusterDrawFromTheGlobalGeneratorInTheirOrder)
{
    // Set before the gun is made. A single barrel takes no random offset, so the update at the end
    // of this test draws for the burst length alone.
    mResource->mBarrelCount = 1;
    RandomFireObjectInstance* gun = MakeGun();
    const RandomFireObjectResource& r = *mResource;
    constexpr uint32_t kSeed = 0x0BADCAFEu;

    SetRandomSeed(kSeed);
    ExpectedDraws expected(kSeed);
    gun->SetState(RandomFireState::Waiting);
    // Exact equality is meant: the same draw goes through the same float formula, so a tolerance
    // would only hide a changed one.
    EXPECT_EQ(gun->GetClusterTimer(), r.mClusterPause + expected.Float() * r.mClusterPauseSpread);
    EXPECT_EQ(GlobalState(), expected.State()) << "a wait takes one draw";

    gun->SetState(RandomFireState::Cluster);
    // Each draw below has its own statement, because C++ does not fix the order of draws made
    // within one expression. For this seed the wait uses up the first step; the second is
    // 3857806917, which shifted right by 8 is 15069558, and modulo 4 that is 2, so 4 + 2 = 6
    // bursts.
    const int32_t bursts = r.mBursts + expected.Modulo(r.mBurstsSpread);
    const float burst = r.mBurstDuration + expected.Float() * r.mBurstDurationSpread;
    const float headingSweep = r.mHeadingSweep + expected.Float() * r.mHeadingSweepSpread;
    const float pitchSweep = r.mPitchSweep + expected.Float() * r.mPitchSweepSpread;
    // The sweep is taken off the range before the start is drawn, so a sweep that fits also ends
    // inside the range. The clamp matters when the sweep is wider than the range and the remainder
    // turns negative.
    const float heading = std::clamp(
        r.mLeastHeading + expected.Float() * (r.mGreatestHeading - r.mLeastHeading - headingSweep), -180.0f, 180.0f);
    const float pitch =
        std::clamp(r.mLeastPitch + expected.Float() * (r.mGreatestPitch - r.mLeastPitch - pitchSweep), 20.0f, 160.0f);
    EXPECT_EQ(GlobalState(), expected.State()) << "a cluster takes six draws";
    EXPECT_EQ(gun->GetBurstsInCluster(), bursts);
    EXPECT_EQ(gun->GetBurstsLeft(), bursts);
    EXPECT_EQ(gun->GetBurstTimer(), burst);
    // A pause of zero lets the first burst begin in the next update, and -1 marks that no wait is
    // running.
    EXPECT_EQ(gun->GetBurstPauseTimer(), 0.0f);
    EXPECT_EQ(gun->GetClusterTimer(), -1.0f);
    EXPECT_EQ(gun->GetStartHeading(), heading);
    EXPECT_EQ(gun->GetEndHeading(), std::clamp(heading + headingSweep, -180.0f, 180.0f));
    EXPECT_EQ(gun->GetStartPitch(), pitch);
    EXPECT_EQ(gun->GetEndPitch(), std::clamp(pitch + pitchSweep, 20.0f, 160.0f));
    // The golden numbers of this seed, so that a change of the order or the formulas shows.
    EXPECT_EQ(bursts, 6);
    EXPECT_FLOAT_EQ(burst, 1.6701423f);

    // The first burst starts in the next update (one draw for its length); a single barrel aims without a draw.
    gun->Update(kFrame);
    // Starting a burst draws a new length, so the one drawn on entering the cluster is replaced
    // before it is used. The same update already takes one frame off it.
    const float firstBurst = r.mBurstDuration + expected.Float() * r.mBurstDurationSpread;
    EXPECT_EQ(GlobalState(), expected.State());
    EXPECT_EQ(gun->GetBurstTimer(), firstBurst - kFrame);
    EXPECT_EQ(gun->GetBurstsLeft(), bursts - 1);
}

TEST_F(RandomFireObjectTest, EveryBarrelOfSeveralDrawsTwoOffsetsAlongTheAimsFirstAndThirdAxes)
{
    RandomFireObjectInstance* gun = MakeGun(Vector3(5.0f, -2.0f, 1.0f));
    SetRandomSeed(77u);
    ASSERT_TRUE(RunToCluster(*gun));
    ASSERT_EQ(gun->GetBarrelCount(), 4);
    // Read after the cluster has started, so only the draws of the one update that follows are
    // compared.
    const uint32_t before = GlobalState();
    gun->Update(kFrame);
    // If the burst had ended in this update, the update would not be one of plain aiming and the
    // draw count below would prove nothing.
    ASSERT_GE(gun->GetBurstTimer(), 0.0f) << "the burst goes on";
    ExpectedDraws expected(before);
    const Matrix4x4& aim = gun->GetAimMatrix();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // The two draws must stay in this order, barrel by barrel; swapping them would exchange
        // the offsets along the two axes.
        const float across = expected.Float();
        const float up = expected.Float();
        const Vector3 at = aim.GetTranslation() + aim.GetRow3(0) * across + aim.GetRow3(2) * up;
        const WeaponFunctionInstance& barrel = *gun->GetBarrel(i);
        EXPECT_EQ(barrel.GetBulletOriginFrame().GetTranslation(), at);
        EXPECT_EQ(barrel.GetMuzzleFrame().GetTranslation(), at);
        EXPECT_EQ(barrel.GetCaseEjectFrame().GetTranslation(), at);
        // Offsets of up to one unit along two perpendicular axes reach at most the square root of
        // 2, about 1.41421; the limit is rounded up for float error.
        EXPECT_LE((at - Vector3(5.0f, -2.0f, 1.0f)).Length(), 1.4143f) << "within a unit on each of two axes";
        EXPECT_EQ(barrel.GetBulletOriginFrame().GetRow3(1), aim.GetRow3(1)) << "every barrel aims alike";
    }
    EXPECT_EQ(GlobalState(), expected.State()) << "two draws per barrel, nothing else";
}

TEST_F(RandomFireObjectTest, ASingleBarrelFiresAlongTheSweepFromTheObjectsPlace)
{
    mResource->mBarrelCount = 1;
    RandomFireObjectInstance* gun = MakeGun(Vector3(1.0f, 2.0f, 3.0f));
    SetRandomSeed(5u);
    ASSERT_TRUE(RunToCluster(*gun));
    gun->Update(kFrame);
    ASSERT_GE(gun->GetBurstTimer(), 0.0f);
    const RandomFireObjectResource& r = *mResource;
    const float n = float(gun->GetBurstsInCluster());
    const float k = float(gun->GetBurstsLeft());
    const float d = r.mBurstDuration + r.mBurstDurationSpread;
    // The sweep is measured in slots of the longest burst length d. With n = 6 and the first burst
    // just begun, k is 5; a timer still at d gives f = d / 7d = 1/7. In the last burst k is 0, and
    // f reaches 7d / 7d = 1 as the timer runs out. A burst shorter than d starts further into its
    // slot.
    const float f = ((n - k) * d + (d - gun->GetBurstTimer())) / ((n + 1.0f) * d);
    const float heading = gun->GetStartHeading() + f * (gun->GetEndHeading() - gun->GetStartHeading());
    const float pitch = gun->GetStartPitch() + f * (gun->GetEndPitch() - gun->GetStartPitch());
    Quaternion turn;
    // The factor turns degrees into radians. Pitch is the first angle and heading the third, with
    // nothing for the second.
    turn.FromEuler(pitch * 0.017453294f, 0.0f, heading * 0.017453294f);
    Matrix4x4 expected = Matrix4x4::Identity;
    expected.FromQuaternion(turn);
    // Row 3 holds the position, here the gun's own place, since a lone barrel gets no offset.
    expected.SetRow3(3, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(gun->GetBarrel(0)->GetBulletOriginFrame(), expected);
    EXPECT_EQ(gun->GetBarrel(0)->GetMuzzleFrame(), expected);
}

TEST_F(RandomFireObjectTest, TheSweepIsClampedIntoTheRanges)
{
    struct Case
    {
        float sweep;
        float leastStart;
        float mostStart;
        float end;
    };
    // A sweep of 300 leaves the first 60 degrees for its start and ends at the top; one wider than the range is
    // the whole range.
    for (const Case& c : {Case{300.0f, -180.0f, -120.0f, 180.0f}, Case{400.0f, -180.0f, -180.0f, 180.0f}})
    {
        SCOPED_TRACE(c.sweep);
        mResource->mHeadingSweep = c.sweep;
        mResource->mHeadingSweepSpread = 0.0f;
        // Wider than the 140 degrees between 20 and 160, so for every seed the pitch must start at
        // 20 and end at 160.
        mResource->mPitchSweep = 200.0f;
        mResource->mPitchSweepSpread = 0.0f;
        RandomFireObjectInstance* gun = MakeGun();
        for (uint32_t seed = 1; seed <= 32; ++seed)
        {
            SetRandomSeed(seed * 104729u);
            gun->SetState(RandomFireState::Cluster);
            EXPECT_GE(gun->GetStartHeading(), c.leastStart);
            EXPECT_LE(gun->GetStartHeading(), c.mostStart);
            EXPECT_EQ(gun->GetEndHeading(), std::min(gun->GetStartHeading() + c.sweep, c.end));
            EXPECT_LE(gun->GetEndHeading(), 180.0f);
            EXPECT_EQ(gun->GetStartPitch(), 20.0f);
            EXPECT_EQ(gun->GetEndPitch(), 160.0f);
        }
    }
}

TEST_F(RandomFireObjectTest, ABurstVariationOfZeroOrBelowAddsNoExtraBurstsAndKeepsTheDrawOrder)
{
    RandomFireObjectInstance* gun = MakeGun();
    // Neither value can serve as a divisor for the extra bursts, so the count must stay at
    // mBursts.
    for (int32_t variation : {0, -3})
    {
        SCOPED_TRACE(variation);
        mResource->mBurstsSpread = variation;
        SetRandomSeed(99u);
        ExpectedDraws expected(99u);
        gun->SetState(RandomFireState::Cluster);
        EXPECT_EQ(gun->GetBurstsInCluster(), mResource->mBursts);
        // Six draws, as many as a cluster takes with a positive variation: the draw for the burst
        // count is made even though its result adds nothing, so the later values do not shift.
        for (int i = 0; i < 6; ++i)
        {
            (void)expected.Step();
        }
        EXPECT_EQ(GlobalState(), expected.State());
    }
}

TEST_F(RandomFireObjectTest, DisablingMidBurstReleasesTheTriggersAndEnablingGoesOnWhereItStopped)
{
    RandomFireObjectInstance* gun = MakeGun();
    SetRandomSeed(3u);
    ASSERT_TRUE(RunToCluster(*gun));
    gun->Update(kFrame);
    const float burst = gun->GetBurstTimer();
    const int32_t left = gun->GetBurstsLeft();
    ASSERT_GE(burst, 0.0f);
    gun->SetEnabled(false);
    EXPECT_FALSE(gun->IsEnabled());
    for (int i = 0; i < gun->GetBarrelCount(); ++i)
    {
        EXPECT_FALSE(gun->GetBarrel(i)->IsTriggerPressed());
    }
    // Three seconds of updates, so a timer that kept running while disabled would show clearly.
    for (int frame = 0; frame < 90; ++frame)
    {
        gun->Update(kFrame);
    }
    EXPECT_EQ(gun->GetBurstTimer(), burst) << "nothing advances while disabled";
    gun->SetEnabled(true);
    gun->Update(kFrame);
    // Exactly one frame less than before the pause: enabling neither draws a new length nor starts
    // another burst.
    EXPECT_EQ(gun->GetBurstTimer(), burst - kFrame);
    EXPECT_EQ(gun->GetBurstsLeft(), left);
}

TEST_F(RandomFireObjectTest, AClusterRunsItsBurstsThenWaitsWithEveryFireModeReset)
{
    RandomFireObjectInstance* gun = MakeGun();
    SetRandomSeed(11u);
    ASSERT_TRUE(RunToCluster(*gun));
    const int32_t bursts = gun->GetBurstsInCluster();
    int presses = 0;
    // The first burst's trigger is already down here, so it gives no change from released to
    // pressed. A cluster of 6 bursts is counted as 5 presses, and the check below adds the first.
    bool wasPressed = true;
    // The loop ends with the cluster; forty seconds is only a limit, so a gun that never stops
    // fails the state check and does not hang the test.
    for (int frame = 0; frame < 30 * 40 && gun->GetState() == RandomFireState::Cluster; ++frame)
    {
        gun->Update(kFrame);
        const bool pressed = gun->GetBarrel(0)->IsTriggerPressed();
        presses += pressed && !wasPressed ? 1 : 0;
        wasPressed = pressed;
    }
    EXPECT_EQ(gun->GetState(), RandomFireState::Waiting);
    EXPECT_EQ(presses + 1, bursts) << "the first burst was pressed as the cluster started";
    EXPECT_FALSE(gun->GetBarrel(0)->IsTriggerPressed());
    // The wait is its fixed part plus a random part that is not negative, and no update has yet
    // counted it down.
    EXPECT_GE(gun->GetClusterTimer(), mResource->mClusterPause);
}

TEST_F(RandomFireObjectTest, ItsBarrelsFireRealBulletsThatNeitherHitEntitiesNorTestTheWorld)
{
    RandomFireObjectInstance* gun = MakeGun();
    SetRandomSeed(21u);
    // The game's frames: the entity pass, then the fire modes' update.
    for (int frame = 0; frame < 30 * 120 && BulletCount() == 0; ++frame)
    {
        // The gun's update comes first because it sets the triggers and muzzle frames that the
        // barrels' fire modes use in the same frame.
        gun->Update(kFrame);
        for (int i = 0; i < gun->GetBarrelCount(); ++i)
        {
            Step(gun->GetBarrel(i), kFrame);
        }
    }
    EXPECT_EQ(gun->GetState(), RandomFireState::Cluster);
    EXPECT_GT(BulletCount(), 0);
    for (int i = 0; i < gun->GetBarrelCount(); ++i)
    {
        EXPECT_EQ(gun->GetBarrel(i)->GetBulletEntityMask(), 0u);
        EXPECT_FALSE(gun->GetBarrel(i)->GetBulletWorldTest());
        EXPECT_EQ(gun->GetBarrel(i)->GetHolder(), gun);
    }
    BulletTrailList* list = BulletTrails::GetList();
    ASSERT_NE(list, nullptr);
    // The barrels' settings were checked above; this checks that the bullets in flight carry them
    // too.
    for (const auto& bullet : list->mBullets)
    {
        EXPECT_EQ(bullet.entityMask, 0u);
        EXPECT_FALSE(bullet.worldTest);
    }
}

TEST_F(RandomFireObjectTest, ItIsNobodysEnemyAndRegistersItsFireModesSoundsInTheEffectGroup)
{
    RandomFireObjectInstance* gun = MakeGun();
    EXPECT_EQ(gun->GetFlags(), 0x800u);
    // Its own flag 0x800 is among those tried, so another object of its kind is no enemy either.
    for (uint32_t other : {kEntityUCF, kEntityDraskari, 0x400u, 0x800u})
    {
        EXPECT_FALSE(gun->IsEnemyOf(other)) << other;
    }
    // The whole list is compared, so the sound must be registered once for the gun and not once
    // for each of its four barrels.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"),
              (std::vector<std::string>{
                  "GameSoundPlayer.RegisterOwnerSound RandomFireObjectInstance GunFiring group 6 scale 1.000000"}));
}

TEST_F(RandomFireObjectTest, WithoutAResourceOrFireModeNothingFires)
{
    Counted<RandomFireObjectInstance> bare(new RandomFireObjectInstance());
    RandomFireObjectResource* none = nullptr;
    bare->SetResource(none);
    // A wait of FLT_MAX does not run out: neighbouring floats of that size lie so far apart that
    // taking off 1000 leaves the value unchanged.
    EXPECT_EQ(bare->GetClusterTimer(), FLT_MAX);
    bare->Update(1000.0f);
    EXPECT_EQ(bare->GetState(), RandomFireState::Waiting);
    EXPECT_EQ(bare->GetBarrelCount(), 0);

    // Unlike the bare gun, this one has a resource and so still runs its waits and clusters, but
    // with no barrels.
    mResource->mFireMode.Reset(nullptr);
    RandomFireObjectInstance* gun = MakeGun();
    SetRandomSeed(8u);
    ASSERT_TRUE(RunToCluster(*gun));
    EXPECT_EQ(gun->GetBarrelCount(), 0);
    // Nothing is compared here; a second of cluster updates simply has to get through with an
    // empty barrel list.
    for (int frame = 0; frame < 30; ++frame)
    {
        gun->Update(kFrame);
    }
}

TEST_F(RandomFireObjectTest, BadCountsAndTimesFromTheFileAreReportedAndReplaced)
{
    SystemReportCapture reports;
    // The three faults call for different repairs: a count that is too large is cut to the most
    // allowed, a negative one becomes 0, and a time that is not a number gets 15 seconds.
    mResource->mBarrelCount = 1000000;
    mResource->mBursts = -2;
    mResource->mClusterPause = NAN;
    MsgInit init(mResource.Get(), mDatabase);
    mResource->SendMessage(init);
    EXPECT_EQ(mResource->mBarrelCount, RandomFireObjectResource::kMostBarrels);
    EXPECT_EQ(mResource->mBursts, 0);
    EXPECT_EQ(mResource->mClusterPause, 15.0f);
    EXPECT_TRUE(SystemReportCapture::Contains("\"Num Barrels\" 1000000 is outside 0 to 64"));
    EXPECT_TRUE(SystemReportCapture::Contains("\"InterClusterTime\" is not a number"));
}

TEST_F(RandomFireObjectTest, ScriptsSwitchItOffAndOnThroughItsMethods)
{
    RandomFireObjectInstance* gun = MakeGun();
    SetRandomSeed(3u);
    ASSERT_TRUE(RunToCluster(*gun));
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function off()
  if gun:IsEnabled() then gun:SetEnabled(false) end
end
function on()
  if not gun:IsEnabled() then gun:SetEnabled(true) end
end)"));
    // The script's functions look up gun when they are called, so it may be set after the source
    // is loaded but must be set before the first call.
    script.SetGlobalObject(String("gun"), gun);
    ASSERT_TRUE(script.GetContext().CallFunction("off")) << script.GetContext().GetLastError().GetText();
    EXPECT_FALSE(gun->IsEnabled());
    // Switching off from a script must release a trigger that is held mid-burst, just as the
    // direct call does.
    EXPECT_FALSE(gun->GetBarrel(0)->IsTriggerPressed());
    ASSERT_TRUE(script.GetContext().CallFunction("on")) << script.GetContext().GetLastError().GetText();
    EXPECT_TRUE(gun->IsEnabled());
}
