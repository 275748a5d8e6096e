#include "ai/agents/actions/AIActionScan.h"

#include "ai/agents/AICommand.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "core/object/CheckpointStream.h"
#include "entity/services/AIMarker.h"
#include "tests/ai/agents/actions/StepTestRig.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using action_test::Thing;
using step_test::CurrentManager;
using step_test::StepRig;

namespace
{

constexpr float kPi = AIAngles::kPi;

// The angle from a to b brought into [-pi, pi].
float Between(float a, float b)
{
    return AIAngles::WrapDifference(b - a);
}

} // namespace

// A scan that starts with no recent threat gives way at the first update after any record turns recent, a new one
// included as soon as its first perception has set its time out of sight to 0.
TEST(AIActionScan, ACalmScanEndsOnANewRecord)
{
    CurrentManager current;
    StepRig rig;
    rig.Ready();
    AIActionScan step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mMode, AIActionScan::kTurningCalm);
    EXPECT_EQ(step.mRemainingTime, 6.0f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
    Thing stranger;
    stranger.mPosition = Vector3(5.0f, 5.0f, 0.0f);
    AIThreat& record = rig.AddThreat(stranger, 0.0f, false);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.4f, 0.2f}), AIAction::kRunning) << "never perceived yet";
    record.mTimeOutOfSight = 0.0f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.6f, 0.2f}), AIAction::kDone);
}

// A threat seen at the start is tracked for the short scan time, with the aim goal on its first aim point once the
// individual is alerted and armed, and the scan ends at the first update that sees no threat.
TEST(AIActionScan, TracksASeenThreatUntilItIsLost)
{
    CurrentManager current;
    StepRig rig;
    rig.Ready();
    rig.SetAlertLevel(4);
    Thing enemy;
    enemy.mPosition = Vector3(0.0f, 15.0f, 0.0f);
    enemy.mAimPoints = {Vector3(0.0f, 15.0f, 1.4f)};
    enemy.mTolerance = 0.3f;
    AIThreat& threat = rig.AddThreat(enemy, 1.0f);
    AIActionScan step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mMode, AIActionScan::kTracking);
    EXPECT_EQ(step.mRemainingTime, 3.0f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
    auto* aim = rig.Goal<AIBodyGoalAimAt>();
    ASSERT_EQ(rig.Slot(3), aim);
    EXPECT_EQ(aim->mTargetPosition.z, 1.4f);
    EXPECT_EQ(aim->mTargetRadius, 0.3f);
    threat.mSightLevel = 0.0f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.4f, 0.2f}), AIAction::kDone);
}

// Once the turn is on target the first glance comes at the next update; every glance stays within 11 degrees of the
// base heading and 5 of level, and the glances do vary.
TEST(AIActionScan, GlancesStayWithinElevenAndFiveDegrees)
{
    CurrentManager current(12345u);
    StepRig rig;
    rig.Ready();
    AIActionScan step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    step.mRemainingTime = 1000.0f;
    step.mBaseHeading = 0.05f;
    rig.body->mLookHeading = 3.0f;
    float time = 0.0f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{time += 0.2f, 0.2f}), AIAction::kRunning);
    EXPECT_EQ(step.mMode, AIActionScan::kTurningCalm) << "still turning";
    rig.body->mLookHeading = 0.05f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{time += 0.2f, 0.2f}), AIAction::kRunning);
    EXPECT_EQ(step.mMode, AIActionScan::kLookingCalm);
    EXPECT_EQ(step.mSubScanTimer, -1.0f);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{time += 0.2f, 0.2f}), AIAction::kRunning);
    EXPECT_EQ(step.mSubScanTimer, 1.0f) << "the long sub scan time of a calm individual";
    EXPECT_EQ(rig.Slot(3), rig.Goal<AIBodyGoalLookAt>()) << "unalerted, the eyes glance";
    float lowest = 10.0f;
    float highest = -10.0f;
    for (int i = 0; i < 400; ++i)
    {
        ASSERT_EQ(step.Update(*rig.individual, AITimeSlice{time += 0.2f, 0.2f}), AIAction::kRunning);
        const float offset = Between(step.mBaseHeading, step.mLookHeading);
        EXPECT_LE(std::fabs(offset), 0.19198623f);
        EXPECT_LE(std::fabs(step.mLookPitch), 0.087266475f);
        EXPECT_GE(step.mLookHeading, 0.0f);
        lowest = std::fmin(lowest, offset);
        highest = std::fmax(highest, offset);
    }
    EXPECT_LT(lowest, -0.1f);
    EXPECT_GT(highest, 0.1f);
}

