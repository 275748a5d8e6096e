/*
 * Checks how an individual reacts to events, how it speaks, and that its state survives a
 * checkpoint. Tests add Things and individuals to an IndividualWorld, drive single steps such as
 * DetectThreatEvents, OnHit, Think or UpdateSpeechBody, then read the result. A line goes from Say
 * into one pending slot, a think makes it the current line, and the body's talk goal carries it.
 * mSaid lists what was handed to Say, so it can hold a line that never became pending.
 */
#include "ai/agents/individual/AIIndividual.h"

#include "ai/agents/AICheckpointForms.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AISignalManager.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "core/object/CheckpointStream.h"
#include "tests/ai/agents/individual/AIIndividualTestWorld.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace individual_test
{
namespace
{

// Things that answer as the player.
class PlayerThings : public SoldierThings
{
public:
    bool IsPlayer(CoreObject*) const override { return true; }
};

// The service in an AIObjectRef decides how its object is seen, so a Thing referred to through
// this one counts as the player.
PlayerThings gPlayers;

struct Reactions : IndividualWorld
{
    Reactions()
    {
        for (const char* name : {"msg_enemy_spotted", "msg_enemy_lost", "msg_enemy_down", "msg_death"})
        {
            AddLine(name);
        }
    }

    // A confirmed record of the enemy in the individual's knowledge, as the update of this think left it.
    AIThreat& Record(AIIndividual& individual, Thing& enemy)
    {
        individual.ConfirmThreatFrom(Ref(enemy));
        AIThreatKnowledge& threats = individual.GetThreats();
        return threats.EditThreat(threats.FindThreat(Ref(enemy)));
    }
};

} // namespace

TEST_F(Reactions, ThreatEventsFollowSightAndLife)
{
    struct Case
    {
        const char* mName;
        int mKind;
        float mHealth;
        bool mInSight;
        float mTimeInSight;
        float mTimeOutOfSight;
        float mSightLevel;
        std::vector<std::string> mLines;
    };
    // An enemy is spotted when in sight with a time in sight of zero, and lost when out of sight
    // with a time out of sight of zero. So 0.2 s in sight says nothing more, while 1e-30 still
    // counts as zero. Health 0 turns the spotted line into the down line, but with a sight level
    // of 0 nothing is said. Kind 3, a grenade, gets no line.
    const Case cases[] = {
        {"comes into sight", 2, 1.0f, true, 0.0f, 0.4f, 0.5f, {"msg_enemy_spotted"}},
        {"stays in sight", 2, 1.0f, true, 0.2f, 0.0f, 0.5f, {}},
        {"goes out of sight", 2, 1.0f, false, 1.0f, 0.0f, 0.0f, {"msg_enemy_lost"}},
        {"comes into sight and dies in one update", 2, 0.0f, true, 0.0f, 0.0f, 0.5f, {"msg_enemy_down"}},
        {"dead but not seen this update", 2, 0.0f, true, 0.0f, 0.0f, 0.0f, {}},
        {"a tiny time counts as none", 2, 1.0f, true, 1e-30f, 0.0f, 0.5f, {"msg_enemy_spotted"}},
        {"a grenade comes into sight", 3, 1.0f, true, 0.0f, 0.0f, 0.5f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Thing& me = AddThing(Vector3());
        Thing& enemy = AddThing(Vector3(0.0f, 20.0f, 0.0f), true);
        enemy.mKind = c.mKind;
        enemy.mHealth = c.mHealth;
        AIIndividual& individual = AddIndividual(me);
        AIThreat& record = Record(individual, enemy);
        record.mFlags = c.mInSight ? record.mFlags | AIThreat::kInSight : record.mFlags & ~AIThreat::kInSight;
        record.mTimeInSight = c.mTimeInSight;
        record.mTimeOutOfSight = c.mTimeOutOfSight;
        record.mSightLevel = c.mSightLevel;
        mSaid.clear();
        individual.DetectThreatEvents();
        EXPECT_EQ(mSaid, c.mLines);
    }
}

// A spotted enemy is shared with friends within 30 m, but not with squad mates (their squad tells them), nor with
// those of the enemy's side; a downed one is dropped by the same friends.
TEST_F(Reactions, SpottedAndDownedThreatsReachFriendsNearByOutsideTheSquad)
{
    Counted<StubDirectableAgent> squad(new StubDirectableAgent("Squad"));
    Thing& me = AddThing(Vector3());
    Thing& enemy = AddThing(Vector3(0.0f, 50.0f, 0.0f), true);
    // Each bystander but the first fails on one point alone: the mate is just as near at 10 m but
    // shares the squad, friendFar stands 31 m off, one past the limit, and foe is only 5 m away
    // but on the other side.
    Thing& friendNear = AddThing(Vector3(10.0f, 0.0f, 0.0f));
    Thing& mate = AddThing(Vector3(-10.0f, 0.0f, 0.0f));
    Thing& friendFar = AddThing(Vector3(0.0f, -31.0f, 0.0f));
    Thing& foe = AddThing(Vector3(0.0f, 5.0f, 0.0f), true);
    AIIndividual& individual = AddIndividual(me);
    AIIndividual& near = AddIndividual(friendNear);
    AIIndividual& inSquad = AddIndividual(mate);
    AIIndividual& far = AddIndividual(friendFar);
    AIIndividual& hostile = AddIndividual(foe);
    individual.SetSquad(squad.Get());
    inSquad.SetSquad(squad.Get());
    const AIObjectRef target = Ref(enemy);
    AIThreat& record = Record(individual, enemy);
    record.mTimeInSight = 0.0f;

    individual.OnThreatEvent(AIIndividual::kEventEnemySpotted, target);
    EXPECT_GE(near.GetThreats().FindThreat(target), 0);
    EXPECT_LT(inSquad.GetThreats().FindThreat(target), 0);
    EXPECT_LT(far.GetThreats().FindThreat(target), 0);
    EXPECT_LT(hostile.GetThreats().FindThreat(target), 0);

    // The spotted event did not reach this individual, so it is told of the enemy by hand; that it
    // still knows the enemy after the down event shows the range limit holds for dropping as well.
    far.ConfirmThreatFrom(target);
    individual.OnThreatEvent(AIIndividual::kEventEnemyDown, target);
    EXPECT_LT(near.GetThreats().FindThreat(target), 0);
    EXPECT_GE(far.GetThreats().FindThreat(target), 0);
    // The test's own reference to the squad ends with this function, so both individuals let go of
    // it first.
    individual.SetSquad(nullptr);
    inSquad.SetSquad(nullptr);
}

// Hit by the player of its own side, the individual hands the friendly-fire line and then the health line to Say;
// the health line replaces the pending one only at a strictly higher priority.
TEST_F(Reactions, HitLinesDependOnTheAttackerAndTheHealth)
{
    struct Case
    {
        const char* mName;
        bool mPlayer;
        bool mHostilePlayer;
        float mHealth;
        float mHealthPriority;
        std::vector<std::string> mSaid;
        const char* mPending;
    };
    // Health picks the line: 0.8 and 0.76 give high, 0.6 medium and 0.5 low. The friendly-fire
    // line has priority 0.5, so a health line at 0.7 takes its place as pending, while one at 0.5
    // is handed to Say but does not. An enemy player or a missing attacker brings no friendly-fire
    // line, so the health line becomes pending.
    const Case cases[] = {
        {"friendly player, hurt a little, higher",
         true,
         false,
         0.8f,
         0.7f,
         {"msg_hit_by_friendly_fire", "msg_hit_by_enemy_high_health"},
         "msg_hit_by_enemy_high_health"},
        {"friendly player, equal priority",
         true,
         false,
         0.6f,
         0.5f,
         {"msg_hit_by_friendly_fire", "msg_hit_by_enemy_medium_health"},
         "msg_hit_by_friendly_fire"},
        {"enemy player", true, true, 0.5f, 0.5f, {"msg_hit_by_enemy_low_health"}, "msg_hit_by_enemy_low_health"},
        {"no attacker", false, false, 0.76f, 0.5f, {"msg_hit_by_enemy_high_health"}, "msg_hit_by_enemy_high_health"},
    };
    AddLine("msg_hit_by_friendly_fire", 0.5f);
    AISignalType* high = AddLine("msg_hit_by_enemy_high_health");
    AISignalType* medium = AddLine("msg_hit_by_enemy_medium_health");
    AISignalType* low = AddLine("msg_hit_by_enemy_low_health");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        for (AISignalType* type : {high, medium, low})
        {
            type->mPriority = c.mHealthPriority;
        }
        Thing& me = AddThing(Vector3());
        me.mHealth = c.mHealth;
        Thing& shooter = AddThing(Vector3(0.0f, 5.0f, 0.0f), c.mHostilePlayer);
        AIIndividual& individual = AddIndividual(me);
        mSaid.clear();
        // The cast only relabels the Thing's address and converts nothing, so the pointer is meant
        // to go back through the service it is paired with.
        individual.OnHit(c.mPlayer ? AIObjectRef(&gPlayers, reinterpret_cast<CoreObject*>(&shooter)) : AIObjectRef());
        EXPECT_EQ(mSaid, c.mSaid);
        ASSERT_NE(individual.GetPendingLine().mType, nullptr);
        EXPECT_STREQ(individual.GetPendingLine().mType->GetName().GetText(), c.mPending);
    }
}

TEST_F(Reactions, ForcingLowersTheAlertLevelWhereRaisingDoesNot)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    individual.ForceAlertLevel(String("Combat"));
    EXPECT_EQ(individual.GetThreats().GetRequestedLevel(), AIThreatKnowledge::kLevelCombat);
    // AlertFor does not lower the request, so asking for the lowest level changes nothing; forcing
    // the same level below brings it down. The differing spellings show that case does not matter
    // in a level's name.
    individual.AlertFor(String("no threats"));
    EXPECT_EQ(individual.GetThreats().GetRequestedLevel(), AIThreatKnowledge::kLevelCombat);
    individual.ForceAlertLevel(String("No Threats"));
    EXPECT_EQ(individual.GetThreats().GetRequestedLevel(), AIThreatKnowledge::kLevelNoThreats);
    individual.ForceAlertLevel(String("invalid"));
    EXPECT_EQ(individual.GetThreats().GetRequestedLevel(), AIThreatKnowledge::kLevelNoThreats);

    // SetAlertLevel only asks for a level and the think takes it up, hence the check before the
    // comparisons. TestAlertLevel gives the sign of the current level against the named one:
    // suspected is below confirmed, so -1, and equal to itself, so 0.
    individual.GetThreats().SetAlertLevel(AIThreatKnowledge::kLevelSuspected);
    Think(individual);
    ASSERT_EQ(individual.GetThreats().GetAlertLevel(), AIThreatKnowledge::kLevelSuspected);
    EXPECT_EQ(individual.TestAlertLevel(String("threats confirmed")), -1);
    EXPECT_EQ(individual.TestAlertLevel(String("THREATS SUSPECTED")), 0);
    // A name that is no level compares against "no threats".
    EXPECT_EQ(individual.TestAlertLevel(String("sleepy")), 1);
}

