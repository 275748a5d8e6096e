// Two soldiers of the sample level fight each other through their real individuals: Guard1 made UCF and Guard2 left
// Draskari, put down 6 m apart in the second room facing each other, each given the AI controller with an individual
// of the sample behaviours, the disc's soldier body, its rifle and the damage rules. They spot each other, raise their
// alert levels, choose each other as target and the rifle's burst mode, and fire bursts until one is down. The trace
// has a line per change of either (U for the UCF soldier, D for the Draskari): alert level, target, current goal with
// the priorities, plan step, body slot 3, health, death, and the AI generator's draws, each at the game's time; it is
// pinned in tests/data/ai/soldiers_fight.trace (AI_UPDATE_GOLDEN=1 writes it anew: read the diff before keeping it).

#include "tests/game/levels/SampleLevelFixture.h"

#include "tests/ai/AIHarness.h"

#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AISkillResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "core/object/CountedLists.h"
#include "entity/control/AIControllerImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Built as a plain local object inside TEST bodies and not through TEST_F, so one test can run
// several worlds one after another. The framework calls no SetUp here, and Fight starts the level
// itself.
class SoldiersFight : public SampleLevelFixture
{
public:
    // The empty body makes the class concrete, which a local object of it needs.
    void TestBody() override {}

    // extraDraws draws of the AI generator are made before the soldiers are given their individuals.
    std::vector<std::string> Fight(int extraDraws);

protected:
    // Returns null when the created object is not a T. The name matters for the individual
    // resource, since PutDown asks for it by name.
    template <typename T>
    T* Make(const char* name)
    {
        AddToDatabaseInitCallback callback(gGlobalContext.mDatabase);
        auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        if (object != nullptr)
        {
            object->SetName(String(name));
        }
        return object;
    }

    // Builds in code the individual that both soldiers share. It needs the level running, because
    // the behaviours are looked up in it, and it must come before PutDown, which refers to
    // "FightingSoldier". A failed ASSERT leaves only this function, and Fight carries on to its
    // own check of the agents.
    void MakeIndividualResource()
    {
        auto* resource = Make<AIIndividualResource>("FightingSoldier");
        ASSERT_NE(resource, nullptr);
        for (const char* name : {"SampleEliminateThreats", "SampleKeepWeaponReady", "SampleIdle"})
        {
            auto* behaviour = Find<AIBehaviourResource>(name);
            ASSERT_NE(behaviour, nullptr) << name;
            AddCounted(resource->mBehaviours, behaviour);
        }
        auto* configuration = Make<AIIndividualConfig>("FightingSoldierConfig");
        AddCounted(resource->mConfigurations, configuration);
        resource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
        auto* rifle = Make<AIWeaponPreference>("FightingSoldierRifle");
        rifle->mWeaponId = String("v36_burst");
        rifle->mPreference.Add(AIConditional::kResult, 0, 1.0f);
        rifle->mAimTime = 0.4f;
        AddCounted(resource->mPreferences, rifle);
        auto* skills = Make<AISkillResource>("FightingSoldierSkills");
        for (const char* goal : {"SelectWeapon", "AimAt", "Attack", "WeaponLoad", "Idle", "Move", "Posture"})
        {
            skills->mBodyGoals.Add(String(goal));
        }
        for (const char* skill :
             {"UseGunZor", "AimAtZor", "AimOnSpotZor", "SwitchWeaponZor", "LoadWeaponZor", "PostureChangeZor",
              "IdleZor", "WalkForwardZor", "SprintZor", "WalkBackwardZor", "WalkLeftZor", "WalkRightZor"})
        {
            skills->mSkills.Add(String(skill));
        }
        MsgInit init(nullptr, gGlobalContext.mDatabase);
        // Comes after both loops, so that the goal and skill names are all in the lists when they
        // are resolved.
        skills->ResolveClasses(init);
        resource->mSkills.Reset(skills);
        resource->mIsWaypointBased = false;
    }

    // Turns a soldier of the level into a fighter, or returns null if the level has none of that
    // name. The heading is in radians about the vertical z axis.
    ThirdPersonHumanoidActor* PutDown(const char* name, uint32_t faction, const Vector3& position, float heading)
    {
        auto* soldier = Find<ThirdPersonHumanoidActor>(name);
        if (soldier == nullptr)
        {
            return nullptr;
        }
        soldier->SetFactionBits(faction);
        Quaternion facing;
        facing.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), heading);
        (void)soldier->Teleport(position, facing, true);
        // Swaps only the entity kind for AI; the flags outside the kind mask stay as they were.
        soldier->SetFlags((soldier->GetFlags() & ~kEntityKindMask) | kEntityAI);
        soldier->GetControllers().Push(&AIControllerImp::StaticClassDescriptor);
        // The controller is pushed first, so there is one to take the individual.
        soldier->UseAIController(String("FightingSoldier"));
        return soldier;
    }
};

