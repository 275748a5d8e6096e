#include "ai/agents/AIBehaviourResource.h"

#include "ai/AILibrary.h"
#include "ai/agents/AIAction.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AIGoal.h"
#include "base/containers/Counted.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A goal and steps of the test's own, registered under the names a behaviour gives after the prefixes, beside an
// abstract step and an object that only shares the prefix.
class AIGoalTestPatrol : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalTestPatrol)

public:
    void Evaluate(AIAgent&, const AITimeSlice&) override {}
};

class AIActionTestStep : public AIAction
{
    DROVMARK_DECLARE_CLASS(AIActionTestStep)

public:
    int32_t Init(AIAgent&, float) override { return kDone; }
    int32_t Update(AIAgent&, const AITimeSlice&) override { return kDone; }
};

class AIActionTestOther : public AIActionTestStep
{
    DROVMARK_DECLARE_CLASS(AIActionTestOther)
};

class AIActionTestAbstract : public AIAction
{
    DROVMARK_DECLARE_CLASS(AIActionTestAbstract)
};

class AIActionTestUnrelated : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIActionTestUnrelated)
};

DROVMARK_DEFINE_CLASS(AIGoalTestPatrol, AIGoal) {}
DROVMARK_DEFINE_CLASS(AIActionTestStep, AIAction) {}
DROVMARK_DEFINE_CLASS(AIActionTestOther, AIActionTestStep) {}
DROVMARK_DEFINE_ABSTRACT_CLASS(AIActionTestAbstract, AIAction) {}
DROVMARK_DEFINE_CLASS(AIActionTestUnrelated, CoreObject) {}

namespace
{

struct BehaviourFixture : testing::Test
{
    static void SetUpTestSuite()
    {
        RegisterAI();
        for (ClassDescriptor* descriptor :
             {&AIGoalTestPatrol::StaticClassDescriptor, &AIActionTestStep::StaticClassDescriptor,
              &AIActionTestOther::StaticClassDescriptor, &AIActionTestAbstract::StaticClassDescriptor,
              &AIActionTestUnrelated::StaticClassDescriptor})
        {
            (void)ClassRegistry::RegisterClass(descriptor);
        }
    }

    Counted<AIBehaviourResource> Make(const char* goal, std::vector<const char*> plan)
    {
        Counted<AIBehaviourResource> behaviour(new AIBehaviourResource());
        (void)behaviour->SetName(String("Soldier"));
        behaviour->mGoalName = String(goal);
        for (const char* step : plan)
        {
            behaviour->mPlanNames.Add(String(step));
        }
        MsgInit init;
        (void)behaviour->SendMessage(init);
        return behaviour;
    }
    static std::vector<std::string> StepClasses(AIGoal* goal)
    {
        std::vector<std::string> names;
        for (const Counted<AIAction>& step : goal->mPlan.mSteps)
        {
            names.push_back(step->GetClassDescriptor()->GetName().GetText());
        }
        return names;
    }

    SystemReportCapture mReports;
};

} // namespace

// Names that name no class are left out of the plan, the others keep their order; each goal gets its own steps.
TEST_F(BehaviourFixture, UnknownPlanNamesAreLeftOut)
{
    Counted<AIBehaviourResource> behaviour = Make("TestPatrol", {"TestStep", "TestMissing", "TestOther"});
    Counted<AIGoal> first(behaviour->CreateGoal(nullptr));
    Counted<AIGoal> second(behaviour->CreateGoal(nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetClassDescriptor()->GetName().GetText(), "AIGoalTestPatrol");
    EXPECT_EQ(StepClasses(first.Get()), (std::vector<std::string>{"AIActionTestStep", "AIActionTestOther"}));
    ASSERT_EQ(second->mPlan.mSteps.GetCount(), 2);
    EXPECT_NE(second->mPlan.mSteps[0].Get(), first->mPlan.mSteps[0].Get());
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

// A behaviour without plan names gives goals with an empty plan; one whose goal names no class makes no goal.
TEST_F(BehaviourFixture, EmptyPlansAndMissingGoals)
{
    Counted<AIGoal> goal(Make("TestPatrol", {})->CreateGoal(nullptr));
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(goal->mPlan.mSteps.IsEmpty());
    EXPECT_EQ(Make("Nothing", {"TestStep"})->CreateGoal(nullptr), nullptr);
}

// Names from the level's files reach only classes that can be made and are of the expected family: the abstract
// bases themselves, an abstract step and a class that only shares the prefix are refused with a report.
TEST_F(BehaviourFixture, OnlyConcreteClassesOfTheFamilyAreMade)
{
    struct Case
    {
        const char* mName;
        const char* mGoal;
        const char* mStep;
        const char* mReported;
    };
    const Case cases[] = {
        {"the goal base", "", "TestStep", "AIGoal,"},
        {"a step class as goal", "TestPatrol", "", "AIAction,"},
        {"an abstract step", "TestPatrol", "TestAbstract", "AIActionTestAbstract"},
        {"an unrelated class", "TestPatrol", "TestUnrelated", "AIActionTestUnrelated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        Counted<AIBehaviourResource> behaviour = Make(c.mGoal, {c.mStep});
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReported))
            << testing::PrintToString(SystemReportCapture::Reports());
        Counted<AIGoal> goal(behaviour->CreateGoal(nullptr));
        if (goal)
        {
            EXPECT_TRUE(goal->mPlan.mSteps.IsEmpty());
        }
    }
}

// "Attack" reads any text but "Never" and "Aim" as Always and writes its names back; "Posture" refuses other text.
TEST(AIContextResource, EnumerationsReadTheirNames)
{
    RegisterAI();
    Counted<AIContextResource> context(new AIContextResource());
    struct Case
    {
        const char* mAttribute;
        const char* mText;
        bool mTaken;
        int32_t AIContextResource::*mField;
        int32_t mValue;
        const char* mWritten;
    };
    const Case cases[] = {
        {"Movement.Attack", "Aim", true, &AIContextResource::mAttack, 1, "Aim"},
        {"Movement.Attack", "whenever", true, &AIContextResource::mAttack, 2, "Always"},
        {"Movement.Attack", "never", true, &AIContextResource::mAttack, 0, "Never"},
        {"Movement.Path", "TACTICAL", true, &AIContextResource::mPath, 1, "tactical"},
        {"Movement.Path", "shortest", false, &AIContextResource::mPath, 1, "tactical"},
        {"Movement.Posture", "stealth", true, &AIContextResource::mPosture, 2, "Stealth"},
        {"Movement.Posture", "crawl", false, &AIContextResource::mPosture, 2, "Stealth"},
        {"Movement.Reload", "deplete", true, &AIContextResource::mReload, 2, "Deplete"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mAttribute << " " << c.mText);
        AttributeRecord* attribute = context->FindAttribute(c.mAttribute);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->FromText(context.Get(), String(c.mText), 0), c.mTaken);
        EXPECT_EQ(context.Get()->*c.mField, c.mValue);
        String written;
        EXPECT_TRUE(attribute->ToText(context.Get(), written));
        EXPECT_STREQ(written.GetText(), c.mWritten);
    }
}
