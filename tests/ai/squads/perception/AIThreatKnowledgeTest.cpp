#include "ai/squads/perception/AIThreatKnowledge.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "core/object/CheckpointStream.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tests/ai/squads/perception/PerceptionTestWorld.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace perception_test;

namespace
{

class Threats : public PerceptionWorld
{
protected:
    // A hostile straight ahead of the eye at the distance.
    Thing& Ahead(float distance, bool hostile = true)
    {
        return Add(mBody.mEye + Vector3(0.0f, distance, 0.0f), hostile);
    }
    int32_t Slot(Thing& thing) const { return mKnowledge.FindThreat(Things::Ref(thing)); }
    const AIThreat& Record(Thing& thing) const { return mKnowledge.GetThreat(Slot(thing)); }
};

} // namespace

// Near threats score high and far ones low; a threat whose attack range holds the distance adds its danger, less
// the owner's protection.
TEST_F(Threats, TheScoreFallsWithDistanceAndRisesWithDanger)
{
    struct Case
    {
        float mDistance;
        float mRangeMax;
        float mDanger;
        float mProtection;
        float mExpected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f},    {4.0f, 0.0f, 1.0f, 0.0f, 0.925f}, {4.0f, 0.0f, 0.0f, 0.0f, 0.925f},
        {8.0f, 0.0f, 1.0f, 0.0f, 0.8f},    {14.0f, 0.0f, 1.0f, 0.0f, 0.7f},  {20.0f, 0.0f, 1.0f, 0.0f, 0.2f},
        {45.0f, 0.0f, 1.0f, 0.0f, 0.1f},   {90.0f, 0.0f, 1.0f, 0.0f, 0.0f},  {4.0f, 10.0f, 1.0f, 0.0f, 0.975f},
        {14.0f, 20.0f, 0.5f, 0.0f, 0.75f}, {45.0f, 50.0f, 1.0f, 0.5f, 0.3f}, {45.0f, 40.0f, 1.0f, 0.5f, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDistance);
        Thing& thing = Add(Vector3(c.mDistance, 0.0f, 0.0f));
        thing.mRangeMax = c.mRangeMax;
        thing.mDanger = c.mDanger;
        mOwner.mProtection = c.mProtection;
        EXPECT_NEAR(mKnowledge.GetThreatScore(Things::Ref(thing)), c.mExpected, 1e-5f);
    }
}

// Four records: a fifth hostile with a lower score than all is not tracked; one with a higher score replaces the
// lowest-scoring record that is not the pinned target; the pinned target itself always finds room.
TEST_F(Threats, AFifthHostileReplacesTheLowestRecordThatIsNotPinned)
{
    Thing* tracked[4] = {&Ahead(10.0f), &Ahead(12.0f), &Ahead(14.0f), &Ahead(16.0f)};
    for (Thing* thing : tracked)
    {
        ASSERT_NE(mKnowledge.AddThreat(Things::Ref(*thing)), nullptr);
    }
    Thing& far = Ahead(30.0f);
    EXPECT_EQ(mKnowledge.AddThreat(Things::Ref(far)), nullptr);
    EXPECT_EQ(Slot(far), -1);

    mKnowledge.SetPinnedThreat(Things::Ref(*tracked[3]));
    Thing& near = Ahead(5.0f);
    EXPECT_NE(mKnowledge.AddThreat(Things::Ref(near)), nullptr);
    EXPECT_EQ(Slot(*tracked[2]), -1);
    EXPECT_GE(Slot(*tracked[3]), 0);

    mKnowledge.SetPinnedThreat(Things::Ref(far));
    EXPECT_NE(mKnowledge.AddThreat(Things::Ref(far)), nullptr);
    EXPECT_EQ(Slot(*tracked[3]), -1);
    EXPECT_GE(Slot(near), 0);
    // The owner itself is never a threat.
    EXPECT_EQ(mKnowledge.AddThreat(Things::Ref(mOwner)), nullptr);
    // Removing the pinned target unpins it.
    mKnowledge.RemoveThreat(Things::Ref(far));
    EXPECT_FALSE(mKnowledge.GetPinnedThreat().mInterface != nullptr);
}

