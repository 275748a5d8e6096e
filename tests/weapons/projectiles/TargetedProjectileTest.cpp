/*
 * Fires shells at target points and checks the arc they get, when they start to collide, where
 * they burst and which sounds they play. The tests make a shell from a shared resource, aim it
 * with FireAt and only then send the init message, so the aim, or its refusal, is settled before
 * initialisation. After that a test drives the update pass alone for timers and sounds, or both
 * passes for a real flight. Explosions and sounds are read back from the recorders of the world
 * the fixture derives from.
 */
#include "weapons/projectiles/TargetedProjectile.h"

#include "base/math/Random.h"
#include "core/object/MsgBase.h"
#include "sound/SoundResource.h"
#include "tests/weapons/projectiles/SteeredProjectileWorld.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

using steered_test::SteeredProjectileWorld;

constexpr float kPi = 3.14159265358979323846f;

class TargetedProjectileTest : public SteeredProjectileWorld
{
protected:
    TargetedProjectileTest()
    {
        mResource.Reset(new TargetedProjectileResource());
        mResource->SetName(String("Shell"));
        mResource->mExplodeOnImpact = true;
        // A fixed seed makes the draws of the shared generator repeat from run to run, whatever
        // test ran before.
        SetRandomSeed(1234);
    }

    // A shell made and owned as the script functions make it, not yet aimed.
    TargetedProjectileInstance* MakeShell()
    {
        auto* shell = Keep<TargetedProjectileInstance>(mResource->CreateInstance(mDatabase, true));
        shell->SetOwner(nullptr);
        return shell;
    }
    // Goes after FireAt. The firing sound starts here, and a shell already spent has to stay spent
    // through it.
    void Init(TargetedProjectileInstance* shell)
    {
        MsgInit init(nullptr, mDatabase);
        shell->SendMessage(init);
    }
    // One frame as the entity manager runs it: the update pass, then the late pass.
    static void Frame(TargetedProjectileInstance* shell, float dt)
    {
        shell->Update(dt);
        shell->FlightStep(dt);
    }

    Counted<TargetedProjectileResource> mResource;
};

TEST_F(TargetedProjectileTest, FireAtStartsTheArcAtTheOffsetWithTheVelocityThatLandsAfterTheFlightTime)
{
    AddGround();
    TargetedProjectileInstance* shell = MakeShell();
    // Offset 30 along x over 3 s gives a start at 5 - 30 = -25 and a speed of 30 / 3 = 10. To come
    // back to its starting height after 3 s the shell must climb at half of gravity times the
    // time, so 15 means a gravity of 10.
    ASSERT_TRUE(shell->FireAt(Vector3(5.0f, 7.0f, 0.0f), 30.0f, 0.0f, 3.0f, 0.0f));
    EXPECT_EQ(shell->GetTargetPoint(), Vector3(5.0f, 7.0f, 0.0f));
    EXPECT_EQ(shell->GetPosition(), Vector3(-25.0f, 7.0f, 0.0f));
    EXPECT_EQ(*shell->GetVelocity(), Vector3(10.0f, 0.0f, 15.0f));
    // Three quarters of the flight time: 0.75 * 3 = 2.25.
    EXPECT_EQ(shell->GetNoCollisionTimer(), 2.25f);
    EXPECT_EQ(shell->PredictImpactPoint(), Vector3(5.0f, 7.0f, 0.0f));
    Init(shell);
    // The fuse outlasts the 3 s flight by a tenth of a second, so a shell that meets nothing still
    // ends soon after its due time.
    EXPECT_NEAR(shell->GetFuseTimer(), 3.1f, 1e-6f);
    EXPECT_GT(shell->GetHealth(), 0.0f);
}

TEST_F(TargetedProjectileTest, TheShellCollidesWithNothingUntilThreeQuartersOfTheFlightHavePassed)
{
    AddGround();
    TargetedProjectileInstance* shell = MakeShell();
    ASSERT_TRUE(shell->FireAt(Vector3(), 30.0f, 0.0f, 3.0f, 0.0f));
    Init(shell);
    // Steps of a quarter second reach 2.25 s exactly at the ninth.
    for (int step = 1; step <= 10; ++step)
    {
        SCOPED_TRACE(step);
        // A quarter is exact in binary, so nine steps add up to 2.25 without rounding and the
        // switch can be pinned to one step. Only the update pass runs, since the timer is all that
        // matters here.
        shell->Update(0.25f);
        const bool colliding = step >= 9;
        EXPECT_EQ(shell->IsCheckingWorld(), colliding);
        EXPECT_EQ(shell->GetEntityMask(), colliding ? TargetedProjectileInstance::kCollidingEntityMask : 0u);
    }
}

