/*
 * Checks what the AI learns about a humanoid through its AIObjectRef: health, faction, weapon,
 * target points, visibility and knowledge of others. The interface keeps no object of its own, so
 * each call passes the humanoid again. Scripted services stand in for the threat and faction
 * managers; they install themselves on construction and restore the previous one on destruction,
 * so a test declares them as locals. The later tests change one input at a time, a stance, a flag
 * or a threat record, and ask the same question again.
 */
#include "entity/actor/AIObjectInterfaceZor.h"

#include "core/object/ClassRegistry.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/ObjectMover.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIThreatService.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/RecordingMoverServices.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using humanoid_test::TestHumanoid;

// The threat knowledge of one agent as a test scripts it: at most one record, of one object.
class OneAgentThreats : public AIThreatService
{
public:
    // Install hands back the service that was current, and the destructor reinstalls it. Instances
    // that overlap must therefore end in the reverse order of their making, as locals do.
    OneAgentThreats() { mPrevious = Install(this); }
    ~OneAgentThreats() override { Install(mPrevious); }

    void UpdateThreats(CoreObject*, Actor*, float) override {}
    void UpdateAlertLevel(CoreObject*) override {}
    int NextConfirmedThreat(CoreObject*, int, AIThreatReport&) override { return -1; }
    void RemoveThreat(CoreObject*, CoreObject*) override {}
    void ForgetView(CoreObject*) override {}
    bool IsAlive(const AIObjectRef& object) override { return object.IsAlive(); }
    CoreObject* GetSquad(CoreObject* agent) override { return agent == mAgent ? mSquad : nullptr; }
    void ReportThreatSeen(CoreObject*, const AIObjectRef&) override {}
    void RegisterAtWaypoint(const AIObjectRef&, uint16_t, float) override {}
    bool FindAgentThreat(CoreObject* agent, const AIObjectRef& object, bool& confirmed, float& perception) override
    {
        // Both the agent and the object have to match the single record. On a mismatch the two
        // output arguments are left as the caller set them.
        if (agent != mAgent || !(object == mThreat))
        {
            return false;
        }
        confirmed = mConfirmed;
        perception = mPerception;
        return true;
    }
    float GetSurprise(CoreObject* agent) override { return agent == mAgent ? mSurprise : 0.0f; }

    CoreObject* mAgent = nullptr;
    CoreObject* mSquad = nullptr;
    AIObjectRef mThreat;
    bool mConfirmed = false;
    float mPerception = 0.0f;
    float mSurprise = 0.0f;

private:
    AIThreatService* mPrevious = nullptr;
};

// Two factions and a default one; the first is hostile to the second only.
class TwoFactions : public AIManagerService
{
public:
    TwoFactions() { mPrevious = Install(this); }
    ~TwoFactions() override { Install(mPrevious); }

    CoreObject* FindFaction(const String& name) override
    {
        const std::string text(name.GetText());
        return text == "UCF" ? mUCF.Get() : (text == "Draskari" ? mDraskari.Get() : nullptr);
    }
    CoreObject* GetDefaultFaction() const override { return mDefault.Get(); }
    // Compares by identity and in one direction: UCF against Draskari is hostile, while the
    // reverse pair, a faction against itself and anything involving the default are not.
    bool IsHostileTo(const CoreObject* faction, const CoreObject* other) override
    {
        return faction == mUCF.Get() && other == mDraskari.Get();
    }
    void OnObjectFactionChanged(const AIObjectRef&) override {}
    void RemoveObject(const AIObjectRef&) override {}
    void ReplaceReferences(CoreObject*, CoreObject*) override {}
    AIStimulus* PostStimulusKind1(const Vector3&, const Vector3&, const AIObjectRef&, int32_t, int32_t, uint8_t, float,
                                  float, float) override
    {
        return nullptr;
    }
    AIStimulus* PostStimulusKind2(const Vector3&, const AIObjectRef&, int32_t, int32_t, uint8_t, float, float, float,
                                  float) override
    {
        return nullptr;
    }