// A null object reads "none", the same word Seen starts with, so something that was never set
// makes no line.
std::string ClassName(const CoreObject* object)
{
    return object != nullptr ? object->GetClassDescriptor()->GetName().GetText() : "none";
}

// Strips the prefix only at the very start: "AIGoalEliminateThreats" with "AIGoal" gives
// "EliminateThreats", while "none" comes back unchanged.
std::string Short(const std::string& name, const char* prefix)
{
    const std::string start(prefix);
    return name.rfind(start, 0) == 0 ? name.substr(start.size()) : name;
}

// What the trace last showed of one soldier.
struct Seen
{
    // The -1 values here and below stand for "nothing shown yet", so the first look at a living
    // soldier writes his alert level as "alert -1->0" if it is 0, and his health. mAlive starts
    // true, so being alive at the start writes nothing.
    int32_t mAlert = -1;
    std::string mTarget = "none";
    std::string mGoal = "none";
    int32_t mStepIndex = -1;
    int32_t mStepStatus = -1;
    std::string mSlot = "none";
    float mHealth = -1.0f;
    bool mAlive = true;
};

// Compares one soldier with what was last shown and writes only the differences. The actors are
// borrowed, not owned, and must outlive the fighter.
class Fighter
{
public:
    Fighter(const char* tag, Actor* actor, Actor* enemy) : mTag(tag), mActor(actor), mEnemy(enemy) {}

    // The order of the checks is the order of lines within a frame, so moving one changes the
    // pinned trace.
    void Note(float time, std::vector<std::string>& trace)
    {
        char line[256];
        std::snprintf(line, sizeof(line), "%.4f %s ", time, mTag);
        // Copied out because the buffer is reused for the lines below.
        const std::string at(line);
        auto* individual = RttiCast<AIIndividual>(mActor->FindAIAgent());
        if (mActor->IsAlive() != mSeen.mAlive)
        {
            mSeen.mAlive = mActor->IsAlive();
            trace.push_back(at + (mSeen.mAlive ? "alive" : "down"));
        }
        if (mActor->GetHealth() != mSeen.mHealth)
        {
            std::snprintf(line, sizeof(line), "health %.2f", mActor->GetHealth());
            trace.push_back(at + line);
            mSeen.mHealth = mActor->GetHealth();
        }
        // Death and health are noted before this return, so they are still traced for a soldier
        // who has no individual.
        if (individual == nullptr)
        {
            return;
        }
        const int32_t alert = individual->GetThreats().GetAlertLevel();
        if (alert != mSeen.mAlert)
        {
            trace.push_back(at + "alert " + std::to_string(mSeen.mAlert) + "->" + std::to_string(alert));
            mSeen.mAlert = alert;
        }
        const AIObjectRef& target = individual->GetCurrentTarget();
        const std::string targetName = target.mObject == nullptr                            ? "none"
                                       : target.mObject == mEnemy->GetAIObjectRef().mObject ? "enemy"
                                                                                            : "other";
        if (targetName != mSeen.mTarget)
        {
            mSeen.mTarget = targetName;
            trace.push_back(at + "target " + targetName);
        }
        const AIGoal* current = individual->GetCurrentGoal();
        const std::string goal = Short(ClassName(current), "AIGoal");
        // Goals are compared by class name, so one goal replaced by another of the same class
        // writes no line.
        if (goal != mSeen.mGoal)
        {
            std::string priorities;
            for (const Counted<AIGoal>& each : individual->GetGoals())
            {
                std::snprintf(line, sizeof(line), " %s %.4f", Short(ClassName(each.Get()), "AIGoal").c_str(),
                              each->mPriority);
                priorities += line;
            }
            // Each entry was added with a space in front; substr(1) drops the first one.
            trace.push_back(at + "goals [" + priorities.substr(1) + "] -> " + goal);
            mSeen.mGoal = goal;
            // Forgets the old goal's step, so the new goal's step is written even if its index and
            // status happen to be the same.
            mSeen.mStepIndex = -1;
            mSeen.mStepStatus = -1;
        }
        if (current != nullptr &&
            (current->mPlan.mIndex != mSeen.mStepIndex || current->mPlan.mStatus != mSeen.mStepStatus))
        {
            mSeen.mStepIndex = current->mPlan.mIndex;
            mSeen.mStepStatus = current->mPlan.mStatus;
            const int32_t index = mSeen.mStepIndex;
            // An index outside the plan is shown as "end": with three steps, index 3 is past the
            // last.
            const std::string step = index >= 0 && index < current->mPlan.mSteps.GetCount()
                                         ? Short(ClassName(current->mPlan.mSteps[index].Get()), "AIAction")
                                         : "end";
            std::snprintf(line, sizeof(line), "step %s#%d %s status=%d result=%d", goal.c_str(), index, step.c_str(),
                          mSeen.mStepStatus, current->mPlan.mResult);
            trace.push_back(at + line);
        }
        const std::string slot = ClassName(individual->GetBody().GetSlot(3));
        if (slot != mSeen.mSlot)
        {
            mSeen.mSlot = slot;
            // The slot keeps its full class name, which the test's search for "slot 3
            // AIBodyGoalAttack" relies on.
            trace.push_back(at + "slot 3 " + (slot == "none" ? std::string("clear") : slot));
        }
    }

private:
    const char* mTag;
    Actor* mActor;
    Actor* mEnemy;
    Seen mSeen;
};

