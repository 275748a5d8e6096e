/*
 * Checks an actor's health, a static part with a refilling dynamic shield in front of it, by the
 * numbers left after damage, refills, direct setting, death and received hits. Damage is applied
 * to the actor itself or wrapped in a hit, which also reaches a test controller and recording
 * statistics. Time and authority are fields of the fixture's game system, so a test sets them
 * before the call that depends on them. Death cannot be undone, so each row of a table gets a
 * fresh actor.
 */
#include "entity/actor/Actor.h"

#include "entity/core/HitInfo.h"
#include "tests/entity/ActorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ActorHealth = ActorWorld;

// One run of hits on a fresh actor whose static maximum is 100, with the two parts expected at the
// end.
struct DamageCase
{
    const char* mName;
    float mStatic;
    // Also the shield's starting value, because the attribute fills the current shield along with
    // its maximum.
    float mDynamicMax;
    bool mImmortal;
    std::vector<float> mDamage; // applied unforced, in order
    // Death leaves minus the shield's maximum here, however large the last hit was. A shield of 50
    // gives -50, while without a shield the value is 0.
    float mExpectedStatic;
    float mExpectedDynamic;
    bool mExpectedAlive;
};

} // namespace

// The shield absorbs what it can and the static part pays the rest: 80 against 100 + 50 empties
// the shield and takes 30, leaving 70. An immortal actor stops at a total of one, and amounts of
// zero or below change nothing.
TEST_F(ActorHealth, DamageDrainsTheShieldFirstAndKillsOnlyWhenTheSumReachesZero)
{
    const DamageCase cases[] = {
        {"plain damage", 100, 0, false, {30}, 70, 0, true},
        {"the rest kills", 100, 0, false, {30, 70}, 0, 0, false},
        {"the shield takes it all", 100, 50, false, {30}, 100, 20, true},
        {"the shield, then the static part", 100, 50, false, {80}, 70, 0, true},
        {"exactly the whole total kills", 100, 50, false, {150}, -50, 0, false},
        {"an immortal actor keeps one", 10, 0, true, {50}, 1, 0, true},
        {"no damage", 100, 50, false, {0, -5}, 100, 50, true},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Actor* actor = MakeActor("Soldier");
        ASSERT_NE(actor, nullptr);
        actor->SetDynamicHealthAttribute(c.mDynamicMax);
        // The attribute sets the current value as well as the maximum, so it has to come before
        // the row's own static health.
        actor->SetStaticHealthAttribute(100);
        actor->SetStaticHealth(c.mStatic);
        actor->SetImmortal(c.mImmortal);
        for (float amount : c.mDamage)
        {
            actor->ApplyDamage(false, amount);
        }
        EXPECT_FLOAT_EQ(actor->GetStaticHealth(), c.mExpectedStatic);
        EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), c.mExpectedDynamic);
        EXPECT_EQ(actor->IsAlive(), c.mExpectedAlive);
        // The time of death holds kNeverDied until the actor dies, so a smaller value means that a
        // death was recorded.
        EXPECT_EQ(actor->GetTimeOfDeath() < Actor::kNeverDied, !c.mExpectedAlive);
    }
}

// The delay is four seconds and the speed four points a second. The fourth update ends the delay
// and already refills a full second's worth, from 20 to 24.
TEST_F(ActorHealth, TheShieldRefillsAtItsSpeedOnceTheDelayHasPassed)
{
    Actor* actor = MakeActor("Soldier");
    actor->SetDynamicHealthAttribute(50);
    actor->ApplyDamage(false, 30);
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 20);
    EXPECT_FLOAT_EQ(actor->GetRechargeCountdown(), 4);
    for (int second = 1; second <= 3; ++second)
    {
        actor->Update(1.0f);
        EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 20) << second;
    }
    actor->Update(1.0f);
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 24);
    actor->Update(1.0f);
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 28);
    // Ten more seconds would add 40 to 28, so the result of 50 shows the cap at the shield's
    // maximum.
    for (int second = 0; second < 10; ++second)
    {
        actor->Update(1.0f);
    }
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 50);
    EXPECT_FLOAT_EQ(actor->GetStaticHealth(), 100);
}