// Ranking is by score, highest first; of equal scores the record in the higher slot comes first.
TEST_F(Threats, EqualScoresRankTheHigherSlotFirst)
{
    Thing& a = Add(Vector3(10.0f, 0.0f, 0.0f));
    Thing& b = Add(Vector3(-10.0f, 0.0f, 0.0f));
    Thing& c = Add(Vector3(0.0f, 3.0f, 0.0f));
    (void)mKnowledge.AddThreat(Things::Ref(a));
    (void)mKnowledge.AddThreat(Things::Ref(b));
    (void)mKnowledge.AddThreat(Things::Ref(c));
    const AIThreat* first = mKnowledge.NextThreat(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &mKnowledge.GetThreat(2));
    EXPECT_EQ(mKnowledge.NextThreat(first), &mKnowledge.GetThreat(1));
    EXPECT_EQ(mKnowledge.NextThreat(&mKnowledge.GetThreat(1)), &mKnowledge.GetThreat(0));
    EXPECT_EQ(mKnowledge.NextThreat(&mKnowledge.GetThreat(0)), nullptr);
    // Only confirmed records are next confirmed.
    mKnowledge.ConfirmThreat(Things::Ref(a));
    EXPECT_EQ(mKnowledge.NextConfirmedThreat(nullptr), &mKnowledge.GetThreat(0));
    EXPECT_EQ(mKnowledge.NextUnconfirmedThreat(nullptr), &mKnowledge.GetThreat(2));
    a.mName = "alpha";
    EXPECT_EQ(mKnowledge.FindConfirmedThreatByName(String("alpha")), &mKnowledge.GetThreat(0));
    EXPECT_EQ(mKnowledge.FindConfirmedThreatByName(String(b.mName.c_str())), nullptr);
    EXPECT_FLOAT_EQ(mKnowledge.GetNearestConfirmedDistanceSquared(Vector3()), 100.0f);
}

// A suspected threat no longer perceived loses 0.05 of suspicion a second and goes with "threat_lost_interest"; one
// of suspicion 1.0 is never dropped that way.
TEST_F(Threats, ASuspectedThreatDecaysAndIsDroppedWithinTwentySeconds)
{
    Thing& seen = Ahead(70.0f);
    // Not identifiable: sight raises suspicion (0.5 at 70 m), never confirmation.
    AIStimulus* stimulus = PostSight(seen, 0);
    Think();
    ASSERT_GE(Slot(seen), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"threat_suspected"}));
    EXPECT_NEAR(Record(seen).mSuspicion, 0.5f - 0.01f, 1e-6f);
    EXPECT_EQ(Record(seen).mConfirmation, 0.0f);
    mManager->GetStimuli().Free(stimulus);
    Thing& sure = Ahead(40.0f);
    mKnowledge.ConfirmThreat(Things::Ref(sure));

    int thinks = 1;
    while (Slot(seen) >= 0 && thinks < 200)
    {
        Think();
        ++thinks;
    }
    EXPECT_LE(float(thinks) * 0.2f, 20.0f);
    EXPECT_NEAR(float(thinks) * 0.2f, 10.0f, 0.21f);
    // Lost interest is said while the level is below 3; the confirmed threat holds it at 3.
    EXPECT_TRUE(Messages().empty());
    EXPECT_GE(Slot(sure), 0);
    for (int i = 0; i < 150; ++i)
    {
        Think();
    }
    EXPECT_GE(Slot(sure), 0);
}

TEST_F(Threats, LostInterestIsSaidBelowLevelThree)
{
    Thing& seen = Ahead(70.0f);
    AIStimulus* stimulus = PostSight(seen, 0);
    Think();
    mManager->GetStimuli().Free(stimulus);
    EXPECT_GE(Slot(seen), 0);
    std::vector<std::string> said;
    for (int i = 0; i < 60 && Slot(seen) >= 0; ++i)
    {
        Think();
        said = Messages();
    }
    EXPECT_EQ(Slot(seen), -1);
    EXPECT_EQ(said, (std::vector<std::string>{"threat_lost_interest"}));
    EXPECT_EQ(mKnowledge.GetAlertLevel(), AIThreatKnowledge::kLevelSuspected);
}

