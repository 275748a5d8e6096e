#include "ai/agents/AICommand.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/actions/objects/AIActionPickCollectableObject.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/goals/objects/AIGoalUseEmplacedWeapon.h"
#include "ai/agents/goals/objects/AIGoalUseIdleObject.h"
#include "ai/agents/goals/objects/AIGoalUseOrderedObject.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/agents/goals/ScriptedGoals.h"
#include "tests/ai/agents/goals/SpecialObjectFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using action_test::Rig;
using action_test::Things;
using action_test::Weapon;
using special_test::Collectable;
using special_test::Gun;
using special_test::Ordered;

namespace
{

// A rifle in hand and a second individual to take reservations.
struct ObjectRig : goal_test::ConfiguredRig
{
    ObjectRig()
    {
        body->mWeapons = {rifle.Get()};
        body->mCurrent = 0;
        ReadyWithConfiguration();
    }
    void Order(int32_t type, CoreObject* object = nullptr, float value2 = 0.0f)
    {
        AICommand command;
        command.mType = type;
        command.mSpecialObject = object;
        command.mValue2 = value2;
        individual->QueueCommand(command);
    }
    // Makes the goal current through a think at which the order lifts it.
    void MakeCurrent(AIGoal& goal, float time = 1.0f)
    {
        individual->AddGoal(&goal);
        individual->SelectGoal(AITimeSlice{time, 0.2f});
        ASSERT_EQ(individual->GetCurrentGoal(), &goal);
    }

    Counted<Weapon> rifle{new Weapon("rifle")};
    Counted<AIIndividual> other{new AIIndividual()};
};

} // namespace