// The request is a total. The shield is filled to 50 first and the static part gets the remainder,
// at most 100: 120 gives 70, and 500 gives 450 cut to 100. A request of 30 leaves -20, and the
// actor lives because the sum is still positive.
TEST_F(ActorHealth, SetHealthRefillsTheShieldAndCapsTheStaticPart)
{
    struct Case
    {
        float mRequest;
        float mStatic;
        float mDynamic;
    };
    for (const Case& c : {Case{30, -20, 50}, Case{500, 100, 50}, Case{120, 70, 50}})
    {
        SCOPED_TRACE(c.mRequest);
        Actor* actor = MakeActor("Soldier");
        actor->SetDynamicHealthAttribute(50);
        // Brings the shield down to 10, so that its refill by SetHealth can be seen.
        actor->ApplyDamage(false, 40);
        actor->SetHealth(c.mRequest);
        EXPECT_FLOAT_EQ(actor->GetStaticHealth(), c.mStatic);
        EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), c.mDynamic);
        EXPECT_TRUE(actor->IsAlive());
    }
}

TEST_F(ActorHealth, DeathIsFinalAndStopsTheShield)
{
    Actor* actor = MakeActor("Soldier");
    actor->SetDynamicHealthAttribute(10);
    // Set before the deadly damage, which stamps the time of death from this clock.
    mServices.mGameSystem.mTime = 5.0f;
    actor->ApplyDamage(false, 200);
    ASSERT_FALSE(actor->IsAlive());
    // The total was 110 and the hit 200, yet the result is minus the shield's maximum of 10, not
    // the overshoot of -90.
    EXPECT_FLOAT_EQ(actor->GetStaticHealth(), -10);
    EXPECT_FLOAT_EQ(actor->GetTimeOfDeath(), 5.0f);
    // Neither setter revives the actor, a second forced hit changes nothing, and an update longer
    // than the four-second delay does not refill the shield.
    actor->SetHealth(100);
    actor->SetStaticHealth(100);
    actor->ApplyDamage(true, 1);
    actor->Update(10.0f);
    EXPECT_FALSE(actor->IsAlive());
    EXPECT_FLOAT_EQ(actor->GetStaticHealth(), -10);
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 0);
    mServices.mGameSystem.mTime = 7.5f;
    EXPECT_FLOAT_EQ(actor->GetTimeSinceDeath(), 2.5f);
    // The "Static" attribute still sets the maximum.
    actor->SetStaticHealthAttribute(80);
    EXPECT_FLOAT_EQ(actor->GetStaticHealthMax(), 80);
    EXPECT_FLOAT_EQ(actor->GetStaticHealth(), -10);
}

TEST_F(ActorHealth, KillIsAForcedHitOfTheLargestAmountFromTheActorItself)
{
    Actor* actor = MakeActor("Soldier");
    // A forced hit overrides immortality and clears it, as the checks after Kill show.
    actor->SetImmortal(true);
    actor->SetPlacement(Vector3(1, 2, 3), Quaternion::Identity);
    actor_test::ActorTestController* controller = PutTestController(*actor);
    ASSERT_NE(controller, nullptr);
    // Without authority an unforced hit would do no damage, so dying here depends on the hit being
    // forced.
    mServices.mGameSystem.mAuthoritative = false;
    actor->Kill();
    EXPECT_FALSE(actor->IsAlive());
    EXPECT_FALSE(actor->IsImmortal());
    EXPECT_EQ(controller->mHits, 1);
    // The largest finite float, compared exactly because it is passed on without arithmetic.
    EXPECT_EQ(controller->mLastAmount, 3.4028235e38f);
    EXPECT_EQ(controller->mDeaths, 1);
}