    // Counted, as the entities that take one hold it past the manager: the fixture's world goes after the test.
    Counted<CoreObject> mUCF{new CoreObject()};
    Counted<CoreObject> mDraskari{new CoreObject()};
    Counted<CoreObject> mDefault{new CoreObject()};

private:
    AIManagerService* mPrevious = nullptr;
};

class AIObjectInterfaceZorTest : public HumanoidWorld
{
protected:
    // A humanoid driven by an AI agent (the AI flag and an agent on its first controller); the agent.
    CoreObject* MakeAIDriven(TestHumanoid& humanoid)
    {
        // PutController replaces the whole stack, so the agent is the humanoid's only controller.
        // AgentController returns itself from GetAgent, which is why the controller pointer can
        // serve as the agent in the threat double.
        CoreObject* agent = PutController(humanoid, "AgentController");
        humanoid.SetFlags(humanoid.GetFlags() | kEntityAI);
        return agent;
    }
    static void PutAtWaypoint(TestHumanoid& humanoid, uint16_t waypoint)
    {
        // The waypoint is stored on the mover, so a mover has to exist before it can be written.
        humanoid.EnsureMover();
        ASSERT_NE(humanoid.GetMover(), nullptr);
        humanoid.GetMover()->mNavWaypoint = waypoint;
    }
};

TEST_F(AIObjectInterfaceZorTest, AHumanoidAnswersFromItselfThroughKindTwo)
{
    TestHumanoid* soldier = MakeHumanoid("Trooper");
    const AIObjectRef ref = soldier->GetAIObjectRef();
    // Fatal on failure, because the answers checked below are those of this shared interface
    // instance.
    ASSERT_EQ(ref.mInterface, &AIHumanoidInterfaceZor::Instance());
    const AIObjectInterface& answers = ref.Answers();
    EXPECT_TRUE(ref.IsValid());
    EXPECT_EQ(answers.GetKind(soldier), 2);
    // The maximum health is the sum of the two attributes, 50 + 50 = 100, so a health of 75 gives
    // the fraction 0.75 expected below.
    soldier->SetStaticHealthAttribute(50.0f);
    soldier->SetDynamicHealthAttribute(50.0f);
    soldier->SetHealth(75.0f);
    EXPECT_FLOAT_EQ(answers.GetHealth(soldier), 75.0f);
    EXPECT_FLOAT_EQ(answers.GetHealthFraction(soldier), 0.75f);
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_EQ(answers.GetEntity(soldier), soldier);
    EXPECT_EQ(std::string(answers.GetName(soldier).GetText()), "Trooper");
    EXPECT_FLOAT_EQ(answers.GetHeight(soldier), 1.95f);
    EXPECT_FLOAT_EQ(answers.GetRadius(soldier), 0.35f);
    EXPECT_FALSE(answers.IsPlayer(soldier));
    EXPECT_EQ(answers.GetWaypoint(soldier), AIObjectInterface::kNoWaypoint);
    EXPECT_FLOAT_EQ(answers.GetOffensiveCapability(soldier), soldier->GetOffensiveCapability());
    EXPECT_FLOAT_EQ(answers.GetAttackRangeMin(soldier), 0.0f);
    EXPECT_FLOAT_EQ(answers.GetPitch(soldier), 0.0f);
    EXPECT_FLOAT_EQ(answers.GetWeaponRange(soldier), 0.0f);
    EXPECT_EQ(std::string(answers.GetDebugText(soldier).GetText()), "Health 75");
}

