/*
 * Collects the static class descriptors of the body layer in one constant table and hands that
 * table to the class registry in a single call. Nothing is created here; the table only makes the
 * classes known, so that code such as AIBodyGoalContainer::CreateSkill can look them up by name. A
 * new class of this layer is added by including its header and placing its descriptor ahead of the
 * closing null.
 */
#include "ai/bodies/AIBodyClasses.h"

#include "ai/bodies/AIAimProfile.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillAimAt.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "ai/bodies/skills/AISkillIdle.h"
#include "ai/bodies/skills/AISkillLoadWeapon.h"
#include "ai/bodies/skills/AISkillLookAt.h"
#include "ai/bodies/skills/AISkillLookTalk.h"
#include "ai/bodies/skills/AISkillSwitchWeapon.h"
#include "ai/bodies/skills/AISkillTalk.h"
#include "ai/bodies/skills/AISkillTurnOnSpot.h"
#include "ai/bodies/skills/AISkillUseGun.h"
#include "ai/bodies/skills/moves/AISkillMove.h"
#include "core/object/ClassRegistry.h"

namespace
{

// In registration order, ended by null.
ClassDescriptor* const kBodyClasses[] = {
    &AIBodyInterface::StaticClassDescriptor,
    &AIWeaponInterface::StaticClassDescriptor,
    &AIBodyGoal::StaticClassDescriptor,
    &AIBodyGoalTarget::StaticClassDescriptor,
    &AIBodyGoalAimAt::StaticClassDescriptor,
    &AIBodyGoalAttack::StaticClassDescriptor,
    &AIBodyGoalLookAt::StaticClassDescriptor,
    &AIBodyGoalListen::StaticClassDescriptor,
    &AIBodyGoalCollectObject::StaticClassDescriptor,
    &AIBodyGoalGesture::StaticClassDescriptor,
    &AIBodyGoalIdle::StaticClassDescriptor,
    &AIBodyGoalMountObject::StaticClassDescriptor,
    &AIBodyGoalMove::StaticClassDescriptor,
    &AIBodyGoalPlayAnimation::StaticClassDescriptor,
    &AIBodyGoalPosture::StaticClassDescriptor,
    &AIBodyGoalSelectWeapon::StaticClassDescriptor,
    &AIBodyGoalTalk::StaticClassDescriptor,
    &AIBodyGoalUnmountObject::StaticClassDescriptor,
    &AIBodyGoalUseIdleObject::StaticClassDescriptor,
    &AIBodyGoalUseOrderedObject::StaticClassDescriptor,
    &AIBodyGoalWeaponLoad::StaticClassDescriptor,
    &AISkillBase::StaticClassDescriptor,
    &AISkillAimAt::StaticClassDescriptor,
    &AISkillLookAt::StaticClassDescriptor,
    &AISkillLoadWeapon::StaticClassDescriptor,
    &AISkillTurnOnSpot::StaticClassDescriptor,
    // The engine's skills that the game's derive from; of them only the idle skill is made by name.
    &AISkillIdle::StaticClassDescriptor,
    &AISkillLookTalk::StaticClassDescriptor,
    &AISkillMove::StaticClassDescriptor,
    &AISkillSwitchWeapon::StaticClassDescriptor,
    &AISkillTalk::StaticClassDescriptor,
    &AISkillUseGun::StaticClassDescriptor,
    &AIAimProfile::StaticClassDescriptor,
    nullptr,
};

} // namespace

// Has to run before the first lookup by name of one of these classes: CreateSkill, for one,
// reports and returns null when FindClass does not know the name.
void RegisterBodyClasses()
{
    // The table and the descriptors it points at have static storage, so the pointers stay valid
    // after this call has returned.
    ClassRegistry::RegisterClasses(kBodyClasses);
}
