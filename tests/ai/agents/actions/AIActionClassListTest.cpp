#include "ai/agents/actions/AIActionClassList.h"

#include "ai/AILibrary.h"
#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Made by name and nothing more: an action reads no attributes and enters no database.
class MakeOnly : public ObjectCreationCallback
{
public:
    MakeOnly() : ObjectCreationCallback(nullptr) {}
    void OnCreated(CoreObject*) override {}
};

// The classes whose steps come with the movement, position, object-use, squad and talk steps; until then a plan that
// names one is made without it.
const std::set<std::string> kNotYetBuilt = {
    "AIActionPickEmplacedWeapon",  "AIActionPickIdleObject",
    "AIActionFireEmplacedWeapon",  "AIActionJoinSquad",
    "AIActionLeaveSquad",          "AIActionPickFleeDangerAreaPosition",
    "AIActionPickRallyPosition",   "AIActionPickSquadJoinPosition",
    "AIActionMoveToSpecialObject", "AIActionPickSearchPosition",
    "AIActionPlayCowerAnimation",  "AIActionTalk",
};

// The safe move runs the plain move it is listed under, made by name, rather than deriving from it.
const std::set<std::string> kWrapsItsParent = {"AIActionMoveToSafePosition"};

} // namespace

// The list holds the 56 classes once each, in their fixed order, every parent one of them or the base; each built
// class is made by name as an object of its own class under its listed parent, and each one still to come names no
// class at all.
TEST(AIActionClassList, EveryListedClassIsMadeByNameUnderItsParent)
{
    RegisterAI();
    const auto classes = GetIndividualActionClasses();
    ASSERT_EQ(classes.size(), 56u);
    EXPECT_STREQ(classes.front().mName, "AIActionAttackTarget");
    EXPECT_STREQ(classes[22].mName, "AIActionSelectBestWeapon");
    EXPECT_STREQ(classes.back().mName, "AIActionTalk");
    std::set<std::string> names;
    for (const AIActionClassEntry& entry : classes)
    {
        names.insert(entry.mName);
    }
    ASSERT_EQ(names.size(), 56u);
    for (const AIActionClassEntry& entry : classes)
    {
        SCOPED_TRACE(entry.mName);
        EXPECT_TRUE(names.count(entry.mParent) == 1 || std::string(entry.mParent) == "AIIndividualAction");
        EXPECT_EQ(kNotYetBuilt.count(entry.mName) == 1, entry.mDescriptor == nullptr);
        ClassDescriptor* found = ClassRegistry::FindClass(String(entry.mName));
        if (entry.mDescriptor == nullptr)
        {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_EQ(found, entry.mDescriptor);
        ASSERT_NE(found->GetParent(), nullptr);
        EXPECT_STREQ(found->GetParent()->GetName().GetText(),
                     kWrapsItsParent.count(entry.mName) == 1 ? "AIIndividualAction" : entry.mParent);
        MakeOnly none;
        Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String(entry.mName), none));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassDescriptor(), entry.mDescriptor);
        EXPECT_NE(RttiCast<AIIndividualAction>(made.Get()), nullptr);
    }
}

// A behaviour naming a step still to come is made without it; the steps built keep their order.
TEST(AIActionClassList, AStepStillToComeLeavesThePlanShorter)
{
    RegisterAI();
    Counted<AIBehaviourResource> behaviour(new AIBehaviourResource());
    behaviour->mGoalName = String("Custom");
    for (const char* step : {"SelectTarget", "FireEmplacedWeapon", "SelectBestWeapon", "AttackTarget"})
    {
        behaviour->mPlanNames.Add(String(step));
    }
    MsgInit init;
    (void)behaviour->SendMessage(init);
    Counted<AIGoal> goal(behaviour->CreateGoal(nullptr));
    ASSERT_NE(goal, nullptr);
    std::vector<std::string> steps;
    for (const Counted<AIAction>& step : goal->mPlan.mSteps)
    {
        steps.push_back(step->GetClassDescriptor()->GetName().GetText());
    }
    EXPECT_EQ(steps,
              (std::vector<std::string>{"AIActionSelectTarget", "AIActionSelectBestWeapon", "AIActionAttackTarget"}));
}

// However a step ends, the four slots of plan steps are emptied and the speech slots and those above are kept.
TEST(AIActionClassList, EndingAStepEmptiesSlotsThreeToSix)
{
    for (const bool aborted : {false, true})
    {
        SCOPED_TRACE(aborted ? "aborted" : "finished");
        action_test::Rig rig;
        rig.Ready();
        AIBodyGoalContainer& goals = rig.individual->GetBody();
        goals.AddGoal(new AIBodyGoalIdle());
        goals.AddGoal(new AIBodyGoalGesture());
        goals.SetBody(rig.body.Get());
        goals.SetGoal<AIBodyGoalGesture>(0);
        for (int32_t slot = 3; slot <= 7; ++slot)
        {
            goals.SetGoal<AIBodyGoalIdle>(slot);
        }
        MakeOnly none;
        Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String("AIActionSelectTarget"), none));
        auto* step = RttiCast<AIIndividualAction>(made.Get());
        ASSERT_NE(step, nullptr);
        if (aborted)
        {
            step->OnAbort(*rig.individual, 1.0f);
        }
        else
        {
            step->OnFinish(*rig.individual, 1.0f);
        }
        EXPECT_NE(rig.Slot(0), nullptr);
        for (int32_t slot = 3; slot <= 6; ++slot)
        {
            EXPECT_EQ(rig.Slot(slot), nullptr) << slot;
        }
        EXPECT_NE(rig.Slot(7), nullptr);
    }
}

TEST(AIActionClassList, TheTwoConstants)
{
    EXPECT_EQ(kMinSuppressionDistanceSquared, 3.5f * 3.5f);
    EXPECT_EQ(kNoDirection.x, 3.4028235e38f);
    EXPECT_EQ(kNoDirection.y, kNoDirection.x);
    EXPECT_EQ(kNoDirection.z, kNoDirection.x);
}
