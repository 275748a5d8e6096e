/*
 * Checks how an area trigger decides when to look into its area and whom it reacts to. The trigger
 * sleeps on a check timer, set from the shortest time in which an entity could arrive and capped
 * at twenty seconds, and a newly added entity cuts that sleep short. The fixture builds a trigger
 * watching a sphere of radius 5 at the origin, and the tests put entities among the area's
 * candidates or pass them straight to the arrival estimate.
 */
#include "weapons/triggers/AreaTrigger.h"

#include "entity/core/EntityFlags.h"

#include "tests/weapons/triggers/TriggerFixture.h"
#include <cmath>

namespace
{

class AreaTriggerTest : public TriggerFixture
{
protected:
    // Hands over the area and the mask before the init message. Each call makes a fresh area and
    // points mArea at it, so candidates added later go to the newest trigger.
    AreaTrigger* MakeAreaTrigger(uint32_t mask)
    {
        mArea = Make<SphereTestArea>("Area");
        mArea->mSphere = Sphere(Vector3(0.0f, 0.0f, 0.0f), 5.0f);
        AreaTrigger* trigger = Make<AreaTrigger>("Watch");
        trigger->SetArea(mArea);
        trigger->mMask = mask;
        Init(trigger);
        return trigger;
    }

    SphereTestArea* mArea = nullptr;
};

TEST_F(AreaTriggerTest, NobodyNearLooksAgainAfterTwentySeconds)
{
    AreaTrigger* trigger = MakeAreaTrigger(AreaTrigger::kByPlayer);
    trigger->Update(0.0333668f);
    EXPECT_EQ(trigger->GetCheckTimer(), 20.0f);
    EXPECT_EQ(trigger->GetState(), Trigger::kIdle);
}

TEST_F(AreaTriggerTest, ArrivalTimeIsTheNearestDistanceOverTheTopSpeed)
{
    const Sphere area(Vector3(0.0f, 0.0f, 0.0f), 5.0f);
    struct Case
    {
        const char* name;
        uint32_t flags;
        float x;
        float expected;
    };
    // The box of half size 1 has radius sqrt(3); 45 units between the two spheres' surfaces.
    const float r = std::sqrt(3.0f);
    // The gap of 45 takes 3 s, which makes the top speed 15 units a second. At 400 the gap is
    // about 393 and would take some 26 s, so the cap of 20 applies. The object gets 20 although it
    // is near, because it has no speed to arrive with.
    const Case cases[] = {
        {"actor 45 units away", kEntityActor, 50.0f + r, 3.0f},
        {"actor overlapping", kEntityActor, 2.0f, 0.0f},
        {"actor far away", kEntityActor, 400.0f, 20.0f},
        {"object that cannot move", kEntityObject, 10.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Array<Entity*> entities;
        entities.Add(MakeEntity(c.name, c.flags, Vector3(c.x, 0.0f, 0.0f), 1.0f));
        EXPECT_NEAR(AreaTrigger::ArrivalTime(area, entities), c.expected, 1e-5f);
    }
    // With no entities the result is the cap itself, not zero, which would mean looking in every
    // update.
    EXPECT_EQ(AreaTrigger::ArrivalTime(area, Array<Entity*>()), 20.0f);
}

TEST_F(AreaTriggerTest, AnEntitySpawnedInsideIsSeenAtTheNextUpdate)
{
    for (float dt : {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f})
    {
        SCOPED_TRACE(dt);
        mLog.clear();
        AreaTrigger* trigger = MakeAreaTrigger(AreaTrigger::kByPlayer);
        MakeFunction("F", {trigger});
        trigger->Update(dt);
        // The trigger is now asleep for twenty seconds, far longer than the two short frames
        // below, so only the news of the added entity can wake it in time.
        ASSERT_EQ(trigger->GetCheckTimer(), 20.0f);
        BoxEntity* bob = MakeEntity("Bob", kEntityPlayer | kEntityActor, Vector3(1.0f, 0.0f, 0.0f), 0.5f);
        mArea->mCandidates.push_back(bob);
        mManager->AddNewEntity(bob);
        mManager->Update(dt);
        EXPECT_EQ(trigger->GetState(), Trigger::kPreTrigger);
        EXPECT_EQ(trigger->GetInstigator(), bob);
        // The first update takes the trigger from idle to its pre-trigger state; the function runs
        // in the second, once in all.
        mManager->Update(dt);
        EXPECT_EQ(mLog, (std::vector<std::string>{"F Watch 1"}));
        mDatabase->RemoveObject(trigger);
    }
}

TEST_F(AreaTriggerTest, TheMaskChoosesWhoActivatesIt)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        uint32_t flags;
        bool active;
    };
    // One entity can answer to several masks: the UCF player counts both as a player and as
    // friendly.
    const Case cases[] = {
        {"enemy mask, Draskari", AreaTrigger::kByEnemy, kEntityDraskari, true},
        {"enemy mask, hostile to all", AreaTrigger::kByEnemy, kEntityEnemy, true},
        {"enemy mask, UCF", AreaTrigger::kByEnemy, kEntityUCF, false},
        {"player mask, UCF player", AreaTrigger::kByPlayer, kEntityPlayer | kEntityUCF, true},
        {"friendly mask, UCF player", AreaTrigger::kByFriendly, kEntityPlayer | kEntityUCF, true},
        {"neutral mask, friend to all", AreaTrigger::kByNeutral, kEntityFriend, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AreaTrigger* trigger = MakeAreaTrigger(c.mask);
        mArea->mCandidates.push_back(MakeEntity("E", c.flags, Vector3(), 0.5f));
        EXPECT_EQ(trigger->EvaluateInput(), c.active);
        // The occupant stays where it is, so the false result and the cleared instigator come from
        // the switch alone.
        trigger->mEnabled = false;
        EXPECT_FALSE(trigger->EvaluateInput());
        EXPECT_EQ(trigger->GetInstigator(), nullptr);
    }
}

TEST_F(AreaTriggerTest, ADestroyedTriggerTakesItsAreaAlongOnlyWhenNothingElseHoldsIt)
{
    for (bool shared : {false, true})
    {
        SCOPED_TRACE(shared);
        AreaTrigger* trigger = MakeAreaTrigger(AreaTrigger::kByPlayer);
        SphereTestArea* area = mArea;
        // In the shared case this second reference keeps the area alive; in the other it is null
        // and the trigger holds the last one.
        Counted<SphereTestArea> other(shared ? area : nullptr);
        // The counter is static and runs on across tests, so only its change is compared.
        const int destroyed = SphereTestArea::sDestroyed;
        mDatabase->RemoveObject(trigger);
        EXPECT_EQ(SphereTestArea::sDestroyed - destroyed, shared ? 0 : 1);
        if (shared)
        {
            // Asked only in the shared case, since otherwise the pointer refers to an area already
            // destroyed.
            EXPECT_TRUE(mDatabase->Contains(area));
        }
    }
}

TEST_F(AreaTriggerTest, WithoutAnAreaTheInputIsNeverActive)
{
    AreaTrigger* trigger = Make<AreaTrigger>("Watch");
    Init(trigger);
    EXPECT_FALSE(trigger->EvaluateInput());
    trigger->Update(0.04f);
    EXPECT_EQ(trigger->GetCheckTimer(), 20.0f);
}

} // namespace