TEST_F(AIObjectInterfaceZorTest, TheFactionIsTheEntitysOrTheDefaultAndHostilityGoesOneWay)
{
    TwoFactions manager;
    TestHumanoid* marine = MakeHumanoid("Marine");
    TestHumanoid* raider = MakeHumanoid("Raider");
    TestHumanoid* nobody = MakeHumanoid("Nobody");
    marine->SetFactionBits(kEntityUCF);
    raider->SetFactionBits(kEntityDraskari);
    // With neither faction bit set, the answer has to come from the manager's default faction.
    nobody->SetFactionBits(0);
    const AIObjectRef marineRef = marine->GetAIObjectRef();
    const AIObjectRef raiderRef = raider->GetAIObjectRef();
    EXPECT_EQ(marineRef.Answers().GetFaction(marine), manager.mUCF.Get());
    EXPECT_EQ(raiderRef.Answers().GetFaction(raider), manager.mDraskari.Get());
    EXPECT_EQ(nobody->GetAIObjectRef().Answers().GetFaction(nobody), manager.mDefault.Get());
    EXPECT_TRUE(marineRef.IsEnemyOf(raiderRef));
    EXPECT_FALSE(raiderRef.IsEnemyOf(marineRef));
    // The same faction on both sides: UCF is hostile to Draskari only, so a humanoid is not its
    // own enemy.
    EXPECT_FALSE(marineRef.IsEnemyOf(marineRef));
}

TEST_F(AIObjectInterfaceZorTest, AnActorWithoutAMaximumHealthHasNoFractionRatherThanADivisionByZero)
{
    TestHumanoid* soldier = MakeHumanoid("Hollow");
    // Both parts are zero, so their sum, the divisor of the fraction, is zero as well. The
    // expected answer is 0, not infinity or NaN.
    soldier->SetStaticHealthAttribute(0.0f);
    soldier->SetDynamicHealthAttribute(0.0f);
    EXPECT_FLOAT_EQ(soldier->GetAIObjectRef().Answers().GetHealthFraction(soldier), 0.0f);
}

TEST_F(AIObjectInterfaceZorTest, TheCurrentWeaponGivesRangeFiringAndTheAmmunitionOfTheDebugText)
{
    // The resource is made first because AddWeapon is given only its name.
    MakeWeaponResource("Rifle", {actor_test::FireModeSpec{}});
    TestHumanoid* soldier = MakeHumanoid("Gunner");
    ASSERT_TRUE(soldier->AddWeapon(String("Rifle"), 30, 0));
    soldier->SelectWeapon(0);
    // The cast relies on the fixture's weapons being ActorWeaponInstance objects, which gives
    // access to the fire mode's fields.
    auto* weapon = static_cast<actor_test::ActorWeaponInstance*>(soldier->GetCurrentWeapon());
    ASSERT_NE(weapon, nullptr);
    actor_test::TestFireMode* mode = weapon->Mode(0);
    mode->mRange = 80.0f;
    mode->mClip = 7;
    mode->mSpare = 20;
    soldier->SetStaticHealthAttribute(0.0f);
    // A fractional value shows how the debug text converts health: 42.9 is printed as 42, cut off
    // and not rounded to 43.
    soldier->SetDynamicHealthAttribute(42.9f);
    const AIObjectInterface& answers = soldier->GetAIObjectRef().Answers();
    EXPECT_FLOAT_EQ(answers.GetWeaponRange(soldier), 80.0f);
    EXPECT_EQ(std::string(answers.GetDebugText(soldier).GetText()), "Health 42 Ammo 7/10 Spare 20");

    struct Case
    {
        bool mFiring;
        int32_t mClip;
        bool mAllowed;
        bool mAnswer;
    };
    // Firing needs all three at once: the mode is firing, the clip is not empty and the actor is
    // allowed to fire. The second row meets them all; each other row breaks exactly one, so a
    // dropped condition fails on its own row.
    const Case kCases[] = {
        {false, 7, true, false}, {true, 7, true, true}, {true, 0, true, false}, {true, 7, false, false}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.mFiring << " " << c.mClip << " " << c.mAllowed);
        mode->mFiring = c.mFiring;
        mode->mClip = c.mClip;
        soldier->SetFiringAllowed(c.mAllowed);
        EXPECT_EQ(answers.IsFiring(soldier), c.mAnswer);
    }
}

