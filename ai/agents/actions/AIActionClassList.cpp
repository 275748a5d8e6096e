#include "ai/agents/actions/AIActionClassList.h"

#include "ai/agents/actions/AIActionAttackTarget.h"
#include "ai/agents/actions/AIActionPickAttackPosition.h"
#include "ai/agents/actions/AIActionPickCoverPosition.h"
#include "ai/agents/actions/AIActionPickPosition.h"
#include "ai/agents/actions/AIActionSelectTarget.h"
#include "ai/agents/actions/AIActionSelectWeapon.h"
#include "core/object/ClassRegistry.h"

namespace
{

constexpr const char* kBase = "AIIndividualAction";

const AIActionClassEntry kActionClasses[] = {
    {"AIActionAttackTarget", kBase, &AIActionAttackTarget::StaticClassDescriptor},
    {"AIActionCloseCombatAttack", "AIActionAttackTarget", &AIActionCloseCombatAttack::StaticClassDescriptor},
    {"AIActionIdle", kBase, nullptr},
    {"AIActionMoveToContact", "AIActionMoveToPosition", nullptr},
    {"AIActionMoveToPosition", kBase, nullptr},
    {"AIActionPickAttackPosition", "AIActionPickPosition", &AIActionPickAttackPosition::StaticClassDescriptor},
    {"AIActionPickCloseCombatPosition", "AIActionPickPosition",
     &AIActionPickCloseCombatPosition::StaticClassDescriptor},
    {"AIActionPickBasePosition", "AIActionPickCoverPosition", &AIActionPickBasePosition::StaticClassDescriptor},
    {"AIActionPickCoverPosition", "AIActionPickPosition", &AIActionPickCoverPosition::StaticClassDescriptor},
    {"AIActionPickFallbackPosition", "AIActionPickCoverPosition", &AIActionPickFallbackPosition::StaticClassDescriptor},
    {"AIActionPickFleePosition", "AIActionPickCoverPosition", &AIActionPickFleePosition::StaticClassDescriptor},
    {"AIActionPickReloadPosition", "AIActionPickCoverPosition", &AIActionPickReloadPosition::StaticClassDescriptor},
    {"AIActionPickEmplacedWeapon", kBase, nullptr},
    {"AIActionPickIdleObject", kBase, nullptr},
    {"AIActionPickNamedPosition", "AIActionPickPosition", &AIActionPickNamedPosition::StaticClassDescriptor},
    {"AIActionPickPatrolPosition", "AIActionPickPosition", &AIActionPickPatrolPosition::StaticClassDescriptor},
    {"AIActionPickPosition", kBase, &AIActionPickPosition::StaticClassDescriptor},
    {"AIActionPickPursuitPosition", "AIActionPickPosition", &AIActionPickPursuitPosition::StaticClassDescriptor},
    {"AIActionPickWanderPosition", "AIActionPickPosition", &AIActionPickWanderPosition::StaticClassDescriptor},
    {"AIActionPlayAnimation", kBase, nullptr},
    {"AIActionReload", kBase, nullptr},
    {"AIActionScan", kBase, nullptr},
    {"AIActionSelectBestWeapon", kBase, &AIActionSelectBestWeapon::StaticClassDescriptor},
    {"AIActionSelectReloadWeapon", kBase, &AIActionSelectReloadWeapon::StaticClassDescriptor},
    {"AIActionSelectSuppressiveWeapon", "AIActionSelectBestWeapon",
     &AIActionSelectSuppressiveWeapon::StaticClassDescriptor},
    {"AIActionSelectScanWeapon", "AIActionSelectBestWeapon", &AIActionSelectScanWeapon::StaticClassDescriptor},
    {"AIActionSelectMoveWeapon", "AIActionSelectBestWeapon", &AIActionSelectMoveWeapon::StaticClassDescriptor},
    {"AIActionSelectOrderedWeapon", "AIActionSelectBestWeapon", &AIActionSelectOrderedWeapon::StaticClassDescriptor},
    {"AIActionSelectCloseCombatWeapon", "AIActionSelectBestWeapon",
     &AIActionSelectCloseCombatWeapon::StaticClassDescriptor},
    {"AIActionSelectNullWeapon", "AIActionSelectBestWeapon", &AIActionSelectNullWeapon::StaticClassDescriptor},
    {"AIActionSelectTarget", kBase, &AIActionSelectTarget::StaticClassDescriptor},
    {"AIActionSelectSearchTarget", kBase, &AIActionSelectSearchTarget::StaticClassDescriptor},
    {"AIActionAttackMarker", kBase, &AIActionAttackMarker::StaticClassDescriptor},
    {"AIActionCollectObject", kBase, nullptr},
    {"AIActionFireEmplacedWeapon", kBase, nullptr},
    {"AIActionFloatToPosition", "AIActionMoveToPosition", nullptr},
    {"AIActionJoinSquad", "AIActionPickPosition", nullptr},
    {"AIActionLeaveSquad", "AIActionPickPosition", nullptr},
    {"AIActionPickCollectableObject", kBase, nullptr},
    {"AIActionPickFleeDangerAreaPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickRallyPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickSquadJoinPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickOrderedObject", kBase, nullptr},
    {"AIActionUseOrderedObject", kBase, nullptr},
    {"AIActionUseIdleObject", kBase, nullptr},
    {"AIActionStayInCover", "AIActionScan", nullptr},
    {"AIActionSuppressThreats", kBase, nullptr},
    {"AIActionMoveToAttack", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMoveToCover", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMoveToSafePosition", "AIActionMoveToPosition", nullptr},
    {"AIActionMoveToSpecialObject", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMountSpecialObject", kBase, nullptr},
    {"AIActionUnmountSpecialObject", kBase, nullptr},
    {"AIActionPickSearchPosition", "AIActionPickPosition", nullptr},
    {"AIActionPlayCowerAnimation", kBase, nullptr},
    {"AIActionTalk", kBase, nullptr},
};

} // namespace

std::span<const AIActionClassEntry> GetIndividualActionClasses()
{
    return kActionClasses;
}

void RegisterIndividualActionClasses()
{
    ClassRegistry::RegisterClass(&AIIndividualAction::StaticClassDescriptor);
    for (const AIActionClassEntry& entry : kActionClasses)
    {
        if (entry.mDescriptor != nullptr)
        {
            ClassRegistry::RegisterClass(entry.mDescriptor);
        }
    }
}
