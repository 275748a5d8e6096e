/*
 * Gives command types their debug names and holds the small operations on one command record.
 */
#include "ai/agents/AICommand.h"

namespace
{

// Indexed by the type number, so the 30 entries must keep the order of Type, from kCustom at 0 to
// kNone at 29. kAdvance and kAttackTo, 22 and 23, share one name.
const char* const kTypeNames[] = {
    "cmd_custom",
    "invalid",
    "invalid",
    "cmd_patrol",
    "cmd_wander",
    "cmd_move_to",
    "cmd_watch",
    "cmd_take_cover",
    "cmd_suppress",
    "cmd_engage",
    "invalid",
    "cmd_ready_weapon",
    "cmd_move_up",
    "cmd_flee",
    "cmd_closecombat_attack",
    "cmd_use_ordered_object",
    "cmd_use_emplaced_weapon",
    "cmd_use_idle_object",
    "cmd_talk",
    "cmd_say",
    "cmd_play_animation",
    "cmd_collect_object",
    "cmd_advance",
    "cmd_advance",
    "cmd_defend",
    "cmd_escort",
    "cmd_leapfrog",
    "cmd_flank",
    "cmd_pursue",
    "invalid",
};

} // namespace

const char* AICommand::GetTypeName(int32_t type)
{
    if (type < 0 || type > kNone)
    {
        return "invalid";
    }
    return kTypeNames[type];
}

bool AICommand::IsTargetOrder() const
{
    return mTarget.IsValid() && (mType == kEngage || mType == kCloseCombatAttack || mType == kUseEmplacedWeapon);
}

void AICommand::AddObject(CoreObject* object)
{
    if (mObjectCount < kMaxObjects)
    {
        mObjects[mObjectCount++] = object;
    }
}