TEST_F(AIObjectInterfaceZorTest, PointSetsAndClearanceFollowTheTargetPointsPositionAndSpeed)
{
    TestHumanoid* soldier = MakeHumanoid("Pointer");
    soldier->SetPlacement(Vector3(1.0f, 2.0f, 3.0f), Quaternion::Identity);
    const AIObjectInterface& answers = soldier->GetAIObjectRef().Answers();
    const int targets = answers.GetTargetPointCount(soldier);
    EXPECT_EQ(targets, soldier->GetTargetPointCount());
    // Indexed by the point set: sets 0 and 2 have a single point, sets 1 and 3 have one for each
    // target point, and 4 lies past the last set and has none.
    const int kCounts[] = {1, targets, 1, targets, 0};
    for (int set = 0; set < 5; ++set)
    {
        SCOPED_TRACE(set);
        EXPECT_EQ(answers.GetPointCount(soldier, set), kCounts[set]);
    }
    // Set 2 holds the position itself, so the point equals the placement given above.
    const Vector3 position = answers.GetPoint(soldier, 2, 0);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    // Asking for a point of a set that has none gives the zero vector.
    const Vector3 none = answers.GetPoint(soldier, 4, 0);
    EXPECT_FLOAT_EQ(none.Length(), 0.0f);

    // Standing still: the radius, 2.5 times it in the wide mode; moving: three times that.
    *soldier->GetVelocity() = Vector3::Zero;
    // Mode 0 gives the plain 0.35, and mode 2 widens it to 0.875.
    EXPECT_FLOAT_EQ(answers.GetClearanceRadius(soldier, 0), 0.35f);
    EXPECT_FLOAT_EQ(answers.GetClearanceRadius(soldier, 2), 0.35f * 2.5f);
    *soldier->GetVelocity() = Vector3(0.0f, 0.2f, 0.0f);
    EXPECT_FLOAT_EQ(answers.GetSpeed(soldier), 0.2f);
    // A speed of 0.2 already counts as moving, so the wide radius becomes 0.875 * 3 = 2.625.
    EXPECT_FLOAT_EQ(answers.GetClearanceRadius(soldier, 2), 0.35f * 2.5f * 3.0f);
}

TEST_F(AIObjectInterfaceZorTest, WaypointVisibilityDependsOnTheClassAndTheStance)
{
    RecordingNearestWaypoint navigation;
    TestHumanoid* soldier = MakeHumanoid("Hider");
    const AIObjectInterface& answers = soldier->GetAIObjectRef().Answers();
    // At no waypoint a humanoid is seen from anywhere, whatever the table says.
    navigation.mVisibilityClass = 3;
    EXPECT_TRUE(answers.IsVisibleFromWaypoint(soldier, 4));
    PutAtWaypoint(*soldier, 9);
    // The humanoid now has a waypoint but the observer has none, and the answer is again visible
    // although the class is still 3. Either missing waypoint is enough to skip the table.
    EXPECT_TRUE(answers.IsVisibleFromWaypoint(soldier, AIObjectInterface::kNoWaypoint));

    struct Case
    {
        int mClass;
        int32_t mStance;
        bool mVisible;
    };
    // A higher class hides more: 0 shows even a prone humanoid, 1 hides a prone one, 2 also a
    // crouching one and 3 even a standing one. The rows for 1 and 2 sit on both sides of their
    // limit, so a shift by one stance fails.
    const Case kCases[] = {
        {0, HumanoidActor::kStanceProne, true},  {1, HumanoidActor::kStanceProne, false},
        {1, HumanoidActor::kStanceCrouch, true}, {2, HumanoidActor::kStanceCrouch, false},
        {2, HumanoidActor::kStanceStand, true},  {3, HumanoidActor::kStanceStand, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "class " << c.mClass << " stance " << c.mStance);
        navigation.mVisibilityClass = c.mClass;
        // Sets the current and the target stance together, so the answer cannot depend on a stance
        // change in progress.
        soldier->ForceStance(c.mStance);
        EXPECT_EQ(answers.IsVisibleFromWaypoint(soldier, 4), c.mVisible);
    }
}