// A say order is said at once and ends; a target order makes its target the pinned, confirmed threat.
TEST_F(Reactions, SayAndTargetOrdersAreHandledBeforeTheGoals)
{
    AISignalType* type = AddLine("msg_move_out", 0.6f);
    Thing& me = AddThing(Vector3());
    Thing& enemy = AddThing(Vector3(0.0f, 30.0f, 0.0f), true);
    AIIndividual& individual = AddIndividual(me);
    SetTime(4.0f);
    AICommand say;
    say.mType = AICommand::kSay;
    // The signal is stamped 1.0 while the order starts at 4.0; the pending line must carry 4.0,
    // the moment the order is taken up, not the older stamp.
    say.mSignal = AISignal(type, &individual, AIObjectRef(), AIObjectRef(), 1.0f);
    EXPECT_TRUE(individual.StartCommand(say, 4.0f));
    EXPECT_EQ(individual.GetPendingLine().mType, type);
    EXPECT_FLOAT_EQ(individual.GetPendingLine().mTime, 4.0f);

    AICommand engage;
    engage.mType = AICommand::kEngage;
    engage.mTarget = Ref(enemy);
    ASSERT_TRUE(engage.IsTargetOrder());
    // False means the order goes on after its start, unlike the say order, which was finished at
    // once. The target is already pinned and confirmed at this point, without a think.
    EXPECT_FALSE(individual.StartCommand(engage, 4.0f));
    EXPECT_TRUE(individual.GetCurrentTarget() == Ref(enemy));
    EXPECT_TRUE(individual.HasSpotted(String(enemy.mName.c_str())));
}

