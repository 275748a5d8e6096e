/*
 * Keeps one ordered table of the game's classes and walks it in two ways.
 * RegisterGameSystemClasses hands each descriptor to the class registry, by the manager call or
 * the plain one, and GetUnbuiltGameSystemClasses collects the names of the entries that have no
 * descriptor. A null descriptor is what separates the two walks, so each entry is served by
 * exactly one of them. The table is constant and the functions keep no state of their own: what
 * lasts is in the registry or in the caller's array. RegisterGameClasses runs the registration
 * after RegisterLevel and before its own shorter list.
 */
#include "game/GameSystemClasses.h"

#include "anim/ragdoll/RagdollResource.h"
#include "core/object/ClassRegistry.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/game/Fade.h"
#include "effects/game/FunctionResource.h"
#include "effects/game/GameEffect.h"
#include "effects/game/LightResource.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/game/RumbleResource.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/rain/Rain.h"
#include "effects/sky/SkyScene.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/animated/EntityResource.h"
#include "entity/control/AIControllerImp.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/control/NetworkControllerImp.h"
#include "entity/control/PlayerGhostControllerImp.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMover.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/LipSyncAnimation.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/movers/ActorMover.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/movers/PlayerMover.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/paths/PathInstance.h"
#include "entity/paths/PathResource.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/sentry/SentryBotActorMover.h"
#include "entity/vehicles/DropShip.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/vehicles/TurretActor.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "entity/vehicles/WheeledVehicleSplineMover.h"
#include "entity/view/Corwell.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/Kovra.h"
#include "entity/view/RadioMessage.h"
#include "entity/view/Velnir.h"
#include "entity/view/Yrsel.h"
#include "game/description/ActorStatistics.h"
#include "game/description/FactionStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfile.h"
#include "game/script/DrovMarkScript.h"
#include "game/script/ScriptInterface.h"
#include "game/system/DeadObject.h"
#include "game/system/GameSystem.h"
#include "game/text/Localizer.h"
#include "game/text/QJLocalizer.h"
#include "level/climbs/Ladder.h"
#include "level/climbs/LadderResource.h"
#include "level/climbs/Rope.h"
#include "level/climbs/RopeResource.h"
#include "level/cutscenes/CutScene.h"
#include "level/cutscenes/CutSceneInterface.h"
#include "level/objects/CheckPoint.h"
#include "level/objects/CountdownTimer.h"
#include "level/objects/LaserChargePickupResource.h"
#include "level/objects/PickupLaserCharge.h"
#include "level/objects/ToggleObject.h"
#include "level/triggers/ActionButtonTrigger.h"
#include "level/triggers/DebugPassthroughTrigger.h"
#include "level/triggers/MultiTrigger.h"
#include "level/triggers/ObjectMoveFunction.h"
#include "level/triggers/ScriptCallFunction.h"
#include "level/use/CrawlAreaInstance.h"
#include "level/use/CrawlAreaResource.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "level/use/PeekAreaInstance.h"
#include "level/use/PeekAreaResource.h"
#include "level/use/PlayAnimAreaInstance.h"
#include "level/use/PlayAnimAreaResource.h"
#include "level/use/VaultAreaInstance.h"
#include "level/use/VaultAreaResource.h"
#include "weapons/SpawnPoint.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponInstance.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/devices/Explosive.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/devices/LaserDot.h"
#include "weapons/devices/LaserSensorInstance.h"
#include "weapons/devices/ProximitySensorInstance.h"
#include "weapons/objects/BreakableObject.h"
#include "weapons/objects/DeadHumanoidRagdoll.h"
#include "weapons/objects/DestructibleObject.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/objects/PhysicsObject.h"
#include "weapons/objects/RandomFireObject.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/pickups/WeaponPickup.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/PoweredProjectile.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"
#include "weapons/projectiles/TargetedProjectile.h"
#include "weapons/triggers/AreaTrigger.h"
#include "weapons/triggers/BoxArea.h"
#include "weapons/triggers/HurtAreaInstance.h"
#include "weapons/triggers/HurtAreaResource.h"
#include "weapons/triggers/ParticleEventFunction.h"
#include "weapons/triggers/SendEventFunction.h"
#include "weapons/triggers/SphereArea.h"