std::vector<std::string> SoldiersFight::Fight(int extraDraws)
{
    std::vector<std::string> trace;
    StartLevel();
    // A failed ASSERT inside StartLevel returns only from StartLevel, so the failure has to be
    // asked for here.
    if (HasFatalFailure())
    {
        return trace;
    }
    // Shares the vector with the fighters, so draws and changes stand in the order they happened.
    // It exists before the extra draws are made.
    AIDrawLog log(trace);
    for (int i = 0; i < extraDraws; ++i)
    {
        (void)mApplication->GetAIManager()->Random("extra");
    }
    MakeIndividualResource();
    // The player waits in the first room, out of the fight.
    PutPlayerAt(0.0f, 1.0f);
    // At x = -3 he must look along +x. Turning +y by -90 degrees about z gives +x; the other
    // soldier, at x = 3, turns by +90 degrees to look along -x.
    ThirdPersonHumanoidActor* ucf = PutDown("Guard1", kEntityUCF, Vector3(-3.0f, 12.0f, 0.0f), -1.5707963f);
    ThirdPersonHumanoidActor* drk = PutDown("Guard2", kEntityDraskari, Vector3(3.0f, 12.0f, 0.0f), 1.5707963f);
    if (ucf == nullptr || drk == nullptr || ucf->FindAIAgent() == nullptr || drk->FindAIAgent() == nullptr)
    {
        // ASSERT macros cannot be used in a function that returns a value, hence the recorded
        // failure and the early return.
        ADD_FAILURE() << "both soldiers with their individuals";
        return trace;
    }
    Fighter u("U", ucf, drk);
    Fighter d("D", drk, ucf);
    // The living are checked before a frame, so the frame in which one dies is still noted for
    // both. The limit of 900 frames ends a fight that nobody wins.
    for (int frame = 0; frame < 900 && ucf->IsAlive() && drk->IsAlive(); ++frame)
    {
        // One frame at a time, so that no change between two looks is merged with another frame's.
        if (!Run(Idle(), 1))
        {
            break;
        }
        const float time = mApplication->GetTime();
        u.Note(time, trace);
        d.Note(time, trace);
    }
    return trace;
}

} // namespace

TEST(SampleSoldiersFight, TheySpotEachOtherAndFireUntilOneIsDown)
{
    std::vector<std::string> trace;
    {
        // The world is gone at the end of the block; the trace outlives it.
        SoldiersFight world;
        trace = world.Fight(0);
    }
    ExpectGoldenTrace("soldiers_fight", trace);
    // True if the phrase occurs anywhere in some line, so the times in front need not be known.
    auto has = [&trace](const std::string& phrase)
    {
        return std::any_of(trace.begin(), trace.end(),
                           [&](const std::string& line) { return line.find(phrase) != std::string::npos; });
    };
    EXPECT_TRUE(has("U target enemy") && has("D target enemy")) << "each chose the other";
    EXPECT_TRUE(has("U goals") && has("-> EliminateThreats")) << "both fought";
    EXPECT_TRUE(has("slot 3 AIBodyGoalAttack")) << "bursts fired";
    // Fails if the frame limit is reached with both still standing.
    EXPECT_TRUE(has(" down")) << "one of them killed by the damage rules";
}

// The fight again gives the same trace; one extra draw of the AI generator changes it.
TEST(SampleSoldiersFight, IsReproducibleAndEveryDrawCounts)
{
    // Each fight has its own block, so one world is destroyed before the next is made: they use
    // the same global context.
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<std::string> drawn;
    {
        SoldiersFight world;
        first = world.Fight(0);
    }
    {
        SoldiersFight world;
        second = world.Fight(0);
    }
    {
        SoldiersFight world;
        drawn = world.Fight(1);
    }
    // Compares the whole traces, line by line and in order, including the times and the draws.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, drawn);
}