// Leaving the AI manager is the individual's death: it says its death line on the way out.
TEST_F(Reactions, RemovalFromTheManagerSaysTheDeathLine)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    mSaid.clear();
    // No think follows, so the line has to be said within this call.
    mManager->RemoveAgent(&individual);
    EXPECT_EQ(mSaid, (std::vector<std::string>{"msg_death"}));
}

// Only a waypoint-based individual looks for corpses: its first think starts an interval of 30 to 80 s drawn from the
// AI's generator, and each think after takes its period off.
TEST_F(Reactions, TheCorpseScanIntervalIsDrawnOnlyForWaypointBasedIndividuals)
{
    Thing& walker = AddThing(Vector3());
    Thing& stander = AddThing(Vector3(5.0f, 0.0f, 0.0f));
    // The walker gets a resource of its own, so that its waypoint flag does not reach the stander,
    // which uses the fixture's.
    Counted<AIIndividualResource> waypoints(mLevel.Make<AIIndividualResource>("Walker"));
    waypoints->mIsWaypointBased = true;
    AIIndividual& onWaypoints = AddIndividual(walker, waypoints.Get());
    AIIndividual& offWaypoints = AddIndividual(stander);
    // Set last before the thinks, with the walker thinking first, so that its draw is the one that
    // sees this state: 30 + 0.5 * 50 = 55 s.
    mManager->GetRandom().SetState(0x80000000u);
    Think(onWaypoints);
    Think(offWaypoints);
    // The state's upper 23 bits as the mantissa: 0.5 of the range.
    EXPECT_FLOAT_EQ(onWaypoints.GetCorpseScanTimer(), 55.0f);
    EXPECT_EQ(offWaypoints.GetCorpseScanTimer(), 0.0f);
    // The first think only draws the interval; this second one takes off the period of 0.2 s,
    // which gives 54.8.
    Think(onWaypoints);
    EXPECT_FLOAT_EQ(onWaypoints.GetCorpseScanTimer(), 55.0f - 0.2f);
}

