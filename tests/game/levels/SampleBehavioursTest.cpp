// The sample soldiers' behaviours as the level loads them: each names a goal the AI has and a plan whose every step
// is one the AI builds, so that no plan comes out shorter than written, and the goal made from it carries every step.

#include "tests/game/levels/SampleLevelFixture.h"

#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AIPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Adds nothing to the fixture; it gives these tests a suite name of their own, while StartLevel
// and Find come from the base.
class SampleBehaviours : public SampleLevelFixture
{
};

// A null descriptor becomes "none", so a class that was not resolved shows up as a readable
// mismatch instead of a null dereference.
std::string NameOf(const ClassDescriptor* descriptor)
{
    return descriptor != nullptr ? descriptor->GetName().GetText() : "none";
}

} // namespace

TEST_F(SampleBehaviours, EveryGoalAndStepOfTheirPlansIsBuilt)
{
    StartLevel();
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    struct Row
    {
        const char* mName;
        const char* mGoal;
        std::vector<std::string> mPlan;
    };
    // Plan steps stand in the order they must run, since the vectors are compared element by
    // element.
    const Row rows[] = {
        {"SampleEliminateThreats",
         "AIGoalEliminateThreats",
         {"AIActionSelectTarget", "AIActionSelectBestWeapon", "AIActionAttackTarget"}},
        {"SampleCloseCombatAttack",
         "AIGoalCloseCombatAttack",
         {"AIActionSelectTarget", "AIActionSelectCloseCombatWeapon", "AIActionCloseCombatAttack"}},
        {"SampleKeepWeaponReady", "AIGoalKeepWeaponReady", {"AIActionSelectReloadWeapon"}},
        {"SampleSuppressThreats", "AIGoalSuppressThreats", {"AIActionSelectTarget", "AIActionSelectSuppressiveWeapon"}},
        {"SampleSearchThreat", "AIGoalSearchThreat", {"AIActionSelectSearchTarget", "AIActionSelectScanWeapon"}},
        {"SamplePatrol", "AIGoalPatrol", {"AIActionSelectMoveWeapon"}},
        {"SampleAttackMarker", "AIGoalAttackMarker", {"AIActionSelectBestWeapon", "AIActionAttackMarker"}},
        {"SampleIdle", "AIGoalIdle", {"AIActionSelectNullWeapon"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        auto* behaviour = Find<AIBehaviourResource>(row.mName);
        // Ends the whole test, so the rows after a missing behaviour go unchecked.
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(NameOf(behaviour->GetGoalClass()), row.mGoal);
        std::vector<std::string> plan;
        for (const ClassDescriptor* step : behaviour->GetPlanClasses())
        {
            plan.push_back(NameOf(step));
        }
        EXPECT_EQ(plan, row.mPlan);
        // Compares resolved classes with written names: three names with two classes gives 2
        // against 3.
        EXPECT_EQ(behaviour->GetPlanClasses().GetCount(), behaviour->mPlanNames.GetCount()) << "a step left out";
        Counted<AIGoal> goal(behaviour->CreateGoal(mApplication->GetWorldDatabase()));
        ASSERT_NE(goal, nullptr);
        // Only the number of built steps is compared here; their classes and order were checked
        // above on the resource.
        EXPECT_EQ(goal->mPlan.mSteps.GetCount(), static_cast<int32_t>(row.mPlan.size()));
    }
    // Checked after the loop so that reports made while creating the goals count too.
    EXPECT_FALSE(SystemReportCapture::Contains("which is no")) << "no class that is not a goal or a step";
}
