#include "ai/agents/actions/AIActionClassList.h"

#include "ai/agents/actions/AIActionAttackTarget.h"
#include "ai/agents/actions/AIActionCollectObject.h"
#include "ai/agents/actions/AIActionFloatToPosition.h"
#include "ai/agents/actions/AIActionMountSpecialObject.h"
#include "ai/agents/actions/AIActionMoveToPosition.h"
#include "ai/agents/actions/AIActionPickCollectableObject.h"
#include "ai/agents/actions/AIActionPickOrderedObject.h"
#include "ai/agents/actions/AIActionSelectTarget.h"
#include "ai/agents/actions/AIActionSelectWeapon.h"
#include "ai/agents/actions/AIActionUseOrderedObject.h"
#include "core/object/ClassRegistry.h"

namespace
{

constexpr const char* kBase = "AIIndividualAction";

const AIActionClassEntry kActionClasses[] = {
    {"AIActionAttackTarget", kBase, &AIActionAttackTarget::StaticClassDescriptor},
    {"AIActionCloseCombatAttack", "AIActionAttackTarget", &AIActionCloseCombatAttack::StaticClassDescriptor},
    {"AIActionIdle", kBase, nullptr},
    {"AIActionMoveToContact", "AIActionMoveToPosition", &AIActionMoveToContact::StaticClassDescriptor},
    {"AIActionMoveToPosition", kBase, &AIActionMoveToPosition::StaticClassDescriptor},
    {"AIActionPickAttackPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickCloseCombatPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickBasePosition", "AIActionPickCoverPosition", nullptr},
    {"AIActionPickCoverPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickFallbackPosition", "AIActionPickCoverPosition", nullptr},
    {"AIActionPickFleePosition", "AIActionPickCoverPosition", nullptr},
    {"AIActionPickReloadPosition", "AIActionPickCoverPosition", nullptr},
    {"AIActionPickEmplacedWeapon", kBase, nullptr},
    {"AIActionPickIdleObject", kBase, nullptr},
    {"AIActionPickNamedPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickPatrolPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickPosition", kBase, nullptr},
    {"AIActionPickPursuitPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickWanderPosition", "AIActionPickPosition", nullptr},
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
    {"AIActionCollectObject", kBase, &AIActionCollectObject::StaticClassDescriptor},
    {"AIActionFireEmplacedWeapon", kBase, nullptr},
    {"AIActionFloatToPosition", "AIActionMoveToPosition", &AIActionFloatToPosition::StaticClassDescriptor},
    {"AIActionJoinSquad", "AIActionPickPosition", nullptr},
    {"AIActionLeaveSquad", "AIActionPickPosition", nullptr},
    {"AIActionPickCollectableObject", kBase, &AIActionPickCollectableObject::StaticClassDescriptor},
    {"AIActionPickFleeDangerAreaPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickRallyPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickSquadJoinPosition", "AIActionPickPosition", nullptr},
    {"AIActionPickOrderedObject", kBase, &AIActionPickOrderedObject::StaticClassDescriptor},
    {"AIActionUseOrderedObject", kBase, &AIActionUseOrderedObject::StaticClassDescriptor},
    {"AIActionUseIdleObject", kBase, &AIActionUseIdleObject::StaticClassDescriptor},
    {"AIActionStayInCover", "AIActionScan", nullptr},
    {"AIActionSuppressThreats", kBase, nullptr},
    {"AIActionMoveToAttack", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMoveToCover", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMoveToSafePosition", "AIActionMoveToPosition", nullptr},
    {"AIActionMoveToSpecialObject", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMountSpecialObject", kBase, &AIActionMountSpecialObject::StaticClassDescriptor},
    {"AIActionUnmountSpecialObject", kBase, &AIActionUnmountSpecialObject::StaticClassDescriptor},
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