// Sets up three lines with a lifetime of 2 s for the speech tests: two of equal priority 0.5 and
// one of 0.8 that beats both. Line stamps a signal with the current game time, so a test sets the
// time before it calls Line.
struct Speech : IndividualWorld
{
    Speech()
    {
        mFirst = AddLine("line_first", 0.5f, 2.0f);
        mSecond = AddLine("line_second", 0.5f, 2.0f);
        mUrgent = AddLine("line_urgent", 0.8f, 2.0f);
        mFirst->mSoundName = String("first.wav");
        mUrgent->mSoundName = String("urgent.wav");
    }
    AISignal Line(AISignalType* type, AIIndividual& individual, const AIObjectRef& addressee = AIObjectRef())
    {
        return AISignal(type, &individual, addressee, AIObjectRef(), mManager->GetGameTime());
    }
    // Gives the body the talk and listen goals, as a body with talk and look skills has them.
    void GiveTalkGoals(AIIndividual& individual)
    {
        individual.GetBody().AddGoal(new AIBodyGoalTalk());
        individual.GetBody().AddGoal(new AIBodyGoalListen());
    }

    AISignalType* mFirst = nullptr;
    AISignalType* mSecond = nullptr;
    AISignalType* mUrgent = nullptr;
};

TEST_F(Speech, OfTwoLinesOfEqualPriorityTheFirstStaysPending)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    // No think runs in this test, so Say is seen working on the pending slot alone: 0.5 does not
    // displace 0.5, but 0.8 does.
    individual.Say(Line(mFirst, individual));
    individual.Say(Line(mSecond, individual));
    EXPECT_EQ(individual.GetPendingLine().mType, mFirst);
    individual.Say(Line(mUrgent, individual));
    EXPECT_EQ(individual.GetPendingLine().mType, mUrgent);
}