// A watch order turns successive scans to its markers in turn; the index lives on the agent. A marker without a
// waypoint sends the choice on (here to the sector ahead), and an order without markers gives its heading, faceable
// or not.
TEST(AIActionScan, AWatchOrderCyclesItsMarkers)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadText(PointsNavText({{0, 10, 0}, {-10, 0, 0}, {0, -10, 0}}, std::string())));
    CurrentManager current;
    StepRig rig;
    rig.Ready();
    std::vector<Counted<AIMarker>> markers;
    AICommand order;
    order.mType = AICommand::kWatch;
    for (const auto& at : {Vector3(0, 10, 0), Vector3(-10, 0, 0), Vector3(0, -10, 0)})
    {
        markers.emplace_back(new AIMarker());
        markers.back()->mWaypoint = level.WaypointAt(at.x, at.y);
        order.AddObject(markers.back().Get());
    }
    rig.individual->QueueCommand(order);
    EXPECT_EQ(rig.individual->GetWatchIndex(), -1);
    const float expected[] = {0.0f, kPi / 2.0f, kPi, 0.0f, kPi / 2.0f};
    for (const float heading : expected)
    {
        SCOPED_TRACE(heading);
        AIActionScan step;
        ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
        EXPECT_NEAR(Between(heading, step.mBaseHeading), 0.0f, 1e-5f);
    }
    EXPECT_EQ(rig.individual->GetWatchIndex(), 2);

    markers[2]->mWaypoint = AIMarker::kNoWaypoint;
    AIActionScan step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mBaseHeading, 0.0f) << "the sector ahead, not the marker behind";
    EXPECT_EQ(rig.individual->GetWatchIndex(), 0);

    AICommand bare;
    bare.mType = AICommand::kWatch;
    bare.mHeading = 2.0f;
    rig.individual->QueueCommand(bare);
    rig.body->mCanMove = false;
    rig.body->mLookRange = FloatRange(-0.1f, 0.1f);
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    EXPECT_EQ(step.mBaseHeading, 2.0f);
}

// The top bytes drawn decide whether the threat rules are tried: an unconfirmed threat only with a byte of 8 or more,
// a recent confirmed one with 16 or more (the state 0 gives bytes 0 and then 60).
TEST(AIActionScan, TheDrawsDecideTheThreatRules)
{
    struct Case
    {
        const char* name;
        uint32_t state;
        bool confirmed;
        float heading;
    };
    const Case cases[] = {
        {"unconfirmed, byte 0: the sector ahead", 0u, false, 0.0f},
        {"unconfirmed, byte 255: the threat", 0xff000000u, false, kPi / 2.0f},
        {"confirmed and recent, bytes 0 and 60: the threat", 0u, true, kPi / 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CurrentManager current(c.state);
        StepRig rig;
        rig.Ready();
        Thing stranger;
        stranger.mPosition = Vector3(-10.0f, 0.0f, 0.0f);
        rig.AddThreat(stranger, 0.0f, c.confirmed).mTimeOutOfSight = 2.0f;
        EXPECT_NEAR(Between(c.heading, AIActionScan().ChooseScanHeading(*rig.individual, rig.individual->GetThreats())),
                    0.0f, 1e-5f);
    }
}

// The outward arc of a lone member (bearings 0 and 2 pi) holds every sector but sector 8; with two members (a = b)
// it is the half turn beyond a.
TEST(AIActionScan, TheOutwardArc)
{
    for (int32_t sector = 0; sector < 16; ++sector)
    {
        SCOPED_TRACE(sector);
        EXPECT_EQ(AIActionScan::IsInOutwardArc(0.0f, AIAngles::kTwoPi, AIThreatKnowledge::SectorHeading(sector)),
                  sector != 8);
    }
    const float a = kPi / 4.0f;
    EXPECT_TRUE(AIActionScan::IsInOutwardArc(a, a, a + 0.5f));
    EXPECT_TRUE(AIActionScan::IsInOutwardArc(a, a, a + 3.0f));
    EXPECT_FALSE(AIActionScan::IsInOutwardArc(a, a, a + 3.2f));
    EXPECT_FALSE(AIActionScan::IsInOutwardArc(a, a, a - 0.5f));
}

// A body that cannot move faces only headings its eyes and its weapons can both turn to.
TEST(AIActionScan, AFixedBodyFacesWithinItsRanges)
{
    StepRig rig;
    rig.body->mCanMove = false;
    rig.body->mLookRange = FloatRange(-1.0f, 1.0f);
    rig.Ready();
    EXPECT_TRUE(AIActionScan::CanFaceHeading(*rig.individual, 0.5f));
    EXPECT_FALSE(AIActionScan::CanFaceHeading(*rig.individual, 1.5f));
    rig.body->mHasEyes = false;
    EXPECT_FALSE(AIActionScan::CanFaceHeading(*rig.individual, 0.5f));
    rig.body->mHasEyes = true;
    rig.body->mCanMove = true;
    EXPECT_TRUE(AIActionScan::CanFaceHeading(*rig.individual, 3.0f));
}

// A threat last seen at no number at all still gives a heading in some sector and no undefined conversion.
TEST(AIActionScan, ANotANumberPositionStillNamesASector)
{
    StepRig rig;
    rig.Ready();
    Thing ghost;
    AIThreat& threat = rig.AddThreat(ghost, 0.0f);
    threat.mLastSeenPosition = Vector3(std::nanf(""), 1.0f, 0.0f);
    float heading = 0.0f;
    (void)AIActionScan::ThreatScanHeading(*rig.individual, threat, heading);
    EXPECT_EQ(AIThreatKnowledge::GetHeadingSector(heading), 0);
}

// The watch order's place in its round is part of the individual's checkpoint.
TEST(AIActionScan, TheWatchIndexSurvivesACheckpoint)
{
    StepRig saved;
    saved.individual->SetWatchIndex(2);
    CheckpointStream stream;
    saved.individual->SaveCommands(stream);
    stream.StartReading();
    StepRig loaded;
    ASSERT_TRUE(loaded.individual->LoadCommands(stream));
    EXPECT_EQ(loaded.individual->GetWatchIndex(), 2);
}
