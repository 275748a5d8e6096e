/*
 * Holds the table of individual goal classes and offers it in two ways: as a read-only view, and
 * by passing its descriptors to the class registry. Both use the same rows, so a class added to
 * the table appears in both. A new goal needs its header included above and a row in the table.
 */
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
#include "ai/agents/goals/AIGoalPursueThreat.h"
#include "ai/agents/goals/AIGoalScanSurroundings.h"
#include "ai/agents/goals/AIGoalSearchThreat.h"
#include "ai/agents/goals/AIGoalSuppressThreats.h"
#include "ai/agents/goals/AIGoalTalk.h"
#include "ai/agents/goals/AIGoalWander.h"
#include "ai/agents/goals/objects/AIGoalCollectObject.h"
#include "ai/agents/goals/objects/AIGoalUseEmplacedWeapon.h"
#include "ai/agents/goals/objects/AIGoalUseIdleObject.h"
#include "ai/agents/goals/objects/AIGoalUseOrderedObject.h"
#include "ai/agents/goals/objects/AIGoalUseSpecialObject.h"
#include "ai/agents/goals/preservation/AIGoalFleeDangerArea.h"
#include "ai/agents/goals/preservation/AIGoalFleeSquad.h"
#include "ai/agents/goals/preservation/AIGoalHealSelf.h"
#include "ai/agents/goals/preservation/AIGoalRelocate.h"
#include "ai/agents/goals/preservation/AIGoalSurvival.h"
#include "ai/agents/goals/squad/AIGoalApproachSquad.h"
#include "ai/agents/goals/squad/AIGoalJoinSquad.h"
#include "core/object/ClassRegistry.h"

namespace
{

// Names for the base column of the table. They are plain text that nothing here compares with the
// descriptors, so a goal that changes its base class needs its row changed by hand.
constexpr const char* kGoal = "AIGoal";
constexpr const char* kCommanded = "AIGoalCommandActivated";
constexpr const char* kSpecialObject = "AIGoalUseSpecialObject";

// Row order is registration order, so placing a row is a decision, not a matter of tidiness.
// AIGoalUseSpecialObject stands ahead of the three rows that name it as their base. The rows keep
// only the addresses of the static descriptors and own nothing.
const AIGoalClassEntry kGoalClasses[] = {
    {"AIGoalApproachSquad", kGoal, &AIGoalApproachSquad::StaticClassDescriptor},
    {"AIGoalAttackMarker", kCommanded, &AIGoalAttackMarker::StaticClassDescriptor},
    {"AIGoalCollectObject", kCommanded, &AIGoalCollectObject::StaticClassDescriptor},
    {"AIGoalCloseCombatAttack", kCommanded, &AIGoalCloseCombatAttack::StaticClassDescriptor},
    {"AIGoalEliminateThreats", kCommanded, &AIGoalEliminateThreats::StaticClassDescriptor},
    {"AIGoalFleeDangerArea", kGoal, &AIGoalFleeDangerArea::StaticClassDescriptor},
    {"AIGoalFleeSquad", kCommanded, &AIGoalFleeSquad::StaticClassDescriptor},
    {"AIGoalFlee", kCommanded, &AIGoalFlee::StaticClassDescriptor},
    {"AIGoalHealSelf", kGoal, &AIGoalHealSelf::StaticClassDescriptor},
    {"AIGoalJoinSquad", kGoal, &AIGoalJoinSquad::StaticClassDescriptor},
    {"AIGoalKeepWeaponReady", kCommanded, &AIGoalKeepWeaponReady::StaticClassDescriptor},
    {"AIGoalMoveToPosition", kCommanded, &AIGoalMoveToPosition::StaticClassDescriptor},
    {"AIGoalPatrol", kCommanded, &AIGoalPatrol::StaticClassDescriptor},
    {"AIGoalPursueThreat", kGoal, &AIGoalPursueThreat::StaticClassDescriptor},
    {"AIGoalScanSurroundings", kCommanded, &AIGoalScanSurroundings::StaticClassDescriptor},
    {"AIGoalSearchThreat", kGoal, &AIGoalSearchThreat::StaticClassDescriptor},
    {"AIGoalSuppressThreats", kCommanded, &AIGoalSuppressThreats::StaticClassDescriptor},
    {"AIGoalSurvival", kCommanded, &AIGoalSurvival::StaticClassDescriptor},
    {"AIGoalUseSpecialObject", kCommanded, &AIGoalUseSpecialObject::StaticClassDescriptor},
    {"AIGoalUseIdleObject", kSpecialObject, &AIGoalUseIdleObject::StaticClassDescriptor},
    {"AIGoalUseEmplacedWeapon", kSpecialObject, &AIGoalUseEmplacedWeapon::StaticClassDescriptor},
    {"AIGoalWander", kCommanded, &AIGoalWander::StaticClassDescriptor},
    {"AIGoalRelocate", kGoal, &AIGoalRelocate::StaticClassDescriptor},
    {"AIGoalUseOrderedObject", kSpecialObject, &AIGoalUseOrderedObject::StaticClassDescriptor},
    {"AIGoalIdle", kGoal, &AIGoalIdle::StaticClassDescriptor},
    {"AIGoalTalk", kCommanded, &AIGoalTalk::StaticClassDescriptor},
    {"AIGoalPlayAnimation", kCommanded, &AIGoalPlayAnimation::StaticClassDescriptor},
};

} // namespace

// The view points at a constant table with static lifetime, so callers may keep it without
// copying. The entry type allows a null descriptor, so callers should test it before use.
std::span<const AIGoalClassEntry> GetIndividualGoalClasses()
{
    return kGoalClasses;
}

// Only the descriptor is used for registration; the name and base in each row serve readers of the
// list.
void RegisterIndividualGoalClasses()
{
    for (const AIGoalClassEntry& entry : kGoalClasses)
    {
        // All the present rows have a descriptor, so none is skipped now. The test lets a class be
        // listed, with its place in the order, before it is built.
        if (entry.mDescriptor != nullptr)
        {
            ClassRegistry::RegisterClass(entry.mDescriptor);
        }
    }
}