TEST_F(AIObjectInterfaceZorTest, AnAIDrivenHumanoidAnswersFromItsAgentsKnowledgeAndAnyOtherFromWaypoints)
{
    RecordingNearestWaypoint navigation;
    OneAgentThreats threats;
    TestHumanoid* watcher = MakeHumanoid("Watcher");
    TestHumanoid* target = MakeHumanoid("Target");
    TestHumanoid* stranger = MakeHumanoid("Stranger");
    // The watcher has to be alive, as the dead know of nobody; the last check of this test relies
    // on the same rule.
    watcher->SetHealth(10.0f);
    const AIObjectRef targetRef = target->GetAIObjectRef();
    const AIObjectInterface& answers = watcher->GetAIObjectRef().Answers();
    CoreObject squad;

    // Not AI-driven: knows of everybody, and confirms what would see it from its waypoint.
    PutAtWaypoint(*watcher, 3);
    PutAtWaypoint(*target, 5);
    // Class 2 hides a crouching humanoid and shows a standing one, so the target's stance alone
    // switches the confirmation off and on below.
    navigation.mVisibilityClass = 2;
    target->ForceStance(HumanoidActor::kStanceCrouch);
    EXPECT_TRUE(answers.KnowsOf(watcher, targetRef));
    EXPECT_FALSE(answers.HasConfirmed(watcher, targetRef));
    EXPECT_FALSE(answers.IsPerceiving(watcher, targetRef));
    target->ForceStance(HumanoidActor::kStanceStand);
    EXPECT_TRUE(answers.HasConfirmed(watcher, targetRef));
    EXPECT_TRUE(answers.IsPerceiving(watcher, targetRef));
    // The threat service is installed, but a humanoid that is not AI-driven has no agent to look
    // up a squad for.
    EXPECT_EQ(answers.GetSquad(watcher), nullptr);

    // AI-driven: only the agent's record counts.
    threats.mAgent = MakeAIDriven(*watcher);
    threats.mSquad = &squad;
    threats.mThreat = targetRef;
    EXPECT_EQ(answers.GetSquad(watcher), &squad);
    // The record is still unconfirmed with a perception of 0. Its mere existence is enough for
    // KnowsOf, but not for HasConfirmed or IsPerceiving.
    EXPECT_TRUE(answers.KnowsOf(watcher, targetRef));
    // Before the agent took over, the watcher knew of everybody; now an object without a record is
    // unknown.
    EXPECT_FALSE(answers.KnowsOf(watcher, stranger->GetAIObjectRef()));
    EXPECT_FALSE(answers.HasConfirmed(watcher, targetRef));
    EXPECT_FALSE(answers.IsPerceiving(watcher, targetRef));
    threats.mConfirmed = true;
    threats.mPerception = 0.5f;
    EXPECT_TRUE(answers.HasConfirmed(watcher, targetRef));
    EXPECT_TRUE(answers.IsPerceiving(watcher, targetRef));
    // The record is confirmed by now, but it belongs to the target, so nothing carries over to the
    // stranger.
    EXPECT_FALSE(answers.HasConfirmed(watcher, stranger->GetAIObjectRef()));

    // The limit is strict: 0.25, which a float holds exactly, is not yet a surprise, and 0.26 is.
    const float kSurprises[] = {0.0f, 0.25f, 0.26f};
    for (float surprise : kSurprises)
    {
        SCOPED_TRACE(surprise);
        threats.mSurprise = surprise;
        EXPECT_FLOAT_EQ(answers.GetSurprise(watcher), surprise);
        EXPECT_EQ(answers.IsSurprised(watcher), surprise > 0.25f);
    }

    // The AI flag alone decides: without it the agent is not asked.
    watcher->SetFlags(watcher->GetFlags() & ~kEntityAI);
    EXPECT_EQ(answers.GetSquad(watcher), nullptr);
    // The double still holds 0.26 for this agent after the loop, so a 0 here shows that it was not
    // consulted.
    EXPECT_FLOAT_EQ(answers.GetSurprise(watcher), 0.0f);

    // The dead know of nobody.
    watcher->SetHealth(0.0f);
    // With the AI flag gone a living watcher would know of everybody, so only the lost health can
    // make this false.
    EXPECT_FALSE(answers.KnowsOf(watcher, targetRef));
}

} // namespace
