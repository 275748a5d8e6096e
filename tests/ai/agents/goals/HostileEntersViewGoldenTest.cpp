// A hostile entering view: soldier A (Blue) stands at the origin looking up +y with the built-in perception, on a
// patrol order (its walk a scripted step that never ends), with a rifle whose preference aims 0.4 s. P (Red) walks in
// from the left at 2.5 m/s, 6 m ahead (in the rifle's reach before it comes into view), and stops straight in front of
// A. A confirms P, the alert level rises, Patrol gives way to EliminateThreats, whose plan selects P as target and the
// rifle, then aims and fires a burst (each burst ends one think after it starts, as the body's gun would end it). The
// trace has a line per think and one per change: the alert level, the threat record, the current goal, each step's
// start and end, slot 3, the lines said and the AI generator's draws.

#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/perception/AIStimulusManager.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "entity/services/AIStimulus.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/AITestConditionals.h"
#include "tests/ai/agents/individual/AIIndividualTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace individual_test;

namespace
{

// Soldiers whose one aim point for every weapon kind is their chest, 1.2 m up.
class AimableSoldiers : public SoldierThings
{
public:
    static AimableSoldiers& Instance()
    {
        static AimableSoldiers instance;
        return instance;
    }
    static AIObjectRef Ref(Thing& thing) { return AIObjectRef(&Instance(), reinterpret_cast<CoreObject*>(&thing)); }
    int GetPointCount(CoreObject*, int) const override { return 1; }
    Vector3 GetPoint(CoreObject* object, int, int) const override
    {
        return reinterpret_cast<Thing*>(object)->mPosition + Vector3(0.0f, 0.0f, 1.2f);
    }
};

// Walks the patrol for as long as the patrol runs: it stands in for the patrol's position and movement steps.
class AIActionTestPatrolWalk : public AIAction
{
    DROVMARK_DECLARE_CLASS(AIActionTestPatrolWalk)

public:
    int32_t Init(AIAgent&, float) override { return kRunning; }
    int32_t Update(AIAgent&, const AITimeSlice&) override { return kRunning; }
};

DROVMARK_DEFINE_CLASS(AIActionTestPatrolWalk, AIAction) {}

std::string ClassName(const CoreObject* object)
{
    return object != nullptr ? object->GetClassDescriptor()->GetName().GetText() : "none";
}

std::string Short(const std::string& name, const char* prefix)
{
    const std::string start(prefix);
    return name.rfind(start, 0) == 0 ? name.substr(start.size()) : name;
}

class HostileEntersView : public IndividualWorld
{
public:
    void TestBody() override {}

    void AddBehaviour(const char* goal, std::initializer_list<const char*> plan)
    {
        AIBehaviourResource* behaviour = mLevel.Make<AIBehaviourResource>(goal);
        behaviour->mGoalName = String(goal);
        for (const char* step : plan)
        {
            behaviour->mPlanNames.Add(String(step));
        }
        MsgInit init(nullptr, mLevel.Get());
        behaviour->OnInit(init);
        AddCounted(mResource->mBehaviours, behaviour);
    }

