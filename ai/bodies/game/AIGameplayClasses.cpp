#include "ai/bodies/game/AIGameplayClasses.h"

#include "ai/agents/AIClasses.h"
#include "ai/agents/individual/AIIndividualAgents.h"
#include "ai/bodies/AIActionPickFloatPosition.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/game/AIBodyMountedZor.h"
#include "ai/bodies/game/AIBodyPeekArea.h"
#include "ai/bodies/game/AIManagerZor.h"
#include "ai/bodies/game/AIMountedWeapons.h"
#include "ai/bodies/skills/AISkillAimAtZor.h"
#include "ai/bodies/skills/AISkillCollectObjectZor.h"
#include "ai/bodies/skills/AISkillFloat.h"
#include "ai/bodies/skills/AISkillIdleZor.h"
#include "ai/bodies/skills/AISkillLoadWeapon.h"
#include "ai/bodies/skills/AISkillLookAt.h"
#include "ai/bodies/skills/AISkillPostureChangeZor.h"
#include "ai/bodies/skills/AISkillSwitchWeaponZor.h"
#include "ai/bodies/skills/AISkillUseGunZor.h"
#include "ai/bodies/skills/moves/AISkillWalkStepZor.h"
#include "ai/bodies/skills/moves/AISkillWalkZor.h"
#include "ai/bodies/weapons/AIWeaponGrenade.h"
#include "ai/bodies/weapons/AIWeaponGun.h"
#include "ai/bodies/weapons/AIWeaponRocket.h"
#include "ai/bodies/weapons/AIWeaponTypes.h"
#include "core/object/ClassRegistry.h"

namespace
{

// In registration order, ended by null; the bodies, skills and weapon interfaces take their places as they come.
ClassDescriptor* const kGameplayClasses[] = {
    &AIManagerZor::StaticClassDescriptor,
    &AIBodyAPCZor::StaticClassDescriptor,
    &AIBodyEmplacedGun::StaticClassDescriptor,
    &AIBodyHumanoidZor::StaticClassDescriptor,
    &AIBodyPeekArea::StaticClassDescriptor,
    &AIBodySentryBot::StaticClassDescriptor,
    &AIBodyTurretZor::StaticClassDescriptor,
    &AISkillAimAtZor::StaticClassDescriptor,
    &AISkillAimOnSpotZor::StaticClassDescriptor,
    &AISkillCollectObjectZor::StaticClassDescriptor,
    &AISkillFloat::StaticClassDescriptor,
    &AISkillIdleZor::StaticClassDescriptor,
    &AISkillLoadWeaponZor::StaticClassDescriptor,
    &AISkillLookAtZor::StaticClassDescriptor,
    &AISkillLookOnSpotZor::StaticClassDescriptor,
    &AISkillPostureChangeZor::StaticClassDescriptor,
    &AISkillSwitchWeaponZor::StaticClassDescriptor,
    &AISkillUseGunZor::StaticClassDescriptor,
    &AISkillUseGunOnSpotZor::StaticClassDescriptor,
    // The ways of moving, bases before the gaits.
    &AISkillWalkZor::StaticClassDescriptor,
    &AISkillWalkForwardZor::StaticClassDescriptor,
    &AISkillSprintZor::StaticClassDescriptor,
    &AISkillWalkStepZor::StaticClassDescriptor,
    &AISkillWalkBackwardZor::StaticClassDescriptor,
    &AISkillWalkLeftZor::StaticClassDescriptor,
    &AISkillWalkRightZor::StaticClassDescriptor,
    &AISkillDriveZor::StaticClassDescriptor,
    // The weapon interfaces, made by class name when an actor receives a weapon.
    &AIWeaponInterfaceZor::StaticClassDescriptor,
    &AIWeaponGrenade::StaticClassDescriptor,
    &AIWeaponGun::StaticClassDescriptor,
    &AIWeaponMelee::StaticClassDescriptor,
    &AIWeaponRocket::StaticClassDescriptor,
    // The floating individuals' pick steps, named by their plans.
    &AIActionPickFloatPursuitPosition::StaticClassDescriptor,
    &AIActionPickFloatSearchPosition::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterGameplayClasses()
{
    RegisterAIClasses();
    ClassRegistry::RegisterClasses(kGameplayClasses);
    // The bodies build their AI weapons through the weapon-type table.
    InstallAIWeaponHooks();
    // The guns and vehicles make their bodies by class name and bind them through this service.
    if (AIMountedWeaponService::Get() == nullptr)
    {
        (void)AIMountedWeaponService::Install(&AIMountedWeapons::Instance());
    }
    // The AI controllers make and drive their soldiers' individuals through this one.
    if (AIAgentService::Get() == nullptr)
    {
        (void)AIAgentService::Install(&AIIndividualAgents::Instance());
    }
}