// Raising to the level already asked for restarts its time; a lower level does nothing; only a higher one reports
// the rise.
TEST_F(Threats, RaisingToTheRequestedLevelRestartsItsTime)
{
    mKnowledge.SetAlertLevel(4);
    Think();
    Think();
    EXPECT_EQ(mKnowledge.GetAlertLevel(), 4);
    EXPECT_NEAR(mKnowledge.GetTimeInLevel(), 0.4f, 1e-6f);
    EXPECT_FALSE(mKnowledge.RaiseAlertLevel(3));
    EXPECT_NEAR(mKnowledge.GetTimeInLevel(), 0.4f, 1e-6f);
    EXPECT_FALSE(mKnowledge.RaiseAlertLevel(4));
    EXPECT_EQ(mKnowledge.GetTimeInLevel(), 0.0f);
    EXPECT_TRUE(mKnowledge.RaiseAlertLevel(5));
    EXPECT_EQ(mKnowledge.GetRequestedLevel(), 5);
    EXPECT_EQ(mKnowledge.GetAlertLevel(), 4);
    Think();
    EXPECT_EQ(mKnowledge.GetAlertLevel(), 5);
}

// The levels fall back after the configuration's times: "Getting Hit" (5 s) and "Combat" (10 s) from the time they
// are reached; "Under Attack" (3 s) waits for the surprise to wear off; "Threats Confirmed" falls at once without a
// confirmed threat; "Threats Suspected" (-1) never falls.
TEST_F(Threats, AlertLevelsFallBackAfterTheirTimes)
{
    struct Case
    {
        int32_t mLevel;
        float mSurprise;
        int mThinksToFall;
    };
    // A think at 0.2 s: the level holds for its time in thinks, asks for the lower one at the next and takes it then.
    // The time adds up in f32: 25 x 0.2f falls short of 5, so "Getting Hit" asks at the 26th think.
    const Case cases[] = {
        {6, 0.0f, 27}, {5, 0.0f, 16}, {5, 1.0f, 27}, {4, 0.0f, 52}, {3, 0.0f, 2}, {2, 0.0f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.mLevel << " surprise " << c.mSurprise);
        AIThreatKnowledge knowledge;
        knowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
        knowledge.SetAlertLevel(c.mLevel);
        knowledge.AddSurprise(c.mSurprise);
        int fell = -1;
        for (int think = 1; think <= 300 && fell < 0; ++think)
        {
            const bool surprised = knowledge.GetSurprise() > 0.0f;
            knowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
            if (knowledge.GetAlertLevel() < c.mLevel)
            {
                fell = think;
            }
            else if (c.mLevel == 5 && surprised)
            {
                EXPECT_EQ(knowledge.GetRequestedLevel(), 5) << think;
            }
        }
        EXPECT_EQ(fell, c.mThinksToFall);
    }
}

// At level 3 with "Threats Confirmed" at 50 s, losing the last confirmed threat lowers the level to 2 at once.
TEST_F(Threats, LosingTheLastConfirmedThreatFallsToSuspected)
{
    Thing& thing = Ahead(30.0f);
    mKnowledge.ConfirmThreat(Things::Ref(thing));
    Think();
    EXPECT_EQ(mKnowledge.GetAlertLevel(), 3);
    mKnowledge.RemoveThreat(Things::Ref(thing));
    Think();
    EXPECT_EQ(mKnowledge.GetRequestedLevel(), 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"msg_all_clear"}));
    Think();
    EXPECT_EQ(mKnowledge.GetAlertLevel(), 2);
}