TEST_F(Speech, AMoreImportantLineInterruptsAtTheNextThinkAndIsNotResumed)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    GiveTalkGoals(individual);
    individual.Say(Line(mFirst, individual));
    // The think moves the pending line into the current slot. With no addressee there is nobody to
    // face, so speaking starts in the same step.
    Think(individual);
    ASSERT_EQ(individual.GetCurrentLine().mType, mFirst);
    EXPECT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechSpeaking);

    individual.Say(Line(mSecond, individual));
    Think(individual);
    EXPECT_EQ(individual.GetCurrentLine().mType, mFirst) << "an equal line waits";
    EXPECT_EQ(individual.GetPendingLine().mType, mSecond);

    // The urgent line first pushes the waiting second line out of the pending slot, then cuts off
    // the first at the think. An empty pending slot afterwards shows that neither of the two comes
    // back.
    individual.Say(Line(mUrgent, individual));
    Think(individual);
    EXPECT_EQ(individual.GetCurrentLine().mType, mUrgent);
    EXPECT_EQ(individual.GetPendingLine().mType, nullptr);
}

TEST_F(Speech, APendingLinePastItsLifetimeIsDroppedUnsaid)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    GiveTalkGoals(individual);
    // The urgent line is made current first, so that the line of priority 0.5 cannot start and has
    // to wait.
    individual.Say(Line(mUrgent, individual));
    Think(individual);
    individual.Say(Line(mFirst, individual));
    // The waiting line was stamped at 0 with a lifetime of 2 s, so it is kept at 1.9 and dropped
    // at 2.1. The urgent line has the same stamp and lifetime but goes on, since the limit is for
    // lines that wait.
    SetTime(1.9f);
    Think(individual);
    EXPECT_EQ(individual.GetPendingLine().mType, mFirst);
    SetTime(2.1f);
    Think(individual);
    EXPECT_EQ(individual.GetPendingLine().mType, nullptr);
    EXPECT_EQ(individual.GetCurrentLine().mType, mUrgent);
}

// A talk goal that never ends is cut 30 s after speaking began; every slot of the speech is cleared.
TEST_F(Speech, ALineWhoseTalkNeverEndsIsCutAfterThirtySeconds)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    GiveTalkGoals(individual);
    SetTime(10.0f);
    individual.Say(Line(mFirst, individual));
    Think(individual);
    ASSERT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechSpeaking);
    auto* talk = individual.GetBody().FindGoal<AIBodyGoalTalk>();
    ASSERT_TRUE(talk->IsActive());
    EXPECT_EQ(talk->mSignal.mType, mFirst);
    // Speaking began at 10, so 40.0 is exactly 30 s and still allowed; the cut needs more than
    // that. UpdateSpeechBody is called directly, so no think comes between the checks.
    SetTime(40.0f);
    individual.UpdateSpeechBody();
    EXPECT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechSpeaking);
    SetTime(40.1f);
    individual.UpdateSpeechBody();
    EXPECT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechIdle);
    EXPECT_EQ(individual.GetCurrentLine().mType, nullptr);
    EXPECT_EQ(individual.GetBody().GetSlot(AIIndividual::kTalkSlot), nullptr);
}

TEST_F(Speech, AnAddresseeIsFacedFirstUnlessLookingIsOff)
{
    struct Case
    {
        const char* mName;
        bool mLook;
        int32_t mState;
    };
    const Case cases[] = {
        {"looking at talk partners", true, AIIndividual::kSpeechFacing},
        {"looking off", false, AIIndividual::kSpeechSpeaking},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Thing& me = AddThing(Vector3());
        Thing& other = AddThing(Vector3(3.0f, 0.0f, 0.0f));
        AIIndividual& individual = AddIndividual(me);
        GiveTalkGoals(individual);
        individual.SetLookAtTalkPartners(c.mLook);
        // StartSaying skips the pending slot, so the state can be read without a think. With
        // looking on, the listen slot is filled and the talk waits for the turn; with it off, the
        // line starts at once although there is an addressee.
        individual.StartSaying(Line(mFirst, individual, Ref(other)));
        EXPECT_EQ(individual.GetSpeechState(), c.mState);
        const bool listening = individual.GetBody().GetSlot(AIIndividual::kListenSlot) != nullptr;
        EXPECT_EQ(listening, c.mLook);
    }
}