TEST_F(ActorHealth, HitsReportToStatisticsWhereAuthoritativeAndDamageOnlyThereUnlessForced)
{
    struct Case
    {
        const char* mName;
        bool mAuthoritative;
        bool mForced;
        float mAmount;
        std::vector<std::string> mVictimMessages;
        std::vector<std::string> mAttackerMessages;
        float mHealth;
        bool mAlive;
    };
    // A forced hit kills outright whatever its amount: 30 against 100 leaves 0. On a client it
    // still reports the death but not the hit, and an unforced hit there changes and reports
    // nothing.
    const Case cases[] = {
        {"authoritative", true, false, 30, {"MsgWasHit Attacker"}, {"MsgHasHitEntity Victim"}, 70, true},
        {"client, unforced", false, false, 30, {}, {}, 100, true},
        {"client, forced", false, true, 30, {"MsgWasKilled"}, {}, 0, false},
        {"authoritative, deadly",
         true,
         false,
         100,
         {"MsgWasHit Attacker", "MsgWasKilled"},
         {"MsgHasHitEntity Victim"},
         0,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mServices.mGameSystem.mAuthoritative = c.mAuthoritative;
        Actor* victim = MakeActor("Victim");
        Actor* attacker = MakeActor("Attacker");
        RecordingActorStatistics victimStatistics;
        RecordingActorStatistics attackerStatistics;
        victim->SetStatistics(&victimStatistics);
        attacker->SetStatistics(&attackerStatistics);
        actor_test::ActorTestController* controller = PutTestController(*victim);
        ASSERT_NE(controller, nullptr);
        HitInfo hit;
        hit.mAmount = c.mAmount;
        hit.mForced = c.mForced;
        hit.mAttacker.Reset(attacker);
        hit.mVictim.Reset(victim);
        // The answer is true because a controller is there to take the hit, even in the row where
        // no damage is done.
        EXPECT_TRUE(victim->ReceiveHit(hit));
        EXPECT_EQ(victimStatistics.mMessages, c.mVictimMessages);
        EXPECT_EQ(attackerStatistics.mMessages, c.mAttackerMessages);
        EXPECT_FLOAT_EQ(victim->GetHealth(), c.mHealth);
        EXPECT_EQ(victim->IsAlive(), c.mAlive);
        EXPECT_EQ(controller->mHits, 1);
        // The recorders are locals of this pass and the actors hold plain pointers to them, so
        // they are detached before they go out of scope.
        victim->SetStatistics(nullptr);
        attacker->SetStatistics(nullptr);
    }
}

TEST_F(ActorHealth, OnlyALivingActorAttackerWithStatisticsHearsOfItsHit)
{
    Actor* victim = MakeActor("Victim");
    Actor* deadAttacker = MakeActor("Dead");
    Actor* plainAttacker = MakeActor("Plain");
    TestEntity* entityAttacker = MakeEntity("Thing");
    RecordingActorStatistics victimStatistics;
    RecordingActorStatistics deadStatistics;
    victim->SetStatistics(&victimStatistics);
    deadAttacker->SetStatistics(&deadStatistics);
    // Forced, so a single point kills. The messages from this death are cleared next, leaving the
    // recorder to show just what the later hit would add.
    deadAttacker->ApplyDamage(true, 1);
    deadStatistics.mMessages.clear();
    for (Entity* attacker : {static_cast<Entity*>(deadAttacker), static_cast<Entity*>(plainAttacker),
                             static_cast<Entity*>(entityAttacker), static_cast<Entity*>(nullptr)})
    {
        HitInfo hit;
        hit.mAmount = 1;
        hit.mAttacker.Reset(attacker);
        // No controller: the answer is false.
        EXPECT_FALSE(victim->ReceiveHit(hit));
    }
    EXPECT_EQ(victimStatistics.mMessages,
              (std::vector<std::string>{"MsgWasHit Dead", "MsgWasHit Plain", "MsgWasHit Thing", "MsgWasHit null"}));
    EXPECT_TRUE(deadStatistics.mMessages.empty());
    // Four unforced hits of one point each, all of which count whoever the attacker is.
    EXPECT_FLOAT_EQ(victim->GetHealth(), 96);
    victim->SetStatistics(nullptr);
    deadAttacker->SetStatistics(nullptr);
}
