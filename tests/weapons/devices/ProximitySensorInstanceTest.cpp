/*
 * Drives a proximity mine through whole scans and checks what sets it off: an actor's distance,
 * its kind, and what stops the trace towards it. The fixture fills one resource, MakeMine sets a
 * mine from it at the origin and Stand puts actors round it; Update then arms the mine, runs down
 * its scan timer and tests the candidates. The outcome is read from the mine's state, the queued
 * sensor messages and the charge. The manager's tree is rebuilt after an actor dies or changes
 * kind, before the next scan.
 */
#include "weapons/devices/ProximitySensorInstance.h"

#include "entity/core/EntityFlags.h"
#include "tests/support/HostReportCapture.h"
#include "tests/weapons/devices/SensorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sensor_test;

namespace
{

// As long as the scan interval, so a single Update(kScanDt) both arms a new mine and carries out
// its first scan.
constexpr float kScanDt = 0.2f;

// A proximity mine at the origin admitting the enemy faction, the test actors' faction.
class ProximitySensorTest : public SensorWorld
{
protected:
    ProximitySensorTest()
    {
        mResource.Reset(new ProximitySensorResource());
        Fill(*mResource);
        mResource->mTriggerMask = kEntityDraskari;
    }
    ~ProximitySensorTest() override { mResource.Reset(); }

    ProximitySensorInstance* MakeMine() { return Place<ProximitySensorInstance>(*mResource, Vector3(0, 0, 0)); }

    // An actor whose box (a cube of half-size 0.25) is centred at the point; one whose own ray test is never met
    // unless asked.
    trace_test::TraceActor* Stand(const Vector3& centre, bool bodyHit = true)
    {
        trace_test::TraceActor* actor =
            MakeActor(centre, Box(Vector3(-0.25f, -0.25f, -0.25f), Vector3(0.25f, 0.25f, 0.25f)));
        if (!bodyHit)
        {
            actor->mDepth = 1000.0f;
        }
        return actor;
    }

    Counted<ProximitySensorResource> mResource;
};

} // namespace

TEST_F(ProximitySensorTest, AnActorStrictlyWithinRangeSetsItOff)
{
    struct Case
    {
        Vector3 mCentre;
        bool mSetOff;
    };
    // Distance is measured to the actor's centre, not to its box: at 2.0 the box reaches in to
    // 1.75 and the mine stays armed. All three axes count: (0, -1.2, 1.5) is sqrt(3.69), about
    // 1.92 away and inside, while (1.5, 1.5, 0) is about 2.12 away and outside.
    const Case cases[] = {{Vector3(1.9f, 0, 0), true},
                          {Vector3(2.0f, 0, 0), false},
                          {Vector3(0, -1.2f, 1.5f), true},
                          {Vector3(1.5f, 1.5f, 0), false},
                          {Vector3(0.3f, 0, 0), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mCentre.x << " " << c.mCentre.y << " " << c.mCentre.z);
        ProximitySensorInstance* mine = MakeMine();
        trace_test::TraceActor* actor = Stand(c.mCentre);
        mQueue->ClearReadyMessages();
        mine->Update(kScanDt);
        EXPECT_EQ(mine->GetState(), c.mSetOff ? SensorInstance::kSetOff : SensorInstance::kArmed);
        if (c.mSetOff)
        {
            ASSERT_EQ(SensorMessages().size(), 1u);
            EXPECT_EQ(SensorMessages()[0], actor);
            EXPECT_TRUE(mine->GetExplosive()->IsActive());
        }
        // The passes share one world, so mine and actor are put out of play here; otherwise the
        // next mine could find the last actor.
        actor->Kill();
        mine->SwitchOn(false);
        mManager->RebuildTree();
    }
}