    // extraDraws draws of the generator are made before anything else.
    std::vector<std::string> Run(int extraDraws)
    {
        std::vector<std::string> trace;
        AIDrawLog log(trace);
        for (int i = 0; i < extraDraws; ++i)
        {
            (void)mManager->Random("extra");
        }
        (void)ClassRegistry::RegisterClass(&AIActionTestPatrolWalk::StaticClassDescriptor);
        // The scripted walk stands in for picking the patrol marker and walking there: the scene has no navigation.
        AddBehaviour("Patrol", {"TestPatrolWalk"});
        AddBehaviour("EliminateThreats",
                     {"SelectTarget", "SelectBestWeapon", "PickAttackPosition", "MoveToAttack", "AttackTarget"});
        AddBehaviour("Idle", {});
        auto* preference = mLevel.Make<AIWeaponPreference>("Rifle");
        preference->mWeaponId = String("Test");
        preference->mPreference = AssembleConditional("result 1");
        preference->mAimTime = 0.4f;
        AddCounted(mResource->mPreferences, preference);

        Thing& a = AddThing(Vector3(0.0f, 0.0f, 0.0f));
        Thing& p = AddThing(Vector3(-12.0f, 6.0f, 0.0f), true);
        SayingIndividual& individual = AddIndividual(a);
        SoldierBody& body = BodyOf(individual);
        TestAIWeapon& rifle = body.AddWeapon();
        rifle.mRay.mOrigin = Vector3(0.0f, 0.0f, 1.2f);
        rifle.mRay.mDirection = Vector3(0.0f, 1.0f, 0.0f);
        AIBodyGoalContainer& goals = individual.GetBody();
        goals.AddGoal(new AIBodyGoalSelectWeapon());
        goals.AddGoal(new AIBodyGoalAimAt());
        goals.AddGoal(new AIBodyGoalAttack());
        goals.AddGoal(new AIBodyGoalWeaponLoad());
        goals.SetBody(&body);
        AICommand patrol;
        patrol.mType = AICommand::kPatrol;
        patrol.mIssuerLevel = AICommand::kIssuerScript;
        patrol.mCompleteOnEnd = false;
        individual.QueueCommand(patrol);

        AIStimulus* sight =
            mManager->GetStimuli().PostSight(p.mPosition, Vector3(2.5f, 0.0f, 0.0f), AimableSoldiers::Ref(p), 0, 0,
                                             AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f, 1.0f, 1.0f, 0.0f);
        float time = 0.0f;
        int32_t level = individual.GetThreats().GetAlertLevel();
        bool tracked = false;
        std::string goal = "none";
        std::string slot = "none";
        AIObjectRef target;
        std::vector<float> succeeded(3, AIGoal::kNever);
        std::vector<float> failed(3, AIGoal::kNever);
        int32_t stepIndex = -1;
        int32_t stepStatus = -1;
        size_t said = 0;
        char line[128];
        for (int think = 0; think < 40; ++think)
        {
            time += 0.2f;
            SetTime(time);
            if (p.mPosition.x < 0.0f)
            {
                p.mPosition.x += 0.5f;
            }
            p.mEye = p.mPosition + Vector3(0.0f, 0.0f, 1.6f);
            p.mTargetPoints = {p.mPosition + Vector3(0.0f, 0.0f, 1.2f), p.mEye};
            sight->mPosition = p.mPosition;
            sight->mVelocity = p.mPosition.x < 0.0f ? Vector3(2.5f, 0.0f, 0.0f) : Vector3();
            // The body's gun ends a burst one think after the attack goal asks for it.
            if (slot == "AIBodyGoalAttack")
            {
                ++rifle.mBursts;
            }
            std::snprintf(line, sizeof(line), "think A %.4f", time);
            trace.emplace_back(line);
            Think(individual);
            individual.GetBody().Update(AIFrameTime{time, 0.2f});

            const AIThreatKnowledge& threats = individual.GetThreats();
            if (threats.GetAlertLevel() != level)
            {
                trace.push_back("alert A " + std::to_string(level) + "->" + std::to_string(threats.GetAlertLevel()));
                level = threats.GetAlertLevel();
            }
            const bool nowTracked = threats.FindThreat(AimableSoldiers::Ref(p)) >= 0;
            if (nowTracked != tracked)
            {
                tracked = nowTracked;
                trace.push_back(std::string(tracked ? "threat+" : "threat-") + " A P");
            }
            if (individual.GetCurrentTarget() != target)
            {
                target = individual.GetCurrentTarget();
                trace.push_back(std::string("target A ") + (target == AimableSoldiers::Ref(p) ? "P" : "none"));
            }
            for (int32_t i = 0; i < individual.GetGoals().GetCount() && i < 3; ++i)
            {
                const AIGoal& each = *individual.GetGoals()[i];
                const std::string name = Short(ClassName(&each), "AIGoal");
                if (each.mSucceededTime != succeeded[size_t(i)])
                {
                    succeeded[size_t(i)] = each.mSucceededTime;
                    trace.push_back("plan A " + name + " succeeded");
                }
                if (each.mFailedTime != failed[size_t(i)])
                {
                    failed[size_t(i)] = each.mFailedTime;
                    trace.push_back("plan A " + name + " failed");
                }
            }
            const AIGoal* current = individual.GetCurrentGoal();
            const std::string nowGoal = Short(ClassName(current), "AIGoal");
            if (nowGoal != goal)
            {
                std::string priorities;
                for (const Counted<AIGoal>& each : individual.GetGoals())
                {
                    std::snprintf(line, sizeof(line), " %s %.4f", Short(ClassName(each.Get()), "AIGoal").c_str(),
                                  each->mPriority);
                    priorities += line;
                }
                trace.push_back("goals A [" + priorities.substr(1) + "] -> " + nowGoal);
                trace.push_back("switch A " + goal + " -> " + nowGoal);
                goal = nowGoal;
                stepIndex = -1;
                stepStatus = -1;
            }
            if (current != nullptr && (current->mPlan.mIndex != stepIndex || current->mPlan.mStatus != stepStatus))
            {
                stepIndex = current->mPlan.mIndex;
                stepStatus = current->mPlan.mStatus;
                const std::string step = stepIndex >= 0 && stepIndex < current->mPlan.mSteps.GetCount()
                                             ? Short(ClassName(current->mPlan.mSteps[stepIndex].Get()), "AIAction")
                                             : "end";
                std::snprintf(line, sizeof(line), "step A %s#%d %s status=%d result=%d", goal.c_str(), stepIndex,
                              step.c_str(), stepStatus, current->mPlan.mResult);
                trace.emplace_back(line);
            }
            const std::string nowSlot = ClassName(individual.GetBody().GetSlot(3));
            if (nowSlot != slot)
            {
                slot = nowSlot;
                trace.push_back("slot A 3 " + (slot == "none" ? std::string("clear") : slot));
            }
            for (; said < mSaid.size(); ++said)
            {
                trace.push_back("say A " + mSaid[said]);
            }
        }
        std::snprintf(line, sizeof(line), "bursts A %d", rifle.mBursts);
        trace.emplace_back(line);
        return trace;
    }
};

} // namespace

TEST(HostileEntersViewGolden, PatrolGivesWayToEliminateThreats)
{
    HostileEntersView world;
    ExpectGoldenTrace("hostile_enters_view", world.Run(0));
}

// The same scenario again gives the same trace; one extra draw of the generator changes it.
TEST(HostileEntersViewGolden, IsReproducibleAndEveryDrawCounts)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<std::string> drawn;
    {
        HostileEntersView world;
        first = world.Run(0);
    }
    {
        HostileEntersView world;
        second = world.Run(0);
    }
    {
        HostileEntersView world;
        drawn = world.Run(1);
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, drawn);
}
