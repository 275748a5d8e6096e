/*
 * Keeps one constant table that ties the name of an individual action class to its parent's name
 * and, where there is one, its descriptor. The table has two ways out: a read-only view of the
 * rows, and a pass that gives the descriptors to the class registry. Rows without a descriptor
 * show up in the view but are passed over in registration, so the two do not cover the same set.
 * The common base class has no row and is registered by a separate call. Nothing here changes the
 * table, so both functions can be called in either order.
 */
#include "ai/agents/actions/AIActionClassList.h"

#include "ai/agents/actions/AIActionAttackTarget.h"
#include "ai/agents/actions/AIActionIdle.h"
#include "ai/agents/actions/AIActionPlayAnimation.h"
#include "ai/agents/actions/AIActionReload.h"
#include "ai/agents/actions/AIActionScan.h"
#include "ai/agents/actions/AIActionSelectTarget.h"
#include "ai/agents/actions/AIActionSelectWeapon.h"
#include "ai/agents/actions/AIActionStayInCover.h"
#include "ai/agents/actions/AIActionSuppressThreats.h"
#include "ai/agents/actions/moves/AIActionFloatToPosition.h"
#include "ai/agents/actions/moves/AIActionGuardedMove.h"
#include "ai/agents/actions/moves/AIActionMoveToPosition.h"
#include "ai/agents/actions/objects/AIActionCollectObject.h"
#include "ai/agents/actions/objects/AIActionMountSpecialObject.h"
#include "ai/agents/actions/objects/AIActionPickCollectableObject.h"
#include "ai/agents/actions/objects/AIActionPickOrderedObject.h"
#include "ai/agents/actions/objects/AIActionUseOrderedObject.h"
#include "ai/agents/actions/picks/AIActionPickAttackPosition.h"
#include "ai/agents/actions/picks/AIActionPickCoverPosition.h"
#include "ai/agents/actions/picks/AIActionPickPosition.h"
#include "core/object/ClassRegistry.h"

namespace
{

// The parent of rows that derive straight from the common base. It is a name only; the base's
// descriptor is handed over in RegisterIndividualActionClasses.
constexpr const char* kBase = "AIIndividualAction";

// Rows are not sorted parent first: AIActionMoveToContact stands before its parent
// AIActionMoveToPosition, and AIActionMoveToAttack before AIActionMoveToSafePosition. Code that
// walks up the parents has to search the whole table by name. Each parent other than kBase has a
// row with a descriptor, so a walk such as AIActionMoveToAttack, AIActionMoveToSafePosition,
// AIActionMoveToPosition, AIIndividualAction does not break off. The names are plain strings that
// the compiler does not compare with the classes, so a renamed class or a changed base needs the
// same edit here.
const AIActionClassEntry kActionClasses[] = {
    {"AIActionAttackTarget", kBase, &AIActionAttackTarget::StaticClassDescriptor},
    {"AIActionCloseCombatAttack", "AIActionAttackTarget", &AIActionCloseCombatAttack::StaticClassDescriptor},
    {"AIActionIdle", kBase, &AIActionIdle::StaticClassDescriptor},
    {"AIActionMoveToContact", "AIActionMoveToPosition", &AIActionMoveToContact::StaticClassDescriptor},
    {"AIActionMoveToPosition", kBase, &AIActionMoveToPosition::StaticClassDescriptor},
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
    {"AIActionPlayAnimation", kBase, &AIActionPlayAnimation::StaticClassDescriptor},
    {"AIActionReload", kBase, &AIActionReload::StaticClassDescriptor},
    {"AIActionScan", kBase, &AIActionScan::StaticClassDescriptor},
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
    {"AIActionStayInCover", "AIActionScan", &AIActionStayInCover::StaticClassDescriptor},
    {"AIActionSuppressThreats", kBase, &AIActionSuppressThreats::StaticClassDescriptor},
    {"AIActionMoveToAttack", "AIActionMoveToSafePosition", &AIActionMoveToAttack::StaticClassDescriptor},
    {"AIActionMoveToCover", "AIActionMoveToSafePosition", &AIActionMoveToCover::StaticClassDescriptor},
    {"AIActionMoveToSafePosition", "AIActionMoveToPosition", &AIActionMoveToSafePosition::StaticClassDescriptor},
    {"AIActionMoveToSpecialObject", "AIActionMoveToSafePosition", nullptr},
    {"AIActionMountSpecialObject", kBase, &AIActionMountSpecialObject::StaticClassDescriptor},
    {"AIActionUnmountSpecialObject", kBase, &AIActionUnmountSpecialObject::StaticClassDescriptor},
    {"AIActionPickSearchPosition", "AIActionPickPosition", nullptr},
    {"AIActionPlayCowerAnimation", kBase, nullptr},
    {"AIActionTalk", kBase, nullptr},
};

} // namespace

// The view covers rows without a descriptor too, so a caller must test mDescriptor before using
// it.
std::span<const AIActionClassEntry> GetIndividualActionClasses()
{
    // The span points at the static table and copies nothing; it stays valid for the whole run and
    // the caller owns nothing.
    return kActionClasses;
}

// Only descriptors are passed on; the name and parent strings of a row are not read here. Because
// the table is not sorted parent first, a derived class can reach the registry before its parent
// does.
void RegisterIndividualActionClasses()
{
    // The base has no row in the table, so the loop below would never register it. It goes first,
    // ahead of the classes that derive from it.
    ClassRegistry::RegisterClass(&AIIndividualAction::StaticClassDescriptor);
    for (const AIActionClassEntry& entry : kActionClasses)
    {
        // A row such as AIActionTalk names a class but holds a null descriptor, and there is
        // nothing to hand over for it.
        if (entry.mDescriptor != nullptr)
        {
            ClassRegistry::RegisterClass(entry.mDescriptor);
        }
    }
}