TEST_F(ProximitySensorTest, AnActorAtTheVeryPositionOfTheSensorIsDetected)
{
    ProximitySensorInstance* mine = MakeMine();
    // The trace to this centre has no length and the actor's own ray test is not met, yet the mine
    // goes off: a distance of zero counts by itself.
    trace_test::TraceActor* actor = Stand(Vector3(0, 0, 0), false);
    mine->Update(kScanDt);
    EXPECT_EQ(mine->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    EXPECT_EQ(SensorMessages()[0], actor);
}

TEST_F(ProximitySensorTest, ObjectsThatAreNotActorsNeverSetItOff)
{
    ProximitySensorInstance* mine = MakeMine();
    trace_test::TraceActor* crate = Stand(Vector3(1, 0, 0));
    crate->SetFlags((crate->GetFlags() & ~kEntityThingMask) | kEntityObject);
    mManager->RebuildTree();
    for (int i = 0; i < 5; ++i)
    {
        mine->Update(kScanDt);
    }
    EXPECT_EQ(mine->GetState(), SensorInstance::kArmed);
    EXPECT_TRUE(SensorMessages().empty());
}

TEST_F(ProximitySensorTest, ATraceThatReachesTheActorsCentreUnhinderedDoesNotCountButAWallBetweenDoes)
{
    ProximitySensorInstance* mine = MakeMine();
    trace_test::TraceActor* unseen = Stand(Vector3(1.5f, 0, 0), false);
    mine->Update(kScanDt);
    EXPECT_EQ(mine->GetState(), SensorInstance::kArmed);
    // The candidate was dropped; the buffer is kept for the next scan.
    EXPECT_TRUE(mine->GetCandidates().IsEmpty());
    // With the wall at x = 0.8 the trace from 0 to 1.5 is stopped short, and a stopped trace is
    // what counts as detection. The message still names the actor that was the candidate, not the
    // wall.
    AddWall(0.8f);
    mine->Update(kScanDt);
    EXPECT_EQ(mine->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    EXPECT_EQ(SensorMessages()[0], unseen);
}

TEST_F(ProximitySensorTest, ADroppedCandidateLeavesTheTestToTheOthers)
{
    ProximitySensorInstance* mine = MakeMine();
    // A candidate to be dropped is made both before and after the one that counts: removing an
    // entry must neither skip the next one nor end the scan.
    Stand(Vector3(1.0f, 0, 0), false);
    trace_test::TraceActor* seen = Stand(Vector3(-1.0f, 0, 0));
    Stand(Vector3(0, 1.0f, 0), false);
    mine->Update(kScanDt);
    EXPECT_EQ(mine->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(SensorMessages().size(), 1u);
    EXPECT_EQ(SensorMessages()[0], seen);
    EXPECT_TRUE(mine->GetCandidates().IsEmpty());
}

TEST_F(ProximitySensorTest, ItArmsAtOnceAndScansFiveTimesASecond)
{
    for (float dt : {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f, 0.05f})
    {
        SCOPED_TRACE(dt);
        ProximitySensorInstance* mine = MakeMine();
        mine->Update(dt);
        EXPECT_EQ(mine->GetState(), SensorInstance::kArmed);
        EXPECT_NEAR(mine->GetScanTimer(), ProximitySensorInstance::kScanInterval - dt, 1e-6f);
        trace_test::TraceActor* actor = Stand(Vector3(1.0f, 0, 0));
        int updates = 0;
        // UpdateUntil does not count the arming update, hence the + 1 below. With dt = 0.0333668
        // five more updates follow it: 6 * 0.0333668 is 0.2002, past the interval by less than one
        // dt.
        ASSERT_TRUE(UpdateUntil(*mine, SensorInstance::kSetOff, dt, 100, &updates));
        // The first scan comes 0.2 s after arming.
        const float seconds = float(updates + 1) * dt;
        EXPECT_GE(seconds, ProximitySensorInstance::kScanInterval - 1e-5f);
        EXPECT_LT(seconds, ProximitySensorInstance::kScanInterval + dt + 1e-5f);
        actor->Kill();
        mManager->RebuildTree();
    }
}

TEST_F(ProximitySensorTest, ARangeThatIsNoNumberOrNotAboveZeroNeverDetects)
{
    struct Case
    {
        float mRange;
        float mTaken;
        bool mReported;
    };
    // Zero is a valid range that detects nothing and passes in silence. A negative, NaN or
    // infinite one is replaced by zero when MsgInit arrives, with a report.
    const Case cases[] = {
        {0.0f, 0.0f, false}, {-3.0f, 0.0f, true}, {std::nanf(""), 0.0f, true}, {INFINITY, 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mRange);
        HostReportCapture reports;
        mResource->mDetectionRange = c.mRange;
        MsgInit init(nullptr, mDatabase);
        mResource->SendMessage(init);
        EXPECT_EQ(mResource->mDetectionRange, c.mTaken);
        EXPECT_EQ(HostReportCapture::Contains("Detection range"), c.mReported);
        ProximitySensorInstance* mine = MakeMine();
        trace_test::TraceActor* actor = Stand(Vector3(0.5f, 0, 0));
        for (int i = 0; i < 5; ++i)
        {
            mine->Update(kScanDt);
        }
        EXPECT_EQ(mine->GetState(), SensorInstance::kArmed);
        actor->Kill();
        mManager->RebuildTree();
    }
}

TEST_F(ProximitySensorTest, AnExplodedChargeInALiveStateSpendsAndHidesTheSensor)
{
    ProximitySensorInstance* mine = MakeMine();
    mine->Update(kScanDt);
    ASSERT_EQ(mine->GetState(), SensorInstance::kArmed);
    // As a restore can leave it: armed, its charge already gone off.
    mine->GetExplosive()->mExploded = true;
    // An exploded charge is looked for in the armed state too, not just after the sensor was set
    // off, so one update is enough to spend the mine.
    mine->Update(kScanDt);
    EXPECT_EQ(mine->GetState(), SensorInstance::kSpent);
    EXPECT_FALSE(mine->IsVisible());
}