TEST_F(TargetedProjectileTest, TheShellFliesThroughARoofEarlyInItsArcAndExplodesOnTheTarget)
{
    AddGround();
    // Across the rising part of the arc (0.6 s to 1.2 s after it appears), where the shell is 7 to 11 units up.
    AddBox(Box(Vector3(-24.0f, -50.0f, 6.0f), Vector3(-18.0f, 50.0f, 12.0f)), Vector3(), kGroundMaterial);
    // The shell starts at x = -30 and moves 10 a second, so it is inside the roof's x range from
    // 0.6 s to 1.2 s. Collision begins at 2.25 s, when x is about -7.5 and the roof lies well
    // behind.
    for (float dt : steered_test::kSteps)
    {
        SCOPED_TRACE(dt);
        // The recorder keeps adding blasts, so it is emptied for each step size; otherwise the
        // count of one below would fail on the second pass.
        mBlasts.mBlasts.clear();
        TargetedProjectileInstance* shell = MakeShell();
        ASSERT_TRUE(shell->FireAt(Vector3(), 30.0f, 0.0f, 3.0f, 0.0f));
        Init(shell);
        float time = 0.0f;
        // Exploding takes the health to zero. The 5 s limit ends the loop for a shell that does
        // not explode, which then fails the checks instead of hanging the test.
        while (shell->GetHealth() > 0.0f && time < 5.0f)
        {
            Frame(shell, dt);
            time += dt;
        }
        ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
        // Each step adds gravity before it moves, so the shell comes down a little early (a few steps at most),
        // short of the target by what it flies in them: well inside the blast, far from the roof (18 to 24 short).
        EXPECT_NEAR(time, 3.0f, 0.15f);
        // At 10 units a second, one unit of error is a tenth of a second of flight.
        EXPECT_NEAR(mBlasts.mBlasts[0].centre.x, 0.0f, 1.0f);
        EXPECT_NEAR(mBlasts.mBlasts[0].centre.z, 0.0f, 0.1f);
    }
}

TEST_F(TargetedProjectileTest, AFlightTimeOfZeroOrLessOrAnArgumentThatIsNoNumberIsRefusedAndSpendsTheShell)
{
    AddGround();
    // A NaN compares false with everything, so a plain test for "zero or less" would not catch it;
    // it needs its own cases.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float mTime;
        float mDx;
        float mSpread;
    };
    // Four bad flight times, then a good time with a bad offset, then a good time and offset with
    // a bad spread.
    const Case cases[] = {{0.0f, 30.0f, 0.0f},     {-1.0f, 30.0f, 0.0f}, {nan, 30.0f, 0.0f},
                          {INFINITY, 30.0f, 0.0f}, {3.0f, nan, 0.0f},    {3.0f, 30.0f, nan}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mTime << " " << c.mDx << " " << c.mSpread);
        TargetedProjectileInstance* shell = MakeShell();
        EXPECT_FALSE(shell->FireAt(Vector3(), c.mDx, 0.0f, c.mTime, c.mSpread));
        EXPECT_EQ(shell->GetHealth(), 0.0f);
        // Initialising gives a well-aimed shell its health, but must not revive a refused one.
        Init(shell);
        EXPECT_EQ(shell->GetHealth(), 0.0f);
        EXPECT_FALSE(shell->IsAlive());
        EXPECT_FALSE(shell->IsVisible());
        Frame(shell, 0.02f);
        // A refused NaN must not leak into the position, even after a frame has run.
        EXPECT_TRUE(std::isfinite(shell->GetPosition().x));
        EXPECT_TRUE(shell->IsRemovable());
    }
    EXPECT_TRUE(mBlasts.mBlasts.empty());
}

