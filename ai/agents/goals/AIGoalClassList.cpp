#include "ai/agents/goals/AIGoalClassList.h"

#include "ai/agents/goals/AIGoalEliminateThreats.h"
#include "ai/agents/goals/AIGoalFlee.h"
#include "ai/agents/goals/AIGoalIdle.h"
#include "ai/agents/goals/AIGoalKeepWeaponReady.h"
#include "core/object/ClassRegistry.h"

namespace
{

constexpr const char* kGoal = "AIGoal";
constexpr const char* kCommanded = "AIGoalCommandActivated";
constexpr const char* kSpecialObject = "AIGoalUseSpecialObject";

const AIGoalClassEntry kGoalClasses[] = {
    {"AIGoalApproachSquad", kGoal, nullptr},
    {"AIGoalAttackMarker", kCommanded, nullptr},
    {"AIGoalCollectObject", kCommanded, nullptr},
    {"AIGoalCloseCombatAttack", kCommanded, nullptr},
    {"AIGoalEliminateThreats", kCommanded, &AIGoalEliminateThreats::StaticClassDescriptor},
    {"AIGoalFleeDangerArea", kGoal, nullptr},
    {"AIGoalFleeSquad", kCommanded, nullptr},
    {"AIGoalFlee", kCommanded, &AIGoalFlee::StaticClassDescriptor},
    {"AIGoalHealSelf", kGoal, nullptr},
    {"AIGoalJoinSquad", kGoal, nullptr},
    {"AIGoalKeepWeaponReady", kCommanded, &AIGoalKeepWeaponReady::StaticClassDescriptor},
    {"AIGoalMoveToPosition", kCommanded, nullptr},
    {"AIGoalPatrol", kCommanded, nullptr},
    {"AIGoalPursueThreat", kGoal, nullptr},
    {"AIGoalScanSurroundings", kCommanded, nullptr},
    {"AIGoalSearchThreat", kGoal, nullptr},
    {"AIGoalSuppressThreats", kCommanded, nullptr},
    {"AIGoalSurvival", kCommanded, nullptr},
    {"AIGoalUseSpecialObject", kCommanded, nullptr},
    {"AIGoalUseIdleObject", kSpecialObject, nullptr},
    {"AIGoalUseEmplacedWeapon", kSpecialObject, nullptr},
    {"AIGoalWander", kCommanded, nullptr},
    {"AIGoalRelocate", kGoal, nullptr},
    {"AIGoalUseOrderedObject", kSpecialObject, nullptr},
    {"AIGoalIdle", kGoal, &AIGoalIdle::StaticClassDescriptor},
    {"AIGoalTalk", kCommanded, nullptr},
    {"AIGoalPlayAnimation", kCommanded, nullptr},
};

} // namespace

std::span<const AIGoalClassEntry> GetIndividualGoalClasses()
{
    return kGoalClasses;
}

void RegisterIndividualGoalClasses()
{
    for (const AIGoalClassEntry& entry : kGoalClasses)
    {
        if (entry.mDescriptor != nullptr)
        {
            ClassRegistry::RegisterClass(entry.mDescriptor);
        }
    }
}
