/*
 * Exercises the hit queue and the damage rules it applies, from the bare relation factor up to
 * full delivery with deaths and statistics. A hit is queued with its raw amount; delivery scales
 * it by the relation of attacker and victim and hands the result to the victim, where the test
 * actor logs it. The queue is one instance shared by all the tests, so the fixture empties it at
 * the end and rebuilds the class registry and the object database around each test. The damage
 * modifiers come from the recorded game system, which the table test rewrites row by row.
 */
#include "weapons/damage/HitQueue.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "tests/support/RecordingActorStatistics.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/DamageRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// An actor that writes each hit it receives ("Bob 1000" : its name and the amount) into a shared log, and whose
// reaction may queue a hit back at its attacker.
class LoggingActor : public Actor
{
    DROVMARK_DECLARE_CLASS(LoggingActor)

public:
    bool ReceiveHit(const HitInfo& hit) override
    {
        if (mLog != nullptr)
        {
            // The amount is logged in tenths as a whole number, so the strings compare exactly: a
            // raw 0.1 at a factor of 1000 arrives as 100 and is logged as 1000.
            mLog->push_back(std::string(GetName().GetText()) + " " + std::to_string(int(hit.mAmount * 10.0f)));
        }
        // A hit without an attacker has nobody to answer, so it ends the exchange.
        if (mAnswerHits && hit.mAttacker)
        {
            HitInfo answer;
            answer.mAttacker.Reset(this);
            answer.mVictim = hit.mAttacker;
            // A zero amount keeps both actors alive however long they go on answering, so only the
            // queue's own limit can stop them.
            answer.mAmount = 0.0f;
            HitQueue::Instance().QueueHit(answer);
        }
        // The base reaction runs last, so the log entry and the answer are made even by a hit that
        // kills.
        return Actor::ReceiveHit(hit);
    }

    // Not owned; null turns logging off.
    std::vector<std::string>* mLog = nullptr;
    bool mAnswerHits = false;
};

// A vehicle whose chassis halves every hit, of the resource it is given.
class ChassisVehicle : public VehicleBase
{
    DROVMARK_DECLARE_CLASS(ChassisVehicle)

public:
    // Null until a test sets a resource, which is how the row for a vehicle without one comes
    // about.
    EntityResource* GetResource() override { return mTestResource.Get(); }
    // The argument is ignored, so whichever part is asked about halves the hit.
    float GetDamageMultiplier(int) override { return 0.5f; }

    Counted<VehicleBaseResource> mTestResource;
};

} // namespace

DROVMARK_DEFINE_CLASS(LoggingActor, Actor) {}
DROVMARK_DEFINE_CLASS(ChassisVehicle, VehicleBase) {}