// Facing an addressee the body does not turn to gives up after 2 s, and the line is said all the same.
TEST_F(Speech, FacingGivesUpAfterTwoSeconds)
{
    Thing& me = AddThing(Vector3());
    Thing& other = AddThing(Vector3(3.0f, 0.0f, 0.0f));
    AIIndividual& individual = AddIndividual(me);
    GiveTalkGoals(individual);
    SetTime(5.0f);
    individual.StartSaying(Line(mFirst, individual, Ref(other)));
    ASSERT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechFacing);
    // Facing began at 5, so 7.0 is exactly 2 s and still within the limit; at 7.1 the individual
    // stops waiting. The talk slot must then be filled, which shows the line itself was not given
    // up.
    SetTime(7.0f);
    individual.UpdateSpeechBody();
    EXPECT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechFacing);
    SetTime(7.1f);
    individual.UpdateSpeechBody();
    EXPECT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechSpeaking);
    EXPECT_NE(individual.GetBody().GetSlot(AIIndividual::kTalkSlot), nullptr);
}

// A line with a sound and a gesture that no body goal can carry ends at once and is not recorded as said.
TEST_F(Speech, ALineNoBodyCanSayEndsAtOnceUnrecorded)
{
    // The fixture sets the sound and this the gesture. GiveTalkGoals is not called, so the body
    // has no goal for either.
    mFirst->mGestureId = 3;
    Thing& me = AddThing(Vector3());
    AIIndividual& individual = AddIndividual(me);
    // GetNext moves on when the signal manager records a signal, so an equal value afterwards
    // shows the line was not recorded.
    const int32_t before = mManager->GetSignalManager()->GetNext();
    individual.StartSaying(Line(mFirst, individual));
    EXPECT_EQ(individual.GetSpeechState(), AIIndividual::kSpeechIdle);
    EXPECT_EQ(individual.GetCurrentLine().mType, nullptr);
    EXPECT_EQ(mManager->GetSignalManager()->GetNext(), before);
}

namespace
{

struct Checkpoints : IndividualWorld
{
    // The individual's record as Save writes it, with the counts and the resource's id the case sets.
    void WriteRecord(CheckpointStream& stream, CoreObject* resource, int32_t partners, int32_t patterns)
    {
        // An individual that was never attached supplies the command and threat sections; the rest
        // is written by hand. The order and width of the writes have to match what
        // AIIndividual::Load reads, so a field added to the record must be added here too, or the
        // sound record stops loading.
        Counted<AIIndividual> blank(new AIIndividual());
        blank->SaveCommands(stream);
        stream.WriteObjectId(resource);
        blank->GetThreats().Save(stream);
        WriteFloat(stream, 1.0f);
        WriteFloat(stream, 1.0f);
        stream.WriteObjectId(nullptr);
        stream.WriteObjectId(nullptr);
        stream.WriteString(String());
        WriteInt(stream, 0);
        for (int i = 0; i < 3; ++i)
        {
            WriteFloat(stream, 0.0f);
        }
        stream.WriteObjectId(nullptr);
        stream.WriteObjectId(nullptr);
        WriteFloat(stream, 9.0f);
        // The voice id: the sound record must bring 5 to the loaded individual, while a refused
        // one leaves it with 8.
        WriteInt(stream, 5);
        WriteInt(stream, -1);
        const uint8_t flags[2] = {0, 0};
        stream.WriteBytes(flags, 2);
        // The count is written as the case gives it, but at most 100 entries follow, and none for
        // -1. A huge count thus costs no huge stream, since Load is to refuse it on the number
        // itself.
        WriteInt(stream, partners);
        for (int32_t i = 0; i < partners && i < 100; ++i)
        {
            stream.WriteObjectId(nullptr);
            stream.WriteObjectId(nullptr);
        }
        const uint8_t look = 1;
        stream.WriteBytes(&look, 1);
        stream.WriteObjectId(nullptr);
        WriteInt(stream, 0);
        WriteFloat(stream, 12.0f);
        WriteInt(stream, patterns);
        for (int32_t i = 0; i < patterns && i < 100; ++i)
        {
            stream.WriteString(String("crate"));
        }
    }
};

} // namespace