TEST_F(TargetedProjectileTest, TheTargetPointIsTheGroundFoundFromTwentyAboveToTenBelowTheTarget)
{
    struct Case
    {
        float mGround;
        bool mFound;
    };
    // With the target at height 0 the search covers 20 down to -10. The pairs -9.5 and -10.5, and
    // 15 and 25, lie on either side of its ends.
    const Case cases[] = {{0.0f, true}, {15.0f, true}, {-5.0f, true}, {-9.5f, true}, {-10.5f, false}, {25.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mGround);
        CollisionInstance* ground = AddGround(c.mGround);
        TargetedProjectileInstance* shell = MakeShell();
        // Missing ground is not a refused argument: FireAt still returns true, and only the health
        // tells that the shell is spent.
        EXPECT_TRUE(shell->FireAt(Vector3(1.0f, 2.0f, 0.0f), 30.0f, 0.0f, 3.0f, 0.0f));
        if (c.mFound)
        {
            EXPECT_EQ(shell->GetTargetPoint(), Vector3(1.0f, 2.0f, c.mGround));
            EXPECT_GT(shell->GetHealth(), 0.0f);
        }
        else
        {
            // Nothing to land on: spent without a word.
            EXPECT_EQ(shell->GetHealth(), 0.0f);
            Init(shell);
            EXPECT_TRUE(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance").empty());
        }
        // The ground must go before the next case, or the search could find the old slab. The pop
        // relies on this ground being the last entry of the list.
        mWorld->Remove(ground);
        mAdded.pop_back();
    }
}

TEST_F(TargetedProjectileTest, TheSpreadScattersTheAimByTwoDrawsOfTheSharedGenerator)
{
    AddGround();
    SetRandomSeed(99);
    // Draws the numbers in advance, then sets the same seed again so that FireAt meets the same
    // sequence.
    const float r1 = RandomFloat();
    const float r2 = RandomFloat();
    const float after = RandomFloat();
    SetRandomSeed(99);
    TargetedProjectileInstance* shell = MakeShell();
    ASSERT_TRUE(shell->FireAt(Vector3(10.0f, 20.0f, 0.0f), 0.0f, 30.0f, 2.0f, 4.0f));
    // The first draw scales the distance and the second picks the angle. With a spread of 4, draws
    // of 0.25 and 0.5 would move the aim by 4 * 0.25 = 1 unit at half a turn, along -x.
    const Vector3 expected(10.0f + 4.0f * r1 * std::cos(2.0f * kPi * r2), 20.0f + 4.0f * r1 * std::sin(2.0f * kPi * r2),
                           0.0f);
    EXPECT_NEAR(shell->GetTargetPoint().x, expected.x, 1e-5f);
    EXPECT_NEAR(shell->GetTargetPoint().y, expected.y, 1e-5f);
    EXPECT_EQ(shell->GetTargetPoint().z, 0.0f);
    // The arc starts from the scattered point, offset along y.
    EXPECT_NEAR(shell->GetPosition().y, expected.y - 30.0f, 1e-5f);
    // The next draw equals the third one taken above, so firing used exactly two. One more or
    // fewer would shift every later user of the generator.
    EXPECT_EQ(RandomFloat(), after);
}

TEST_F(TargetedProjectileTest, TheFiringSoundPlaysWhereTheShellAppearsAndTheIncomingSoundAtTheTargetBeforeImpact)
{
    AddGround();
    Counted<SoundResource> firing(new SoundResource());
    firing->SetName(String("Firing"));
    Counted<SoundResource> incoming(new SoundResource());
    incoming->SetName(String("Incoming"));
    mResource->mFiring.Reset(firing.Get());
    mResource->mIncoming.Reset(incoming.Get());
    struct Case
    {
        float mBeforeImpact;
        // The update in which the incoming sound starts (steps of 0.25 s, flight time 3).
        int mStep;
    };
    // The sound starts once the time left is down to the lead: 3 - 1 = 2 s is step 8, and 3 - 0.5
    // = 2.5 s is step 10. A lead longer than the whole flight starts it in the first update.
    const Case cases[] = {{1.0f, 8}, {0.5f, 10}, {FLT_MAX, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mBeforeImpact);
        mServices.mTranscript.Clear();
        mResource->mBeforeImpactTime = c.mBeforeImpact;
        TargetedProjectileInstance* shell = MakeShell();
        ASSERT_TRUE(shell->FireAt(Vector3(4.0f, 0.0f, 0.0f), 30.0f, 0.0f, 3.0f, 0.0f));
        Init(shell);
        const std::vector<std::string> fired =
            mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance");
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_NE(fired[0].find("Firing group 6"), std::string::npos) << fired[0];
        // The player's instances pile up over the cases, so the handle is taken from the running
        // count; the incoming sound then gets the next one.
        const int firingHandle = mServices.mSoundPlayer.CountInstances() - 1;
        const RecordingGameSoundPlayer::Instance* placed = mServices.mSoundPlayer.FindInstance(firingHandle);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->mOffset.GetTranslation(), Vector3(-26.0f, 0.0f, 0.0f));
        // Eleven steps make 2.75 s, which stops short of the impact at 3 s.
        for (int step = 1; step <= 11; ++step)
        {
            shell->Update(0.25f);
            const size_t expected = step >= c.mStep ? 2u : 1u;
            ASSERT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance").size(), expected)
                << "step " << step;
        }
        const RecordingGameSoundPlayer::Instance* announced = mServices.mSoundPlayer.FindInstance(firingHandle + 1);
        ASSERT_NE(announced, nullptr);
        EXPECT_EQ(announced->mResource, incoming.Get());
        EXPECT_EQ(announced->mOffset.GetTranslation(), Vector3(4.0f, 0.0f, 0.0f));
    }
}

} // namespace