// A new record announces itself by what the first sight gave; a close identification from calm is a surprise.
TEST_F(Threats, ANewThreatIsAnnouncedByWhatItsFirstSightGave)
{
    struct Case
    {
        const char* mName;
        float mDistance;
        uint8_t mFlags;
        int mKind;
        std::vector<std::string> mSaid;
    };
    const Case cases[] = {
        {"far and not identifiable", 70.0f, 0, 2, {"threat_suspected"}},
        {"close and not identifiable", 10.0f, 0, 2, {"threat_confirmed"}},
        {"close and identifiable", 5.0f, AIStimulus::kFlagThird, 2, {"threat_identified_near"}},
        {"identifiable past 10 m", 15.0f, AIStimulus::kFlagThird, 2, {"threat_identified"}},
        {"a grenade", 15.0f, AIStimulus::kFlagThird, 3, {"msg_grenade_spotted"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        AIThreatKnowledge knowledge;
        knowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
        mManager->GetStimuli().Setup();
        Thing& thing = Ahead(c.mDistance);
        thing.mKind = c.mKind;
        (void)PostSight(thing, c.mFlags);
        knowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
        std::vector<std::string> said;
        for (const String& name : knowledge.GetMessages())
        {
            said.emplace_back(name.GetText());
        }
        EXPECT_EQ(said, c.mSaid);
    }
}

// Sight stimuli of friends and of the dead add no record; a friend's that alerts anyone still raises the level.
TEST_F(Threats, OnlyLivingHostilesAreAddedBySight)
{
    Thing& friendly = Ahead(10.0f, false);
    Thing& dead = Ahead(12.0f);
    dead.mHealth = 0.0f;
    (void)PostSight(friendly);
    (void)PostSight(dead);
    AIStimulus* alarm = PostSight(friendly, AIStimulus::kFlagGunfire);
    alarm->mType = 4;
    Think();
    EXPECT_EQ(Slot(friendly), -1);
    EXPECT_EQ(Slot(dead), -1);
    EXPECT_EQ(mKnowledge.GetRequestedLevel(), 4);
}

// A new heard record takes the loudness twice, as suspicion and (identifiable) as confirmation; a known one once.
TEST_F(Threats, ANewHeardRecordGetsItsLoudnessTwice)
{
    Thing& thing = Add(Vector3(0.0f, -30.0f, 0.0f));
    AIStimulus* sound = PostSound(&thing, thing.mPosition, 0.3f, 100.0f, 200.0f);
    Think();
    ASSERT_GE(Slot(thing), 0);
    EXPECT_NEAR(Record(thing).mConfirmation, 0.6f, 1e-6f);
    EXPECT_NEAR(Record(thing).mSuspicion, 0.6f - 0.01f, 1e-6f);
    EXPECT_NEAR(Record(thing).mHearingLevel, 0.3f, 1e-6f);
    Think();
    EXPECT_NEAR(Record(thing).mConfirmation, 0.9f, 1e-6f);
    // Not identifiable: suspicion only.
    sound->mFlags = 0;
    Think();
    EXPECT_NEAR(Record(thing).mConfirmation, 0.9f, 1e-6f);
}

// Weapon fire close to the owner, from a hostile or from no object, is incoming fire: under attack and surprised. The
// owner's own near misses are such a sound at its eye.
TEST_F(Threats, IncomingFireAndNearMissesPutTheOwnerUnderAttack)
{
    (void)PostSound(nullptr, mOwner.mPosition + Vector3(3.0f, 0.0f, 0.0f), 0.5f, 6.0f, 15.0f, 4,
                    AIStimulus::kFlagGunfire);
    Think();
    // Asked for "under attack" from calm in one update: a surprise.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"imp_incoming_fire", "imp_surprise"}));
    EXPECT_EQ(mKnowledge.GetRequestedLevel(), 5);
    EXPECT_NEAR(mKnowledge.GetSurprise(), 0.12f, 1e-6f);

    mManager->GetStimuli().Setup();
    AIThreatKnowledge quiet;
    quiet.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
    quiet.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
    EXPECT_EQ(quiet.GetRequestedLevel(), 1);
    quiet.AddNearMiss();
    quiet.AddNearMiss();
    quiet.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
    EXPECT_EQ(quiet.GetRequestedLevel(), 5);
    EXPECT_EQ(quiet.GetNearMissCount(), 0);
    ASSERT_EQ(quiet.GetHeardList().mCount, 1);
    EXPECT_NEAR(quiet.GetHeardList().mEntries[0].mLoudness, 0.8f, 1e-6f);
}

// A hit on the owner (hostile level 4 or more) puts it at "getting hit", surprised, with the attacker a threat: the
// record the hit adds is suspected through the shot heard in the same update.
TEST_F(Threats, AHitOnTheOwnerAddsTheAttacker)
{
    Thing& attacker = Add(Vector3(0.0f, -20.0f, 0.0f));
    (void)PostSound(&attacker, attacker.mPosition, 0.5f, 6.0f, 100.0f, 4, AIStimulus::kFlagGunfire);
    Thing& bystander = Add(Vector3(0.0f, -25.0f, 0.0f));
    (void)mManager->GetStimuli().PostHit(mOwner.mPosition, Things::Ref(attacker), Things::Ref(bystander), 0, 4, 0, 0.0f,
                                         0.0f);
    (void)mManager->GetStimuli().PostHit(mOwner.mPosition, Things::Ref(bystander), Things::Ref(mOwner), 0, 3, 0, 0.0f,
                                         0.0f);
    Think();
    EXPECT_EQ(mKnowledge.GetRequestedLevel(), 4);
    mKnowledge.RemoveThreat(Things::Ref(attacker));
    (void)mManager->GetStimuli().PostHit(mOwner.mPosition, Things::Ref(attacker), Things::Ref(mOwner), 0, 4, 0, 0.0f,
                                         0.0f);
    Think();
    EXPECT_EQ(mKnowledge.GetRequestedLevel(), 6);
    EXPECT_GE(Slot(attacker), 0);
    EXPECT_EQ(Slot(bystander), -1);
    EXPECT_NEAR(mKnowledge.GetSurprise(), 0.5f, 1e-6f);
}

// A danger area is known when its creator has no kind, is no enemy or is a confirmed threat; standing inside a known
// one puts the owner under attack.
TEST_F(Threats, DangerAreasOfFriendsAndConfirmedEnemiesAreKnown)
{
    Thing& enemy = Add(Vector3(0.0f, 30.0f, 0.0f));
    Thing& mate = Add(Vector3(0.0f, -30.0f, 0.0f), false);
    Thing& crate = Add(Vector3(30.0f, 0.0f, 0.0f), false);
    crate.mKind = 0;
    struct Case
    {
        const char* mName;
        Thing* mCreator;
        bool mConfirmEnemy;
        bool mKnown;
    };
    const Case cases[] = {
        {"an unconfirmed enemy's", &enemy, false, false},
        {"a friend's", &mate, false, true},
        {"a kindless object's", &crate, false, true},
        {"a confirmed enemy's", &enemy, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        AIThreatKnowledge knowledge;
        knowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
        if (c.mConfirmEnemy)
        {
            knowledge.ConfirmThreat(Things::Ref(enemy));
        }
        AIDangerArea* area = mManager->AddDangerArea(String("grenade"));
        area->mPosition = mOwner.mPosition + Vector3(1.0f, 0.0f, 0.0f);
        area->mRadius = 4.0f;
        area->mSource = Things::Ref(*c.mCreator);
        knowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
        EXPECT_EQ(knowledge.GetKnownDangerAreas().GetCount(), c.mKnown ? 1 : 0);
        EXPECT_EQ(knowledge.IsInsideDangerArea(), c.mKnown);
        EXPECT_EQ(knowledge.GetRequestedLevel() == 5, c.mKnown);
        mManager->RemoveDangerArea(area);
    }
}

// The exposure bits from the threat's view of the owner decide while it is in sight.
TEST_F(Threats, AThreatThatSeesTheOwnerNowExposesIt)
{
    Thing& thing = Ahead(10.0f);
    thing.mAware = true;
    thing.mHasSeen = true;
    thing.mPerceives = true;
    AIStimulus* stimulus = PostSight(thing);
    // Seen at full sensitivity from the second think, it comes into sight once its sight level passes 0.5: at the
    // fourth. Until then its bits say only that it sees the owner, which exposes no one out of sight.
    for (int i = 0; i < 3; ++i)
    {
        Think();
        EXPECT_FALSE(Record(thing).IsInSight()) << i;
        EXPECT_FALSE(mKnowledge.IsExposed()) << i;
    }
    Think();
    ASSERT_TRUE(Record(thing).IsInSight());
    EXPECT_EQ(Record(thing).mFlags & AIThreat::kExposureMask, AIThreat::kExposureMask);
    EXPECT_TRUE(mKnowledge.IsExposed());
    thing.mPerceives = false;
    Think();
    EXPECT_EQ(Record(thing).mFlags & AIThreat::kExposureMask, AIThreat::kExposureHasSeen);
    EXPECT_FALSE(mKnowledge.IsExposed());
    thing.mHasSeen = false;
    Think();
    EXPECT_EQ(Record(thing).mFlags & AIThreat::kExposureMask, AIThreat::kExposureAware);
    thing.mAware = false;
    Think();
    EXPECT_EQ(Record(thing).mFlags & AIThreat::kExposureMask, 0u);
    // Out of sight the owner's view of the last seen waypoint decides.
    mManager->GetStimuli().Free(stimulus);
    thing.mAware = true;
    thing.mWaypoint = 7;
    mOwner.mSeesWaypoints = true;
    mKnowledge.ConfirmThreat(Things::Ref(thing));
    Think();
    EXPECT_EQ(Record(thing).mSightLevel, 0.0f);
    EXPECT_EQ(Record(thing).mFlags & AIThreat::kExposureMask, AIThreat::kExposureMask);
}

TEST(AIThreatKnowledgeSectors, HeadingsFallInSixteenSectorsCentredOnTheirHeadings)
{
    const float pi = 3.14159265f;
    struct Case
    {
        float mHeading;
        int32_t mSector;
    };
    const Case cases[] = {
        {0.0f, 0},      {pi / 16.0f - 0.001f, 0}, {pi / 16.0f + 0.001f, 1}, {pi / 8.0f, 1},
        {pi, 8},        {2.0f * pi - 0.01f, 0},   {-pi / 8.0f, 15},         {-0.1f, 0},
        {5.0f * pi, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mHeading);
        EXPECT_EQ(AIThreatKnowledge::GetHeadingSector(c.mHeading), c.mSector);
    }
    EXPECT_EQ(AIThreatKnowledge::SectorCount(), 16);
    EXPECT_FLOAT_EQ(AIThreatKnowledge::SectorHeading(4), pi / 2.0f);
    EXPECT_EQ(AIThreatKnowledge::GetHeadingSector(std::nanf("")), 0);
}

// While the body scans, the sectors within three quarters of the direct angle of the view are watched; the scan
// measures the clearance of every sector with 8 m rays.
TEST_F(Threats, TheSectorWatchAndTheScanFollowTheEye)
{
    Think();
    EXPECT_EQ(mKnowledge.GetSector(0).mWatchedTime, 0.0f);
    mBody.mScanning = true;
    Think();
    Think();
    for (int32_t s : {15, 0, 1})
    {
        EXPECT_NEAR(mKnowledge.GetSector(s).mWatchedTime, 0.4f, 1e-6f) << s;
    }
    for (int32_t s : {2, 8, 14})
    {
        EXPECT_EQ(mKnowledge.GetSector(s).mWatchedTime, 0.0f) << s;
        EXPECT_NEAR(mKnowledge.GetSector(s).mUnwatchedTime, 0.4f, 1e-6f) << s;
    }
    mBody.mWallDistance = 3.0f;
    mKnowledge.ScanSurroundings();
    EXPECT_EQ(mBody.mRays.size(), 16u);
    EXPECT_NEAR(mKnowledge.GetSector(4).mClearDistance, 3.0f, 1e-5f);
    EXPECT_NEAR(mBody.mRays[4].x, mBody.mEye.x - 8.0f, 1e-5f);
    mBody.mWallDistance = 0.0f;
    mKnowledge.ScanSurroundings();
    EXPECT_EQ(mKnowledge.GetSector(4).mClearDistance, AIThreatKnowledge::kNothingHit);
    EXPECT_EQ(mKnowledge.GetScanCursor(), 0);
}

TEST_F(Threats, StationaryTimeRunsWhileTheOwnerStaysWithinAMetre)
{
    Think();
    Think();
    EXPECT_NEAR(mKnowledge.GetStationaryTime(), 0.4f, 1e-6f);
    mOwner.mPosition = Vector3(0.9f, 0.0f, 0.0f);
    Think();
    EXPECT_NEAR(mKnowledge.GetStationaryTime(), 0.6f, 1e-6f);
    mOwner.mPosition = Vector3(1.1f, 0.0f, 0.0f);
    Think();
    EXPECT_EQ(mKnowledge.GetStationaryTime(), 0.0f);
    EXPECT_EQ(mKnowledge.GetAnchorPosition().x, 1.1f);
}

// A reported threat the receiver already knows changes nothing; a new one takes the sender's view of it.
TEST_F(Threats, AReceivedThreatIsTakenOnlyWhenNew)
{
    Thing& thing = Ahead(30.0f);
    AIThreat sent;
    sent.mObject = Things::Ref(thing);
    sent.mSuspicion = 0.7f;
    sent.mConfirmation = 0.4f;
    sent.mLastSeenWaypoint = 12;
    mKnowledge.ReceiveThreat(sent);
    ASSERT_GE(Slot(thing), 0);
    EXPECT_EQ(Record(thing).mSuspicion, 0.7f);
    EXPECT_EQ(Record(thing).mLastSeenWaypoint, 12);
    EXPECT_TRUE(Record(thing).IsInSight());
    sent.mSuspicion = 0.1f;
    mKnowledge.ReceiveThreat(sent);
    EXPECT_EQ(Record(thing).mSuspicion, 0.7f);
    // A faction change that leaves it hostile keeps it; the dead go at DropDeadThreats.
    mKnowledge.ForgetIfNotHostile(Things::Ref(thing));
    EXPECT_GE(Slot(thing), 0);
    thing.mHealth = 0.0f;
    mKnowledge.DropDeadThreats();
    EXPECT_EQ(Slot(thing), -1);
}

TEST(AIThreatKnowledgeLevels, NamesParseWithoutRegardToCase)
{
    EXPECT_EQ(AIThreatKnowledge::ParseAlertLevel(String("Under Attack")), 5);
    EXPECT_EQ(AIThreatKnowledge::ParseAlertLevel(String("INVALID")), 0);
    EXPECT_EQ(AIThreatKnowledge::ParseAlertLevel(String("panic")), 1);
    EXPECT_STREQ(AIThreatKnowledge::AlertLevelName(6), "getting hit");
    EXPECT_EQ(AIThreatKnowledge::AlertLevelName(7), nullptr);
    AIThreatKnowledge knowledge;
    knowledge.RaiseAlertLevelByName(String("invalid"));
    EXPECT_EQ(knowledge.GetRequestedLevel(), 1);
    knowledge.RaiseAlertLevelByName(String("Combat"));
    EXPECT_EQ(knowledge.GetRequestedLevel(), 4);
}

// The checkpoint keeps the alert state, surprise and stationary time; a record no save holds is refused whole.
TEST_F(Threats, TheCheckpointRecordRoundTripsAndACorruptOneIsRefused)
{
    mKnowledge.SetAlertLevel(4);
    Think();
    mKnowledge.AddSurprise(0.3f);
    CheckpointStream stream;
    mKnowledge.Save(stream);
    EXPECT_EQ(stream.GetSize(), 33);
    AIThreatKnowledge loaded;
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_EQ(loaded.GetAlertLevel(), 4);
    EXPECT_EQ(loaded.GetRequestedLevel(), 4);
    EXPECT_FLOAT_EQ(loaded.GetTimeInLevel(), mKnowledge.GetTimeInLevel());
    EXPECT_FLOAT_EQ(loaded.GetSurprise(), 0.3f);
    EXPECT_FLOAT_EQ(loaded.GetStationaryTime(), mKnowledge.GetStationaryTime());

    struct Case
    {
        const char* mName;
        int mOffset;
        uint32_t mWord;
        int mLength;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits = 0;
    std::memcpy(&nanBits, &nan, 4);
    const Case cases[] = {
        {"alert level 7", 0, 7, 33},
        {"asked level -1", 4, 0xffffffffu, 33},
        {"time not a number", 8, nanBits, 33},
        {"anchor not a number", 20, nanBits, 33},
        {"short", 0, 4, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
        std::memcpy(bytes.data() + c.mOffset, &c.mWord, 4);
        std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes.data(), c.mLength);
        SystemReportCapture reports;
        AIThreatKnowledge target;
        target.SetAlertLevel(2);
        EXPECT_FALSE(target.Load(*spoilt));
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(target.GetRequestedLevel(), 2);
        EXPECT_EQ(target.GetAlertLevel(), 1);
        EXPECT_EQ(target.GetSurprise(), 0.0f);
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
    }
}

namespace
{

// A visibility byte: range codes A (standing) and B (crouching), and the lying reduction C.
uint8_t VisibilityByte(int a, int b, int c)
{
    return static_cast<uint8_t>(a | b << 3 | c << 6);
}

} // namespace

// A confirmed threat out of sight exposes the owner by the grade at which the owner's waypoint and the threat's
// estimated one see each other: lying (0) always, crouching (1) unless the owner lies or reports no posture, standing
// (2) when it stands or reports none, not at all (3) never.
TEST_F(Threats, ExposureOutOfSightFollowsTheVisibilityGradeAndThePosture)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadText(PointsNavText({{0, 0, 0}, {20, 0, 0}}, std::string())));
    ASSERT_TRUE(level.Terrain().HasNavigation());
    const uint8_t target = VisibilityByte(3, 3, 0);
    const uint8_t byGrade[] = {VisibilityByte(3, 3, 0), VisibilityByte(3, 3, 1), VisibilityByte(3, 2, 0),
                               VisibilityByte(2, 2, 0)};
    struct Case
    {
        int mGrade;
        bool mHasPosture;
        int32_t mPosture;
        bool mExposed;
    };
    const Case cases[] = {
        {0, true, AIPosture::kProne, true},     {0, false, AIPosture::kAny, true},
        {1, true, AIPosture::kStanding, true},  {1, true, AIPosture::kCrouched, true},
        {1, true, AIPosture::kProne, false},    {1, false, AIPosture::kAny, false},
        {1, true, AIPosture::kAny, false},      {2, true, AIPosture::kStanding, true},
        {2, true, AIPosture::kCrouched, false}, {2, false, AIPosture::kAny, true},
        {3, true, AIPosture::kStanding, false},
    };
    mOwner.mWaypoint = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "grade " << c.mGrade << " posture " << c.mPosture << " reported "
                                        << c.mHasPosture);
        Array<AIVisibilityRow> rows;
        for (uint8_t byte : {byGrade[c.mGrade], target})
        {
            AIVisibilityRow row;
            for (uint8_t& sector : row.mSectors)
            {
                sector = byte;
            }
            rows.Add(row);
        }
        level.Terrain().GetVisibility()->Assign(rows, 70.0f);
        ASSERT_EQ(level.Terrain().GetVisibility()->IsVisible(*level.Terrain().GetGrid(), 0, 1, false), c.mGrade);
        mBody.mHasPosture = c.mHasPosture;
        mBody.mPosture = c.mPosture;
        AIThreatKnowledge knowledge;
        knowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
        Thing& thing = Add(Vector3(20.0f, 0.0f, 0.0f));
        thing.mWaypoint = 1;
        knowledge.ConfirmThreat(Things::Ref(thing));
        knowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
        ASSERT_FALSE(knowledge.GetThreat(0).IsInSight());
        EXPECT_EQ(knowledge.IsExposed(), c.mExposed);
    }
}