namespace
{

class HitQueueTest : public testing::Test
{
protected:
    HitQueueTest() : mSaved(gGlobalContext)
    {
        // The registry is global and may still hold classes from an earlier test. It is emptied
        // first, then filled with the weapon classes and the two test classes, and only then asked
        // for a database.
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        ClassRegistry::RegisterClass(&LoggingActor::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ChassisVehicle::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
    }
    ~HitQueueTest() override
    {
        // Runs before the objects go, so that no queued hit outlasts the actors it names or turns
        // up in the next test's queue.
        HitQueue::Instance().ClearHitQueue();
        delete mDatabase;
        // The global context gets its old content back only after the database is deleted, so the
        // objects being destroyed still find the context they were made under.
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // The callback puts the actor into the database, so a test uses the returned pointer without
    // deleting it. Calls with the same name each make a new actor.
    LoggingActor* MakeActor(const char* name, uint32_t flags, float health = 100.0f)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* actor =
            RttiCast<LoggingActor>(ClassRegistry::CreateObject(&LoggingActor::StaticClassDescriptor, callback));
        actor->SetName(String(name));
        // Object files give actors the actor bit; the kill credit reads it.
        actor->SetFlags(actor->GetFlags() | flags | kEntityActor);
        actor->SetDynamicHealthAttribute(0.0f);
        // The attribute and the current value get the same number, so the actor starts at its full
        // static health.
        actor->SetStaticHealthAttribute(health);
        actor->SetStaticHealth(health);
        actor->mLog = &mLog;
        return actor;
    }

    // Either entity may be null. The kind and the armour amount keep their defaults; a test that
    // needs others sets them on the result.
    static HitInfo Hit(Entity* attacker, Entity* victim, float amount)
    {
        HitInfo hit;
        hit.mAttacker.Reset(attacker);
        hit.mVictim.Reset(victim);
        hit.mAmount = amount;
        return hit;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    // As a member it is constructed before the constructor's body runs and destroyed after the
    // destructor's body, so the services are there for the whole life of the database.
    RecordingServices mServices;
    // The actors hold a pointer to this vector, which stays valid because the database is deleted
    // before the members go.
    std::vector<std::string> mLog;
};

// Many pairs fit more than one rule, and the table fixes which one wins. UCF shooting the player
// are two on the same side, yet the factor is 1000 and not the 0.1 of UCF on UCF; god mode in turn
// beats that 1000 with 0.
TEST_F(HitQueueTest, RelationFactorsFollowTheSidesInTheirOrder)
{
    struct Case
    {
        const char* name;
        uint32_t attacker; // 0: no attacker
        uint32_t victim;
        int32_t gameMode;
        bool friendlyFire;
        bool godMode;
        bool selfHit;
        float factor;
    };
    const uint32_t player = kEntityPlayer | kEntityUCF;
    const uint32_t soldier = kEntityDraskari;
    const uint32_t ucf = kEntityUCF;
    const uint32_t buddy = kEntityUCF | kEntityBuddy;
    const Case cases[] = {
        {"player shoots Draskari", player, soldier, 0, true, false, false, 1000.0f},
        {"Draskari shoots Draskari", soldier, soldier, 0, true, false, false, 0.1f},
        {"Draskari shoots UCF", soldier, ucf, 0, true, false, false, 1.0f},
        {"Draskari shoots a UCF buddy", soldier, buddy, 0, true, false, false, 1000.0f},
        {"Draskari shoots the player", soldier, player, 0, true, false, false, 1000.0f},
        {"buddy shoots the player", buddy, player, 0, true, false, false, 1000.0f},
        {"UCF shoots the player", ucf, player, 0, true, false, false, 1000.0f},
        {"UCF shoots UCF", ucf, ucf, 0, true, false, false, 0.1f},
        {"UCF shoots Draskari", ucf, soldier, 0, true, false, false, 1.0f},
        {"friendly fire off between UCF", player, ucf, 0, false, false, false, 0.0f},
        {"friendly fire off, buddy on UCF", buddy, ucf, 0, false, false, false, 0.0f},
        {"no attacker", 0, soldier, 0, true, false, false, 1.0f},
        {"god mode, story", soldier, player, 0, true, true, false, 0.0f},
        {"god mode, multiplayer", soldier, player, 1, true, true, false, 0.0f},
        {"multiplayer self damage", player, player, 1, true, false, true, 1.0f},
        {"multiplayer hostile", ucf, soldier, 2, true, false, false, 0.5f},
        {"multiplayer friends", ucf, ucf, 2, true, false, false, 0.1f},
        {"multiplayer friends, no friendly fire", ucf, ucf, 2, false, false, false, 0.0f},
        {"multiplayer friendly-to-all victim", soldier, kEntityFriend, 1, true, false, false, 0.1f},
        {"multiplayer hostile-to-all victim", kEntityEnemy, kEntityEnemy, 1, true, false, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        DamageModifiers& modifiers = mServices.mGameSystem.mDamageModifiers;
        // Starts each row from the defaults, so that a switch set by one row cannot leak into the
        // next.
        modifiers = DamageModifiers();
        modifiers.mGameMode = c.gameMode;
        modifiers.mFriendlyFire = c.friendlyFire;
        modifiers.mGodMode = c.godMode;
        // Apart from the friends' factor, so that the multiplayer rows tell which one answered.
        modifiers.mEnemyToEnemy = c.gameMode != 0 ? 0.5f : modifiers.mEnemyToEnemy;
        LoggingActor* victim = MakeActor("Victim", c.victim);
        // For self damage both pointers are the same actor; two actors with equal flags would only
        // be friends and give 0.1 instead of 1.
        LoggingActor* attacker = c.selfHit ? victim : c.attacker != 0 ? MakeActor("Attacker", c.attacker) : nullptr;
        EXPECT_FLOAT_EQ(GetRelationDamageFactor(attacker, victim), c.factor) << c.name;
    }
}

TEST_F(HitQueueTest, TwoHitsInOneFrameAreDeliveredInOrderAndCreditOneKill)
{
    LoggingActor* player = MakeActor("Player", kEntityPlayer | kEntityUCF);
    LoggingActor* soldier = MakeActor("Soldier", kEntityDraskari, 50.0f);
    RecordingActorStatistics statistics;
    player->SetStatistics(&statistics);
    // The first hit is 0.1 x 1000 = 100 against 50 health and kills already; the second, 200,
    // reaches a dead soldier. It must still be delivered but must not count as another kill.
    HitQueue::Instance().QueueHit(Hit(player, soldier, 0.1f));
    HitQueue::Instance().QueueHit(Hit(player, soldier, 0.2f));
    HitQueue::Instance().DeliverQueuedHits();
    EXPECT_EQ(mLog, (std::vector<std::string>{"Soldier 1000", "Soldier 2000"}));
    EXPECT_FALSE(soldier->IsAlive());
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
    int kills = 0;
    for (const std::string& line : statistics.mMessages)
    {
        // Searching backwards from position 0 matches only at the start of the line, so whatever
        // follows the message's name does not matter.
        kills += line.rfind("MsgHasKilledEntity", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(kills, 1);
    // The statistics object is local while the player lives until the fixture is torn down, so the
    // pointer is taken back here.
    player->SetStatistics(nullptr);
}

// A takedown weighs the amount the damage rules would deliver against its victim's health.
TEST_F(HitQueueTest, TheFinalAmountIsWhatDeliveryWouldGive)
{
    LoggingActor* player = MakeActor("Player", kEntityPlayer | kEntityUCF);
    LoggingActor* soldier = MakeActor("Soldier", kEntityDraskari, 50.0f);
    HitQueueService& queue = HitQueue::Instance();
    // The second attacker is the victim himself, so a hit on oneself is compared as well.
    for (Entity* attacker : {static_cast<Entity*>(player), static_cast<Entity*>(soldier)})
    {
        const HitInfo hit = Hit(attacker, soldier, 0.1f);
        EXPECT_FLOAT_EQ(queue.GetFinalAmount(hit), ComputeHitDamage(hit));
    }
    EXPECT_FLOAT_EQ(queue.GetFinalAmount(Hit(player, soldier, 0.1f)), 100.0f);
    // Without a victim there is no relation to weigh, and the raw amount comes back unchanged.
    EXPECT_FLOAT_EQ(queue.GetFinalAmount(Hit(player, nullptr, 0.1f)), 0.1f);
    // Asking for the final amount must leave the queue as it was.
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
}

// The armour amount is chosen before the chassis multiplier is applied: 40 x 0.5 = 20 with armour,
// 100 x 0.5 = 50 without. The actor has no chassis and takes the full 100.
TEST_F(HitQueueTest, AnArmouredVehicleTakesTheArmourAmountInPlaceOfTheAmount)
{
    struct Case
    {
        const char* mName;
        bool mVehicle;
        bool mResource;
        bool mArmoured;
        int32_t mKind;
        float mFinal;
    };
    // A hit of 100 with an armour amount of 40; the chassis halves it.
    const Case cases[] = {
        {"armoured vehicle, impact", true, true, true, HitInfo::kKindImpact, 20.0f},
        {"armoured vehicle, blast", true, true, true, HitInfo::kKindBlast, 20.0f},
        {"unarmoured vehicle", true, true, false, HitInfo::kKindImpact, 50.0f},
        {"vehicle without a resource", true, false, false, HitInfo::kKindImpact, 50.0f},
        {"actor", false, false, false, HitInfo::kKindImpact, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Entity* victim = nullptr;
        if (c.mVehicle)
        {
            AddToDatabaseInitCallback callback(mDatabase);
            auto* vehicle =
                RttiCast<ChassisVehicle>(ClassRegistry::CreateObject(&ChassisVehicle::StaticClassDescriptor, callback));
            ASSERT_NE(vehicle, nullptr);
            if (c.mResource)
            {
                // The counted pointer holds the new resource for as long as the vehicle refers to
                // it.
                vehicle->mTestResource.Reset(new VehicleBaseResource());
                vehicle->mTestResource->mIsArmored = c.mArmoured;
            }
            victim = vehicle;
        }
        else
        {
            victim = MakeActor("Soldier", kEntityDraskari);
        }
        // With no attacker the relation factor is 1, so only armour and chassis change the amount.
        HitInfo hit = Hit(nullptr, victim, 100.0f);
        hit.mArmourAmount = 40.0f;
        hit.mKind = c.mKind;
        EXPECT_FLOAT_EQ(ComputeHitDamage(hit), c.mFinal);
    }
}

TEST_F(HitQueueTest, AKillWithoutAttackerIsTheVictimsSuicide)
{
    LoggingActor* soldier = MakeActor("Soldier", kEntityDraskari, 10.0f);
    RecordingActorStatistics statistics;
    soldier->SetStatistics(&statistics);
    HitQueue::Instance().QueueHit(Hit(nullptr, soldier, 20.0f));
    // A hit without a victim goes through the same pass and must not disturb the delivery of the
    // one before it.
    HitInfo noVictim;
    HitQueue::Instance().QueueHit(noVictim);
    HitQueue::Instance().DeliverQueuedHits();
    EXPECT_FALSE(soldier->IsAlive());
    EXPECT_NE(std::find(statistics.mMessages.begin(), statistics.mMessages.end(), "MsgSuicide"),
              statistics.mMessages.end());
    soldier->SetStatistics(nullptr);

    // Killed by an attacker that is not of the actor kind: nobody is credited.
    LoggingActor* other = MakeActor("Other", kEntityDraskari, 10.0f);
    LoggingActor* thing = MakeActor("Thing", kEntityUCF);
    // MakeActor sets the actor bit on everything it makes, so it has to be cleared afterwards.
    thing->SetFlags(thing->GetFlags() & ~kEntityActor);
    RecordingActorStatistics otherStatistics;
    RecordingActorStatistics thingStatistics;
    other->SetStatistics(&otherStatistics);
    thing->SetStatistics(&thingStatistics);
    HitQueue::Instance().QueueHit(Hit(thing, other, 20.0f));
    HitQueue::Instance().DeliverQueuedHits();
    EXPECT_FALSE(other->IsAlive());
    // Both sides are searched: the attacker must not get the kill, nor the victim a suicide, since
    // there was an attacker.
    for (const std::vector<std::string>* messages : {&otherStatistics.mMessages, &thingStatistics.mMessages})
    {
        for (const std::string& line : *messages)
        {
            EXPECT_EQ(line.find("MsgHasKilledEntity"), std::string::npos) << line;
            EXPECT_NE(line, "MsgSuicide");
        }
    }
    other->SetStatistics(nullptr);
    thing->SetStatistics(nullptr);
}

TEST_F(HitQueueTest, AVictimRemovedBeforeDeliveryIsSkipped)
{
    LoggingActor* player = MakeActor("Player", kEntityPlayer | kEntityUCF);
    LoggingActor* soldier = MakeActor("Soldier", kEntityDraskari);
    HitQueue::Instance().QueueHit(Hit(player, soldier, 1.0f));
    HitQueue::Instance().QueueHit(Hit(soldier, player, 1.0f));
    // The soldier is the victim of the first hit and the attacker of the second. Both hits stay in
    // the queue, so index 1 below is still the second one.
    HitQueue::Instance().ReplaceHitQueueReference(soldier, nullptr);
    EXPECT_EQ(HitQueue::Instance().GetHit(1).mAttacker.Get(), nullptr);
    HitQueue::Instance().DeliverQueuedHits();
    // The second hit is delivered as one without an attacker, at a factor of 1, and 1.0 is logged
    // as 10. Had the Draskari still counted as the attacker, the factor of 1000 would have logged
    // 10000.
    EXPECT_EQ(mLog, std::vector<std::string>{"Player 10"});
}

// Two actors that answer every hit with one back would keep a delivery going for ever: one pass stops after its
// limit, reports, and the rest waits in order for the next pass.
TEST_F(HitQueueTest, HitsThatAnswerEachOtherStopAtTheLimitOfOnePass)
{
    LoggingActor* a = MakeActor("A", kEntityUCF);
    LoggingActor* b = MakeActor("B", kEntityUCF);
    a->mAnswerHits = true;
    b->mAnswerHits = true;
    // The exchange runs up to the limit of a pass, and its log is of no use here.
    a->mLog = nullptr;
    b->mLog = nullptr;
    SystemReportCapture reports;
    HitQueue::Instance().QueueHit(Hit(a, b, 0.0f));
    HitQueue::Instance().DeliverQueuedHits();
    // Each delivered hit takes one entry out and puts one answer in, so exactly one is left when
    // the pass stops.
    EXPECT_EQ(HitQueue::Instance().GetCount(), 1);
    // Odd hits go to b and even ones to a. After an even number of deliveries the waiting hit is
    // an odd one: with a limit of 2, hit 1 goes to b, hit 2 to a, and hit 3 waits for b.
    EXPECT_EQ(HitQueue::Instance().GetHit(0).mVictim.Get(), HitQueue::kMaxHitsPerPass % 2 == 0 ? b : a);
    EXPECT_TRUE(SystemReportCapture::Contains("wait for the next pass"));
    // With the answers off, the waiting hit is the last one and the next pass empties the queue.
    a->mAnswerHits = false;
    b->mAnswerHits = false;
    HitQueue::Instance().DeliverQueuedHits();
    EXPECT_EQ(HitQueue::Instance().GetCount(), 0);
}

} // namespace