// What the end of an object plan does with the gun the individual holds: it stays while the individual is on it, is
// let go when the individual only holds the claim, and is merely forgotten when another holds it.
TEST(AIObjectGoals, PlanEndsLetGoOfTheObject)
{
    struct Case
    {
        const char* mName;
        int32_t mState;
        bool mOwnClaim;
        bool mKept;
        bool mClaimReleased;
    };
    const Case cases[] = {
        {"being mounted with the claim", 1, true, true, false}, {"manned with the claim", 2, true, true, false},
        {"free with the claim", 0, true, false, true},          {"free, another's claim", 0, false, false, false},
        {"manned by another", 2, false, false, false},          {"being mounted by another", 1, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ObjectRig rig;
        Gun gun;
        gun.mState = c.mState;
        gun.mHolder = c.mOwnClaim ? static_cast<CoreObject*>(rig.individual.Get()) : rig.other.Get();
        rig.individual->SetSpecialObject(&gun, String("seat"), 0);
        AIGoalUseEmplacedWeapon goal;
        goal.OnPlanFailed(*rig.individual, 1.0f);
        EXPECT_EQ(rig.individual->GetSpecialObject() == &gun, c.mKept);
        EXPECT_EQ(gun.mHolder == nullptr, c.mClaimReleased);
    }
}

// An ordered use completes its order on a plan success; a failure or deactivation completes it only once the object
// has been used (reserved by the individual while starting or in use).
TEST(AIObjectGoals, AnOrderedUseCompletesOnlyOnceUsed)
{
    struct Case
    {
        const char* mName;
        bool mUsed;
        int32_t mEnd; // 0 success, 1 failure, 2 deactivation
        bool mCompleted;
    };
    const Case cases[] = {
        {"released before use, failed", false, 1, false},
        {"released before use, deactivated", false, 2, false},
        {"released before use, succeeded", false, 0, true},
        {"used, failed", true, 1, true},
        {"used, deactivated", true, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ObjectRig rig;
        Ordered lever;
        rig.Order(AICommand::kUseOrderedObject, &lever);
        Counted<AIGoalUseOrderedObject> goal(new AIGoalUseOrderedObject());
        rig.MakeCurrent(*goal);
        rig.individual->SetSpecialObject(&lever, String(), 0);
        lever.mHolder = rig.individual.Get();
        lever.mState = c.mUsed ? 1 : 0;
        goal->Evaluate(*rig.individual, AITimeSlice{1.2f, 0.2f});
        EXPECT_EQ(goal->mUsed, c.mUsed);
        EXPECT_FLOAT_EQ(goal->mPriority, 0.7f);
        if (!c.mUsed)
        {
            lever.mHolder = nullptr;
        }
        if (c.mEnd == 0)
        {
            goal->OnPlanSucceeded(*rig.individual, 2.0f);
        }
        else if (c.mEnd == 1)
        {
            goal->OnPlanFailed(*rig.individual, 2.0f);
        }
        else
        {
            goal->Deactivate(*rig.individual, 2.0f);
        }
        EXPECT_EQ(rig.individual->GetCurrentCommand() == nullptr, c.mCompleted);
    }
}

// An idle order lasts at least its value2 seconds; each success draws the next interval, 4 + 30 r, from the AI
// manager's generator.
TEST(AIObjectGoals, IdleObjectIntervalsAndOrders)
{
    RegisterAI();
    Counted<AIManager> manager(new RecordingAIManagerBase());
    AIManager::SetCurrent(manager.Get());
    {
        ObjectRig rig;
        rig.Order(AICommand::kUseIdleObject, nullptr, 5.0f);
        Counted<AIGoalUseIdleObject> goal(new AIGoalUseIdleObject());
        rig.MakeCurrent(*goal);
        EXPECT_EQ(goal->mCommandTime, 0.0f);
        manager->GetRandom().SetState(0);
        goal->OnPlanSucceeded(*rig.individual, 3.0f);
        EXPECT_FLOAT_EQ(goal->mIdleInterval, 4.0f);
        EXPECT_NE(rig.individual->GetCurrentCommand(), nullptr);
        const uint32_t state = manager->GetRandom().GetState();
        const float r = float(state >> 9) / float(1u << 23);
        goal->OnPlanSucceeded(*rig.individual, 6.0f);
        EXPECT_FLOAT_EQ(goal->mIdleInterval, 4.0f + 30.0f * r);
        EXPECT_EQ(rig.individual->GetCurrentCommand(), nullptr);
    }
    AIManager::SetCurrent(nullptr);
}

// The collectable search over a fixed area: health, ammunition and weapons as needed, the 2 m reach rule and the
// urgent-first rule.
TEST(AIObjectGoals, CollectableSearch)
{
    struct Case
    {
        const char* mName;
        std::function<void(ObjectRig&)> mSituation;
        // Candidates by their centre: health (h), ammunition for the rifle (a), reserved by another (r).
        std::vector<std::pair<Vector3, char>> mCandidates;
        int32_t mChosen; // index, -1 none
        bool mUrgent;
    };
    const auto hurt = [](float health) { return [health](ObjectRig& rig) { rig.self.mHealth = health; }; };
    const auto badly = [](ObjectRig& rig)
    {
        rig.self.mHealth = 0.3f;
        rig.config->mCollectHealth = 0.5f;
    };
    const Vector3 near(0.0f, 2.0f, 0.0f);
    const Vector3 far(0.0f, 6.0f, 0.0f);
    const Case cases[] = {
        {"hurt: the health", hurt(0.8f), {{near, 'h'}}, 0, false},
        {"unhurt: no health", hurt(1.0f), {{near, 'h'}}, -1, false},
        {"badly hurt: urgent", badly, {{near, 'h'}}, 0, true},
        {"ammunition for the rifle, clip full", hurt(1.0f), {{far, 'a'}}, 0, false},
        {"the nearer of two", hurt(0.8f), {{far, 'h'}, {near, 'h'}}, 1, false},
        {"a nearer non-urgent after an urgent one", badly, {{far, 'h'}, {near, 'a'}}, 0, true},
        {"a farther urgent one after a non-urgent", badly, {{near, 'a'}, {far, 'h'}}, 0, false},
        {"reserved by another", hurt(0.8f), {{near, 'r'}}, -1, false},
        {"beyond 2 m of every reachable waypoint", hurt(0.8f), {{Vector3(0.0f, -1.0f, 0.0f), 'h'}}, -1, false},
        {"empty clip with nothing to reload",
         [](ObjectRig& rig)
         {
             rig.rifle->mClip = 0.1f;
             rig.rifle->mSpare = false;
             rig.config->mCollectAmmunition = 0.5f;
         },
         {{far, 'a'}},
         0,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ObjectRig rig;
        c.mSituation(rig);
        std::vector<Collectable> pickups;
        pickups.reserve(c.mCandidates.size());
        AICollectableSearchArea area;
        // 1.5 m from the near and the far point; the point 1 m behind the individual is more than 3 m from both.
        area.mReachable.Add(Vector3(1.5f, 2.0f, 0.0f));
        area.mReachable.Add(Vector3(0.0f, 7.5f, 0.0f));
        for (const auto& [centre, kind] : c.mCandidates)
        {
            pickups.emplace_back(centre, kind == 'h' || kind == 'r', kind == 'a', std::vector<std::string>{"rifle"});
            if (kind == 'r')
            {
                pickups.back().HoldFor(rig.other.Get());
            }
        }
        for (Collectable& pickup : pickups)
        {
            area.mCandidates.Add(&pickup);
        }
        const AICollectableChoice choice = FindCollectableObject(*rig.individual, area);
        EXPECT_EQ(choice.mObject, c.mChosen >= 0 ? &pickups[size_t(c.mChosen)] : nullptr);
        EXPECT_EQ(choice.mUrgent, c.mUrgent);
    }
}