namespace
{
// One entry of the list: the class's descriptor once the program has the class, else its name.
struct GameSystemClass
{
    // Address of the class's static descriptor, not owned by the table. Null means that the
    // program has no such class: registration passes over the entry and
    // GetUnbuiltGameSystemClasses reports its name. It points to a non-const descriptor although
    // the table itself is constant, so the registry calls receive a pointer through which the
    // descriptor could be changed. When a class is added to the program, putting its descriptor
    // here is enough to move the entry from the reported names to the registered classes.
    ClassDescriptor* mDescriptor;
    // A string literal, so the pointer stays valid for the whole run and can be handed out without
    // a copy. It is read only for entries with a null descriptor; the registry calls get the
    // descriptor alone. Nothing compares the text with the descriptor beside it, so a misspelt
    // name on a filled entry would go unnoticed by this code, and the two have to be kept in step
    // by hand.
    const char* mName;
    // Picks RegisterManagerClass over RegisterClass. It is true for four entries: EntityManager,
    // GameEffectManager, ObjectMoverManager and AmbientSoundZoneManager. Nothing derives it from
    // the class or its name, so a new manager class must be marked by hand. AmbientSoundZone,
    // right after its manager, shows the difference: it is an ordinary class and has false. For an
    // entry without a descriptor the flag is never looked at.
    bool mManager;
};

// The order of the rows is the order of registration, so moving a row changes when its class
// reaches the registry. The rows follow no rule of resource before instance: DropShipResource
// precedes DropShip, but ExplosiveInstance precedes ExplosiveResource. GameSystem, GamePlayInfo,
// Localizer, DeadObject and DrovMarkScript are also in the list of RegisterGameClasses; this table
// is walked first, so the entries made here are the ones that stay. Being constexpr, the table
// holds only addresses, literals and flags and is ready before any code runs, whatever the order
// in which the descriptors themselves are set up.
constexpr GameSystemClass kGameSystemClasses[] = {
    {&GameSystem::StaticClassDescriptor, "GameSystem", false},
    {&ScriptInterface::StaticClassDescriptor, "ScriptInterface", false},
    {&GamePlayInfo::StaticClassDescriptor, "GamePlayInfo", false},
    {&MemoryCardInterface::StaticClassDescriptor, "MemoryCardInterface", false},
    {&Localizer::StaticClassDescriptor, "Localizer", false},
    {&QJLocalizer::StaticClassDescriptor, "QJLocalizer", false},
    {&PlayerProfile::StaticClassDescriptor, "PlayerProfile", false},
    {&ActorStatistics::StaticClassDescriptor, "ActorStatistics", false},
    {&FactionStatistics::StaticClassDescriptor, "FactionStatistics", false},
    {&CutScene::StaticClassDescriptor, "CutScene", false},
    {&CutSceneInterface::StaticClassDescriptor, "CutSceneInterface", false},
    {&EntityManager::StaticClassDescriptor, "EntityManager", true},
    {&GameEffectManager::StaticClassDescriptor, "GameEffectManager", true},
    {&ObjectMoverManager::StaticClassDescriptor, "ObjectMoverManager", true},
    {&AmbientSoundZoneManager::StaticClassDescriptor, "AmbientSoundZoneManager", true},
    {&AmbientSoundZone::StaticClassDescriptor, "AmbientSoundZone", false},
    {&RadioMessage::StaticClassDescriptor, "RadioMessage", false},
    {&CountdownTimer::StaticClassDescriptor, "CountdownTimer", false},
    {&PathResource::StaticClassDescriptor, "PathResource", false},
    {&PathInstance::StaticClassDescriptor, "PathInstance", false},
    {&FacialExpressionResource::StaticClassDescriptor, "FacialExpressionResource", false},
    {&ExpressionSetResource::StaticClassDescriptor, "ExpressionSetResource", false},
    {&ExpressionSetInstance::StaticClassDescriptor, "ExpressionSetInstance", false},
    {&LipSyncAnimationResource::StaticClassDescriptor, "LipSyncAnimationResource", false},
    {&LipSyncAnimationInstance::StaticClassDescriptor, "LipSyncAnimationInstance", false},
    {&EntityResource::StaticClassDescriptor, "EntityResource", false},
    {&HumanoidActorResource::StaticClassDescriptor, "HumanoidActorResource", false},
    {&ThirdPersonHumanoidActor::StaticClassDescriptor, "ThirdPersonHumanoidActor", false},
    {&DropShipResource::StaticClassDescriptor, "DropShipResource", false},
    {&DropShip::StaticClassDescriptor, "DropShip", false},
    {&SentryBotResource::StaticClassDescriptor, "SentryBotResource", false},
    {&SentryBotActor::StaticClassDescriptor, "SentryBotActor", false},
    {&VehicleBaseResource::StaticClassDescriptor, "VehicleBaseResource", false},
    {&VehicleBase::StaticClassDescriptor, "VehicleBase", false},
    {&WheeledVehicleResource::StaticClassDescriptor, "WheeledVehicleResource", false},
    {&WheeledVehicle::StaticClassDescriptor, "WheeledVehicle", false},
    {&TurretActorResource::StaticClassDescriptor, "TurretActorResource", false},
    {&TurretActor::StaticClassDescriptor, "TurretActor", false},
    {&EmplacedGunResource::StaticClassDescriptor, "EmplacedGunResource", false},
    {&EmplacedGun::StaticClassDescriptor, "EmplacedGun", false},
    {&AnimatedEntity::StaticClassDescriptor, "AnimatedEntity", false},
    {&RagdollResource::StaticClassDescriptor, "RagdollResource", false},
    {&DeadHumanoidRagdoll::StaticClassDescriptor, "DeadHumanoidRagdoll", false},
    {&AIControllerImp::StaticClassDescriptor, "AIControllerImp", false},
    {&DummyControllerImp::StaticClassDescriptor, "DummyControllerImp", false},
    {&NetworkControllerImp::StaticClassDescriptor, "NetworkControllerImp", false},
    {&JoystickControllerPlayerImp::StaticClassDescriptor, "JoystickControllerPlayerImp", false},
    {&PlayerGhostControllerImp::StaticClassDescriptor, "PlayerGhostControllerImp", false},
    {&JoystickControllerAIActorImp::StaticClassDescriptor, "JoystickControllerAIActorImp", false},
    {&Corwell::StaticClassDescriptor, "Corwell", false},
    {&Kovra::StaticClassDescriptor, "Kovra", false},
    {&Velnir::StaticClassDescriptor, "Velnir", false},
    {&Yrsel::StaticClassDescriptor, "Yrsel", false},
    {&FirstPerson::StaticClassDescriptor, "FirstPerson", false},
    {&ObjectMover::StaticClassDescriptor, "ObjectMover", false},
    {&ActorMover::StaticClassDescriptor, "ActorMover", false},
    {&HumanoidActorMover::StaticClassDescriptor, "HumanoidActorMover", false},
    {&PlayerMover::StaticClassDescriptor, "PlayerMover", false},
    {&SentryBotActorMover::StaticClassDescriptor, "SentryBotActorMover", false},
    {&ObjectOnSplineMover::StaticClassDescriptor, "ObjectOnSplineMover", false},
    {&WheeledVehicleSplineMover::StaticClassDescriptor, "WheeledVehicleSplineMover", false},
    {nullptr, "RemoteHumanoidActorMover", false},
    {&ToggleObject::StaticClassDescriptor, "ToggleObject", false},
    {&BreakableObject::StaticClassDescriptor, "BreakableObject", false},
    {&DestructibleObjectInstance::StaticClassDescriptor, "DestructibleObjectInstance", false},
    {&DestructibleObjectResource::StaticClassDescriptor, "DestructibleObjectResource", false},
    {&DestructibleObjectiveInstance::StaticClassDescriptor, "DestructibleObjectiveInstance", false},
    {&DestructibleObjectiveResource::StaticClassDescriptor, "DestructibleObjectiveResource", false},
    {&FunctionResource::StaticClassDescriptor, "FunctionResource", false},
    {&RumbleResource::StaticClassDescriptor, "RumbleResource", false},
    {&LightResource::StaticClassDescriptor, "LightResource", false},
    {&FadeResource::StaticClassDescriptor, "FadeResource", false},
    {&FadeInstance::StaticClassDescriptor, "FadeInstance", false},
    {&GameEffectResource::StaticClassDescriptor, "GameEffectResource", false},
    {&GameEffectInstance::StaticClassDescriptor, "GameEffectInstance", false},
    {&DeadObject::StaticClassDescriptor, "DeadObject", false},
    {&Ladder::StaticClassDescriptor, "Ladder", false},
    {&LadderResource::StaticClassDescriptor, "LadderResource", false},
    {&Rope::StaticClassDescriptor, "Rope", false},
    {&RopeResource::StaticClassDescriptor, "RopeResource", false},
    {&PlayAnimAreaInstance::StaticClassDescriptor, "PlayAnimAreaInstance", false},
    {&PlayAnimAreaResource::StaticClassDescriptor, "PlayAnimAreaResource", false},
    {&VaultAreaInstance::StaticClassDescriptor, "VaultAreaInstance", false},
    {&VaultAreaResource::StaticClassDescriptor, "VaultAreaResource", false},
    {&CrawlAreaInstance::StaticClassDescriptor, "CrawlAreaInstance", false},
    {&CrawlAreaResource::StaticClassDescriptor, "CrawlAreaResource", false},
    {&PeekAreaInstance::StaticClassDescriptor, "PeekAreaInstance", false},
    {&PeekAreaResource::StaticClassDescriptor, "PeekAreaResource", false},
    {&DismountAreaInstance::StaticClassDescriptor, "DismountAreaInstance", false},
    {&DismountAreaResource::StaticClassDescriptor, "DismountAreaResource", false},
    {&HurtAreaResource::StaticClassDescriptor, "HurtAreaResource", false},
    {&HurtAreaInstance::StaticClassDescriptor, "HurtAreaInstance", false},
    {&FlagInstance::StaticClassDescriptor, "FlagInstance", false},
    {&FlagResource::StaticClassDescriptor, "FlagResource", false},
    {&HomeBaseInstance::StaticClassDescriptor, "HomeBaseInstance", false},
    {&HomeBaseResource::StaticClassDescriptor, "HomeBaseResource", false},
    {&SpawnPoint::StaticClassDescriptor, "SpawnPoint", false},
    {&PhysicsObjectResource::StaticClassDescriptor, "PhysicsObjectResource", false},
    {&PhysicsObjectInstance::StaticClassDescriptor, "PhysicsObjectInstance", false},
    {&RandomFireObjectResource::StaticClassDescriptor, "RandomFireObjectResource", false},
    {&RandomFireObjectInstance::StaticClassDescriptor, "RandomFireObjectInstance", false},
    {&BoxArea::StaticClassDescriptor, "BoxArea", false},
    {&SphereArea::StaticClassDescriptor, "SphereArea", false},
    {&DebugPassthroughTrigger::StaticClassDescriptor, "DebugPassthroughTrigger", false},
    {&AreaTrigger::StaticClassDescriptor, "AreaTrigger", false},
    {&MultiTrigger::StaticClassDescriptor, "MultiTrigger", false},
    {&ActionButtonTrigger::StaticClassDescriptor, "ActionButtonTrigger", false},
    {&ObjectMoveFunction::StaticClassDescriptor, "ObjectMoveFunction", false},
    {&SendEventFunction::StaticClassDescriptor, "SendEventFunction", false},
    {&ScriptCallFunction::StaticClassDescriptor, "ScriptCallFunction", false},
    {&ParticleEventFunction::StaticClassDescriptor, "ParticleEventFunction", false},
    {&BulletTrails::StaticClassDescriptor, "BulletTrails", false},
    {&WeaponModelSetResource::StaticClassDescriptor, "WeaponModelSetResource", false},
    {&WeaponResource::StaticClassDescriptor, "WeaponResource", false},
    {&WeaponInstance::StaticClassDescriptor, "WeaponInstance", false},
    {&ActorWeaponInstance::StaticClassDescriptor, "ActorWeaponInstance", false},
    {&WeaponFunctionResource::StaticClassDescriptor, "WeaponFunctionResource", false},
    {&WeaponFunctionInstance::StaticClassDescriptor, "WeaponFunctionInstance", false},
    {&SimpleLaserBeam::StaticClassDescriptor, "SimpleLaserBeam", false},
    {&LaserDesignatorResource::StaticClassDescriptor, "LaserDesignatorResource", false},
    {&LaserDesignatorInstance::StaticClassDescriptor, "LaserDesignatorInstance", false},
    {&LaserDot::StaticClassDescriptor, "LaserDot", false},
    {&ProjectileResource::StaticClassDescriptor, "ProjectileResource", false},
    {&TargetedProjectileResource::StaticClassDescriptor, "TargetedProjectileResource", false},
    {&GuidedProjectileResource::StaticClassDescriptor, "GuidedProjectileResource", false},
    {&PoweredProjectileResource::StaticClassDescriptor, "PoweredProjectileResource", false},
    {&ProjectileInstance::StaticClassDescriptor, "ProjectileInstance", false},
    {&GuidedProjectileInstance::StaticClassDescriptor, "GuidedProjectileInstance", false},
    {&TargetedProjectileInstance::StaticClassDescriptor, "TargetedProjectileInstance", false},
    {&PoweredProjectileInstance::StaticClassDescriptor, "PoweredProjectileInstance", false},
    {&ExplosiveInstance::StaticClassDescriptor, "ExplosiveInstance", false},
    {&ExplosiveResource::StaticClassDescriptor, "ExplosiveResource", false},
    {&ProximitySensorInstance::StaticClassDescriptor, "ProximitySensorInstance", false},
    {&ProximitySensorResource::StaticClassDescriptor, "ProximitySensorResource", false},
    {&LaserSensorInstance::StaticClassDescriptor, "LaserSensorInstance", false},
    {&LaserSensorResource::StaticClassDescriptor, "LaserSensorResource", false},
    {&PickupAmmo::StaticClassDescriptor, "PickupAmmo", false},
    {&PickupHealth::StaticClassDescriptor, "PickupHealth", false},
    {&PickupLaserCharge::StaticClassDescriptor, "PickupLaserCharge", false},
    {&PickupHandGrenades::StaticClassDescriptor, "PickupHandGrenades", false},
    {&WeaponPickupInstance::StaticClassDescriptor, "WeaponPickupInstance", false},
    {&AmmoPickupResource::StaticClassDescriptor, "AmmoPickupResource", false},
    {&HealthPickupResource::StaticClassDescriptor, "HealthPickupResource", false},
    {&HandGrenadePickupResource::StaticClassDescriptor, "HandGrenadePickupResource", false},
    {&LaserChargePickupResource::StaticClassDescriptor, "LaserChargePickupResource", false},
    {&WeaponPickupResource::StaticClassDescriptor, "WeaponPickupResource", false},
    {&ZorMaterialInfoResource::StaticClassDescriptor, "ZorMaterialInfoResource", false},
    {&MuzzleFlashInstance::StaticClassDescriptor, "MuzzleFlashInstance", false},
    {&MuzzleFlashResource::StaticClassDescriptor, "MuzzleFlashResource", false},
    {&MultiMuzzleFlashResource::StaticClassDescriptor, "MultiMuzzleFlashResource", false},
    {&PostProcessPreset::StaticClassDescriptor, "PostProcessPreset", false},
    {&Rain::StaticClassDescriptor, "Rain", false},
    {&SkyScene::StaticClassDescriptor, "SkyScene", false},
    {&DominationSwitchResource::StaticClassDescriptor, "DominationSwitchResource", false},
    {&DominationSwitchInstance::StaticClassDescriptor, "DominationSwitchInstance", false},
    {&CheckPoint::StaticClassDescriptor, "CheckPoint", false},
    {&DrovMarkScript::StaticClassDescriptor, "DrovMarkScript", false},
};
// Divides the size of the whole table by the size of one row, so the build stops when a row is
// added or lost without this number being changed too. The row without a descriptor counts as
// well: of the 157, 156 reach the registry, 4 of them as managers and 152 as plain classes, and 1
// is only reported by name. The check covers the count alone; a row that was duplicated while
// another was dropped would still pass.
static_assert(sizeof(kGameSystemClasses) / sizeof(kGameSystemClasses[0]) == 157);
} // namespace