TEST_F(Checkpoints, ARecordRoundTripsByteForByte)
{
    Thing& me = AddThing(Vector3());
    AIIndividual& saved = AddIndividual(me);
    saved.SetVoiceID(3);
    saved.SetFallbackVoiceID(1);
    saved.SetCombatRadius(7.5f);
    saved.SetHomePosition(Vector3(1.0f, 2.0f, 3.0f));
    Array<String> patterns;
    patterns.Add(String("bench"));
    saved.SetAllowedIdleObjects(patterns);
    saved.GetThreats().SetAlertLevel(AIThreatKnowledge::kLevelCombat);
    saved.OrderDelay(2.0f);
    CheckpointStream stream;
    saved.Save(stream);
    stream.StartReading();

    Thing& other = AddThing(Vector3());
    AIIndividual& loaded = AddIndividual(other);
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_EQ(loaded.GetVoiceId(), 3);
    EXPECT_EQ(loaded.GetFallbackVoiceId(), 1);
    EXPECT_FLOAT_EQ(loaded.GetCombatRadius(), 7.5f);
    EXPECT_FLOAT_EQ(loaded.GetHomePosition().z, 3.0f);
    ASSERT_EQ(loaded.GetAllowedIdleObjects().GetCount(), 1);
    EXPECT_EQ(loaded.GetResource(), mResource.Get());
    EXPECT_EQ(loaded.GetCommands().GetCount(), 1);

    // Saving the loaded individual again catches a field that Load drops or misreads even where no
    // getter is checked above.
    CheckpointStream again;
    loaded.Save(again);
    // Fatal, because the comparison below reads as many bytes from the second stream as the first
    // one holds.
    ASSERT_EQ(again.GetSize(), stream.GetSize());
    EXPECT_EQ(std::memcmp(again.GetBytes(), stream.GetBytes(), size_t(stream.GetSize())), 0);
}

// Counts beyond any level's and ids of the wrong class spoil the record: the load is refused as a corrupt save and
// changes nothing, the command queue included.
TEST_F(Checkpoints, SpoiltCountsAndIdsAreRefusedAndNothingIsApplied)
{
    struct Case
    {
        const char* mName;
        bool mWrongResource;
        int32_t mPartners;
        int32_t mPatterns;
        bool mLoads;
    };
    // Each refused case spoils one field and leaves the others sound. The counts lie just outside
    // the allowed range, at -1 and at one more than each cap; the faction is an existing object,
    // so its id is wrong only in the class it names.
    const Case cases[] = {
        {"a sound record", false, 0, 2, true},
        {"a resource id naming a faction", true, 0, 0, false},
        {"a negative partner count", false, -1, 0, false},
        {"a partner count beyond the cap", false, AIIndividual::kMostTalkPartners + 1, 0, false},
        {"a pattern count beyond the cap", false, 0, AIIndividual::kMostIdlePatterns + 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture reports;
        CheckpointStream stream;
        // Both branches of the choice need one common pointer type, hence the cast to CoreObject.
        WriteRecord(stream, c.mWrongResource ? static_cast<CoreObject*>(mRed.Get()) : mResource.Get(), c.mPartners,
                    c.mPatterns);
        stream.StartReading();
        Thing& me = AddThing(Vector3());
        AIIndividual& loaded = AddIndividual(me);
        // The voice differs from the record's and the queue is not empty, so a part of the record
        // applied before the refusal would show. The queue is counted and not assumed to hold two.
        loaded.SetVoiceID(8);
        loaded.OrderDelay(1.0f);
        loaded.OrderDelay(3.0f);
        const int32_t queued = loaded.GetCommands().GetCount();
        EXPECT_EQ(loaded.Load(stream), c.mLoads);
        if (c.mLoads)
        {
            EXPECT_EQ(loaded.GetVoiceId(), 5);
            EXPECT_EQ(loaded.GetAllowedIdleObjects().GetCount(), 2);
            continue;
        }
        EXPECT_TRUE(stream.HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        EXPECT_EQ(loaded.GetVoiceId(), 8);
        EXPECT_EQ(loaded.GetCommands().GetCount(), queued);
        EXPECT_FLOAT_EQ(loaded.GetCombatRadius(), AIIndividual::kDefaultCombatRadius);
    }
}

} // namespace individual_test
