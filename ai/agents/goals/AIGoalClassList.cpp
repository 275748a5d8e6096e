#include "ai/agents/goals/AIGoalClassList.h"

#include "ai/agents/goals/AIGoalAttackMarker.h"
#include "ai/agents/goals/AIGoalCloseCombatAttack.h"
#include "ai/agents/goals/AIGoalEliminateThreats.h"
#include "ai/agents/goals/AIGoalFlee.h"
#include "ai/agents/goals/AIGoalIdle.h"
#include "ai/agents/goals/AIGoalKeepWeaponReady.h"
#include "ai/agents/goals/AIGoalMoveToPosition.h"
#include "ai/agents/goals/AIGoalPatrol.h"
#include "ai/agents/goals/AIGoalPlayAnimation.h"
#include "ai/agents/goals/AIGoalScanSurroundings.h"
#include "ai/agents/goals/AIGoalSearchThreat.h"
#include "ai/agents/goals/AIGoalSuppressThreats.h"
#include "ai/agents/goals/AIGoalTalk.h"
#include "core/object/ClassRegistry.h"

namespace
{

constexpr const char* kGoal = "AIGoal";
constexpr const char* kCommanded = "AIGoalCommandActivated";
constexpr const char* kSpecialObject = "AIGoalUseSpecialObject";

const AIGoalClassEntry kGoalClasses[] = {
    {"AIGoalApproachSquad", kGoal, nullptr},
    {"AIGoalAttackMarker", kCommanded, &AIGoalAttackMarker::StaticClassDescriptor},
    {"AIGoalCollectObject", kCommanded, nullptr},
    {"AIGoalCloseCombatAttack", kCommanded, &AIGoalCloseCombatAttack::StaticClassDescriptor},
    {"AIGoalEliminateThreats", kCommanded, &AIGoalEliminateThreats::StaticClassDescriptor},
    {"AIGoalFleeDangerArea", kGoal, nullptr},
    {"AIGoalFleeSquad", kCommanded, nullptr},
    {"AIGoalFlee", kCommanded, &AIGoalFlee::StaticClassDescriptor},
    {"AIGoalHealSelf", kGoal, nullptr},
    {"AIGoalJoinSquad", kGoal, nullptr},
    {"AIGoalKeepWeaponReady", kCommanded, &AIGoalKeepWeaponReady::StaticClassDescriptor},
    {"AIGoalMoveToPosition", kCommanded, &AIGoalMoveToPosition::StaticClassDescriptor},
    {"AIGoalPatrol", kCommanded, &AIGoalPatrol::StaticClassDescriptor},
    {"AIGoalPursueThreat", kGoal, nullptr},
    {"AIGoalScanSurroundings", kCommanded, &AIGoalScanSurroundings::StaticClassDescriptor},
    {"AIGoalSearchThreat", kGoal, &AIGoalSearchThreat::StaticClassDescriptor},
    {"AIGoalSuppressThreats", kCommanded, &AIGoalSuppressThreats::StaticClassDescriptor},
    {"AIGoalSurvival", kCommanded, nullptr},
    {"AIGoalUseSpecialObject", kCommanded, nullptr},
    {"AIGoalUseIdleObject", kSpecialObject, nullptr},
    {"AIGoalUseEmplacedWeapon", kSpecialObject, nullptr},
    {"AIGoalWander", kCommanded, nullptr},
    {"AIGoalRelocate", kGoal, nullptr},
    {"AIGoalUseOrderedObject", kSpecialObject, nullptr},
    {"AIGoalIdle", kGoal, &AIGoalIdle::StaticClassDescriptor},
    {"AIGoalTalk", kCommanded, &AIGoalTalk::StaticClassDescriptor},
    {"AIGoalPlayAnimation", kCommanded, &AIGoalPlayAnimation::StaticClassDescriptor},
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