// Walks the table once from top to bottom. The answers of the registry are discarded and nothing
// is returned, so a caller cannot learn from this function whether a class was new or already
// present. It registers just the table's own classes: the engine's classes come from
// RegisterLevel, which RegisterGameClasses calls first, so code that calls this function directly
// has to see to them itself.
void RegisterGameSystemClasses()
{
    // A class registered again keeps its entry: the registry answers false and reports nothing.
    for (const GameSystemClass& entry : kGameSystemClasses)
    {
        // The registry calls below are thus made only with a real descriptor. The test has to come
        // before the manager flag is considered, because a row without a descriptor has a flag as
        // well, and that flag would otherwise lead to a call with null.
        if (entry.mDescriptor == nullptr)
        {
            // Goes on to the next row and does not end the walk: a null descriptor is a gap and
            // not an end mark, unlike the null that closes kGameClasses. The gap is row 62,
            // RemoteHumanoidActorMover, so stopping there would leave the 95 rows after it, from
            // ToggleObject to DrovMarkScript, unregistered. Nothing is reported here; the gap is
            // visible through GetUnbuiltGameSystemClasses.
            continue;
        }
        // The two kinds of class go through different registry calls but in one pass, so managers
        // keep their place among the others. EntityManager, row 12, is registered as a manager
        // after the eleven plain classes above it and before PathResource. Sorting the managers
        // into a pass of their own would change that order.
        if (entry.mManager)
        {
            (void)ClassRegistry::RegisterManagerClass(entry.mDescriptor);
        }
        else
        {
            (void)ClassRegistry::RegisterClass(entry.mDescriptor);
        }
    }
}

// Answers from the table and not from the registry, so the result is the same before and after
// registration and does not show whether registration has run. The names come in table order; with
// the present rows the array ends up holding one, "RemoteHumanoidActorMover". The caller owns the
// array but not the texts in it, which are literals and must not be freed.
void GetUnbuiltGameSystemClasses(Array<const char*>& names)
{
    // The array is an output only: whatever the caller had in it is dropped. Without this, a
    // second call with the same array would list the one name twice, and a caller that takes the
    // count as the number of classes still to come would read 2. When every row has a descriptor,
    // the array comes back empty.
    names.Clear(false);
    for (const GameSystemClass& entry : kGameSystemClasses)
    {
        // The exact opposite of the use made of the same test in RegisterGameSystemClasses. Both
        // must go on using the descriptor alone as the mark; if one of them began to look at
        // something else, a row could be both registered and reported, or neither.
        if (entry.mDescriptor == nullptr)
        {
            // Stores the table's pointer, not a copy of the characters. That is sound because the
            // literal outlives any array, and it is why a name added to the table should be a
            // literal too and not text built at run time.
            names.Add(entry.mName);
        }
    }
}