// A perceiver given no perception (a resource's "Idle" is null by default) perceives through the built-in one, kept
// while none is given and replaced when one is.
TEST_F(Threats, NoPerceptionMeansTheBuiltInOne)
{
    AIThreatKnowledge knowledge;
    knowledge.Init(nullptr, Things::Ref(mOwner), &mBody);
    AIPerception* builtIn = knowledge.GetPerception();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->mDirectSensitivity.Evaluate(70.0f), 0.5f);
    Thing& thing = Ahead(10.0f);
    (void)PostSight(thing);
    knowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
    EXPECT_GE(knowledge.FindThreat(Things::Ref(thing)), 0);
    knowledge.SetPerception(nullptr);
    EXPECT_EQ(knowledge.GetPerception(), builtIn);
    knowledge.SetPerception(mPerception.Get());
    EXPECT_EQ(knowledge.GetPerception(), mPerception.Get());
}

// A humanoid lost from sight is followed along its last seen heading at its last seen speed: inside its waypoint's
// disc, then on into the neighbour that lies that way, until it has been out of sight for 2 s.
TEST_F(Threats, ALostHumanoidIsFollowedTowardsTheNeighbourItHeadsFor)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("grid3x3"));
    const AIWaypointGrid& grid = *level.Terrain().GetGrid();
    int start = 0;
    for (int id = 1; id < grid.GetCount(); ++id)
    {
        if (grid.Get(id).x + grid.Get(id).y < grid.Get(start).x + grid.Get(start).y)
        {
            start = id;
        }
    }
    const Vector3 origin = grid.Get(start).GetPosition();
    const uint16_t east = level.WaypointAt(origin.x + 2.0f, origin.y);
    Thing& thing = Add(origin);
    thing.mWaypoint = uint16_t(start);
    thing.mVelocity = Vector3(2.0f, 0.0f, 0.0f);
    mKnowledge.ConfirmThreat(Things::Ref(thing));
    // Where it really goes is no help to the estimate.
    thing.mPosition = Vector3(origin.x, origin.y + 50.0f, origin.z);
    const AIThreat& record = mKnowledge.GetThreat(0);
    bool reachedEast = false;
    for (int think = 1; think <= 5; ++think)
    {
        SCOPED_TRACE(think);
        Think();
        ASSERT_FALSE(record.IsInSight());
        EXPECT_NEAR(record.mEstimatedPosition.x, origin.x + 0.4f * float(think), 1e-4f);
        EXPECT_NEAR(record.mEstimatedPosition.y, origin.y, 1e-4f);
        reachedEast = reachedEast || record.mEstimatedWaypoint == east;
    }
    EXPECT_TRUE(reachedEast);
    EXPECT_FALSE(record.IsPredictionEnded());
    for (int think = 0; think < 10; ++think)
    {
        Think();
    }
    EXPECT_TRUE(record.IsPredictionEnded());
    const Vector3 ended = record.mEstimatedPosition;
    Think();
    EXPECT_EQ(record.mEstimatedPosition.x, ended.x);
    EXPECT_GT(record.mUncertainty, 0.0f);
}
