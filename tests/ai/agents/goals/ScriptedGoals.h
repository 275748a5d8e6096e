#pragma once

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/goals/AIGoalWander.h"
#include "ai/agents/goals/preservation/AIGoalHealSelf.h"
#include "ai/agents/goals/preservation/AIGoalSurvival.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

// Goals whose readings of the individual the tests set by hand, and a rig whose individual has a configuration of
// its own.
namespace goal_test
{

class ScriptedSurvival : public AIGoalSurvival
{
public:
    float mSight = 1.0f;
    float mHearing = 1.0f;
    bool mCanFight = true;
    bool mExposed = false;

protected:
    void GetPerceptionFactors(AIAgent&, float& sight, float& hearing) override
    {
        sight = mSight;
        hearing = mHearing;
    }
    bool CanFireAtWithAnyWeapon(AIAgent&, const AIThreat&) override { return mCanFight; }
    bool IsExposed(AIAgent&) override { return mExposed; }
};

class ScriptedHealSelf : public AIGoalHealSelf
{
public:
    float mReserve = 1.0f;

protected:
    float GetReplenishableRatio(AIAgent&) override { return mReserve; }
};

class ScriptedWander : public AIGoalWander
{
public:
    bool mMarkers = true;

protected:
    bool HasWanderMarkers(AIAgent&) override { return mMarkers; }
};

struct ConfiguredRig : action_test::Rig
{
    // Ready, with the configuration chosen for the individual (attached again to choose it).
    void ReadyWithConfiguration()
    {
        AddCounted(resource->mConfigurations, config.Get());
        resource->mConfigurationCondition = AssembleConditional("result 0");
        Ready();
        individual->Attach(body.Get(), action_test::Things::Ref(self), false);
    }

    Counted<AIIndividualConfig> config{new AIIndividualConfig()};
};

} // namespace goal_test
