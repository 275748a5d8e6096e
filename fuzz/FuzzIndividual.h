#pragma once

#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/containers/Counted.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzNavMap.h"
#include "tests/ai/AIKinematicBody.h"

#include <vector>

// What the AI fuzzers that run one individual on the kinematic body share: its body goals and the threats the input
// places on the map.
namespace fuzz_individual
{

// The body goals the move, fire and reload steps post; the weapon choice's goal only where the input's plans choose.
inline void AddBodyGoals(AIIndividual& individual, AIKinematicBody& body, bool withWeaponChoice)
{
    AIBodyGoalContainer& goals = individual.GetBody();
    goals.AddGoal(new AIBodyGoalMove());
    goals.AddGoal(new AIBodyGoalPosture());
    if (withWeaponChoice)
    {
        goals.AddGoal(new AIBodyGoalSelectWeapon());
    }
    goals.AddGoal(new AIBodyGoalAimAt());
    goals.AddGoal(new AIBodyGoalAttack());
    goals.AddGoal(new AIBodyGoalLookAt());
    goals.AddGoal(new AIBodyGoalWeaponLoad());
    goals.SetBody(&body);
}

// One threat on a point of the map, confirmed or not, seen or not and out of sight for up to 25.5 s; null when the
// knowledge takes no more.
inline AIThreat* AddThreat(FuzzBytes& bytes, const fuzz_nav::Map& level, AIIndividual& individual,
                           std::vector<Counted<AIKinematicBody>>& enemies)
{
    enemies.emplace_back(new AIKinematicBody());
    enemies.back()->mPosition = fuzz_nav::PointIn(bytes, level);
    AIThreat* threat = individual.GetThreats().AddThreat(enemies.back()->GetObjectRef());
    if (threat == nullptr)
    {
        return nullptr;
    }
    threat->mConfirmation = bytes.Bit() ? 1.0f : 0.5f;
    threat->mSightLevel = bytes.Bit() ? 1.0f : 0.0f;
    threat->mEstimatedPosition = enemies.back()->mPosition;
    threat->mLastSeenPosition = enemies.back()->mPosition;
    threat->mTimeOutOfSight = static_cast<float>(bytes.Byte()) * 0.1f;
    return threat;
}

} // namespace fuzz_individual
